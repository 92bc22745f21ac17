#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dns/cache.h"

namespace wexa {
namespace {

constexpr std::time_t now = 1'000'000;

dns_entry aged(std::string_view host, std::time_t age) {
  return {.timestamp = now - age, .host = string(host), .port = 80};
}

TEST(dns_cache, tells_entries_apart_by_whole_name_and_port_but_not_by_case) {
  const std::string long_name(300, 'a');
  dns_cache cache(7);
  const auto short_entry = cache.add(aged("Example.test", 0));
  const auto long_entry = cache.add(aged(long_name + ".one", 0));

  EXPECT_EQ(cache.find("eXAMPLE.TEST", 80), short_entry);
  EXPECT_EQ(cache.find("example.test", 81), nullptr);
  EXPECT_EQ(cache.find(long_name + ".one", 80), long_entry);
  EXPECT_EQ(cache.find(long_name + ".two", 80), nullptr);
}

TEST(dns_cache, prunes_by_lifetime_and_spares_permanent_entries) {
  const std::pair<seconds, std::string> cases[] = {
      {-1s, "abcp"}, {seconds::max(), "abcp"}, {60s, "abp"}, {59s, "ap"}, {0s, "p"}};
  for (const auto& [lifetime, expected] : cases) {
    dns_cache cache(7);
    cache.add(aged("a", 0));
    cache.add(aged("b", 59));
    cache.add(aged("c", 60));
    cache.add({.host = "p", .port = 80});
    cache.prune(now, lifetime);

    std::string kept;
    for (const char* host : {"a", "b", "c", "p"})
      kept += cache.find(host, 80) ? host : "";
    EXPECT_EQ(kept, expected) << "lifetime " << lifetime.count();
  }
}

TEST(dns_cache, prunes_entries_by_the_age_of_what_took_their_place) {
  dns_cache cache(7);
  cache.add(aged("renewed", 100));
  cache.add(aged("expired", 90));
  cache.add(aged("fixed", 80));
  cache.add(aged("erased", 70));
  cache.add(aged("live", 10));
  cache.add(aged("renewed", 0));
  cache.add({.host = "fixed", .port = 80});
  EXPECT_TRUE(cache.erase("erased", 80));
  cache.prune(now, 60s);

  std::string kept;
  for (const char* host : {"renewed", "expired", "fixed", "erased", "live"})
    kept += cache.find(host, 80) ? std::string(host) + " " : "";
  EXPECT_EQ(kept, "renewed fixed live ");
  EXPECT_EQ(cache.size(), 3U);
}

TEST(dns_cache, drops_the_oldest_entries_while_it_is_too_full) {
  dns_cache cache(4099);
  for (std::size_t i = 0; i < dns_cache::max_entries - 1; ++i)
    cache.add(aged(std::to_string(i), 1));
  cache.add(aged("old", 2));
  cache.add(aged("older", 3));
  cache.add(aged("oldest", 4));

  cache.prune(now, -1s);

  EXPECT_EQ(cache.size(), dns_cache::max_entries);
  EXPECT_TRUE(cache.find("old", 80));
  EXPECT_FALSE(cache.find("older", 80));
}

TEST(applied_resolve_list, holds_for_the_same_texts_and_aging_entries_only_in_their_second) {
  applied_resolve_list fixed(now);
  applied_resolve_list aging(now);
  for (auto* applied : {&fixed, &aging}) {
    for (const char* text : {"a:80:127.0.0.1", "-b:80"})
      applied->add_text(text);
    applied->add_name("a", 80, true);
    applied->add_name("b", 80, true);
  }
  aging.add_name("c", 80, false);

  const struct {
    std::vector<std::string_view> texts;
    std::time_t when = now;
    bool fixed_holds = false;
    bool aging_holds = false;
  } cases[] = {{{"a:80:127.0.0.1", "-b:80"}, now, true, true},
               {{"a:80:127.0.0.1", "-b:80"}, now + 1, true, false},
               {{"a:80:127.0.0.1"}},
               {{"a:80:127.0.0.1", "-b:80", ""}},
               {{"a:80:127.0.0.1", "-b:8"}},
               {{"a:80:127.0.0.1-b:80"}},
               {{"a:80:127.0.0.", "1", "-b:80"}},
               {{}}};
  for (const auto& [texts, when, fixed_holds, aging_holds] : cases) {
    slist_ptr list;
    std::string shown;
    for (const auto text : texts) {
      slist_append(list, text);
      shown += std::string(text) + "|";
    }
    EXPECT_EQ(fixed.still_holds(list.get(), when), fixed_holds) << shown << when - now;
    EXPECT_EQ(aging.still_holds(list.get(), when), aging_holds) << shown << when - now;
  }
  EXPECT_TRUE(aging.names("c:80") && aging.names("b:80") && !aging.names("c:81"));
}

} // namespace
} // namespace wexa
