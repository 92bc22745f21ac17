// One share handle under several threads. The `thread` preset runs this under the thread sanitizer.
#include <array>
#include <atomic>
#include <latch>
#include <thread>

#include "support/files.h"
#include "support/locked_share.h"
#include "support/real_server.h"
#include "support/transfer.h"

namespace test {
namespace {

/// Started before any thread uses the library, as a program's must be.
const struct started_library {
  started_library() { wexa_library_init(WEXA_INIT_DEFAULT); }
  ~started_library() { wexa_library_cleanup(); }
} library;

TEST(Threads, UseEachOthersNamesSessionsAndConnections) {
  constexpr int thread_count = 6;
  constexpr int rounds = 60;
  const real_server web("nginx", {"https=True"});
  const real_server ftp("vsftpd");
  const std::string content = random_bytes(20'000);
  write_file(web["root"] + "/file", content);
  write_file(ftp["root"] + "/file", content);
  // Only the first transfer is told this name; the others can have it from the share alone.
  const std::string name = "shared.test:" + web["port"];
  const std::array urls{"http://" + name, web["https_url"], ftp["url"]};

  const locked_share share;
  transfer first(urls[0] + "/file");
  first.set_list(WEXAOPT_RESOLVE, {name + ":127.0.0.1"});
  ASSERT_EQ(first.set(WEXAOPT_SHARE, share.get()).perform(), WEXAE_OK);

  std::atomic<wexa_off_t> connections = 0;
  const auto fetch_many = [&] {
    for (std::size_t round = 0; round < rounds; ++round) {
      transfer get(urls[round % urls.size()] + "/file");
      get.set(WEXAOPT_SHARE, share.get()).set(WEXAOPT_NO_SIGNAL, 1L).set(WEXAOPT_CAINFO, web["ca"]);
      get.set(WEXAOPT_MAX_CACHED_CONNECTIONS, 20L);
      EXPECT_EQ(get.set(WEXAOPT_NEW_CONNECTION, long{round % 10 == 9}).perform(), WEXAE_OK);
      EXPECT_TRUE(get.body == content);
      connections += get.number(WEXAINFO_NUM_CONNECTS);
    }
  };
  std::vector<std::jthread> threads(thread_count);
  for (auto& thread : threads)
    thread = std::jthread(fetch_many);
  threads.clear();
  // Without reuse there would be more than one for each transfer: FTP makes two.
  EXPECT_LT(connections, thread_count * rounds);
}

/// The threads race only now and then, so each case has a few rounds.
TEST(Threads, SixteenFirstHandshakesAtOnceVerifyAgainstOneStore) {
  constexpr int thread_count = 16;
  constexpr int rounds = 5;
  const real_server web("nginx", {"https=True"});
  write_file(web["root"] + "/file", "content");
  const temp_dir folder;
  const locked_share share;
  for (int round = 0; round < 2 * rounds; ++round) {
    // A file of its own, which no store has been made of yet.
    const std::string ca = folder / ("ca" + std::to_string(round) + ".crt");
    write_file(ca, read_file(web["ca"]));
    std::latch start(thread_count);
    const auto fetch = [&] {
      transfer get(web["https_url"] + "/file");
      get.set(WEXAOPT_CAINFO, ca).set(WEXAOPT_NO_SIGNAL, 1L);
      if (round % 2 == 1)
        get.set(WEXAOPT_SHARE, share.get());
      start.arrive_and_wait();
      EXPECT_EQ(get.perform(), WEXAE_OK);
    };
    std::vector<std::jthread> threads(thread_count);
    for (auto& thread : threads)
      thread = std::jthread(fetch);
  }
}

TEST(Threads, AShareIsConfiguredWhileTransfersJoinAndLeaveIt) {
  const real_server web("nginx", {"https=True"});
  write_file(web["root"] + "/file", "content");
  const locked_share share;
  std::atomic<bool> fetching = true;
  std::jthread configuring([&] {
    while (fetching) {
      for (const auto kind : {WEXASHARE_TLS_SESSIONS, WEXASHARE_CONNECTIONS, WEXASHARE_DNS}) {
        for (const auto option : {WEXASHOPT_UNSHARE, WEXASHOPT_SHARE}) {
          const auto code = wexa_share_configure(share.get(), option, kind);
          EXPECT_TRUE(code == WEXASHE_OK || code == WEXASHE_IN_USE) << code;
        }
      }
      // One that this library does not know is checked in the same way.
      const auto code = wexa_share_configure(share.get(), static_cast<WEXASHoption>(99), 0);
      EXPECT_TRUE(code == WEXASHE_UNKNOWN_OPTION || code == WEXASHE_IN_USE) << code;
    }
  });
  const auto fetch_many = [&] {
    for (int round = 0; round < 20; ++round) {
      transfer get(web["https_url"] + "/file");
      get.set(WEXAOPT_CAINFO, web["ca"]).set(WEXAOPT_NO_SIGNAL, 1L);
      EXPECT_EQ(get.set(WEXAOPT_SHARE, share.get()).perform(), WEXAE_OK);
      get.set(WEXAOPT_SHARE, static_cast<WEXASH*>(nullptr));
    }
  };
  // And one that only joins and leaves, as often as it can, with a pool of its own to leave.
  const auto join_and_leave = [&] {
    transfer idle(web["url"] + "/file");
    EXPECT_EQ(idle.perform(), WEXAE_OK);
    for (int round = 0; round < 2000; ++round)
      idle.set(WEXAOPT_SHARE, share.get()).set(WEXAOPT_SHARE, static_cast<WEXASH*>(nullptr));
  };
  std::vector<std::jthread> threads(3);
  for (auto& thread : threads)
    thread = std::jthread(fetch_many);
  threads.emplace_back(join_and_leave);
  threads.clear();
  fetching = false;
}

} // namespace
} // namespace test
