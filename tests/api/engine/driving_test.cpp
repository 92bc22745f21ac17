// What must hold however a multi handle is driven.
#include <netinet/in.h>
#include <unistd.h>

#include "engine_test.h"

namespace test {
namespace {

class Driving : public testing::TestWithParam<driver> {
protected:
  multi group{GetParam()};
};

std::string driver_name(const testing::TestParamInfo<driver>& run) {
  constexpr const char* names[] = {"PollIo", "Select", "EventLoop"};
  return names[run.index];
}

INSTANTIATE_TEST_SUITE_P(, Driving,
                         testing::Values(driver::poll_io, driver::select, driver::event_loop),
                         driver_name);

TEST_P(Driving, HundredsAtOnceFetchFromNginxByNameAndLeaveTheirConnections) {
  constexpr int count = 300;
  const real_server nginx("nginx");
  const auto content = [](int i) { return random_bytes(i == 0 ? 3000000 : i * 101); };
  const auto url = [&](int i) {
    return "http://localhost:" + nginx["port"] + "/" + std::to_string(i);
  };
  for (int i = 0; i < count; ++i) {
    write_file(nginx["root"] + "/" + std::to_string(i), content(i));
    group.add(url(i));
  }
  group.run();
  for (int i = 0; i < count; ++i)
    group.add(url(i));
  group.run();

  for (int i = 0; i < 2 * count; ++i) {
    const transfer& each = group.transfers[i];
    ASSERT_EQ(group.result(each), WEXAE_OK) << i;
    ASSERT_TRUE(each.body == content(i % count)) << i;
    ASSERT_EQ(each.number(WEXAINFO_XFER_ID), i);
  }
  EXPECT_EQ(group.transfers[count].number(WEXAINFO_NUM_CONNECTS), 0);
  EXPECT_TRUE(group.watched.empty());
}

TEST_P(Driving, TransfersWaitTheirTurnUnderConnectionLimits) {
  scripted_server first(tell_connection_number);
  scripted_server second(tell_connection_number);
  group.set(WEXAMOPT_MAX_HOST_CONNECTIONS, 2);
  for (int i = 0; i < 20; ++i)
    group.add(first.url());
  group.run();
  EXPECT_LE(first.connections(), 2);

  group.set(WEXAMOPT_MAX_TOTAL_CONNECTIONS, 1);
  for (const auto* server : {&second, &first, &second})
    group.add(server->url());
  group.run();
  for (const transfer& each : group.transfers)
    EXPECT_EQ(group.result(each), WEXAE_OK);
  EXPECT_THAT(group.transfers[20].log, HasSubstr("shutting down connection #"));
}

TEST_P(Driving, AWaitingTransferTimesOutOrGetsThePlaceOfADetachedOne) {
  scripted_server server([](peer& client) {
    answering([](const std::string& request) {
      return request.starts_with("GET /stall") ? "" : http_reply("ok");
    })(client);
  });
  group.set(WEXAMOPT_MAX_HOST_CONNECTIONS, 1);
  transfer& blocker = group.add(server.url("/stall"));
  transfer& impatient = group.add(server.url()).set(WEXAOPT_TIMEOUT_MS, 200L);
  transfer& patient = group.add(server.url());
  group.run_until([&] { return group.finished(impatient); });
  EXPECT_EQ(group.result(impatient), WEXAE_TIMED_OUT);
  EXPECT_THAT(patient.log, HasSubstr("No more connections allowed to host"));

  EXPECT_EQ(wexa_easy_clear(blocker.get()), WEXAE_BAD_ARGUMENT);
  EXPECT_EQ(wexa_multi_detach(group.get(), blocker.get()), WEXAME_OK);
  EXPECT_THAT(blocker.log, HasSubstr("closing connection #0"));
  EXPECT_EQ(wexa_easy_clear(blocker.get()), WEXAE_OK);
  group.run_until([&] { return group.finished(patient); });
  EXPECT_EQ(patient.body, "ok");
}

TEST_P(Driving, ATransferDetachedMidwayLeavesItsConnectionToNobody) {
  // The server sends what it owes the detached request only ahead of its answer to the next one
  // on that connection, so that no waiting input gives the connection away as midway.
  const struct {
    std::string path;
    std::string seen; ///< By the detached transfer.
  } cases[] = {{"/silent", ""}, {"/half", "abc"}};
  for (const auto& [path, seen] : cases) {
    SCOPED_TRACE(path);
    scripted_server server([&](peer& client) {
      std::string owed;
      answering([&](const std::string& request) {
        std::string reply = std::exchange(owed, "");
        if (request.starts_with("GET /silent")) {
          owed = http_reply("late");
          return reply;
        }
        if (request.starts_with("GET /half")) {
          owed = "def";
          return reply + "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nabc";
        }
        return reply + http_reply(std::to_string(client.number()));
      })(client);
    });
    transfer& detached = group.add(server.url(path));
    group.run_until(
        [&] { return detached.number(WEXAINFO_SIZE_REQUEST) > 0 && detached.body == seen; });
    EXPECT_EQ(wexa_multi_detach(group.get(), detached.get()), WEXAME_OK);
    transfer& next = group.add(server.url());
    group.run_until([&] { return group.finished(next); });
    EXPECT_EQ(group.result(next), WEXAE_OK);
    EXPECT_EQ(next.body, "1");
    EXPECT_EQ(server.connections(), 2);
  }
}

TEST_P(Driving, StalledTransfersEndByTheirTimers) {
  scripted_server server(stalling_after("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"));
  transfer& overall = group.add(server.url()).set(WEXAOPT_TIMEOUT_MS, 1000L);
  transfer& slow = group.add(server.url());
  slow.set(WEXAOPT_LOW_SPEED_LIMIT, 1000000L).set(WEXAOPT_LOW_SPEED_TIME, 1L);
  group.run();
  EXPECT_EQ(group.result(overall), WEXAE_TIMED_OUT);
  EXPECT_THAT(overall.error(), testing::EndsWith("with 3 out of 10 bytes received"));
  EXPECT_EQ(group.result(slow), WEXAE_TIMED_OUT);
  EXPECT_THAT(slow.error(), testing::StartsWith("Operation too slow."));
  EXPECT_TRUE(group.watched.empty());
}

TEST_P(Driving, TheConnectTimeOutBoundsALookup) {
  const int name_server = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(name_server, reinterpret_cast<sockaddr*>(&address), length), 0);
  getsockname(name_server, reinterpret_cast<sockaddr*>(&address), &length);

  transfer& lookup = group.add("http://silent.test/").set(WEXAOPT_CONNECTTIMEOUT_MS, 300L);
  lookup.set(WEXAOPT_DNS_SERVERS, "127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
  group.run();
  EXPECT_EQ(group.result(lookup), WEXAE_TIMED_OUT);
  EXPECT_THAT(lookup.error(), HasSubstr("esolv"));
  EXPECT_TRUE(group.watched.empty());
  close(name_server);
}

TEST_P(Driving, SpeedLimitsHoldBothDirectionsBack) {
  const std::string bytes = random_bytes(150000);
  scripted_server server(answering([&](const std::string& request) {
    return http_reply(request.starts_with("GET") ? bytes : request.substr(request.size() - 150000));
  }));
  transfer& down = group.add(server.url()).set(WEXAOPT_MAX_RECV_SPEED_LARGE, wexa_off_t{300000});
  transfer& up = group.add(server.url()).set(WEXAOPT_MAX_SEND_SPEED_LARGE, wexa_off_t{300000});
  up.upload(bytes).set_list(WEXAOPT_HTTPHEADER, {"Expect:"});
  group.run();
  for (const transfer* each : {&down, &up}) {
    EXPECT_TRUE(each->body == bytes);
    // A lower bound, which no load can break.
    EXPECT_GT(each->number(WEXAINFO_TIME_TOTAL), 300000);
  }
}

TEST_P(Driving, APausedDownloadKeepsItsBytesAndAsksForNothing) {
  for (const std::size_t size : {5, 500000}) {
    const std::string bytes = random_bytes(size);
    scripted_server server(http_reply(bytes));
    struct sink {
      bool refusing = true;
      bool refused = false;
      std::string taken;
    } output;
    const wexa_write_callback write = [](char* data, std::size_t, std::size_t count, void* target) {
      auto& out = *static_cast<sink*>(target);
      out.refused |= out.refusing;
      out.taken.append(data, out.refusing ? 0 : count);
      return out.refusing ? WEXA_WRITEFUNC_PAUSE : count;
    };
    transfer& download = group.add(server.url());
    download.set(WEXAOPT_WRITEFUNCTION, write).set(WEXAOPT_WRITEDATA, &output);
    group.run_until([&] { return output.refused; });

    wexa_waitfd unused;
    unsigned sockets = 1;
    EXPECT_EQ(wexa_multi_collect_waitfds(group.get(), &unused, 1, &sockets), WEXAME_OK);
    EXPECT_EQ(sockets, 0U);
    EXPECT_FALSE(group.finished(download));
    output.refusing = false;
    EXPECT_EQ(wexa_easy_pause_set(download.get(), WEXAPAUSE_NONE), WEXAE_OK);
    group.run();
    EXPECT_EQ(group.result(download), WEXAE_OK);
    EXPECT_TRUE(output.taken == bytes);
    EXPECT_EQ(wexa_easy_pause_set(download.get(), WEXAPAUSE_ALL), WEXAE_BAD_ARGUMENT);
  }
}

TEST_P(Driving, APausedUploadGoesOnWhenResumed) {
  scripted_server server(answering([](const std::string& request) { return http_reply(request); }));
  int calls = 0;
  const wexa_read_callback read = [](char* buffer, std::size_t, std::size_t, void* data) {
    const int call = ++*static_cast<int*>(data);
    buffer[0] = static_cast<char>('0' + call);
    return std::size_t(call == 2 ? WEXA_READFUNC_PAUSE : 1);
  };
  transfer& upload = group.add(server.url()).upload("...");
  upload.set(WEXAOPT_READFUNCTION, read).set(WEXAOPT_READDATA, &calls);
  group.run_until([&] { return calls == 2; });
  EXPECT_EQ(wexa_multi_socket_all(group.get(), nullptr), WEXAME_OK);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(wexa_easy_pause_set(upload.get(), WEXAPAUSE_NONE), WEXAE_OK);
  group.run();
  EXPECT_THAT(upload.body, testing::EndsWith("\r\n\r\n134"));
}

} // namespace
} // namespace test
