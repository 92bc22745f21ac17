// A fast download is woken only for whole batches. Nothing may be held up by that.
#include <future>

#include <sys/socket.h>

#include "engine_test.h"

namespace test {
namespace {

constexpr std::size_t burst_size = 16 << 20;

class Batching : public testing::Test {
protected:
  /// Sends a burst, then one byte when it is told to, and then the rest.
  void serve(peer& client) {
    client.read_request();
    client.write(std::string_view(reply).substr(0, reply.size() - burst_size - 1));
    may_drip.wait();
    client.write("x");
    may_finish.wait();
    client.write(std::string_view(reply).substr(reply.size() - burst_size));
    tell_connection_number(client);
  }

  /// How many bytes it takes to wake the transfer.
  std::size_t low_water() const {
    int bytes = 1;
    socklen_t size = sizeof bytes;
    if (!group.watched.empty())
      getsockopt(group.watched.begin()->first, SOL_SOCKET, SO_RCVLOWAT, &bytes, &size);
    return bytes;
  }

  void receive(const transfer& download, std::size_t count) {
    group.run_until([&] {
      highest_water = std::max(highest_water, low_water());
      EXPECT_LE(low_water(), std::max<std::size_t>(body.size() - download.body.size(), 1));
      return download.body.size() >= count;
    });
  }

  const std::string body = std::string(2 * burst_size + 1, 'x');
  const std::string reply = http_reply(body);
  std::future<void> may_drip, may_finish;
  scripted_server server{[this](peer& client) { serve(client); }};
  std::promise<void> drip, finish; // Destroyed before the server, which they then hold up no more.
  multi group{driver::event_loop};
  std::size_t highest_water = 0;
};

TEST_F(Batching, HoldsUpNeitherADripNorTheEndNorTheNextResponse) {
  may_drip = drip.get_future();
  may_finish = finish.get_future();
  const transfer& download = group.add(server.url());
  receive(download, burst_size);
  EXPECT_GT(highest_water, 1);
  drip.set_value();
  receive(download, burst_size + 1);
  finish.set_value();
  receive(download, body.size());

  group.run();
  const transfer& next = group.add(server.url());
  group.run();
  EXPECT_EQ(group.result(download), WEXAE_OK);
  EXPECT_EQ(next.body, "0");
}

} // namespace
} // namespace test
