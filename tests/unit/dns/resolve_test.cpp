/*
 * Drives name resolution and the resolve list of a transfer without asking any DNS server. The
 * fixture derives from the hosted transfer, so load, cached and the direct dns() calls of a test
 * work on one cache, and what one load leaves there is the starting point of the next. Tests
 * compare addresses as text and often the whole log, which makes the wording and order of messages
 * part of what is checked.
 */
#include <functional>

#include <gmock/gmock.h>

#include "dns/resolve.h"
#include "support/hosted_transfer.h"

namespace wexa {
namespace {

using testing::HasSubstr;

class resolving : public testing::Test, public test::hosted_transfer {
protected:
  // The transfer only borrows the list through pending_resolve, so list_ has to own it beyond this
  // call. A new load frees the previous list first; the cache entries it made stay.
  WEXAcode load(std::initializer_list<std::string_view> texts) {
    list_.reset();
    for (const auto text : texts)
      slist_append(list_, text);
    transfer.state.pending_resolve = list_.get();
    return load_resolve_list(transfer);
  }

  // Writes the addresses in their stored order, parted by blanks. A null entry gives an empty
  // string, so "" in an expectation stands for "nothing found".
  static std::string spell(const dns_entry_ptr& entry) {
    std::string text;
    for (const auto& address : entry ? entry->addresses : address_list{}) {
      const endpoint end = addr_to_ip_port(address).value();
      append_format(text, "%s%s:%d", text.empty() ? "" : " ", end.ip, end.port);
    }
    return text;
  }

  // Goes through the real lookup, which may fall back to a wildcard or drop a stale entry. Tests
  // that need to see the cache as it is call dns().find instead.
  std::string cached(std::string_view host, int port) {
    return spell(dns_cache_lookup(transfer, host, port, ip_version::any));
  }

private:
  slist_ptr list_;
};

TEST_F(resolving, answers_literals_and_localhost_without_a_channel) {
  const std::tuple<const char*, ip_version, const char*> cases[] = {
      {"127.1.2.3", ip_version::any, "127.1.2.3:81"},
      {"LocalHost", ip_version::v4, "127.0.0.1:81"},
      {"app.LOCALHOST", ip_version::any, "127.0.0.1:81"},
      {"localhost", ip_version::v6, ""},
      {"hidden.ONION", ip_version::any, ""},
      {"hidden.onion.", ip_version::any, ""}};
  for (const auto& [host, version, expected] : cases) {
    // Order matters here: the v6 query for localhost meets the IPv4 entry that LocalHost left
    // under the same key, and drops it for lack of the needed family. That is the third message in
    // the log below.
    const resolve_result result = resolve_name(transfer, host, 81, version);
    EXPECT_EQ(result.status, *expected ? resolve_result::resolved : resolve_result::failed) << host;
    EXPECT_EQ(spell(result.entry), expected) << host;
  }
  // No resolver was ever set up, so every answer came from the call itself. The numeric address
  // leaves no line in the log.
  EXPECT_FALSE(transfer.resolver);
  EXPECT_EQ(log, "Host LocalHost:81 was resolved.\nIPv4: 127.0.0.1\n"
                 "Host app.LOCALHOST:81 was resolved.\nIPv4: 127.0.0.1\n"
                 "Hostname in DNS cache does not have needed family, zapped\n"
                 "Not resolving .onion address (RFC 7686)\n"
                 "Not resolving .onion address (RFC 7686)\n");
}

TEST_F(resolving, list_adds_replaces_and_removes_entries) {
  // Names match without regard to case, so A.test replaces a.test and -D.test removes d.test. Port
  // 65618 is 65536 + 82: cut to 16 bits it would remove c.test:82, which must survive. Bad removal
  // entries are logged and skipped, and the load still succeeds, unlike malformed additions.
  ASSERT_EQ(load({"a.test:80:127.0.0.1", "A.test:80:[127.0.0.2],,[::1],127.0.0.3",
                  "+b.test:81:127.0.0.4", "c.test:82:127.0.0.5", "-c.test:65618", "-:82", "-c.test",
                  "d.test:83:127.0.0.6", "-D.test:83"}),
            WEXAE_OK);

  // The empty item between the commas and the IPv6 address are passed over, and the two remaining
  // addresses keep their order.
  EXPECT_EQ(cached("a.test", 80), "127.0.0.2:80 127.0.0.3:80");
  EXPECT_EQ(cached("b.test", 81), "127.0.0.4:81");
  EXPECT_EQ(cached("c.test", 82), "127.0.0.5:82");
  EXPECT_EQ(cached("d.test", 83), "");
  // Cleared once applied, so the same list is not taken as pending again.
  EXPECT_EQ(transfer.state.pending_resolve, nullptr);
  EXPECT_EQ(log, "Added a.test:80:127.0.0.1 to DNS cache\n"
                 "Ignoring resolve address '::1', missing IPv6 support.\n"
                 "RESOLVE A.test:80 - old addresses discarded\n"
                 "Added A.test:80:[127.0.0.2],,[::1],127.0.0.3 to DNS cache\n"
                 "Added b.test:81:127.0.0.4 to DNS cache (non-permanent)\n"
                 "Added c.test:82:127.0.0.5 to DNS cache\n"
                 "Bad syntax WEXAOPT_RESOLVE removal entry '-c.test:65618'\n"
                 "Bad syntax WEXAOPT_RESOLVE removal entry '-:82'\n"
                 "Bad syntax WEXAOPT_RESOLVE removal entry '-c.test'\n"
                 "Added d.test:83:127.0.0.6 to DNS cache\n");
}

TEST_F(resolving, list_is_applied_again_only_once_an_entry_that_it_names_has_changed) {
  const std::initializer_list<std::string_view> texts = {
      "fixed.test:80:127.0.0.1", "+aging.test:80:127.0.0.2", "-gone.test:80", "*:81:127.0.0.3"};
  ASSERT_EQ(load(texts), WEXAE_OK);
  // An entry that the list doesn't name, so it must not count as a change once the transfer is no
  // longer verbose.
  dns().add({.host = "other.test", .port = 80});
  // A verbose transfer is shown what the list does each time.
  log.clear();
  ASSERT_EQ(load(texts), WEXAE_OK);
  EXPECT_EQ(log, "RESOLVE fixed.test:80 - old addresses discarded\n"
                 "Added fixed.test:80:127.0.0.1 to DNS cache\n"
                 "RESOLVE aging.test:80 - old addresses discarded\n"
                 "Added aging.test:80:127.0.0.2 to DNS cache (non-permanent)\n"
                 "RESOLVE *:81 - old addresses discarded\n"
                 "Added *:81:127.0.0.3 to DNS cache\n"
                 "RESOLVE *:81 using wildcard\n");

  transfer.set.verbose = false;
  const dns_entry_ptr taken = dns().find("fixed.test", 80);
  // Reset by hand to show that a load which leaves the entries alone still turns the wildcard back
  // on.
  transfer.state.wildcard_resolve = false;
  ASSERT_EQ(load(texts), WEXAE_OK);
  // The same pointer as before means that the entry was kept and not replaced by an equal one.
  EXPECT_EQ(dns().find("fixed.test", 80), taken);
  EXPECT_TRUE(transfer.state.wildcard_resolve);

  // Each change disturbs a name of the list in another way. The prune looks an hour ahead with a
  // lifetime of 60 seconds, which expires aging.test, added with "+", while the permanent
  // fixed.test stays. FIXED.test has the same key as fixed.test but comes without the address of
  // the list.
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"gone.test resolved", [&] { dns().add({.host = "gone.test", .port = 80}); }},
      {"fixed.test removed", [&] { dns().erase("fixed.test", 80); }},
      {"fixed.test replaced", [&] { dns().add({.host = "FIXED.test", .port = 80}); }},
      {"aging.test expired", [&] { dns().prune(clock_now().second + 3600, 60s); }},
      {"all cleared", [&] { dns().clear(); }}};
  // The changes build on each other: every load has to restore the full state before the next
  // change is made.
  for (const auto& [change, make] : changes) {
    make();
    ASSERT_EQ(load(texts), WEXAE_OK) << change;
    EXPECT_EQ(cached("fixed.test", 80), "127.0.0.1:80") << change;
    EXPECT_EQ(cached("aging.test", 80), "127.0.0.2:80") << change;
    EXPECT_FALSE(dns().find("gone.test", 80)) << change;
  }
  // A list with other contents is applied although the cache still matches the old one, and having
  // no "*" entry it switches the wildcard off.
  ASSERT_EQ(load({"fixed.test:80:127.0.0.4"}), WEXAE_OK);
  EXPECT_EQ(cached("fixed.test", 80), "127.0.0.4:80");
  EXPECT_FALSE(transfer.state.wildcard_resolve);
}

TEST_F(resolving, list_refuses_malformed_entries_whole) {
  const std::string too_long = "a:80:127.0.0.1," + std::string(64, ':');
  for (const char* text :
       {"a", "a:", "a:80", "a:80:", "a::127.0.0.1", "a:65616:127.0.0.1", "a:80x:127.0.0.1",
        "a:80:[127.0.0.1", "a:80:[", "a:80:[::1]", "a:80:127.0.0.1,b.test", too_long.c_str()}) {
    EXPECT_EQ(load({text}), WEXAE_MALFORMED_OPTION) << text;
    // Only the end is compared, as the log grows from one text to the next.
    EXPECT_THAT(log, testing::EndsWith("Couldn't parse WEXAOPT_RESOLVE entry '" +
                                       std::string(text) + "'\n"));
  }
  // No entry was added in part, not even from the texts that begin with a valid address.
  EXPECT_EQ(dns().size(), 0u);
}

TEST_F(resolving, wildcard_serves_the_names_of_its_port_that_have_no_entry) {
  ASSERT_EQ(load({"*:443:127.0.0.1", "own.test:443:127.0.0.2"}), WEXAE_OK);
  EXPECT_THAT(log, HasSubstr("RESOLVE *:443 using wildcard\n"));
  EXPECT_EQ(cached("any.test", 443), "127.0.0.1:443");
  EXPECT_EQ(cached("own.test", 443), "127.0.0.2:443");
  EXPECT_EQ(cached("any.test", 80), "");

  // Whether the wildcard is used depends on the list loaded last, not on earlier ones.
  ASSERT_EQ(load({"-own.test:443"}), WEXAE_OK);
  EXPECT_EQ(cached("any.test", 443), "") << "the new list has no wildcard";
}

TEST_F(resolving, lookup_drops_a_stale_entry_under_its_own_key) {
  ASSERT_EQ(load({"+*:80:127.0.0.1", "fixed.test:80:127.0.0.2"}), WEXAE_OK);
  // With a lifetime of zero, entries added with "+" are stale at once, while permanent ones are
  // not subject to it.
  transfer.set.dns_cache_lifetime = 0s;

  EXPECT_EQ(cached("any.test", 80), "");
  EXPECT_THAT(log, HasSubstr("Hostname in DNS cache was stale, zapped\n"));
  // The lookup was for any.test but the stale entry is stored under "*", so that is the key to
  // erase.
  EXPECT_FALSE(dns().find("*", 80));
  EXPECT_EQ(cached("fixed.test", 80), "127.0.0.2:80");
}

} // namespace
} // namespace wexa
