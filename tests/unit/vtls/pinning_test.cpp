#include <gtest/gtest.h>

#include "support/files.h"
#include "transfer/transfer.h"
#include "vtls/pinning.h"

namespace wexa {
namespace {

constexpr std::string_view key = "abc";
const string hash = "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=";
const std::string pem = "-----BEGIN PUBLIC KEY-----\nYW\nJj\n-----END PUBLIC KEY-----\n";

bool pinned(const string& pin, std::string_view shown = key) {
  WEXA transfer;
  const auto code = pin_match(transfer, pin, shown);
  EXPECT_TRUE(code == WEXAE_OK || code == WEXAE_TLS_PIN_MISMATCH) << code;
  return code == WEXAE_OK;
}

TEST(pinning, takes_any_hash_of_a_list_but_only_as_it_is_written) {
  EXPECT_TRUE(pinned("sha256//" + hash));
  EXPECT_TRUE(pinned("sha256//other;sha256//" + hash + ";sha256//third"));
  EXPECT_FALSE(pinned("sha256//" + hash, "abd"));
  for (const string& wrong : {string(), ascii_lower_copy<string>(hash), hash.substr(0, 43),
                              hash + "=", hash + ";", "other;" + hash})
    EXPECT_FALSE(pinned("sha256//" + wrong)) << wrong;
}

TEST(pinning, reads_a_key_file_as_der_or_pem) {
  const struct {
    std::string content;
    bool matches;
  } cases[]{{"abc", true},
            {"abd", false},
            {"", false},
            {pem, true},
            {"comment\r\n-----BEGIN PUBLIC KEY-----\r\nYWJj\r\n-----END PUBLIC KEY-----\r\n", true},
            {"comment " + pem, false},
            {"-----BEGIN PUBLIC KEY-----\nYWJk\n-----END PUBLIC KEY-----\n", false},
            {"-----BEGIN PUBLIC KEY-----\nYWJj\n", false},
            {pem + std::string(1048576 - pem.size(), '\n'), true},
            {pem + std::string(1048577 - pem.size(), '\n'), false}};
  const test::temp_dir dir;
  for (const auto& each : cases) {
    test::write_file(dir / "pin", each.content);
    EXPECT_EQ(pinned(string(dir / "pin")), each.matches) << each.content.substr(0, 100);
  }
  EXPECT_FALSE(pinned(string(dir / "missing")));
  EXPECT_FALSE(pinned(string(dir.path())));
  test::write_file(dir / "empty", "");
  EXPECT_FALSE(pinned(string(dir / "empty"), ""));
}

} // namespace
} // namespace wexa
