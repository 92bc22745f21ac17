/*
 * Tests the public interface of the handle: which options and info ids exist, which values are
 * refused, and what a refusal or a clone does to the stored settings. Most transfers go to a
 * server that sends the request back as the body, so a test can read from the client's own body
 * exactly what went over the wire. The rest calls setopt directly where the result code itself is
 * under test. Several counts are exact and have to change together with the library.
 */
#include <climits>
#include <memory>

#include <gmock/gmock.h>

#include "support/scripted_server.h"
#include "support/transfer.h"

using namespace std::literals;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

/// Answers each request with the request itself.
void echo(test::peer& client) {
  // An empty request ends the loop. Until then one connection serves many requests, which the
  // tests that count connections rely on.
  for (std::string request; !(request = client.read_request()).empty();)
    client.write(test::http_reply(request, "200 OK", "Content-Type: text/x-echo\r\n"));
}

} // namespace

TEST(options, exactly_218_are_known_and_all_take_zero) {
  const test::transfer t;
  int known = 0;
  // The zero is passed at the width of wexa_off_t, so that options which read a long or a pointer
  // find a full zero too. A refusal for any other reason would still count as known.
  for (int id = -1; id < 50000; ++id)
    known += wexa_easy_setopt(t.get(), WEXAoption(id), wexa_off_t{0}) != WEXAE_UNKNOWN_OPTION;
  EXPECT_EQ(known, 218);
  EXPECT_EQ(wexa_easy_setopt(nullptr, WEXAOPT_VERBOSE, 1L), WEXAE_BAD_ARGUMENT);
}

TEST(options, numbers_are_checked_not_cut) {
  // Cases without a code expect a refusal, and many sit just past a limit. 1L << 32 would become
  // 0, a legal value, if cut to 32 bits. A timeout of 2147483 seconds is 2147483000 ms and fits a
  // 32-bit int; one second more does not. 01000 is octal, one above 0777.
  const struct {
    WEXAoption option;
    long value;
    WEXAcode code = WEXAE_BAD_ARGUMENT;
  } cases[] = {{WEXAOPT_PORT, 65535, WEXAE_OK},
               {WEXAOPT_PORT, 65536},
               {WEXAOPT_PORT, 1L << 32},
               {WEXAOPT_TIMEOUT, 2147483, WEXAE_OK},
               {WEXAOPT_TIMEOUT, 2147484},
               {WEXAOPT_MAXREDIRS, -2},
               {WEXAOPT_USE_SSL, 4},
               {WEXAOPT_NEW_FILE_PERMS, 01000},
               {WEXAOPT_SSLVERSION, 0x70004, WEXAE_OK},
               {WEXAOPT_SSLVERSION, 3},
               {WEXAOPT_SSLVERSION, 0x80000},
               {WEXAOPT_SSLVERSION, 1L << 32},
               {WEXAOPT_HTTP_VERSION, -1},
               {WEXAOPT_HTTP_VERSION, 3, WEXAE_UNSUPPORTED_PROTOCOL},
               {WEXAOPT_HTTPAUTH, WEXAAUTH_ANY, WEXAE_OK},
               {WEXAOPT_HTTPAUTH, WEXAAUTH_NTLM | WEXAAUTH_ONLY, WEXAE_NOT_BUILT_IN},
               {WEXAOPT_SSL_FALSESTART, 1, WEXAE_NOT_BUILT_IN},
               {WEXAOPT_NETRC, 1, WEXAE_UNKNOWN_OPTION}};
  const test::transfer t;
  for (const auto& c : cases)
    EXPECT_EQ(wexa_easy_setopt(t.get(), c.option, c.value), c.code) << c.option << " " << c.value;
}

TEST(options, the_largest_times_and_speeds_do_no_harm) {
  test::scripted_server server(echo);
  // One handle takes all the extreme values together. A limit that overflowed when scaled or added
  // to the clock could look as if it had already passed, and would fail a transfer.
  test::transfer t(server.url());
  for (const auto option :
       {WEXAOPT_TIMEOUT_MS, WEXAOPT_CONNECTTIMEOUT_MS, WEXAOPT_LOW_SPEED_LIMIT,
        WEXAOPT_LOW_SPEED_TIME, WEXAOPT_DNS_CACHE_LIFETIME, WEXAOPT_MAX_IDLE_AGE,
        WEXAOPT_MAX_LIFETIME, WEXAOPT_MAX_CACHED_CONNECTIONS, WEXAOPT_TCP_KEEPALIVE,
        WEXAOPT_TCP_KEEPIDLE, WEXAOPT_BUFFERSIZE, WEXAOPT_UPLOAD_BUFFERSIZE})
    t.set(option, LONG_MAX);
  t.set(WEXAOPT_MAX_SEND_SPEED_LARGE, LLONG_MAX).set(WEXAOPT_MAX_RECV_SPEED_LARGE, LLONG_MAX);
  t.set(WEXAOPT_POSTFIELDS, "data");
  EXPECT_EQ(t.perform(), WEXAE_OK);
  EXPECT_EQ(t.perform(), WEXAE_OK);
  // The second transfer must find the first connection still open, so neither the idle age nor the
  // lifetime may have wrapped round.
  EXPECT_EQ(server.connections(), 1);
}

TEST(options, a_text_beyond_the_limit_unsets_and_one_may_replace_itself) {
  test::transfer t;
  t.set(WEXAOPT_REFERER, std::string(8000000, 'a'));
  // One character beyond the limit is refused, and the 8000000 stored before are dropped as well,
  // so the option reads as unset.
  EXPECT_EQ(wexa_easy_setopt(t.get(), WEXAOPT_REFERER, std::string(8000001, 'a').c_str()),
            WEXAE_BAD_ARGUMENT);
  EXPECT_EQ(t.text(WEXAINFO_REFERER), "(null)");

  const char* own = nullptr;
  t.set(WEXAOPT_CUSTOMREQUEST, "XPATCH");
  wexa_easy_info(t.get(), WEXAINFO_METHOD, &own);
  // The new value points into the handle's own copy of the old one, at "PATCH" within "XPATCH".
  // The setter therefore has to copy it before it frees the old text. After this call `own` must
  // not be used.
  EXPECT_EQ(t.set(WEXAOPT_CUSTOMREQUEST, own + 1).text(WEXAINFO_METHOD), "PATCH");
}

TEST(options, a_line_end_cannot_add_a_line_to_the_request) {
  test::scripted_server server(echo);
  // Freed only after the handle, so that a handle that kept the refused list fails the test rather
  // than read freed memory.
  const std::unique_ptr<wexa_slist, decltype(&wexa_slist_free_all)> injecting(
      wexa_slist_append(nullptr, "X-Own: 1\r\nX-Injected: 1"), wexa_slist_free_all);
  test::transfer t(server.url());
  for (const auto option : {WEXAOPT_USERAGENT, WEXAOPT_REFERER, WEXAOPT_RANGE,
                            WEXAOPT_ACCEPT_ENCODING, WEXAOPT_CUSTOMREQUEST, WEXAOPT_REQUEST_TARGET})
    for (const char* given : {"set\r\nX-Injected: 1", "set\nX-Injected: 1", "set\rX-Injected: 1"}) {
      // A good value goes in before each bad one. Were the refusal to leave it in place, "set"
      // would turn up in the request compared below.
      t.set(option, "set");
      EXPECT_EQ(wexa_easy_setopt(t.get(), option, given), WEXAE_BAD_ARGUMENT) << option;
    }
  t.set_list(WEXAOPT_HTTPHEADER, {"X-Own: 1"});
  EXPECT_EQ(wexa_easy_setopt(t.get(), WEXAOPT_HTTPHEADER, injecting.get()), WEXAE_BAD_ARGUMENT);

  // Each refused option is unset, rather than left with a value that the program replaced.
  ASSERT_EQ(t.perform(), WEXAE_OK);
  // The whole request is compared: no user agent, no referer, no X-Own, and the plain method and
  // target again.
  EXPECT_EQ(t.body, "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                        "\r\nAccept: */*\r\n\r\n");
}

TEST(options, a_header_list_that_gains_a_line_end_later_fails_the_request_unsent) {
  std::string received;
  test::scripted_server server([&](test::peer& client) {
    received += client.read_request();
    client.write(test::http_reply("sent"));
  });
  test::transfer t(server.url());
  wexa_slist* headers = wexa_slist_append(nullptr, "X-Own: 1");
  t.set(WEXAOPT_HTTPHEADER, headers);
  // This changes the list behind the handle's back, after the check made when the option was set.
  // The entries must therefore be checked again when the transfer starts.
  EXPECT_EQ(wexa_slist_append(headers, "X-Late: 1\nX-Injected: 1"), headers);
  EXPECT_EQ(t.perform(), WEXAE_BAD_ARGUMENT);
  EXPECT_EQ(t.error(), "A WEXAOPT_HTTPHEADER entry holds a line end");
  // The server's handler writes to `received`, so the server is stopped before the test reads it.
  server.stop();
  EXPECT_EQ(received, "");
  wexa_slist_free_all(headers);
}

TEST(options, protocol_lists_decide_what_may_run) {
  test::scripted_server server(echo);
  test::transfer t(server.url());
  // Empty items are skipped and case is ignored, but a list with no name in it at all is refused.
  EXPECT_EQ(t.set(WEXAOPT_PROTOCOLS_STR, ",ftp,,HTTP,").perform(), WEXAE_OK);
  EXPECT_EQ(wexa_easy_setopt(t.get(), WEXAOPT_PROTOCOLS_STR, ","), WEXAE_BAD_ARGUMENT);
  EXPECT_EQ(wexa_easy_setopt(t.get(), WEXAOPT_PROTOCOLS_STR, "https,gopher"),
            WEXAE_UNSUPPORTED_PROTOCOL);
  // The refused list does not leave the earlier one in force: http, which worked above, is now
  // disabled.
  EXPECT_EQ(t.perform(), WEXAE_UNSUPPORTED_PROTOCOL);
  EXPECT_EQ(t.error(), "Protocol \"http\" disabled");
  EXPECT_EQ(t.set(WEXAOPT_PROTOCOLS_STR, "ALL").perform(), WEXAE_OK);
}

TEST(options, the_last_method_set_wins) {
  test::scripted_server server(echo);
  test::transfer t(server.url());
  // On failure the error text takes the place of the echoed request, so a failed match shows the
  // reason.
  const auto sent = [&] { return t.perform() == WEXAE_OK ? t.body : t.error(); };
  // Switching NOBODY off must not undo the upload that was chosen after it was switched on.
  t.set(WEXAOPT_NOBODY, 1L).upload("x").set(WEXAOPT_NOBODY, 0L);
  EXPECT_THAT(sent(), StartsWith("PUT "));
  t.set(WEXAOPT_POSTFIELDS, "a");
  EXPECT_THAT(sent(), StartsWith("POST "));
  t.set(WEXAOPT_NOBODY, 1L).set(WEXAOPT_GET, 1L).set(WEXAOPT_ACCEPT_ENCODING, "");
  EXPECT_THAT(sent(), AllOf(StartsWith("GET "), HasSubstr("Accept-Encoding: deflate, gzip\r\n")));
}

TEST(handle, a_clone_owns_its_settings_and_clearing_keeps_the_connection) {
  test::scripted_server server(echo);
  test::transfer source(server.url());
  // The size is set before the copying option, which needs it to reach past the zero byte. Three
  // bytes are kept, "a", zero and "b"; the "c" is left out.
  source.set(WEXAOPT_USERAGENT, "agent")
      .set(WEXAOPT_POSTFIELDSIZE, 3L)
      .set(WEXAOPT_POSTFIELDS_COPY, "a\0bc");
  WEXA* copy = wexa_easy_clone(source.get());
  EXPECT_EQ(source.perform(), WEXAE_OK);

  EXPECT_EQ(wexa_easy_clear(source.get()), WEXAE_OK);
  EXPECT_EQ(source.number(WEXAINFO_RESPONSE_CODE), 0);
  // Clearing removed the URL along with the other settings.
  EXPECT_EQ(source.perform(), WEXAE_BAD_URL);
  EXPECT_EQ(source.set(WEXAOPT_NOBODY, 1L).perform(server.url()), WEXAE_OK);
  // Checked before the copy runs, so that it covers the two transfers of the source alone: the
  // cleared handle went on using its first connection.
  EXPECT_EQ(server.connections(), 1);

  EXPECT_EQ(wexa_easy_perform(copy), WEXAE_OK);
  // The copy was made before the clearing and still has the agent, the body and the source's
  // output target, which is why its answer arrives in source.body.
  EXPECT_THAT(source.body, AllOf(HasSubstr("User-Agent: agent\r\n"), EndsWith("\r\n\r\na\0b"s)));
  wexa_easy_cleanup(copy);
}

TEST(info, every_id_answers_and_the_figures_fit_together) {
  test::scripted_server server(echo);
  test::transfer t(server.url("/p"));
  EXPECT_EQ(t.number(WEXAINFO_EXPECTED_DOWNLOAD), -1);
  ASSERT_EQ(t.set(WEXAOPT_POSTFIELDS, "12345").perform(), WEXAE_OK);

  int known = 0;
  for (int kind = 0; kind <= 7; ++kind)
    for (int number = 0; number < 0x100; ++number) {
      // The kind sits above bit 20 and the number in the low eight bits, which makes 8 * 256 ids
      // to try.
      const auto id = WEXAinfo(kind << 20 | number);
      void* answer = nullptr;
      known += wexa_easy_info(t.get(), id, &answer) == WEXAE_OK;
      // This answer is a list that the caller owns, so it is freed here.
      if (id == WEXAINFO_SSL_ENGINES)
        wexa_slist_free_all(static_cast<wexa_slist*>(answer));
    }
  EXPECT_EQ(known, 74);
  EXPECT_EQ(wexa_easy_info(t.get(), WEXAINFO_SCHEME, nullptr), WEXAE_UNKNOWN_OPTION);

  EXPECT_EQ(t.text(WEXAINFO_METHOD) + " " + t.text(WEXAINFO_SCHEME) + " " +
                t.text(WEXAINFO_REMOTE_IP) + " " + t.text(WEXAINFO_CONTENT_TYPE),
            "POST http 127.0.0.1 text/x-echo");
  EXPECT_EQ(t.number(WEXAINFO_REMOTE_PORT), server.port());
  EXPECT_EQ(t.number(WEXAINFO_HTTP_VERSION), WEXA_HTTP_VERSION_1_1);
  EXPECT_EQ(t.number(WEXAINFO_SIZE_UPLOAD), 5);
  EXPECT_EQ(t.number(WEXAINFO_SIZE_HEADER), std::ssize(t.headers));
  // The server returns the request as the body, so the sizes sent, received and announced are all
  // the same.
  for (const auto id : {WEXAINFO_SIZE_REQUEST, WEXAINFO_SIZE_DOWNLOAD, WEXAINFO_EXPECTED_DOWNLOAD})
    EXPECT_EQ(t.number(id), std::ssize(t.body));
  double total = 0;
  wexa_easy_info(t.get(), WEXAINFO_TIME_TOTAL_DOUBLE, &total);
  // One figure in two units: 0.25 seconds has to match 250000 microseconds.
  EXPECT_DOUBLE_EQ(total * 1e6, static_cast<double>(t.number(WEXAINFO_TIME_TOTAL)));
}

TEST(library, describes_itself) {
  EXPECT_THAT(wexa_version_text(),
              testing::MatchesRegex("libwexa/" WEXA_VERSION
                                    " OpenSSL/3[^ ]+ zlib/[0-9.]+ c-ares/[0-9.]+ libssh2/[^ ]+"));
  EXPECT_EQ(wexa_version_details()->feature_bits, 0x8028c);
  const wexa_tls_backend* const* backends = nullptr;
  // Even the refused choice fills in the backend list. The next call passes no place for it, so
  // the last check reads what this call stored.
  EXPECT_EQ(wexa_library_tls_select(WEXATLS_NONE, "other", &backends), WEXATLSCHOICE_UNKNOWN);
  EXPECT_EQ(wexa_library_tls_select(WEXATLS_NONE, "OpenSSL", nullptr), WEXATLSCHOICE_OK);
  // The array ends with a null pointer, so this also proves that there is just one backend.
  EXPECT_TRUE(backends[0]->id == WEXATLS_OPENSSL && !backends[1]);
}
