#include <string>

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

} // namespace
} // namespace wexa
