#include <gtest/gtest.h>

#include "vtls/session_cache.h"

namespace wexa {
namespace {

session_destination at(const char* host) {
  return {&schemes::https, host, 443};
}

TEST(session_cache, finds_a_session_only_by_the_same_route) {
  session_cache cache(5);
  const session_destination routed{&schemes::https, "host", 443, "other", 8443};
  cache.add(routed, {}, "session");
  EXPECT_EQ(cache.get({&schemes::https, "HOST", 443, "Other", 8443}, {}), "session");

  const session_destination others[]{{&schemes::ftps, "host", 443, "other", 8443},
                                     {&schemes::https, "guest", 443, "other", 8443},
                                     {&schemes::https, "host", 444, "other", 8443},
                                     {&schemes::https, "host", 443, std::nullopt, 8443},
                                     {&schemes::https, "host", 443, "other", std::nullopt}};
  for (const auto& other : others)
    EXPECT_FALSE(cache.get(other, {})) << &other - others;
  EXPECT_FALSE(cache.get(routed, {.verify_host = false}));
}

TEST(session_cache, replaces_a_peers_session_and_evicts_the_least_recently_used) {
  session_cache cache(3);
  for (const char* host : {"a", "b", "c"})
    cache.add(at(host), {}, host);
  cache.add(at("b"), {}, "newer");
  EXPECT_EQ(cache.get(at("a"), {}), "a");
  cache.add(at("d"), {}, "d");
  EXPECT_FALSE(cache.get(at("c"), {}));
  EXPECT_EQ(cache.get(at("b"), {}), "newer");

  EXPECT_TRUE(cache.kill(at("a"), {}));
  EXPECT_FALSE(cache.kill(at("a"), {}));
  EXPECT_EQ(cache.get(at("d"), {}), "d");
}

TEST(session_cache, does_not_depend_on_a_borrowed_blob) {
  char bytes[] = "one";
  const tls_config config{.ca_blob = blob({bytes, 3, WEXA_BLOB_BORROW})};
  session_cache cache(1);
  cache.add(at("host"), config, "session");
  EXPECT_TRUE(cache.get(at("host"), config));
  bytes[0] = 'x';
  EXPECT_FALSE(cache.get(at("host"), config));
}

} // namespace
} // namespace wexa
