/*
 * Runs real transfers over loopback TCP and Unix-domain sockets, and checks how a connection is
 * opened, bound, given up on or handed to the program's callbacks. A fixture pairs one scripted
 * HTTP server with one client handle; the tests steer that client by its options towards addresses
 * that refuse, stall or answer. A helper listener with a full queue supplies the stall. Results
 * are judged by the transfer's code, its error text and log, and by what the callbacks saw of the
 * socket.
 */
#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/un.h>

#include <gmock/gmock.h>

#include "sockets.h"
#include "support/files.h"
#include "support/transfer.h"

namespace test {
namespace {

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::StartsWith;

class connecting : public testing::Test {
protected:
  // A test may perform several times on this handle. A connection kept from an earlier round would
  // be reused, and the connecting under test would not take place.
  connecting() { client.set(WEXAOPT_CLOSE_CONNECTION, 1L); }

  /// Only 127.0.0.1 has a server.
  WEXAcode fetch_from(const std::string& addresses) {
    client.set_list(WEXAOPT_RESOLVE, {"site.test:" + std::to_string(web.port()) + ":" + addresses});
    return client.perform(url_on(web, "site.test"));
  }

  // Declared before the client, which needs its URL, and so also destroyed after it.
  scripted_server web{http_reply("hello")};
  transfer client{web.url()};
};

TEST_F(connecting, falls_through_dead_addresses_and_returns_each_socket_once) {
  int open = 0;
  const wexa_opensocket_callback opener = [](void* count, WEXAsocketpurpose, wexa_socket_addr* to) {
    // Over three addresses the count must run 1, 0, 1, 0, 1, 0. A second socket opened before the
    // failed one is closed would make it 2.
    EXPECT_EQ(++*static_cast<int*>(count), 1);
    return socket(to->family, to->socket_type, to->protocol);
  };
  const wexa_closesocket_callback closer = [](void* count, wexa_socket_t socket) {
    --*static_cast<int*>(count);
    EXPECT_EQ(close(socket), 0);
    return 0;
  };
  client.set(WEXAOPT_OPENSOCKETFUNCTION, opener).set(WEXAOPT_OPENSOCKETDATA, &open);
  client.set(WEXAOPT_CLOSESOCKETFUNCTION, closer).set(WEXAOPT_CLOSESOCKETDATA, &open);

  ASSERT_EQ(fetch_from("127.0.0.2,127.0.0.3,127.0.0.1"), WEXAE_OK);
  EXPECT_THAT(client.log, ContainsRegex("Trying 127.0.0.2.*Trying 127.0.0.3.*Trying 127.0.0.1.*"
                                        "Connected to site.test \\(127.0.0.1\\) port [0-9]+\n"
                                        "\\* using HTTP/1.x\n"));
  // The two refused attempts do not count as connects.
  EXPECT_EQ(client.number(WEXAINFO_NUM_CONNECTS), 1);
  EXPECT_EQ(open, 0);

  EXPECT_EQ(fetch_from("127.0.0.2,127.0.0.3"), WEXAE_CONNECT_FAILED);
  EXPECT_THAT(client.error(), StartsWith("Failed to connect to site.test port " +
                                         std::to_string(web.port()) + " after "));
  EXPECT_EQ(client.number(WEXAINFO_OS_ERROR), ECONNREFUSED);
  EXPECT_EQ(open, 0);
}

/// A Unix-domain listener whose queue is full, so that a connect gets nowhere until serve().
class busy_listener {
public:
  // An abstract name starts with a zero byte, so the path is shifted by one; the address was
  // zeroed beforehand. The extra 1 in the length covers that leading zero, or else the terminating
  // one of a file path: a path of 10 characters counts 11 bytes either way. The path has to be
  // shorter than sun_path.
  busy_listener(const std::string& path, bool abstract) {
    path.copy(address_.sun_path + abstract, path.size());
    length_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    auto* const generic = reinterpret_cast<sockaddr*>(&address_);
    EXPECT_EQ(bind(sockets_[0], generic, length_), 0);
    EXPECT_EQ(listen(sockets_[0], 0), 0);
    // Non-blocking sockets, because a blocking connect would hang on the full queue instead of
    // reporting it. The loop ends with the first connect that fails, and that socket stays last in
    // the list.
    do
      sockets_.push_back(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0));
    while (connect(sockets_.back(), generic, length_) == 0);
  }
  ~busy_listener() { std::ranges::for_each(sockets_, close); }

  // Overwrites the address in place, so an opensocket callback must call this before it reads the
  // family and type for socket().
  void redirect(wexa_socket_addr& to) const {
    to = {AF_UNIX, SOCK_STREAM, 0, length_};
    std::memcpy(&to.address, &address_, length_);
  }

  /// Empties the queue, and answers the next request.
  void serve() const {
    // Two entries are not in the queue: the listener itself and the last socket, whose connect
    // failed. With three sockets, one is accepted and closed here, and the next accept gets the
    // client under test.
    for (std::size_t queued = sockets_.size() - 2; queued > 0; --queued)
      close(accept(sockets_[0], nullptr, nullptr));
    peer client(accept(sockets_[0], nullptr, nullptr), 0);
    client.read_head();
    client.write(http_reply("local"));
    close(client.socket());
  }

private:
  sockaddr_un address_{.sun_family = AF_UNIX};
  socklen_t length_;
  // The first entry is the listener, which the constructor binds and serve() accepts from.
  std::vector<int> sockets_{socket(AF_UNIX, SOCK_STREAM, 0)};
};

TEST_F(connecting, waits_for_room_at_a_unix_socket) {
  const temp_dir home;
  const std::string path = home / "socket";
  for (const WEXAoption option : {WEXAOPT_UNIX_SOCKET_PATH, WEXAOPT_ABSTRACT_UNIX_SOCKET}) {
    client.set(option, path).set(WEXAOPT_CONNECTTIMEOUT_MS, 0L);
    // Nothing listens yet, so the connect fails at once. The second round can use the same path,
    // since abstract names are kept apart from the file system.
    EXPECT_EQ(client.perform("http://never-resolved.test/"), WEXAE_CONNECT_FAILED);
    EXPECT_THAT(client.log, HasSubstr("Immediate connect fail for "));

    const busy_listener listener(path, option == WEXAOPT_ABSTRACT_UNIX_SOCKET);
    EXPECT_EQ(client.set(WEXAOPT_CONNECTTIMEOUT_MS, 100L).perform(), WEXAE_TIMED_OUT);

    // Declared after the listener, so the thread is joined before the listener's sockets are
    // closed.
    const std::jthread server([&] { listener.serve(); });
    EXPECT_EQ(client.set(WEXAOPT_CONNECTTIMEOUT_MS, 0L).perform(), WEXAE_OK);
    EXPECT_EQ(client.body, "local");
  }
}

TEST_F(connecting, moves_on_from_an_address_that_stalls) {
  const temp_dir home;
  const busy_listener stalled(home / "socket", false);
  const wexa_opensocket_callback opener = [](void* trap, WEXAsocketpurpose, wexa_socket_addr* to) {
    if (reinterpret_cast<sockaddr_in&>(to->address).sin_addr.s_addr != htonl(INADDR_LOOPBACK))
      static_cast<const busy_listener*>(trap)->redirect(*to);
    return socket(to->family, to->socket_type, to->protocol);
  };
  client.set(WEXAOPT_OPENSOCKETFUNCTION, opener).set(WEXAOPT_OPENSOCKETDATA, &stalled);
  client.set(WEXAOPT_CONNECTTIMEOUT_MS, 4000L);

  EXPECT_EQ(fetch_from("127.0.0.2,127.0.0.1"), WEXAE_OK);
  EXPECT_THAT(client.log, ContainsRegex("ipv4 connect timeout after [0-9]+ms, move on!"));
}

TEST_F(connecting, walks_the_local_port_range) {
  const bound_socket taken;
  client.set(WEXAOPT_INTERFACE, "127.0.0.1").set(WEXAOPT_LOCALPORT, taken.port());
  EXPECT_EQ(client.perform(), WEXAE_BIND_FAILED);
  EXPECT_THAT(client.error(), StartsWith("bind failed with errno "));
  EXPECT_EQ(client.number(WEXAINFO_OS_ERROR), EADDRINUSE);

  // If the taken port is 40000, the range covers 40000 to 40499, so the port found must lie above
  // the first and below 40500.
  ASSERT_EQ(client.set(WEXAOPT_LOCALPORTRANGE, 500L).perform(), WEXAE_OK);
  EXPECT_THAT(client.log, HasSubstr("Bind to local port " + std::to_string(taken.port()) +
                                    " failed, trying next"));
  EXPECT_GT(client.number(WEXAINFO_LOCAL_PORT), taken.port());
  EXPECT_LT(client.number(WEXAINFO_LOCAL_PORT), taken.port() + 500);
}

TEST_F(connecting, never_goes_on_without_the_binding_that_was_asked_for) {
  // Every address of 127/8 is local, so the host binding is refused for its port, which is taken.
  const bound_socket taken;
  const std::pair<std::string, long> choices[] = {
      {"if!lo", 0}, {"if!" + std::string(300, 'x'), 0}, {"host!127.0.0.1", taken.port()}};
  for (const auto& [choice, port] : choices) {
    client.set(WEXAOPT_INTERFACE, choice).set(WEXAOPT_LOCALPORT, port);
    EXPECT_EQ(client.perform(), WEXAE_BIND_FAILED) << choice;
  }
  // Carrying on with an unbound socket would have reached the server.
  EXPECT_EQ(web.connections(), 0);
}

TEST_F(connecting, shows_the_program_a_prepared_socket_which_it_may_refuse) {
  const wexa_sockopt_callback inspect = [](void*, wexa_socket_t socket, WEXAsocketpurpose) {
    const auto option = [&](int level, int name) {
      int value = 0;
      socklen_t length = sizeof value;
      getsockopt(socket, level, name, &value, &length);
      return value;
    };
    EXPECT_NE(option(IPPROTO_TCP, TCP_NODELAY), 0);
    EXPECT_NE(option(SOL_SOCKET, SO_KEEPALIVE), 0);
    // The idle time and the interval differ, so that a mix-up of the two would show.
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), 11);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPINTVL), 7);
    EXPECT_EQ(fcntl(socket, F_GETFD), FD_CLOEXEC);
    return WEXA_SOCKOPT_ERROR;
  };
  client.set(WEXAOPT_TCP_KEEPALIVE, 1L).set(WEXAOPT_TCP_KEEPIDLE, 11L);
  client.set(WEXAOPT_TCP_KEEPINTVL, 7L).set(WEXAOPT_SOCKOPTFUNCTION, inspect);
  EXPECT_EQ(client.perform(), WEXAE_ABORTED);
}

TEST_F(connecting, sends_small_packets_at_once_only_when_asked) {
  const wexa_sockopt_callback note = [](void* seen, wexa_socket_t socket, WEXAsocketpurpose) {
    socklen_t length = sizeof(int);
    getsockopt(socket, IPPROTO_TCP, TCP_NODELAY, seen, &length);
    return WEXA_SOCKOPT_OK;
  };
  for (const long wanted : {0L, 1L}) {
    // The callback overwrites this. Left at -1 it would count as switched on, and the round with 0
    // would fail. The variable is new in each round, so its address is set again below.
    int seen = -1;
    client.set(WEXAOPT_TCP_NODELAY, wanted).set(WEXAOPT_SOCKOPTFUNCTION, note);
    EXPECT_EQ(client.set(WEXAOPT_SOCKOPTDATA, &seen).perform(), WEXAE_OK);
    EXPECT_EQ(seen != 0, wanted != 0) << wanted;
  }
}

TEST_F(connecting, uses_a_socket_that_the_program_has_connected) {
  const wexa_sockopt_callback connector = [](void* server, wexa_socket_t socket,
                                             WEXAsocketpurpose) {
    const auto port = static_cast<in_port_t>(static_cast<scripted_server*>(server)->port());
    const sockaddr_in address{AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}};
    EXPECT_EQ(connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return WEXA_SOCKOPT_CONNECTED;
  };
  client.set(WEXAOPT_SOCKOPTFUNCTION, connector).set(WEXAOPT_SOCKOPTDATA, &web);
  // The URL names a port that is bound but not listening, and the temporary holds it until
  // perform() returns. A connect to it would be refused, so "hello" can only come over the
  // callback's own connection.
  EXPECT_EQ(client.perform("http://" + bound_socket().address()), WEXAE_OK);
  EXPECT_EQ(client.body, "hello");
}

} // namespace
} // namespace test
