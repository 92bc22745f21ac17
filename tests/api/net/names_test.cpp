/*
 * Checks how host names turn into addresses: by lookup, from the cache, from the program's own
 * list, and for the local end of a connection. The fixture points a client at a dnsmasq server for
 * names and at a scripted HTTP server for content, so that a fetch succeeds only if the name led
 * to the right address. Other tests swap in a UDP socket that never answers, to see that a lookup
 * is cut short or not made at all.
 */
#include <gmock/gmock.h>

#include "sockets.h"
#include "support/files.h"
#include "support/locked_share.h"
#include "support/real_server.h"
#include "support/transfer.h"

namespace test {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

class names : public testing::Test {
protected:
  // With the connection closed after each fetch, the next one needs an address again, which brings
  // the cache or the name server into play.
  names() { client.set(WEXAOPT_DNS_SERVERS, dns["address"]).set(WEXAOPT_CLOSE_CONNECTION, 1L); }

  WEXAcode fetch(const std::string& host) { return client.perform(url_on(web, host)); }

  real_server dns{"dnsmasq"};
  scripted_server web{http_reply("hello")};
  transfer client;
};

TEST_F(names, are_resolved_once_and_then_cached_for_their_lifetime) {
  client.set(WEXAOPT_DNS_CACHE_LIFETIME, -1L);
  ASSERT_EQ(fetch("alias.test"), WEXAE_OK);
  EXPECT_EQ(client.body, "hello");
  EXPECT_THAT(client.log, HasSubstr(" was resolved.\n* IPv4: 127.0.0.1\n"));

  // Differs from the cached name in case alone, so the cache must compare names without regard to
  // case.
  ASSERT_EQ(fetch("ALIAS.test"), WEXAE_OK);
  EXPECT_THAT(client.log, HasSubstr("Hostname ALIAS.test was found in DNS cache"));

  // The entry was stored under a lifetime of -1 and is now found stale: its age is judged by the
  // setting at the time of use.
  client.set(WEXAOPT_DNS_CACHE_LIFETIME, 0L);
  ASSERT_EQ(fetch("alias.test"), WEXAE_OK);
  EXPECT_THAT(client.log, HasSubstr("Hostname in DNS cache was stale, zapped"));
  EXPECT_THAT(client.log, HasSubstr(" was resolved."));
}

TEST_F(names, of_a_list_that_a_shared_cache_holds_are_applied_again_once_one_has_changed) {
  const locked_share share;
  const std::string port = std::to_string(web.port());
  // Each call makes a new handle, so whatever carries over from one call to the next is held by
  // the share.
  const auto fetch_in_share = [&](const std::string& host, long verbose) {
    transfer handle;
    handle.set(WEXAOPT_SHARE, share.get()).set(WEXAOPT_DNS_SERVERS, dns["address"]);
    handle.set(WEXAOPT_CLOSE_CONNECTION, 1L).set(WEXAOPT_VERBOSE, verbose);
    // The leading minus removes a cached name; the other entry adds one with a fixed address.
    handle.set_list(WEXAOPT_RESOLVE, {"-site.test:" + port, "fixed.test:" + port + ":127.0.0.1"});
    EXPECT_EQ(handle.perform(url_on(web, host)), WEXAE_OK) << host;
    return handle.log;
  };
  // Counts the queries in dnsmasq's whole log so far, not those since the last call. The space
  // before the name keeps out longer names that end the same way.
  const auto lookups_of_site = [&] {
    const std::string log = read_file(dns["log"]);
    std::size_t count = 0;
    for (auto at = log.find(" site.test from "); at != std::string::npos;
         at = log.find(" site.test from ", at + 1))
      ++count;
    return count;
  };
  const std::string added = "Added fixed.test:" + port + ":127.0.0.1 to DNS cache";
  const std::string discarded = "RESOLVE fixed.test:" + port + " - old addresses discarded";
  const std::string first = fetch_in_share("fixed.test", 1L);
  EXPECT_THAT(first, HasSubstr(added));
  EXPECT_THAT(first, Not(HasSubstr(discarded)));
  // Each verbose transfer is shown what its list does.
  EXPECT_THAT(fetch_in_share("fixed.test", 1L), HasSubstr(discarded + "\n* " + added));

  fetch_in_share("site.test", 0L);
  EXPECT_EQ(lookups_of_site(), 1U);
  // The name that the list removes has been resolved and cached since.
  fetch_in_share("site.test", 0L);
  // A list skipped as already applied would leave site.test in the cache, and the count would stay
  // at 1.
  EXPECT_EQ(lookups_of_site(), 2U);
}

TEST_F(names, of_a_list_changed_in_place_take_effect_once_it_is_set_again) {
  const std::string entry = "fixed.test:" + std::to_string(web.port()) + ":127.0.0.";
  wexa_slist* list = wexa_slist_append(nullptr, (entry + "1").c_str());
  client.set(WEXAOPT_RESOLVE, list);
  EXPECT_EQ(fetch("fixed.test"), WEXAE_OK);
  // Appending keeps the same head, so the pointer set below equals the one set before. The list
  // now has two entries for the name; the later one must win, and nothing listens on its
  // 127.0.0.3.
  list = wexa_slist_append(list, (entry + "3").c_str());
  client.set(WEXAOPT_RESOLVE, list);
  EXPECT_EQ(fetch("fixed.test"), WEXAE_CONNECT_FAILED);
  EXPECT_THAT(client.log, HasSubstr("Trying 127.0.0.3:"));
  // The client outlives the list, so the option is cleared before the list is freed.
  client.set(WEXAOPT_RESOLVE, static_cast<wexa_slist*>(nullptr));
  wexa_slist_free_all(list);
}

TEST_F(names, without_an_ipv4_address_fail_and_leave_the_handle_usable) {
  for (const std::string host : {"missing.test", "six.test"}) {
    EXPECT_EQ(fetch(host), WEXAE_HOST_UNRESOLVED);
    EXPECT_EQ(client.error(), "Could not resolve host: " + host);
  }
  EXPECT_EQ(fetch("site.test"), WEXAE_OK);
}

TEST_F(names, choose_the_local_address_whatever_a_wildcard_entry_says) {
  client.set(WEXAOPT_INTERFACE, "host!local.test").set_list(WEXAOPT_RESOLVE, {"*:80:127.0.0.9"});
  ASSERT_EQ(fetch("site.test"), WEXAE_OK);
  EXPECT_EQ(client.text(WEXAINFO_LOCAL_IP), "127.0.0.2");

  client.set(WEXAOPT_INTERFACE, "missing.test");
  // A local name that cannot be resolved counts as a failed binding, not as an unresolved host.
  EXPECT_EQ(fetch("site.test"), WEXAE_BIND_FAILED);
  EXPECT_THAT(client.error(), StartsWith("Couldn't bind to 'missing.test' with errno "));
}

TEST_F(names, time_out_on_a_silent_server_and_the_lookup_is_cancelled) {
  // The socket takes in queries but nobody reads them, so only the 300 ms limit can end the
  // lookup.
  const bound_socket silent(SOCK_DGRAM);
  client.set(WEXAOPT_DNS_SERVERS, silent.address()).set(WEXAOPT_CONNECTTIMEOUT_MS, 300L);
  EXPECT_EQ(fetch("site.test"), WEXAE_TIMED_OUT);
  EXPECT_THAT(client.error(), StartsWith("Resolving timed out after "));

  // c-ares takes no new servers while it has a query.
  client.set(WEXAOPT_DNS_SERVERS, dns["address"]).set(WEXAOPT_CONNECTTIMEOUT_MS, 0L);
  EXPECT_EQ(fetch("site.test"), WEXAE_OK);
}

TEST_F(names, of_the_local_end_are_not_waited_for_once_the_program_objects) {
  const bound_socket silent(SOCK_DGRAM);
  // A result other than 0 stops the transfer. "Trying" is logged once the connect begins, and by
  // then the lookup of local.test is what remains to wait for.
  const wexa_xferinfo_callback object_once_trying = [](void* log, wexa_off_t, wexa_off_t,
                                                       wexa_off_t, wexa_off_t) -> int {
    return static_cast<std::string*>(log)->find("Trying") != std::string::npos;
  };
  client.set(WEXAOPT_DNS_SERVERS, silent.address()).set(WEXAOPT_INTERFACE, "local.test");
  client.set(WEXAOPT_XFERINFOFUNCTION, object_once_trying).set(WEXAOPT_XFERINFODATA, &client.log);
  // Without this the progress callback would not be called.
  client.set(WEXAOPT_NOPROGRESS, 0L);
  EXPECT_EQ(fetch("127.0.0.1"), WEXAE_BIND_FAILED);
  EXPECT_THAT(client.log, testing::Not(HasSubstr("Could not resolve")));
  client.set(WEXAOPT_DNS_SERVERS, dns["address"]);
}

TEST_F(names, need_the_consent_of_the_start_callback_unless_they_are_cached) {
  const wexa_resolve_start_callback allow_once = [](void* channel, void*, void* count) {
    EXPECT_NE(channel, nullptr);
    // Returns the count from before the increment: 0 at the first call, which allows the lookup,
    // and 1 at the second, which refuses it. The repeated fetch of site.test comes from the cache
    // and makes no call, hence two calls for three fetches.
    return (*static_cast<int*>(count))++;
  };
  int calls = 0;
  client.set(WEXAOPT_RESOLVESTARTFUNCTION, allow_once).set(WEXAOPT_RESOLVESTARTDATA, &calls);
  EXPECT_EQ(fetch("site.test"), WEXAE_OK);
  EXPECT_EQ(fetch("site.test"), WEXAE_OK);
  EXPECT_EQ(fetch("alias.test"), WEXAE_HOST_UNRESOLVED);
  EXPECT_EQ(calls, 2);
}

TEST_F(names, settings_are_checked_and_survive_a_clone) {
  WEXA* const clone = wexa_easy_clone(client.get());
  EXPECT_EQ(wexa_easy_setopt(clone, WEXAOPT_URL, url_on(web, "site.test").c_str()), WEXAE_OK);
  // The name resolves only if the clone took over the fixture's name server.
  EXPECT_EQ(wexa_easy_perform(clone), WEXAE_OK);
  EXPECT_EQ(wexa_easy_setopt(clone, WEXAOPT_DNS_SERVERS, "no address"), WEXAE_BAD_ARGUMENT);
  EXPECT_EQ(wexa_easy_setopt(clone, WEXAOPT_DNS_LOCAL_IP4, "1.2.3"), WEXAE_BAD_ARGUMENT);
  wexa_easy_cleanup(clone);
}

TEST(name_servers, are_refused_with_a_port_out_of_range) {
  // Cases without a code expect a refusal. 4294967349 is 2^32 + 53, which would pass as port 53 if
  // cut to 32 bits. One bad entry refuses the whole list, even after a good one.
  const struct {
    const char* servers;
    WEXAcode code = WEXAE_BAD_ARGUMENT;
  } cases[] = {{"127.0.0.1:1", WEXAE_OK},
               {"127.0.0.1:65535,127.0.0.2", WEXAE_OK},
               {"127.0.0.1:0"},
               {"127.0.0.1:65536"},
               {"127.0.0.1:99999"},
               {"127.0.0.1:4294967349"},
               {"127.0.0.2,127.0.0.1:70000"},
               {"127.0.0.1:"},
               {"not-an-ip"}};
  const transfer client;
  for (const auto& [servers, code] : cases)
    EXPECT_EQ(wexa_easy_setopt(client.get(), WEXAOPT_DNS_SERVERS, servers), code) << servers;
}

TEST(ipv6_literals, are_never_looked_up_even_after_a_redirect) {
  const bound_socket name_server(SOCK_DGRAM);
  const scripted_server web(
      http_reply("", "302 Found", "Location: http://[::ffff:127.0.0.1]/\r\n"));
  transfer client;
  client.set(WEXAOPT_DNS_SERVERS, name_server.address()).set(WEXAOPT_FOLLOWLOCATION, 1L);
  // If a query were sent after all, the silent name server would lead to a time-out here instead
  // of a hang.
  client.set(WEXAOPT_CONNECTTIMEOUT_MS, 1000L);
  const std::pair<std::string, std::string> cases[] = {{url_on(web, "[::1]"), "::1"},
                                                       {web.url(), "::ffff:127.0.0.1"}};
  for (const auto& [url, host] : cases) {
    EXPECT_EQ(client.perform(url), WEXAE_HOST_UNRESOLVED) << url;
    EXPECT_EQ(client.error(), "Not resolving " + host + ": IPv6 addresses are not supported");
  }
  // The literal given directly fails before any connect; the one connection is from the second
  // case, which fetched the redirect.
  EXPECT_EQ(web.connections(), 1);
  EXPECT_FALSE(name_server.has_input());
}

} // namespace
} // namespace test
