/*
 * Runs FTP transfers against a scripted server and checks the result, the error text, the body and
 * the commands sent. A script replaces chosen replies, keyed by the start of a command or by a
 * name in angle brackets for things such as the listing or the final reply. The two tables pair a
 * script with a function that sets options before the transfer, and give each case a new server
 * and client. Tests of reuse keep one client for several transfers instead, because what it
 * remembers about a connection is what they examine.
 */
#include <gmock/gmock.h>

#include "support/scripted_ftp.h"

namespace test {
namespace {

using testing::HasSubstr;
using testing::Not;
using set_up = void (*)(transfer&);

// Turns an option and its value into a plain function, so that a table can hold it as a set_up
// pointer. The value is a long, so text options need functions of their own.
template <WEXAoption Option, long Value = 1>
void with(transfer& client) {
  client.set(Option, Value);
}
void as_is(transfer&) {}
void active(transfer& client) {
  client.set(WEXAOPT_FTPPORT, "-");
}
void uploading(transfer& client) {
  client.upload("bytes");
}
void with_account(transfer& client) {
  client.set(WEXAOPT_FTP_ACCOUNT, "secret");
}
// The range asks for 100 bytes while the file has the 5 of "hello", so 95 are missing at the end.
void with_long_range(transfer& client) {
  client.set(WEXAOPT_RANGE, "0-99");
}
constexpr set_up wildcard = with<WEXAOPT_WILDCARD>;
constexpr set_up impatient = with<WEXAOPT_RESPONSE_TIMEOUT, 2>;
// Waits just 50 ms for the server to connect, which keeps the timeout case short.
void active_impatient(transfer& client) {
  active(client.set(WEXAOPT_ACCEPT_TIMEOUT_MS, 50L));
}

/// A listing that never ends of one file that matches, whose user has a name of `user_length`.
ftp_replies endless_listing(std::size_t user_length) {
  // The length decides which limit is met first. With 1 the lines are short and the 100000 files
  // are reached. With 9000 a line has 9032 characters, still under the limit of 10000, and about
  // 7,500 of them exceed 67108864 bytes.
  return {
      {"<listing>", "-rw-r--r-- 1 " + std::string(user_length, 'u') + " g 5 Jan  2 10:30 f\r\n"},
      {"<endless>", ""}};
}

// Unless scripted otherwise the file is "hello", and the numbers in the messages follow from its 5
// bytes. Sending "hel" leaves 2 to read, an announced 9 bytes leaves 4, and a maximum size of 4 is
// exceeded.
TEST(ftp_dialogue, bad_replies_end_with_their_code_and_message) {
  const struct {
    ftp_replies replies;
    long code;
    // This has to be a part of the error text, not all of it.
    std::string message;
    set_up prepare = as_is;
  } cases[] = {
      {{{"", "500 No"}}, 8, "Got a 500 ftp-server response when 220 was expected"},
      {{{"", std::string(70000, '2')}}, 100, ""},
      {{{"", ""}}, 28, "server response timeout", impatient},
      {{{"AUTH", "500 No"}}, 64, "", with<WEXAOPT_USE_SSL, WEXAUSESSL_CONTROL>},
      {{{"", "230 In"}, {"AUTH", "500 No"}}, 64, "", with<WEXAOPT_USE_SSL, WEXAUSESSL_ALL>},
      {{{"AUTH", "234 Go\r\n230 Forged"}}, 8, "", with<WEXAOPT_USE_SSL, WEXAUSESSL_ALL>},
      {{{"PASS", "530 No"}}, 67, "Access denied: 530"},
      {{{"PASS", "332 Account?"}}, 67, "ACCT requested but none available"},
      {{{"PASS", "332 Account?"}}, 11, "ACCT rejected by server: 200", with_account},
      {{{"EPSV", "421 Closing"}}, 28, ""},
      {{{"PRET", "500 No"}}, 84, "PRET command not accepted: 500", with<WEXAOPT_FTP_USE_PRET>},
      {{{"EPSV", "229 (|||70000|)"}}, 13, "Illegal port number in EPSV reply"},
      {{{"EPSV", "229 (||1|)"}}, 13, "Weirdly formatted EPSV reply"},
      {{{"EPSV", "500 No"}, {"PASV", "500 No"}}, 13, "Bad PASV/EPSV response: 500"},
      {{{"EPSV", "500 No"}, {"PASV", "227 (1,2)"}}, 14, "Couldn't interpret the 227-response"},
      {{{"EPRT", "500 No"}, {"PORT", "500 No"}}, 30, "Failed to do PORT", active},
      {{{"RETR", "150 Here\r\n425 No"}}, 10, "", active},
      {{{"TYPE", "500 No"}}, 17, "Couldn't set desired mode"},
      {{{"SIZE", "550 No"}}, 78, "The file does not exist"},
      {{}, 63, "Maximum file size exceeded", with<WEXAOPT_MAXFILESIZE, 4>},
      {{{"REST", "500 No"}}, 31, "Couldn't use REST", with<WEXAOPT_RESUME_FROM>},
      {{{"SIZE", "500 No"}}, 31, "Couldn't use REST", with<WEXAOPT_RESUME_FROM, -1>},
      {{{"RETR", "451 No"}}, 19, "RETR response: 451"},
      {{{"<file>", "hel"}}, 18, "transfer closed with 2 bytes remaining to read"},
      {{{"SIZE", "500 No"}, {"RETR", "150 (9 bytes)"}}, 18, "with 4 bytes remaining"},
      {{{"<final>", "451 No"}}, 18, "server did not report OK, got 451"},
      {{{"SIZE", "500 No"}, {"<final>", "451 No"}}, 18, "95 bytes missing", with_long_range},
      {{{"<final>", "451 No"}}, 18, "server did not report OK, got 451", with_long_range},
      {{{"<final>", ""}}, 28, "FTP response timeout", impatient},
      {{{"STOR", "553 No"}}, 25, "Failed FTP upload: 553", uploading},
      {{{"<final>", "552 Full"}}, 70, "Exceeded storage allocation", uploading},
      {{{"<listing>", "nonsense\r\n"}},
       87,
       "Wildcard - line 1 of the listing cannot be parsed",
       wildcard},
      {{{"<listing>", "01-02-23 10:30AM 5 f\r\n01-02-23 10:30AM 5 g\rDELE g\r\n"}},
       87,
       "Wildcard - line 2 of the listing cannot be parsed",
       wildcard},
      {{{"<listing>", std::string(20000, '-')}},
       100,
       "Wildcard - line 1 of the listing is longer than 10000 bytes",
       wildcard},
      {{{"<listing>", "01-02-23 10:30AM 5 f\r\n"}, {"<final>", "426 Cut"}}, 18, "426", wildcard},
      {endless_listing(1), 100, "Wildcard - more than 100000 matching files listed", wildcard},
      {endless_listing(9000), 100, "Wildcard - the matching files take more than 67108864 bytes",
       wildcard},
      {{{"<active from>", "127.0.0.2"}}, 12, "Accept timeout occurred", active_impatient},
  };
  for (const auto& bad : cases) {
    // The distance from the start of the array gives the index of the case, counted from 0. It
    // needs bad to be a reference, not a copy.
    SCOPED_TRACE(testing::Message() << "case " << &bad - cases);
    const scripted_ftp server(bad.replies);
    transfer client(server.url());
    bad.prepare(client);
    EXPECT_EQ(client.perform(), bad.code);
    EXPECT_THAT(client.error(), HasSubstr(bad.message));
  }
}

// Each of these scripts departs from the usual dialogue, yet the file must still arrive. The
// client either takes another command, as with PASV after a refused EPSV, or carries on without
// the refused one.
TEST(ftp_dialogue, commands_follow_the_settings_and_fall_back) {
  const struct {
    ftp_replies replies;
    // The commands are compared from this one on, so a case can leave out the login that comes
    // before.
    std::string first;
    // The log has to begin with this text, and what follows it is not compared.
    std::string commands;
    set_up prepare = as_is;
  } cases[] = {
      {{{"", "230 In"}}, "", "PWD|EPSV|"},
      {{{"AUTH", "500 No"}}, "", "AUTH SSL|AUTH TLS|USER", with<WEXAOPT_USE_SSL, WEXAUSESSL_TRY>},
      {{{"USER", "530 No"}},
       "",
       "USER anonymous|SITE AUTH|PWD",
       [](transfer& client) { client.set(WEXAOPT_FTP_ALTERNATIVE_TO_USER, "SITE AUTH"); }},
      {{{"PWD", "257 \"LIB\""}, {"SYST", "215  os/400 is it"}, {"SITE", "250 Done"}},
       "PWD",
       "PWD|SYST|SITE NAMEFMT 1|PWD|EPSV"},
      {{}, "PWD", "PWD|PRET RETR f|EPSV", with<WEXAOPT_FTP_USE_PRET>},
      {{{"EPSV", "500 No"}}, "EPSV", "EPSV|PASV|TYPE I"},
      {{{"EPSV", "229 (|||1|)"}}, "EPSV", "EPSV|PASV|TYPE I"},
      {{{"BAD", "500 No"}},
       "PWD",
       "PWD|BAD|ONE|EPSV|TYPE I|TWO|SIZE f|RETR f|BAD|THREE",
       [](transfer& client) {
         // An asterisk lets a command fail without ending the transfer, and is not sent itself.
         // The expected commands show where the lists go: QUOTE after PWD, PREQUOTE after TYPE and
         // POSTQUOTE after RETR.
         client.set_list(WEXAOPT_QUOTE, {"*BAD", "ONE"}).set_list(WEXAOPT_PREQUOTE, {"TWO"});
         client.set_list(WEXAOPT_POSTQUOTE, {"*BAD", "THREE"});
       }},
      {{}, "RETR", "RETR f|QUIT", with<WEXAOPT_CLOSE_CONNECTION>},
      {{{"EPSV", "500 No"}, {"<data address>", "127.0.0.2"}},
       "EPSV",
       "EPSV|PASV|TYPE I",
       with<WEXAOPT_FTP_SKIP_PASV_IP, 0>},
      {{{"EPSV", "500 No"}, {"<pasv address>", "127.0.0.2"}}, "EPSV", "EPSV|PASV|TYPE I"},
  };
  for (const auto& good : cases) {
    SCOPED_TRACE(good.commands);
    const scripted_ftp server(good.replies);
    transfer client(server.url());
    good.prepare(client);
    EXPECT_EQ(client.perform(), WEXAE_OK);
    EXPECT_THAT(commands(client, good.first), testing::StartsWith(good.commands));
    EXPECT_EQ(client.body, "hello");
    // 221 is the reply to QUIT. It must not replace the code of the transfer when the connection
    // is closed at the end.
    EXPECT_NE(client.number(WEXAINFO_RESPONSE_CODE), 221);
  }
}

TEST(ftp_dialogue, active_mode_turns_away_all_but_the_server) {
  // The server connects from a port of its own, not the one of its control connection.
  for (const long eprt : {1L, 0L}) {
    SCOPED_TRACE(eprt ? "EPRT" : "PORT");
    // The first connection comes from an address other than the server's. The client must close it
    // and go on listening for the second.
    const scripted_ftp server(ftp_replies{{"<active from>", "127.0.0.3 127.0.0.1"}});
    transfer client(server.url());
    // With EPRT turned off the client announces its address with PORT, so the check of the peer is
    // tested for both commands.
    active(client.set(WEXAOPT_FTP_USE_EPRT, eprt));
    ASSERT_EQ(client.perform(), WEXAE_OK);
    EXPECT_EQ(client.body, "hello");
    EXPECT_THAT(commands(client), HasSubstr(eprt ? "|EPRT|" : "|PORT|"));
    EXPECT_THAT(client.log,
                HasSubstr("Closing data connection from 127.0.0.3, which is not the server"));
  }
}

TEST(ftp_dialogue, an_event_loop_is_woken_when_the_server_stays_silent) {
  constexpr long limit_ms = 20000;
  const scripted_ftp server(ftp_replies{{"USER", ""}});
  transfer client(server.url());
  // With the limit on the whole transfer turned off, the response timeout is what has to wake the
  // loop.
  client.set(WEXAOPT_TIMEOUT, 0L).set(WEXAOPT_RESPONSE_TIMEOUT_MS, limit_ms);
  WEXAM* multi = wexa_multi_create();
  ASSERT_EQ(wexa_multi_attach(multi, client.get()), WEXAME_OK);
  // Runs until the first command is in the log, when the client is waiting for the reply. It also
  // stops if the transfer ends early.
  for (int running = 1; running && commands(client).empty();) {
    ASSERT_EQ(wexa_multi_poll_io(multi, nullptr, 0, 10, nullptr), WEXAME_OK);
    ASSERT_EQ(wexa_multi_perform(multi, &running), WEXAME_OK);
  }
  long timeout_ms = -1;
  EXPECT_EQ(wexa_multi_next_timeout(multi, &timeout_ms), WEXAME_OK);
  // A value of -1 would mean that no timer is set and an event loop could sleep for good. One
  // millisecond above the limit is allowed.
  EXPECT_THAT(timeout_ms, testing::AllOf(testing::Ge(0), testing::Le(limit_ms + 1)));
  // The client is still attached here and is destroyed after the multi handle.
  EXPECT_EQ(wexa_multi_destroy(multi), WEXAME_OK);
}

TEST(ftp_dialogue, a_refused_quote_ends_the_transfer) {
  const scripted_ftp server(ftp_replies{{"BAD", "500 No"}});
  // A new client per option keeps the lists apart. Without an asterisk before the command, its
  // refusal is an error.
  for (const auto option : {WEXAOPT_QUOTE, WEXAOPT_PREQUOTE, WEXAOPT_POSTQUOTE})
    EXPECT_EQ(transfer(server.url()).set_list(option, {"BAD"}).perform(), WEXAE_QUOTE_FAILED);
}

TEST(ftp_dialogue, secrets_reach_the_server_but_not_the_log) {
  // The longer key has to come before plain PASS. A password that arrives altered gets 530 and the
  // login fails, so success shows that the real one was sent. The account is checked in the same
  // way.
  const scripted_ftp server(
      {{"PASS secret", "332 Account?"}, {"PASS", "530 No"}, {"ACCT secret", "230 In"}});
  transfer client(server.url());
  // The password and the account are the same word, so one search of the log covers both.
  with_account(client.set(WEXAOPT_USERNAME, "ann").set(WEXAOPT_PASSWORD, "secret"));
  EXPECT_EQ(client.perform(), WEXAE_OK);
  EXPECT_THAT(client.log, Not(HasSubstr("secret")));
}

TEST(ftp_dialogue, no_line_break_reaches_a_command) {
  const scripted_ftp server;
  transfer client;
  // Decoded, the path would hold a line break followed by "DELE g", which a server would take for
  // a second command.
  EXPECT_EQ(client.perform(server.url("/f%0d%0aDELE%20g")), WEXAE_BAD_URL);
  EXPECT_EQ(commands(client, "EPSV"), "");
  // Here the line break is in an option and not in the URL, and no command at all may be sent.
  EXPECT_EQ(client.set(WEXAOPT_USERNAME, "a\r\nDELE g").perform(server.url()), WEXAE_BAD_ARGUMENT);
  EXPECT_EQ(commands(client), "");
}

TEST(ftp_dialogue, a_size_that_is_not_a_plain_number_counts_as_none) {
  // The last number is 2 to the power of 63, one more than a signed 64-bit integer can hold.
  for (const auto* size : {"213 -5", "213 +5", "213 5x", "213 ", "213 9223372036854775808"}) {
    SCOPED_TRACE(size);
    // The file has 10 bytes, so reading "5x" as 5 would not agree with the data that arrives.
    const scripted_ftp server(ftp_replies{{"SIZE", size}, {"<file>", "0123456789"}});
    transfer client(server.url());
    ASSERT_EQ(client.perform(), WEXAE_OK);
    EXPECT_EQ(client.body, "0123456789");
    // Without a usable size the headers must leave out Content-Length.
    ASSERT_EQ(client.set(WEXAOPT_NOBODY, 1L).perform(), WEXAE_OK);
    EXPECT_EQ(client.body, "Accept-ranges: bytes\r\n");
  }
}

TEST(ftp_dialogue, information_and_time_conditions) {
  // This is 10:26:59 UTC on 9 April 2003, the same moment as in the MDTM reply, which is not in
  // local time.
  constexpr long file_time = 1049884019;
  const scripted_ftp server(ftp_replies{{"MDTM", "213 20030409102659"}});
  transfer client(server.url());
  ASSERT_EQ(client.set(WEXAOPT_NOBODY, 1L).set(WEXAOPT_FILETIME, 1L).perform(), WEXAE_OK);
  EXPECT_EQ(client.body, "Last-Modified: Wed, 09 Apr 2003 10:26:59 GMT\r\n"
                         "Content-Length: 5\r\nAccept-ranges: bytes\r\n");

  client.set(WEXAOPT_NOBODY, 0L);
  for (const long condition : {WEXA_TIMECOND_IFMODSINCE, WEXA_TIMECOND_IFUNMODSINCE}) {
    // These are the two sides of the boundary: a second before the file's time, and exactly that
    // time.
    for (const long time : {file_time - 1, file_time}) {
      client.set(WEXAOPT_TIMECONDITION, condition).set(WEXAOPT_TIMEVALUE, time);
      ASSERT_EQ(client.perform(), WEXAE_OK);
      // A file counts as modified since a time only if it is newer. For an equal time IFMODSINCE
      // is therefore unmet and IFUNMODSINCE is met. An unmet condition is no error and just leaves
      // the body empty.
      const bool met = (time < file_time) == (condition == WEXA_TIMECOND_IFMODSINCE);
      EXPECT_EQ(client.body, met ? "hello" : "");
      EXPECT_EQ(client.number(WEXAINFO_CONDITION_UNMET), !met);
    }
  }
}

TEST(ftp_reuse, what_the_server_refused_is_not_remembered_as_done) {
  // The more specific "CWD new" leaves other directory changes, such as the one back home, to
  // succeed.
  const scripted_ftp server({{"CWD new", "550 No"}, {"MKD", "550 No"}, {"TYPE", "500 No"}});
  transfer client;
  client.set(WEXAOPT_FTP_CREATE_MISSING_DIRS, WEXAFTP_CREATE_DIRS_ONCE);
  // The second round must fail like the first. If the client took the refused directory as
  // entered, it would go on to fetch the file.
  for (int round = 0; round < 2; ++round)
    EXPECT_EQ(client.perform(server.url("/new/f")), WEXAE_ACCESS_DENIED);
  // The same holds for TYPE, which is normally skipped once the mode is known to be set.
  for (int round = 0; round < 2; ++round)
    EXPECT_EQ(client.perform(server.url()), WEXAE_FTP_TYPE_FAILED);

  client.set(WEXAOPT_FTP_CREATE_MISSING_DIRS, WEXAFTP_CREATE_DIRS_RETRY);
  EXPECT_EQ(client.perform(server.url("/new/f")), WEXAE_ACCESS_DENIED);
  // No USER appears, so the connection was used again. RETRY repeats the CWD although the MKD was
  // refused.
  EXPECT_EQ(commands(client), "CWD /home|CWD new|MKD new|CWD new");
}

TEST(ftp_reuse, a_connection_that_cannot_go_home_is_not_used_again) {
  // Without a reply to PWD the client does not learn the directory it started in.
  const scripted_ftp server(ftp_replies{{"PWD", "500 No"}});
  transfer client;
  ASSERT_EQ(client.perform(server.url("/a/f")), WEXAE_OK);
  // The old connection is in "a" and has no known way back, so a login on a new one must show in
  // the log.
  ASSERT_EQ(client.perform(server.url("/f")), WEXAE_OK);
  EXPECT_THAT(commands(client), HasSubstr("USER"));
}

TEST(ftp_reuse, a_server_that_never_connects_times_out_and_is_left) {
  // In the second case the server even reports success, which must not be taken for a finished
  // transfer when no data connection was made.
  for (const auto* reply : {"150 Here", "150 Here\r\n226 Done"}) {
    const scripted_ftp server(ftp_replies{{"RETR", reply}});
    transfer client(server.url());
    active(client.set(WEXAOPT_ACCEPT_TIMEOUT_MS, 50L));
    EXPECT_EQ(client.perform(), WEXAE_FTP_ACCEPT_TIMEOUT);
    // QUIT right after RETR shows that the connection is given up and not kept for later.
    EXPECT_EQ(commands(client, "RETR"), "RETR f|QUIT");
  }
}

} // namespace
} // namespace test
