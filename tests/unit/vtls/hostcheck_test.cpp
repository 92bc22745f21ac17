#include <gtest/gtest.h>

#include "vtls/hostcheck.h"
#include "vtls/peer.h"

namespace wexa {
namespace {

TEST(hostcheck, matches_whole_names_and_one_wildcard_label) {
  const struct {
    const char* pattern;
    const char* host;
    bool matches;
  } cases[]{{"WWW.EXAMPLE.COM", "www.example.com.", true},
            {"www.example.com.", "www.example.com", true},
            {"www.example.com", "www.example.com..", false},
            {"www.example.com", "www.example.co", false},
            {"*.example.com", "www.Example.com", true},
            {"*.example.com.", "www.example.com", true},
            {"*.example.com", "example.com", false},
            {"*.example.com", ".example.com", false},
            {"*.example.com", "a.b.example.com", false},
            {"*.example.com", "localhost", false},
            {"w*.example.com", "www.example.com", false},
            {"www.*.com", "www.example.com", false},
            {"*.com", "example.com", false},
            {"*.com.", "example.com.", false},
            {"*.com", "*.com", true},
            {"*", "localhost", false},
            {"*.0.0.1", "127.0.0.1", false},
            {"*.0.0.1", "127.0.0.1.", false},
            {"127.0.0.1", "127.0.0.1", true},
            {"", "", false}};
  for (const auto& each : cases)
    EXPECT_EQ(cert_hostcheck(each.pattern, each.host), each.matches)
        << each.pattern << " against " << each.host;
}

TEST(tls_peer, gives_a_server_name_for_host_names_only) {
  EXPECT_EQ(tls_peer("WWW.Example.com.").sni_name, "www.example.com");
  EXPECT_EQ(tls_peer("example.com..").sni_name, "example.com.");
  EXPECT_FALSE(tls_peer("127.0.0.2").sni_name);
  EXPECT_FALSE(tls_peer(string(65535, 'a')).sni_name);
}

} // namespace
} // namespace wexa
