// How pooled connections end, long after the transfer that made them.
#include <array>
#include <atomic>
#include <vector>

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include "engine_test.h"
#include "support/gate.h"
#include "support/scripted_ftp.h"

namespace test {
namespace {

/// Closes the transfer's sockets for it, and counts them.
void count_closed_sockets(transfer& owner, int& count) {
  // A lambda without captures converts to the plain function pointer that the option takes, so the
  // counter has to travel through the data pointer. The pool may call back long after the transfer
  // has ended, so the counter must outlive the connections and not just the transfer.
  const wexa_closesocket_callback on_close = [](void* data, wexa_socket_t socket) {
    ++*static_cast<int*>(data);
    return close(socket);
  };
  owner.set(WEXAOPT_CLOSESOCKETFUNCTION, on_close).set(WEXAOPT_CLOSESOCKETDATA, &count);
}

/// Logs as the test's transfers do, but finds its log as a program may: through the handle.
int log_through_private(WEXA* handle, WEXAdebugtype type, char* bytes, std::size_t length, void*) {
  // Takes the lines of a handle that yields no log, so that the append below has a string to go
  // to.
  static std::string unclaimed;
  // Indexed by the type itself. The comparison below keeps out the kinds past the last prefix,
  // which would read beyond the array.
  constexpr const char* prefixes[] = {"* ", "< ", "> "};
  std::string* log = nullptr;
  if (wexa_easy_info(handle, WEXAINFO_PRIVATE, &log) != WEXAE_OK || !log)
    log = &unclaimed;
  if (type <= WEXADEBUG_HEADER_OUT)
    log->append(prefixes[type]).append(bytes, length);
  return 0;
}

/// Passes bytes between the client and a loopback port, and none once `muted` is set.
void relay(peer& client, int port, const std::atomic<bool>& muted) {
  // Close-on-exec keeps a program started meanwhile from inheriting the descriptor and holding the
  // connection open after the close below.
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address{AF_INET, htons(static_cast<in_port_t>(port)), {htonl(INADDR_LOOPBACK)}};
  EXPECT_EQ(connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  std::array<pollfd, 2> ends{{{client.socket(), POLLIN}, {server, POLLIN}}};
  std::array<char, 4096> bytes;
  // The flag is looked at only after a wait has ended. Setting it doesn't wake the relay: the next
  // bytes do, and they stay unread in their socket for the caller, as `muted` is tested before the
  // read.
  while (poll(ends.data(), ends.size(), -1) > 0 && !muted) {
    // One end is served in each round, the client first. If both are ready, the other is still
    // ready at the next poll. A hang-up sets `revents` too, and the read that follows then returns
    // 0 and ends the loop.
    const std::size_t from = ends[0].revents ? 0 : 1;
    const auto count = read(ends[from].fd, bytes.data(), bytes.size());
    if (count <= 0 || send(ends[1 - from].fd, bytes.data(), count, MSG_NOSIGNAL) != count)
      break;
  }
  // Only the relay's own socket is closed. The client's stays open, so that the caller can go on
  // reading from it or leave it unanswered.
  close(server);
}

// The first connection runs through the relay to a real TLS server. Once muted, the relay passes
// nothing on, so the client's close-notify gets no answer, and only the client can bring the
// connection to an end. Both ways of driving the multi handle have to manage that.
TEST(Pool, APeerThatIgnoresTheTlsFarewellHoldsUpNobodyAndIsDroppedInTheEnd) {
  const real_server sites("tls_sites");
  scripted_server plain(tell_connection_number);
  for (const driver how : {driver::poll_io, driver::event_loop}) {
    // Declared before the server whose handler refers to them, so that they're destroyed after it.
    std::atomic<bool> muted = false;
    std::string farewell;
    scripted_server deaf([&](peer& client) {
      relay(client, std::stoi(sites["good"]), muted);
      // Whatever the client sent after the muting, up to its close. It includes the bytes that
      // woke the relay, which were left unread.
      farewell = client.read_to_end();
    });
    int closed = 0;
    multi group(how);
    // With room for a single connection, the second transfer can't start until the idle first one
    // has been pushed out.
    group.set(WEXAMOPT_MAX_TOTAL_CONNECTIONS, 1);
    transfer& first = group.add(deaf.url("/tls", "https"));
    count_closed_sockets(first.set(WEXAOPT_CAINFO, sites["files"] + "/ca.crt"), closed);
    group.run();
    ASSERT_EQ(group.result(first), WEXAE_OK);

    // Set between the transfers: earlier, the first would lose its reply; later, the relay could
    // pass the close-notify on and the server might answer it.
    muted = true;
    transfer& second = group.add(plain.url());
    group.run();
    EXPECT_EQ(group.result(second), WEXAE_OK);
    EXPECT_THAT(second.log, HasSubstr("shutting down connection #0"));
    // The second transfer is already done, so the loop now runs for the closing connection alone.
    // The count reaches 1 only when the client gives up on the peer.
    group.run_until([&] { return closed == 1; });
    EXPECT_TRUE(group.watched.empty());
    // The handler writes `farewell` without a lock, so the server is stopped before the string is
    // read.
    deaf.stop();
    EXPECT_FALSE(farewell.empty());
  }
}

/// An upload that the server refuses midway can leave a TLS record half sent, and the close-notify
/// can only follow it: so that the server sees the stream end as it should, it is finished first.
TEST(Pool, TheTlsFarewellOfAnUploadRefusedMidwayFollowsItsLastRecord) {
  const real_server sites("tls_sites");
  const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_server_method()),
                                                                  SSL_CTX_free);
  SSL_CTX_use_certificate_chain_file(context.get(), (sites["files"] + "/good.crt").c_str());
  SSL_CTX_use_PrivateKey_file(context.get(), (sites["files"] + "/good.key").c_str(),
                              SSL_FILETYPE_PEM);
  gate refusal;
  // No result of SSL_get_error is negative, so -1 marks a handler that hasn't finished. It also
  // guards `body`, a plain integer, which is written before `end` is stored and read only after
  // the test has seen `end` change.
  std::atomic<int> end = -1; ///< How the server's last read ended.
  std::size_t body = 0;
  scripted_server refusing([&](peer& client) {
    const std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context.get()), SSL_free);
    SSL_set_fd(ssl.get(), client.socket());
    std::string received;
    std::array<char, 65536> buffer;
    int count = SSL_accept(ssl.get());
    while (count > 0 && received.find("\r\n\r\n") == std::string::npos) {
      count = SSL_read(ssl.get(), buffer.data(), static_cast<int>(buffer.size()));
      // A failed read returns a negative count, which would turn into a huge length if it weren't
      // raised to 0.
      received.append(buffer.data(), std::max(count, 0));
    }
    // Nothing is read while the handler waits here, so the client's upload fills the socket
    // buffers and gets stuck.
    refusal.wait();
    const std::string_view reply = "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\n\r\n";
    SSL_write(ssl.get(), reply.data(), static_cast<int>(reply.size()));
    // The reads that brought the header may have brought some body too. With 120 bytes received
    // and the blank line found at 96, 120 - 96 - 4 = 20 of them are body.
    body = received.size() - received.find("\r\n\r\n") - 4;
    while (count > 0) {
      count = SSL_read(ssl.get(), buffer.data(), static_cast<int>(buffer.size()));
      body += static_cast<std::size_t>(std::max(count, 0));
    }
    // SSL_ERROR_ZERO_RETURN means that a close-notify arrived. A connection that just ended, or a
    // record cut short, gives another value.
    end = SSL_get_error(ssl.get(), count);
  });
  // Declared after the server, so it goes first: a test that returns early at an ASSERT would
  // otherwise destroy the server while its handler still waits at the gate.
  const gate::opener refused_by_the_end(refusal);

  // A small buffer fills before a record has gone whole.
  wexa_socket_t sending = WEXA_NO_SOCKET;
  // Also notes the socket, which the loop below polls to learn when the upload is stuck.
  const wexa_sockopt_callback small_buffer = [](void* data, wexa_socket_t socket,
                                                WEXAsocketpurpose) {
    *static_cast<wexa_socket_t*>(data) = socket;
    const int size = 4096;
    setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    return 0;
  };
  multi group;
  transfer& put = group.add(refusing.url("/", "https"));
  // The empty Expect field keeps the client from holding its body back for a 100 Continue, which
  // this server never sends.
  put.set(WEXAOPT_CAINFO, sites["files"] + "/ca.crt").set_list(WEXAOPT_HTTPHEADER, {"Expect:"});
  put.set(WEXAOPT_SOCKOPTFUNCTION, small_buffer).set(WEXAOPT_SOCKOPTDATA, &sending);
  // Far more than the socket buffers of both ends hold, so the upload can't be complete before the
  // refusal.
  put.upload(std::string(8'000'000, 'x'));
  group.run_until([&] {
    // With a timeout of 0, a result of 0 means that the socket can't take more now. A socket that
    // is still connecting isn't writable either, so the log must show the request as well before
    // this counts as a full buffer.
    pollfd writable{.fd = sending, .events = POLLOUT};
    return sending != WEXA_NO_SOCKET && put.log.find("> PUT") != std::string::npos &&
           poll(&writable, 1, 0) == 0;
  });
  refusal.open();
  group.run();
  ASSERT_EQ(group.result(put), WEXAE_OK);
  EXPECT_THAT(put.log, HasSubstr("HTTP error before end of send, stop sending"));
  // The transfer has its result, but the rest of the record and the close-notify still have to go
  // out, and they go only while the group is driven.
  group.run_until([&] { return end != -1; });
  EXPECT_EQ(end, SSL_ERROR_ZERO_RETURN);
  // The rest of the record went too, though the transfer never counted it as sent.
  EXPECT_GT(body, static_cast<std::size_t>(put.number(WEXAINFO_SIZE_UPLOAD)));
}

/// Without a socket callback the closing connections' sockets have no entries, and an event on one
/// of them advances that connection's farewell, no other.
TEST(Pool, AnEventOnAClosingSocketAdvancesOnlyItsOwnConnection) {
  const real_server sites("tls_sites");
  scripted_server plain(tell_connection_number);
  // One flag for each server, in the order in which the loop below visits them.
  std::array<std::atomic<bool>, 2> muted{};
  std::atomic<bool> hang_up = false;
  scripted_server leaving([&](peer& client) { // hangs up on the farewell when told to
    relay(client, std::stoi(sites["good"]), muted[0]);
    // Returns at once if the flag is already set, so a notification sent before the handler gets
    // here isn't lost. Returning from the handler ends the connection.
    hang_up.wait(false);
  });
  scripted_server staying([&](peer& client) {
    relay(client, std::stoi(sites["good"]), muted[1]);
    client.read_to_end();
  });
  std::vector<wexa_socket_t> closed;
  const wexa_closesocket_callback on_close = [](void* data, wexa_socket_t socket) {
    static_cast<std::vector<wexa_socket_t>*>(data)->push_back(socket);
    return close(socket);
  };
  multi group(driver::poll_io);
  // Each connection that comes back to the pool pushes out the one before: `staying` ends
  // `leaving`, and the plain transfer below ends `staying`.
  group.set(WEXAMOPT_MAX_CACHED_CONNECTIONS, 1);
  std::vector<wexa_socket_t> sockets;
  for (const auto* server : {&leaving, &staying}) {
    transfer& tls = group.add(server->url("/tls", "https"));
    tls.set(WEXAOPT_CAINFO, sites["files"] + "/ca.crt");
    tls.set(WEXAOPT_CLOSESOCKETFUNCTION, on_close).set(WEXAOPT_CLOSESOCKETDATA, &closed);
    group.run();
    ASSERT_EQ(group.result(tls), WEXAE_OK);
    // The new element's address goes straight to the call. The size then gives the server's index:
    // after the first round it is 1, and `muted[0]` is set.
    ASSERT_EQ(wexa_easy_info(tls.get(), WEXAINFO_SOCKET, &sockets.emplace_back()), WEXAE_OK);
    muted[sockets.size() - 1] = true; // the next transfer pushes it out: its farewell is unanswered
  }
  group.add(plain.url());
  group.run();
  // Both farewells are under way and neither is answered. Had one socket been closed already, the
  // events below would prove nothing.
  ASSERT_TRUE(closed.empty());

  // The value must change before the notification, since a woken waiter that still finds false
  // goes back to waiting.
  hang_up = true;
  hang_up.notify_all();
  // Waits outside the multi handle, so that the hang-up is there to be read but hasn't been acted
  // upon.
  pollfd ended{.fd = sockets[0], .events = POLLIN};
  ASSERT_EQ(poll(&ended, 1, 20000), 1);
  // Nothing has come for the second socket, while the first is ready to be closed. An event that
  // advanced all the farewells would close the first one here.
  EXPECT_EQ(wexa_multi_socket_event(group.get(), sockets[1], WEXA_EVENT_IN, nullptr), WEXAME_OK);
  EXPECT_TRUE(closed.empty());
  EXPECT_EQ(wexa_multi_socket_event(group.get(), sockets[0], WEXA_EVENT_IN, nullptr), WEXAME_OK);
  EXPECT_EQ(closed, std::vector{sockets[0]});
}

/// The farewell of a transfer's own connection is the loop's work once the transfer has ended.
TEST(Pool, AServerThatNeverAnswersQuitHoldsUpNobody) {
  const scripted_ftp silent(ftp_replies{{"QUIT", ""}});
  scripted_server plain(tell_connection_number);
  multi group(driver::event_loop);
  transfer& ftp = group.add(silent.url());
  // Far beyond the farewell's bound, which is not the wait for a reply to a request.
  ftp.set(WEXAOPT_CLOSE_CONNECTION, 1L).set(WEXAOPT_RESPONSE_TIMEOUT, 25L);
  group.run();
  ASSERT_EQ(group.result(ftp), WEXAE_OK);
  EXPECT_EQ(commands(ftp, "RETR"), "RETR f|QUIT");
  EXPECT_EQ(ftp.body, "hello");
  // The data connection is gone by now, so the one socket left is the control connection.
  ASSERT_EQ(group.watched.size(), 1U) << "the control connection awaits the reply";
  long timeout_ms = -1;
  ASSERT_EQ(wexa_multi_next_timeout(group.get(), &timeout_ms), WEXAME_OK);
  // A timeout of -1 would mean that no timer is set, and then nothing would end the wait for a
  // silent server. The upper bound is far below the 25 s given for replies.
  EXPECT_THAT(timeout_ms, testing::AllOf(testing::Ge(0), testing::Le(2000)));

  transfer& http = group.add(plain.url());
  group.run_until([&] { return group.finished(http); });
  EXPECT_EQ(group.result(http), WEXAE_OK);
  // The server stays silent, so the socket can leave the set only when the farewell's own time is
  // up.
  group.run_until([&] { return group.watched.empty(); });
}

/// A farewell that outlasts the transfer it was shown to goes on where another one shows its lines.
TEST(Pool, AFarewellOutlivingItsWitnessIsShownToATransferStillThere) {
  const scripted_ftp silent(ftp_replies{{"QUIT", ""}});
  // Nine bytes are promised and none come, so this transfer stays in the group until its own
  // timeout.
  scripted_server stalled(stalling_after("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n"));
  multi group;
  transfer& staying = group.add(stalled.url());
  // The callback finds the log through the handle it is called with, so lines land here only if
  // the farewell is shown to this very transfer.
  staying.set(WEXAOPT_DEBUGFUNCTION, log_through_private).set(WEXAOPT_PRIVATE, &staying.log);
  staying.set(WEXAOPT_TIMEOUT_MS, 3000L); // past the farewell's bound
  transfer& ftp = group.add(silent.url());
  ftp.set(WEXAOPT_CLOSE_CONNECTION, 1L);
  group.run_until([&] { return group.finished(ftp); });
  ASSERT_EQ(group.result(ftp), WEXAE_OK);
  EXPECT_EQ(commands(ftp, "RETR"), "RETR f|QUIT");
  // Takes away the transfer that saw QUIT go out, while its connection is still waiting for the
  // reply.
  ASSERT_EQ(wexa_multi_detach(group.get(), ftp.get()), WEXAME_OK);
  group.run_until([&] { return group.finished(staying); });
  EXPECT_THAT(staying.log, HasSubstr("server response timeout"));
}

/// Once the transfer that used a connection is out of time, so is the pool's farewell for it.
TEST(Pool, TheFarewellForAnotherKeepsToTheTimeOfTheTransferThatUsedTheConnection) {
  const scripted_ftp silent(ftp_replies{{"QUIT", ""}});
  scripted_server plain(tell_connection_number);
  multi group(driver::event_loop);
  // The FTP connection stays idle in the pool until the HTTP connection comes back and takes the
  // only place.
  group.set(WEXAMOPT_MAX_CACHED_CONNECTIONS, 1);
  transfer& ftp = group.add(silent.url());
  // Half of the 2000 ms that a farewell may otherwise take, so the bound checked below can only
  // come from this limit.
  ftp.set(WEXAOPT_TIMEOUT_MS, 1000L);
  group.run();
  ASSERT_EQ(group.result(ftp), WEXAE_OK);

  transfer& http = group.add(plain.url()); // whose return leaves no room for the FTP connection
  group.run_until([&] { return group.finished(http); });
  ASSERT_EQ(group.result(http), WEXAE_OK);
  EXPECT_EQ(commands(http, "QUIT"), "QUIT") << "the pool says goodbye, and the handle sees it";
  long timeout_ms = -1;
  ASSERT_EQ(wexa_multi_next_timeout(group.get(), &timeout_ms), WEXAME_OK);
  EXPECT_THAT(timeout_ms, testing::AllOf(testing::Ge(0), testing::Le(1000)));
  group.run_until([&] { return group.watched.empty(); });
}

TEST(Pool, TheFarewellsOfAHandlesEndAreTracedAndBrief) {
  for (const auto* reply : {"221 Bye", ""}) {
    SCOPED_TRACE(reply);
    const scripted_ftp server(ftp_replies{{"QUIT", reply}});
    transfer ftp(server.url());
    ftp.set(WEXAOPT_RESPONSE_TIMEOUT, 25L);
    ftp.set(WEXAOPT_DEBUGFUNCTION, log_through_private).set(WEXAOPT_PRIVATE, &ftp.log);
    // A bare handle, since the farewell happens inside `wexa_multi_destroy` and the test needs its
    // result. The transfer is declared first and stays attached, so its log is there to take the
    // lines.
    WEXAM* multi = wexa_multi_create();
    ASSERT_EQ(wexa_multi_attach(multi, ftp.get()), WEXAME_OK);
    for (int running = 1; running;) {
      ASSERT_EQ(wexa_multi_poll_io(multi, nullptr, 0, 1000, nullptr), WEXAME_OK);
      ASSERT_EQ(wexa_multi_perform(multi, &running), WEXAME_OK);
    }
    EXPECT_EQ(wexa_multi_destroy(multi), WEXAME_OK);
    EXPECT_EQ(commands(ftp, "RETR"), "RETR f|QUIT");
    // The 221 line must be in the log in just the round whose reply has text.
    EXPECT_EQ(ftp.log.find("< 221 Bye") != std::string::npos, *reply != '\0');
    EXPECT_EQ(ftp.body, "hello");
  }
}

/// What the handle showed its lines to when it joined may be gone by the time the pool ends.
TEST(Pool, TheFarewellsShowWhereTheHandleShowsItsLinesNow) {
  const scripted_ftp server(ftp_replies{{"QUIT", "221 Bye"}});
  // Outside the block, since the lines arrive while the group is destroyed at its end.
  std::string shown_now;
  {
    multi group;
    transfer& ftp = group.add(server.url());
    group.run();
    ASSERT_EQ(group.result(ftp), WEXAE_OK);
    // Changed after the transfer has finished and while the handle is still in the group, so a
    // target remembered from the joining would miss the new string.
    ftp.set(WEXAOPT_DEBUGDATA, &shown_now);
  }
  EXPECT_THAT(shown_now, HasSubstr("> QUIT"));
  EXPECT_THAT(shown_now, HasSubstr("< 221 Bye"));
}

TEST(Pool, ASharesConnectionsOutliveTheirMakersAndEndWithoutThem) {
  const real_server sites("tls_sites");
  const real_server ftp("vsftpd", {"tls=explicit"});
  const real_server ssh("sshd");
  write_file(ftp["root"] + "/file", "bytes");
  write_file(ssh["root"] + "/file", "bytes");
  // SFTP and SCP reach the same server with the same key and still need a connection each, so four
  // cases make four pooled connections.
  const struct {
    std::string url;
    std::string ca;
  } cases[] = {{"https://localhost:" + sites["good"] + "/tls", sites["files"] + "/ca.crt"},
               {ftp["url"] + "/file", ftp["ca"]},
               {"sftp://" + ssh["authority"] + "/~/file", ""},
               {"scp://" + ssh["authority"] + "/~/file", ""}};

  WEXASH* share = wexa_share_create();
  wexa_share_configure(share, WEXASHOPT_SHARE, WEXASHARE_CONNECTIONS);
  int made = 0;
  int closed = 0;
  const auto fetch_all = [&](long cache_size, int expected_connects) {
    for (const auto& [url, ca] : cases) {
      // Destroyed at the end of each round, so whatever is left in the share has outlived the
      // handle that made it.
      transfer get(url);
      get.set(WEXAOPT_SHARE, share).set(WEXAOPT_MAX_CACHED_CONNECTIONS, cache_size);
      get.set(WEXAOPT_CAINFO, ca).set(WEXAOPT_USE_SSL, WEXAUSESSL_ALL);
      count_closed_sockets(get.set(WEXAOPT_SSH_PRIVATE_KEYFILE, ssh["files"] + "/key"), closed);
      EXPECT_EQ(get.perform(), WEXAE_OK) << url;
      // FTP opens a second connection for the file, which counts as a connect even when the
      // control connection is reused.
      const int data_connections = url.starts_with("ftp") ? 1 : 0;
      EXPECT_EQ(get.number(WEXAINFO_NUM_CONNECTS), expected_connects + data_connections) << url;
      made += expected_connects + data_connections;
    }
  };
  fetch_all(1, 1); // Each is pushed out by a transfer of another protocol.
  // The round makes 1 + 2 + 1 + 1 = 5 connections. Three are pushed out and the FTP data
  // connection ends with its transfer, which makes 4 closed. The SCP connection is left.
  EXPECT_EQ(closed, made - 1);
  // Ends the SCP connection, the fifth, with no transfer left to do it for. The new share is
  // created before the old one is destroyed.
  wexa_share_destroy(std::exchange(share, wexa_share_create()));
  wexa_share_configure(share, WEXASHOPT_SHARE, WEXASHARE_CONNECTIONS);
  fetch_all(4, 1);
  // All four are found again and only FTP's data connection is new: 5 + 5 + 1 = 11 made, and the
  // last check wants as many closed.
  fetch_all(4, 0);
  EXPECT_EQ(wexa_share_destroy(share), WEXASHE_OK);
  EXPECT_EQ(closed, made);
}

TEST(Pool, ALimitMakesATransferWaitForAConnectOnlyConnectionRatherThanCloseIt) {
  const struct {
    WEXAMoption limit;
    std::string waiting;
  } cases[]{{WEXAMOPT_MAX_HOST_CONNECTIONS, "No more connections allowed to host"},
            {WEXAMOPT_MAX_TOTAL_CONNECTIONS, "No connections available in cache"}};
  for (const auto& [limit, waiting] : cases) {
    SCOPED_TRACE(waiting);
    scripted_server server([](peer& client) {
      // Connection 0 is the raw one: it gets its line echoed and is then kept open. Later ones get
      // an HTTP reply with their number.
      if (client.number() != 0)
        return tell_connection_number(client);
      client.write(client.read_line());
      client.read_to_end();
    });
    multi group;
    group.set(limit, 1);
    transfer& raw = group.add(server.url());
    raw.set(WEXAOPT_CONNECT_ONLY, 1L);
    group.run();
    ASSERT_EQ(group.result(raw), WEXAE_OK);

    transfer& get = group.add(server.url());
    // Stops at either outcome, so a transfer that wrongly goes ahead fails the assertion below
    // instead of hanging the test.
    group.run_until(
        [&] { return group.finished(get) || get.log.find(waiting) != std::string::npos; });
    ASSERT_FALSE(group.finished(get));
    std::size_t count = 0;
    ASSERT_EQ(wexa_easy_raw_send(raw.get(), "ping\n", 5, &count), WEXAE_OK);
    wexa_socket_t socket = WEXA_NO_SOCKET;
    ASSERT_EQ(wexa_easy_info(raw.get(), WEXAINFO_SOCKET, &socket), WEXAE_OK);
    pollfd readable{.fd = socket, .events = POLLIN};
    // The raw receive doesn't wait for data, so the echo must have arrived before it is called.
    ASSERT_EQ(poll(&readable, 1, 20000), 1);
    char echo[8];
    ASSERT_EQ(wexa_easy_raw_recv(raw.get(), echo, sizeof echo, &count), WEXAE_OK);
    EXPECT_EQ(std::string_view(echo, count), "ping\n");

    // Once the program lets go of its connection, the waiting transfer has room.
    ASSERT_EQ(wexa_multi_detach(group.get(), raw.get()), WEXAME_OK);
    group.run_until([&] { return group.finished(get); });
    EXPECT_EQ(group.result(get), WEXAE_OK);
    // The transfer got a new connection, the server's second, and not the one that the program had
    // used.
    EXPECT_EQ(get.body, "1");
  }
}

} // namespace
} // namespace test
