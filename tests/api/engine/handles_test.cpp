// The lives of transfer and multi handles, and what each call refuses.
#include <csignal>
#include <set>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include "engine_test.h"

namespace test {
namespace {

TEST(Multi, RefusesTheWrongHandlesAndCallsFromCallbacks) {
  scripted_server server(tell_connection_number);
  multi group;
  multi other;
  transfer& member = group.add(server.url());
  other.add(server.url());
  EXPECT_EQ(wexa_multi_attach(nullptr, member.get()), WEXAME_BAD_HANDLE);
  EXPECT_EQ(wexa_multi_attach(group.get(), nullptr), WEXAME_BAD_TRANSFER);
  EXPECT_EQ(wexa_multi_attach(other.get(), member.get()), WEXAME_ALREADY_ATTACHED);
  EXPECT_EQ(wexa_multi_detach(other.get(), member.get()), WEXAME_BAD_TRANSFER);
  EXPECT_EQ(wexa_multi_option_set(group.get(), WEXAMoption(99), 0L), WEXAME_UNKNOWN_OPTION);
  EXPECT_EQ(wexa_multi_wait_io(group.get(), nullptr, 0, -1, nullptr), WEXAME_BAD_ARGUMENT);
  EXPECT_EQ(wexa_multi_assign(group.get(), 0, nullptr), WEXAME_BAD_SOCKET);
  EXPECT_EQ(member.perform(), WEXAE_INIT_FAILED);
  EXPECT_EQ(member.error(), "easy handle already used in multi handle");

  const wexa_prerequest_callback meddle = [](void* data, const char* ip, const char*, int, int) {
    auto& self = *static_cast<multi*>(data);
    WEXA* own = self.transfers[0].get();
    EXPECT_STREQ(ip, "127.0.0.1");
    EXPECT_EQ(wexa_multi_perform(self.get(), nullptr), WEXAME_IN_CALLBACK);
    EXPECT_EQ(wexa_multi_detach(self.get(), own), WEXAME_IN_CALLBACK);
    EXPECT_EQ(wexa_multi_destroy(self.get()), WEXAME_IN_CALLBACK);
    EXPECT_EQ(wexa_easy_clear(own), WEXAE_IN_CALLBACK);
    EXPECT_EQ(wexa_easy_conn_upkeep(own), WEXAE_IN_CALLBACK);
    std::size_t sent = 1;
    EXPECT_EQ(wexa_easy_raw_send(own, "x", 1, &sent), WEXAE_IN_CALLBACK);
    EXPECT_EQ(wexa_easy_setopt(own, WEXAOPT_SHARE, nullptr), WEXAE_BAD_ARGUMENT);
    return 1;
  };
  member.set(WEXAOPT_PREREQUESTFUNCTION, meddle).set(WEXAOPT_PREREQUESTDATA, &group);
  group.run();
  EXPECT_EQ(group.result(member), WEXAE_ABORTED);
  EXPECT_EQ(member.error(), "operation aborted by pre-request callback");
}

TEST(Multi, EitherHandleMayGoFirstWhileTransfersRun) {
  scripted_server stalled(stalling_after("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"));
  scripted_server good(http_reply("good"));
  transfer survivor(stalled.url());
  transfer waiting(stalled.url());
  {
    multi group;
    group.set(WEXAMOPT_MAX_HOST_CONNECTIONS, 2);
    transfer& doomed = group.add(stalled.url());
    ASSERT_EQ(wexa_multi_attach(group.get(), survivor.get()), WEXAME_OK);
    ASSERT_EQ(wexa_multi_attach(group.get(), waiting.get()), WEXAME_OK);
    group.run_until([&] { return survivor.body == "abc" && doomed.body == "abc"; });

    WEXA** handles = wexa_multi_get_handles(group.get());
    EXPECT_THAT(std::vector(handles, handles + 3),
                testing::ElementsAre(doomed.get(), survivor.get(), nullptr));
    wexa_memory_free(handles);
    group.transfers.clear();
  }
  for (transfer* each : {&survivor, &waiting}) {
    EXPECT_EQ(each->perform(good.url()), WEXAE_OK);
    EXPECT_EQ(each->body, "good");
  }
}

TEST(Multi, AFailedSocketCallbackFailsEveryTransferAndThenIsForgiven) {
  scripted_server server(stalling_after(""));
  multi group;
  group.set(WEXAMOPT_MAX_HOST_CONNECTIONS, 1);
  const wexa_socket_callback refuse = [](WEXA*, wexa_socket_t, int, void*, void*) { return -1; };
  wexa_multi_option_set(group.get(), WEXAMOPT_SOCKETFUNCTION, refuse);
  for (int i = 0; i < 3; ++i)
    group.add(server.url());
  transfer late(server.url());
  int running = 0;
  EXPECT_EQ(wexa_multi_socket_all(group.get(), &running), WEXAME_ABORTED);
  EXPECT_EQ(wexa_multi_attach(group.get(), late.get()), WEXAME_ABORTED);
  EXPECT_EQ(wexa_multi_socket(group.get(), WEXA_NO_SOCKET, &running), WEXAME_OK);
  EXPECT_EQ(running, 0);
  group.run();
  for (const transfer& each : group.transfers)
    EXPECT_EQ(group.result(each), WEXAE_ABORTED);
  EXPECT_EQ(wexa_multi_attach(group.get(), late.get()), WEXAME_OK);
}

/// A name server on one port of 127.0.0.1 that answers every query over UDP as too long for it,
/// which sends the resolver to TCP, where nobody answers.
class truncating_name_server {
public:
  truncating_name_server() {
    // The port that TCP is given may be in use for UDP.
    for (int attempts = 0; attempts < 100 && address_.empty(); ++attempts) {
      close(std::exchange(tcp_, socket(AF_INET, SOCK_STREAM, 0)));
      sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
      socklen_t length = sizeof address;
      bind(tcp_, reinterpret_cast<sockaddr*>(&address), length);
      getsockname(tcp_, reinterpret_cast<sockaddr*>(&address), &length);
      if (bind(udp_, reinterpret_cast<sockaddr*>(&address), length) == 0)
        address_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    }
    EXPECT_FALSE(address_.empty());
    listen(tcp_, 1);
  }
  truncating_name_server(const truncating_name_server&) = delete;
  truncating_name_server& operator=(const truncating_name_server&) = delete;
  ~truncating_name_server() {
    close(udp_);
    close(tcp_);
  }

  const std::string& address() const { return address_; }

  /// Waits for one query and answers it with its own question and the truncation bit.
  void answer() const {
    char query[512];
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    const auto size =
        recvfrom(udp_, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&sender), &length);
    ASSERT_GT(size, 12);
    query[2] = static_cast<char>(query[2] | 0x82); // a response, truncated
    sendto(udp_, query, size, 0, reinterpret_cast<sockaddr*>(&sender), length);
  }

private:
  int udp_ = socket(AF_INET, SOCK_DGRAM, 0);
  int tcp_ = socket(AF_INET, SOCK_STREAM, 0);
  std::string address_;
};

TEST(Multi, AStepWhoseSocketCallbackFailsLeavesTheOthersThatAreDueToRun) {
  const truncating_name_server name_server;
  scripted_server server(tell_connection_number);
  multi group;
  struct watcher {
    std::set<wexa_socket_t> sockets;
    bool refusing = false;
  } watched;
  const wexa_socket_callback watch = [](WEXA*, wexa_socket_t socket, int action, void* data,
                                        void*) {
    auto& self = *static_cast<watcher*>(data);
    if (action == WEXA_WATCH_REMOVE)
      self.sockets.erase(socket);
    else if (!self.sockets.insert(socket).second)
      return 0;
    return self.refusing ? -1 : 0;
  };
  wexa_multi_option_set(group.get(), WEXAMOPT_SOCKETFUNCTION, watch);
  wexa_multi_option_set(group.get(), WEXAMOPT_SOCKETDATA, &watched);
  const std::string site = "http://site.test:" + std::to_string(server.port()) + "/";
  transfer& lookup = group.add(site).set(WEXAOPT_DNS_SERVERS, name_server.address());
  ASSERT_EQ(wexa_multi_socket_event(group.get(), WEXA_NO_SOCKET, 0, nullptr), WEXAME_OK);
  ASSERT_EQ(watched.sockets.size(), 1U);
  name_server.answer();
  pollfd reply{*watched.sockets.begin(), POLLIN, 0};
  ASSERT_EQ(poll(&reply, 1, 20000), 1);

  // The lookup is due first, and it finds the answer and goes on over TCP, with a new socket that
  // the program refuses. The transfer due after it must have its turn all the same.
  EXPECT_EQ(wexa_easy_pause_set(lookup.get(), WEXAPAUSE_NONE), WEXAE_OK);
  transfer& next = group.add(server.url());
  watched.refusing = true;
  EXPECT_EQ(wexa_multi_socket_event(group.get(), WEXA_NO_SOCKET, 0, nullptr), WEXAME_ABORTED);
  group.collect_results();
  ASSERT_TRUE(group.finished(next));
  EXPECT_EQ(group.result(next), WEXAE_ABORTED);
  EXPECT_EQ(server.connections(), 0);

  EXPECT_EQ(wexa_multi_socket_event(group.get(), WEXA_NO_SOCKET, 0, nullptr), WEXAME_OK);
  group.collect_results();
  EXPECT_EQ(group.result(lookup), WEXAE_ABORTED);
}

TEST(Multi, AWaitEndsByAWakeOrByTheProgramsOwnDescriptor) {
  const multi group;
  int ready = -1;
  std::thread waker([&] { EXPECT_EQ(wexa_multi_wake(group.get()), WEXAME_OK); });
  EXPECT_EQ(wexa_multi_poll_io(group.get(), nullptr, 0, 1000000, &ready), WEXAME_OK);
  waker.join();
  EXPECT_EQ(ready, 0);

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  wexa_waitfd extra[] = {{ends[0], WEXA_WAIT_IN, -1}, {ends[1], WEXA_WAIT_OUT, 0}};
  EXPECT_EQ(wexa_multi_wait_io(group.get(), extra, 2, 1000000, &ready), WEXAME_OK);
  EXPECT_EQ(ready, 1);
  EXPECT_EQ(extra[0].revents, 0);
  EXPECT_EQ(extra[1].revents, WEXA_WAIT_OUT);
  close(ends[0]);
  close(ends[1]);
}

TEST(Multi, DescriptorSetsLeaveOutSocketsThatTheyCannotHold) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  const wexa_opensocket_callback open_high = [](void*, WEXAsocketpurpose, wexa_socket_addr*) {
    const int low = socket(AF_INET, SOCK_STREAM, 0);
    const int high = fcntl(low, F_DUPFD, FD_SETSIZE);
    close(low);
    return high;
  };
  scripted_server server(stalling_after(""));
  multi group;
  transfer& high = group.add(server.url()).set(WEXAOPT_OPENSOCKETFUNCTION, open_high);
  group.run_until([&] { return high.log.find("> GET") != std::string::npos; });

  fd_set sets[2]{};
  int highest = 0;
  EXPECT_EQ(wexa_multi_fill_fdsets(group.get(), &sets[0], &sets[0], nullptr, &highest), WEXAME_OK);
  EXPECT_EQ(highest, -1);
  EXPECT_FALSE(FD_ISSET(0, &sets[1]));
  wexa_waitfd entry{};
  unsigned needed = 0;
  EXPECT_EQ(wexa_multi_collect_waitfds(group.get(), &entry, 0, &needed), WEXAME_OUT_OF_MEMORY);
  EXPECT_EQ(needed, 1U);
  EXPECT_EQ(wexa_multi_collect_waitfds(group.get(), &entry, 1, &needed), WEXAME_OK);
  EXPECT_EQ(entry.fd, FD_SETSIZE);
}

TEST(Easy, IgnoresSigpipeOnlyWhileItRunsAndOnlyIfAllowed) {
  static const auto ignored = [] {
    struct sigaction action {};
    sigaction(SIGPIPE, nullptr, &action);
    return action.sa_handler == SIG_IGN;
  };
  const wexa_prerequest_callback look = [](void* seen, const char*, const char*, int, int) {
    *static_cast<bool*>(seen) = ignored();
    return 0;
  };
  const auto before = std::signal(SIGPIPE, SIG_DFL);
  scripted_server server(tell_connection_number);
  bool seen = false;
  transfer get(server.url());
  get.set(WEXAOPT_PREREQUESTFUNCTION, look).set(WEXAOPT_PREREQUESTDATA, &seen);
  for (const long no_signal : {0L, 1L}) {
    EXPECT_EQ(get.set(WEXAOPT_NO_SIGNAL, no_signal).perform(), WEXAE_OK);
    EXPECT_EQ(seen, !no_signal);
    EXPECT_FALSE(ignored());
  }
  std::signal(SIGPIPE, before);
}

TEST(Easy, RefusesUrlsThatItCannotOrMayNotUse) {
  transfer get;
  EXPECT_EQ(get.perform(), WEXAE_BAD_URL);
  EXPECT_EQ(get.error(), "No URL set");
  get.set(WEXAOPT_PROTOCOLS_STR, "https,ftp");
  const struct {
    const char* url;
    WEXAcode code;
    const char* error;
  } cases[] = {
      {"gopher://host/", WEXAE_UNSUPPORTED_PROTOCOL, "Protocol \"gopher\" not supported"},
      {"HTTP://host/", WEXAE_UNSUPPORTED_PROTOCOL, "Protocol \"http\" disabled"},
      {"https://host:99999/", WEXAE_BAD_URL, "URL rejected: "},
      {"ftp://a%0D%0ADELE%20b@host/", WEXAE_BAD_URL, ""},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(get.perform(each.url), each.code) << each.url;
    EXPECT_THAT(get.error(), testing::StartsWith(each.error));
  }
}

TEST(Easy, AConnectOnlyConnectionIsTheProgramsUntilTheNextTransfer) {
  scripted_server server([](peer& client) {
    client.write("hello\n");
    client.write(client.read_line());
    client.read_to_end();
  });
  transfer raw(server.url());
  char buffer[16];
  std::size_t count = 1;
  EXPECT_EQ(wexa_easy_raw_recv(raw.get(), buffer, 1, &count), WEXAE_UNSUPPORTED_PROTOCOL);
  EXPECT_EQ(raw.error(), "CONNECT_ONLY is required");
  raw.set(WEXAOPT_CONNECT_ONLY, 1L);
  EXPECT_EQ(wexa_easy_raw_send(raw.get(), "x", 1, &count), WEXAE_UNSUPPORTED_PROTOCOL);

  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(raw.perform(), WEXAE_OK);
    ASSERT_EQ(wexa_easy_raw_send(raw.get(), "ping\n", 5, &count), WEXAE_OK);
    std::string received;
    while (received != "hello\nping\n") {
      const WEXAcode code = wexa_easy_raw_recv(raw.get(), buffer, sizeof buffer, &count);
      ASSERT_TRUE(code == WEXAE_WOULD_BLOCK || (code == WEXAE_OK && count > 0));
      received.append(buffer, count);
    }
    EXPECT_EQ(wexa_easy_raw_recv(raw.get(), buffer, sizeof buffer, &count), WEXAE_WOULD_BLOCK);
  }
  EXPECT_THAT(raw.log, HasSubstr("closing connection #0"));
}

TEST(Easy, RawCallsNeverUseAConnectionThatANormalTransferLeftOpen) {
  scripted_server server(answering([](const std::string& request) {
    return http_reply(request.substr(0, request.find(" HTTP/")));
  }));
  transfer get(server.url("/first"));
  ASSERT_EQ(get.perform(), WEXAE_OK);
  get.set(WEXAOPT_CONNECT_ONLY, 1L);
  const std::string_view request = "GET /raw HTTP/1.1\r\n\r\n";
  char buffer[16];
  std::size_t count = 1;
  EXPECT_EQ(wexa_easy_raw_send(get.get(), request.data(), request.size(), &count),
            WEXAE_UNSUPPORTED_PROTOCOL);
  EXPECT_EQ(count, 0U);
  EXPECT_EQ(get.error(), "Failed to get recent socket");
  EXPECT_EQ(wexa_easy_raw_recv(get.get(), buffer, sizeof buffer, &count),
            WEXAE_UNSUPPORTED_PROTOCOL);

  get.set(WEXAOPT_CONNECT_ONLY, 0L);
  ASSERT_EQ(get.perform(server.url("/second")), WEXAE_OK);
  EXPECT_EQ(get.body, "GET /second");
  EXPECT_EQ(server.connections(), 1);
}

} // namespace
} // namespace test
