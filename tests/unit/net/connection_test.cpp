/*
 * Stacks recording filters on a connection and checks which of them each operation reaches, in
 * what order and where it stops. Every probe appends its letter to one string in the fixture, and
 * `take_calls` returns and empties it, so an expected text such as "AB" is the call order since
 * the last look. Letters are pushed bottom first, so the last one pushed is the top and is
 * normally called first. The final test uses real loopback sockets to follow a listening socket
 * and the one accepted from it.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "net/connection.h"
#include "net/tcp_accept.h"
#include "support/hosted_transfer.h"

namespace wexa {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr auto primary = socket_index::primary;
constexpr auto secondary = socket_index::secondary;

constexpr filter_type probe_type{.topic = trace_topic::setup};

/// Adds its name to `calls` whenever it is called.
class probe final : public filter {
public:
  probe(connection& conn, socket_index index, char name, std::string& calls)
      : filter(probe_type, conn, index), name_(name), calls_(calls) {}

  using filter::connected_;

  // WEXAE_OK is zero, so a probe connects exactly when its `answer` is no error.
  WEXAcode connect(WEXA&, bool, bool& done) override {
    done = connected_ = !answer;
    return called();
  }
  // Records nothing, so closing a chain leaves no letters behind.
  void close(WEXA&) noexcept override {}
  void destroy(WEXA&) noexcept override { calls_ += name_; }
  // `done` follows `lingers` alone, even when `answer` is an error.
  WEXAcode shutdown(WEXA&, bool& done) override {
    done = !lingers;
    return called();
  }
  void adjust_pollset(WEXA&, pollset&) override { calls_ += name_; }
  WEXAcode control_event(WEXA&, filter_event) override { return called(); }
  // No data is ever delivered. With the default `answer` the result carries WEXAE_OK, which is how
  // a test tells that a read got this far.
  io_result recv(WEXA&, std::span<char>) override { return io_result::failed(called()); }
  // An unset `stamp` falls back to the base class.
  time_stamp connect_time() const override { return stamp ? stamp : filter::connect_time(); }

  WEXAcode answer = WEXAE_OK;
  bool lingers = false;
  time_stamp stamp;

private:
  WEXAcode called() {
    calls_ += name_;
    return answer;
  }

  char name_;
  std::string& calls_;
};

// Lets every phase succeed without touching its `bool&`, so the filters alone decide what a test
// sees.
struct silent_handler final : protocol_handler {
  silent_handler() : protocol_handler(schemes::ftp) {}
  WEXAcode setup_connection(WEXA&, connection&) const override { return WEXAE_OK; }
  WEXAcode connect_phase(WEXA&, bool&) const override { return WEXAE_OK; }
  WEXAcode do_phase(WEXA&, bool&) const override { return WEXAE_OK; }
  WEXAcode done(WEXA&, WEXAcode status, bool) const override { return status; }
};

class chain : public testing::Test, public test::hosted_transfer {
protected:
  chain() { conn.handler = &handler_; }

  /// A filter with an upper-case name is connected.
  probe& push(char name, socket_index index = primary) {
    // The reference is taken before the move, since `made` is empty afterwards. It is valid until
    // the chain destroys the filter.
    auto made = make(name, index);
    probe& pushed = *made;
    conn.filter_push(transfer, std::move(made));
    return pushed;
  }

  // Makes a filter that is in no chain yet, for tests that splice it in themselves.
  std::unique_ptr<probe> make(char name, socket_index index = primary) {
    auto made = make_owned<probe>(conn, index, name, calls_);
    made->connected_ = is_upper(name);
    return made;
  }

  std::string take_calls() { return std::exchange(calls_, {}); }

  connection conn{transfer.set};
  bool done = false;

private:
  silent_handler handler_;
  std::string calls_;
};

TEST_F(chain, keeps_its_order_through_changes_and_is_destroyed_from_the_top) {
  push('a');
  probe& middle = push('b');
  // Splicing puts c below b, so the chain ends up as e, d, b, c, a from the top. Removing b and e
  // leaves d, c, a.
  middle.splice_after(make('c'));
  push('d');
  probe& top = push('e');

  conn.filter_remove(transfer, middle);
  conn.filter_remove(transfer, top);
  EXPECT_EQ(take_calls(), "be");

  conn.filters_destroy(transfer, primary);
  EXPECT_EQ(take_calls(), "dca");
  // A chain without filters cannot connect and reports an error instead of being done.
  EXPECT_EQ(conn.filters_connect(transfer, primary, false, done), WEXAE_INIT_FAILED);
}

TEST_F(chain, waits_from_the_lowest_filter_that_is_still_connecting) {
  // Names run from top to bottom. In "abCD" b is the lowest filter still connecting, so a is left
  // out, while the connected C and D below b are asked too. With all connected, all are asked.
  const std::pair<std::string, std::string> cases[] = {
      {"abCD", "bCD"}, {"abc", "c"}, {"ABC", "ABC"}};
  for (const auto& [names, expected] : cases) {
    conn.filters_destroy(transfer, primary);
    // Drops the letters that destroying the previous case's filters has just added.
    take_calls();
    // Pushes in reverse, because the last filter pushed becomes the top.
    std::for_each(names.rbegin(), names.rend(), [&](char name) { push(name); });
    pollset sockets;
    conn.adjust_pollset(transfer, sockets);
    EXPECT_EQ(take_calls(), expected);
  }
}

TEST_F(chain, stops_an_event_at_a_failure_but_not_a_notice) {
  push('C');
  push('B').answer = WEXAE_SEND_FAILED;
  push('A');
  push('D', secondary);

  // B fails, so neither C nor the secondary chain hears of the event. The notice below returns
  // nothing, ignores B's failure and reaches both chains.
  EXPECT_EQ(conn.event(transfer, filter_event::setup), WEXAE_SEND_FAILED);
  EXPECT_EQ(take_calls(), "AB");
  conn.notify(transfer, filter_event::detach);
  EXPECT_EQ(take_calls(), "ABCD");
}

TEST_F(chain, reads_through_its_first_connected_filter) {
  probe& bottom = push('b');
  push('a');
  EXPECT_EQ(conn.read(transfer, primary, {}).code, WEXAE_INIT_FAILED);
  EXPECT_EQ(conn.write(transfer, primary, "x").code, WEXAE_INIT_FAILED);
  EXPECT_EQ(log, "recv: no filter connected\nsend: no filter connected\n");

  bottom.connected_ = true;
  // The unconnected a on top is passed over. It still keeps the index from counting as connected,
  // though the IP connection beneath it does.
  EXPECT_EQ(conn.read(transfer, primary, {}).code, WEXAE_OK);
  EXPECT_EQ(take_calls(), "b");
  EXPECT_TRUE(conn.index_ip_connected(primary));
  EXPECT_FALSE(conn.index_connected(primary));
}

TEST_F(chain, shuts_down_from_the_top_and_resumes_where_it_waited) {
  push('C');
  probe& slow = push('B');
  push('A');
  slow.lingers = true;

  EXPECT_EQ(conn.filters_shutdown(transfer, primary, done), WEXAE_OK);
  EXPECT_FALSE(done);
  EXPECT_EQ(take_calls(), "AB");

  // A start one hour ahead keeps the time limit from running out, however slowly the test runs.
  conn.shutdown_timer_start(primary, clock_now() + 1h);
  slow.lingers = false;
  EXPECT_EQ(conn.filters_shutdown(transfer, primary, done), WEXAE_OK);
  EXPECT_TRUE(done);
  // A has finished its shutdown and is not called again; B, which was waiting, is.
  EXPECT_EQ(take_calls(), "BC");
}

TEST_F(chain, gives_a_shutdown_two_seconds) {
  push('A').lingers = true;
  // Three seconds ago is past the two second limit, so the shutdown below is late from the start.
  const time_stamp start{.second = clock_now().second - 3};
  // 0 means that no timer is running, as it does again after the close below.
  EXPECT_EQ(conn.shutdown_remaining_ms(primary), 0ms);
  conn.shutdown_timer_start(primary, start);
  EXPECT_EQ(conn.shutdown_remaining_ms(primary, start + 500ms), 1500ms);

  EXPECT_EQ(conn.filters_shutdown(transfer, primary, done), WEXAE_TIMED_OUT);
  EXPECT_THAT(log, HasSubstr("SSL shutdown timeout"));
  EXPECT_EQ(take_calls(), "A") << "a farewell is said, if not awaited, once its time is up";

  conn.filters_close(transfer, primary);
  EXPECT_EQ(conn.shutdown_remaining_ms(primary), 0ms);
}

TEST_F(chain, counts_the_connect_time_once) {
  transfer.progress.request_start = clock_now();
  push('a').stamp = transfer.progress.request_start + 5ms;
  ASSERT_EQ(conn.filters_connect(transfer, primary, false, done), WEXAE_OK);
  conn[primary].socket = 0; // As a socket filter would.

  // Neither this later filter nor the secondary connection may overwrite the 5ms already counted.
  push('t'); // TLS, added later.
  ASSERT_EQ(conn.filters_connect(transfer, primary, false, done), WEXAE_OK);
  push('d', secondary);
  ASSERT_EQ(conn.filters_connect(transfer, secondary, false, done), WEXAE_OK);

  EXPECT_EQ(transfer.progress.times.connect, 5ms);
}

TEST_F(chain, hands_the_listening_socket_back_to_the_program_but_not_the_accepted_one) {
  std::vector<wexa_socket_t> handed_back;
  conn.close_socket_data = &handed_back;
  // The callback has to be a plain function pointer, so the lambda captures nothing and gets the
  // vector through `close_socket_data`.
  conn.close_socket_function = [](void* sockets, wexa_socket_t socket) {
    static_cast<std::vector<wexa_socket_t>*>(sockets)->push_back(socket);
    return close(socket);
  };
  address_entry address = str2addr("127.0.0.1", 0).value();
  scoped_socket listening = socket_create(transfer, conn, address);
  // Kept as a plain number because `listening` is moved from below.
  const wexa_socket_t listener = listening.get();
  ASSERT_EQ(bind(listener, address.get(), address.length), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  // Without a listening filter in place there is nothing to accept for.
  EXPECT_EQ(accepted_set(transfer, conn, secondary, {}), WEXAE_INIT_FAILED);
  conn_tcp_listen_set(transfer, conn, secondary, std::move(listening));

  pollset sockets;
  conn.adjust_pollset(transfer, sockets);
  EXPECT_EQ(sockets.wanted(listener), io_direction::in);

  // Port 0 let the system choose, so the real port is read back from the connection.
  address = str2addr("127.0.0.1", conn[secondary].ends.local.port).value();
  const unique_fd peer(socket(AF_INET, SOCK_STREAM, 0));
  // The system completes this connect through the listen backlog, so one thread can connect first
  // and accept afterwards.
  ASSERT_EQ(connect(peer.get(), address.get(), address.length), 0);
  const wexa_socket_t accepted = accept(listener, nullptr, nullptr);
  ASSERT_EQ(accepted_set(transfer, conn, secondary, unique_fd(accepted)), WEXAE_OK);
  EXPECT_EQ(conn.index_socket(secondary), accepted);
  EXPECT_EQ(conn[secondary].ends.remote.port,
            addr_to_ip_port(socket_local_address(peer.get()).value()).value().port);

  conn.filters_destroy(transfer, secondary);
  // The program's callback sees just the listener, whereas `closed` lists both sockets.
  EXPECT_THAT(handed_back, ElementsAre(listener));
  EXPECT_THAT(closed, ElementsAre(listener, accepted));
  // F_GETFD fails on a descriptor that is not open, which shows that the accepted socket was
  // really closed.
  EXPECT_EQ(fcntl(accepted, F_GETFD), -1);
  EXPECT_EQ(conn.index_socket(secondary), WEXA_NO_SOCKET);
}

} // namespace
} // namespace wexa
