// Which connection a request gets: the pool, connect-to, and the share handle.
#include <poll.h>

#include "engine_test.h"
#include "support/locked_share.h"

namespace test {
namespace {

/// Waits, for at most 20 s, until the peer's bytes or its close can be read on the transfer's last
/// connection.
bool readable(const transfer& connected) {
  // The call below fills in the descriptor. Were it to fail, the `&&` keeps poll from watching
  // descriptor 0.
  pollfd last{.events = POLLIN};
  return wexa_easy_info(connected.get(), WEXAINFO_SOCKET, &last.fd) == WEXAE_OK &&
         poll(&last, 1, 20000) == 1;
}

TEST(Reuse, OneConnectionServesAHandlesTransfersFromNginx) {
  const real_server nginx("nginx");
  const std::string bytes = random_bytes(200000);
  const std::string site = "http://localhost:" + nginx["port"];
  transfer easy;
  // Puts the file there for the downloads below and leaves its connection in the handle's pool.
  ASSERT_EQ(easy.upload(bytes).perform(site + "/file"), WEXAE_OK);
  easy.set(WEXAOPT_GET, 1L).set(WEXAOPT_FOLLOWLOCATION, 1L);
  // The second path takes two requests, the redirect and its target, and both must go over the
  // connection of the upload.
  for (const char* path : {"/file", "/redirect/302/file"}) {
    ASSERT_EQ(easy.perform(site + path), WEXAE_OK);
    // Compared outside EXPECT_EQ, which would print 200000 random bytes on a mismatch.
    EXPECT_TRUE(easy.body == bytes);
    EXPECT_EQ(easy.number(WEXAINFO_NUM_CONNECTS), 0);
    EXPECT_THAT(easy.log, HasSubstr("Connection #0 to host localhost left intact"));
    // Upkeep of an idle connection must leave it usable: the next round expects no new connect.
    EXPECT_EQ(wexa_easy_conn_upkeep(easy.get()), WEXAE_OK);
  }
}

TEST(Reuse, SettingsDecideWhichConnectionServes) {
  scripted_server server(tell_connection_number);
  transfer get(server.url());
  // The server answers with the number of the connection, so the body tells which one served. Any
  // error code gives "failed" instead.
  const auto connection = [&] { return get.perform() ? "failed" : get.body; };
  EXPECT_EQ(connection(), "0");
  // Credentials travel with each HTTP request here and don't tie the connection to a user.
  get.set(WEXAOPT_USERPWD, "other:user");
  EXPECT_EQ(connection(), "0");
  // Connection 0 wasn't bound to this address, so it can't serve and a second one is made.
  get.set(WEXAOPT_INTERFACE, "host!127.0.0.2");
  EXPECT_EQ(connection(), "1");
  // The option doesn't prevent reuse: connection 1 serves once more and is closed afterwards. That
  // leaves only 0, which doesn't fit the address, so the next request makes 2.
  EXPECT_EQ(get.set(WEXAOPT_CLOSE_CONNECTION, 1L).perform(), WEXAE_OK);
  EXPECT_EQ(get.body, "1");
  get.set(WEXAOPT_CLOSE_CONNECTION, 0L);
  EXPECT_EQ(connection(), "2");
  // Connection 3 is made although 2 would fit. The pool then holds 0, 2 and 3 with room for two,
  // and 0, unused for longest, is closed.
  get.set(WEXAOPT_NEW_CONNECTION, 1L).set(WEXAOPT_MAX_CACHED_CONNECTIONS, 2L);
  EXPECT_EQ(connection(), "3");
  EXPECT_THAT(get.log, HasSubstr("Connection pool is full, closing the oldest one"));
  // A request that names no interface takes a connection bound to one, so 2 serves without a new
  // connect.
  get.set(WEXAOPT_NEW_CONNECTION, 0L).set(WEXAOPT_INTERFACE, nullptr);
  EXPECT_EQ(connection(), "2");
}

TEST(Reuse, NotOfAConnectionThatThePeerHasClosed) {
  scripted_server server(http_reply("once"));
  transfer get(server.url());
  ASSERT_EQ(get.perform(), WEXAE_OK);
  // The close must have reached the client before the next transfer looks at the connection, or
  // the connection would still seem alive.
  ASSERT_TRUE(readable(get));
  EXPECT_EQ(get.perform(), WEXAE_OK);
  EXPECT_THAT(get.log, HasSubstr("Connection 0 seems to be dead"));
}

TEST(Reuse, NeverAcrossProtocols) {
  scripted_server server([](peer& client) {
    // The first connection speaks HTTP and later ones greet as FTP does, so the 421 in the headers
    // can only come from a second connection.
    if (client.number() == 0)
      tell_connection_number(client);
    else
      client.write("421 Go away\r\n");
  });
  transfer get(server.url());
  // Host, port and login are the same for both transfers, which leaves the protocol as the only
  // difference.
  get.set(WEXAOPT_USERPWD, "same:login");
  ASSERT_EQ(get.perform(), WEXAE_OK);
  EXPECT_NE(get.perform(server.url("/", "ftp")), WEXAE_OK);
  EXPECT_THAT(get.headers, HasSubstr("421 Go away"));
}

TEST(ConnectTo, EachTargetHasItsOwnConnection) {
  // Each reply starts with the server's name and repeats the request, so the body shows both who
  // answered and which Host was sent.
  const auto naming = [](const std::string& name) {
    return answering([=](const std::string& request) { return http_reply(name + request); });
  };
  scripted_server first(naming("first "));
  scripted_server second(naming("second "));
  transfer get("http://site.test/");
  for (const auto* target : {&first, &second, &first}) {
    // Only the last entry applies. The first is for port 81, the second for a longer host name,
    // and the third, with all its parts empty, changes nothing and lets the search go on. Case
    // doesn't matter in host names.
    get.set_list(WEXAOPT_CONNECT_TO,
                 {"site.test:81:nowhere.test:", "site.testing::nowhere.test:", "::",
                  "SITE.test:80:127.0.0.1:" + std::to_string(target->port())});
    ASSERT_EQ(get.perform(), WEXAE_OK);
    EXPECT_THAT(get.body, testing::StartsWith(target == &first ? "first " : "second "));
    EXPECT_THAT(get.body, HasSubstr("Host: site.test\r\n"));
  }
  // The targets are first, second, first: the third round must find the connection of the first
  // one again, not the more recent one.
  EXPECT_EQ(first.connections(), 1);

  // A port can be 65535 at most. The bracketed address on the next line is IPv6, which this build
  // reports as not built in.
  EXPECT_EQ(get.set_list(WEXAOPT_CONNECT_TO, {"::host:70000"}).perform(), WEXAE_MALFORMED_OPTION);
  EXPECT_EQ(get.set_list(WEXAOPT_CONNECT_TO, {"::[::1]:80"}).perform(), WEXAE_NOT_BUILT_IN);
}

// Members are initialised in the order declared, so `owner` must stay before `share`, which only
// borrows its handle.
class Share : public testing::Test {
protected:
  scripted_server server{tell_connection_number};
  locked_share owner;
  WEXASH* share = owner.get();
};

TEST_F(Share, CannotBeChangedWhileInUse) {
  EXPECT_EQ(wexa_share_configure(share, WEXASHOPT_SHARE, 6), WEXASHE_NOT_BUILT_IN);
  EXPECT_EQ(wexa_share_configure(share, WEXASHOPT_UNSHARE, 99), WEXASHE_UNKNOWN_OPTION);
  EXPECT_EQ(wexa_share_destroy(nullptr), WEXASHE_BAD_HANDLE);
  transfer user(server.url());
  ASSERT_EQ(user.set(WEXAOPT_SHARE, share).perform(), WEXAE_OK);
  // The transfer has ended, but the handle still refers to the share, and that counts as use.
  EXPECT_EQ(wexa_share_configure(share, WEXASHOPT_UNSHARE, WEXASHARE_DNS), WEXASHE_IN_USE);
  EXPECT_EQ(wexa_share_destroy(share), WEXASHE_IN_USE);
  ASSERT_EQ(user.set(WEXAOPT_SHARE, nullptr).perform(), WEXAE_OK);
  // Connection 0 stayed behind in the share, so the handle had to make one of its own.
  EXPECT_EQ(user.body, "1");
  EXPECT_EQ(wexa_share_configure(share, WEXASHOPT_UNSHARE, WEXASHARE_CONNECTIONS), WEXASHE_OK);
}

/// A program may give the callbacks one at a time and share kinds in between: a lock without its
/// unlock would stay taken, and the program's mutex with it.
TEST_F(Share, CallsItsCallbacksInPairsOnly) {
  // `held` returns to 0 when locks and unlocks pair up. A lock alone leaves 1, an unlock alone -1.
  struct calls {
    int held = 0;
    int locks = 0;
  };
  const wexa_lock_callback lock = [](WEXA*, WEXAsharekind, WEXAshareaccess, void* data) {
    ++static_cast<calls*>(data)->held;
    ++static_cast<calls*>(data)->locks;
  };
  const wexa_unlock_callback unlock = [](WEXA*, WEXAsharekind, void* data) {
    --static_cast<calls*>(data)->held;
  };
  for (const bool lock_first : {true, false}) {
    SCOPED_TRACE(lock_first ? "the lock first" : "the unlock first");
    calls made;
    WEXASH* fresh = wexa_share_create();
    ASSERT_EQ(wexa_share_configure(fresh, WEXASHOPT_USERDATA, &made), WEXASHE_OK);
    const auto give = [&](bool the_lock) {
      return the_lock ? wexa_share_configure(fresh, WEXASHOPT_LOCKFUNCTION, lock)
                      : wexa_share_configure(fresh, WEXASHOPT_UNLOCKFUNCTION, unlock);
    };
    ASSERT_EQ(give(lock_first), WEXASHE_OK);
    // One callback is set so far, and neither may be called: whichever came first, `held` must
    // still be 0 below.
    EXPECT_EQ(wexa_share_configure(fresh, WEXASHOPT_SHARE, WEXASHARE_CONNECTIONS), WEXASHE_OK);
    // The failing path is tried too, since an early return there could skip the unlock.
    EXPECT_EQ(wexa_share_configure(fresh, WEXASHOPT_UNSHARE, 99), WEXASHE_UNKNOWN_OPTION);
    EXPECT_EQ(made.held, 0);
    ASSERT_EQ(give(!lock_first), WEXASHE_OK);
    EXPECT_EQ(wexa_share_configure(fresh, WEXASHOPT_SHARE, WEXASHARE_DNS), WEXASHE_OK);
    // Exactly one: the calls made with a single callback took no lock, and setting the second
    // callback took none either.
    EXPECT_EQ(made.locks, 1);

    transfer user(server.url());
    ASSERT_EQ(user.set(WEXAOPT_SHARE, fresh).perform(), WEXAE_OK);
    // Lets go of the share, which would otherwise be in use and refuse to be destroyed.
    user.set(WEXAOPT_SHARE, static_cast<WEXASH*>(nullptr));
    EXPECT_EQ(wexa_share_destroy(fresh), WEXASHE_OK);
    EXPECT_EQ(made.held, 0);
    EXPECT_GT(made.locks, 2);
  }
}

TEST_F(Share, ATransferHeldUpByAnotherMultiHandleGetsItsTurn) {
  multi holder;
  multi waiter(driver::event_loop);
  waiter.set(WEXAMOPT_MAX_TOTAL_CONNECTIONS, 1);
  scripted_server stalled(stalling_after(""));
  // The connection belongs to the shared pool, so it counts against the limit of `waiter` although
  // another multi handle drives it.
  transfer& busy = holder.add(stalled.url()).set(WEXAOPT_SHARE, share);
  holder.run_until([&] { return !busy.log.empty(); });
  transfer& held = waiter.add(server.url()).set(WEXAOPT_SHARE, share);
  waiter.run_until([&] { return !held.log.empty(); });
  EXPECT_THAT(held.log, HasSubstr("No connections available in cache"));

  // Frees the only place. Nothing happens on a socket of `waiter`, so its run can end only if the
  // waiting transfer is tried again because of what happened in the other handle.
  holder.transfers.clear();
  waiter.run();
  EXPECT_EQ(held.body, "0");
}

TEST_F(Share, PruningLeavesTheInputOfAConnectOnlyConnectionAlone) {
  // One byte is sent at once and stays unread until the end of the test, while the connection is
  // kept open.
  scripted_server greeter([](peer& client) {
    client.write("!");
    client.read_to_end();
  });
  transfer raw(greeter.url());
  ASSERT_EQ(raw.set(WEXAOPT_SHARE, share).set(WEXAOPT_CONNECT_ONLY, 1L).perform(), WEXAE_OK);
  ASSERT_TRUE(readable(raw)); // On any other connection, waiting input would be a sign of death.

  // A connection that its peer has closed, in another bundle, shows when the pool is pruned:
  // at most once a second, as a transfer starts.
  scripted_server closer(http_reply("once"));
  transfer closed(closer.url());
  ASSERT_EQ(closed.set(WEXAOPT_SHARE, share).perform(), WEXAE_OK);
  ASSERT_TRUE(readable(closed));
  const std::string pruned =
      "Connection " + std::to_string(closed.number(WEXAINFO_CONN_ID)) + " seems to be dead";
  transfer next(server.url());
  next.set(WEXAOPT_SHARE, share);
  // Up to 100 tries with 50 ms between them make at least 5 s, well over the second that may pass
  // between two prunings.
  for (int tries = 0; tries < 100; ++tries) {
    ASSERT_EQ(next.perform(), WEXAE_OK);
    if (next.log.find(pruned) != std::string::npos)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Without proof that a pruning took place, finding the greeting below would show nothing.
  ASSERT_THAT(next.log, HasSubstr(pruned));

  char greeting = 0;
  std::size_t count = 0;
  EXPECT_EQ(wexa_easy_raw_recv(raw.get(), &greeting, 1, &count), WEXAE_OK);
  EXPECT_EQ(count, 1U);
  EXPECT_EQ(greeting, '!');
}

} // namespace
} // namespace test
