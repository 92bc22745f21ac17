#include <cstdlib>

#include <gtest/gtest.h>

#include "support/files.h"
#include "vtls/keylog.h"

namespace wexa {
namespace {

TEST(keylog, appends_well_formed_lines_to_a_private_file_while_it_is_open) {
  const test::temp_dir dir;
  const std::string random(64, 'a');
  setenv("SSLKEYLOGFILE", (dir / "keys").c_str(), 1);
  keylog_open();
  EXPECT_TRUE(keylog_write_secret("CLIENT_RANDOM", random, "0f"));
  keylog_close();
  EXPECT_FALSE(keylog_write_secret("CLOSED", random, "0f"));

  keylog_open();
  const std::string longest_label(31, 'l');
  EXPECT_TRUE(keylog_write_secret(longest_label, random, std::string(96, 'b')));
  EXPECT_FALSE(keylog_write_secret(longest_label + "l", random, "0f"));
  EXPECT_FALSE(keylog_write_secret("LONG", random, std::string(98, 'b')));
  EXPECT_FALSE(keylog_write_secret("EMPTY", random, ""));
  EXPECT_FALSE(keylog_write_secret("RSA", "0011223344556677", "0f"));
  keylog_close();
  unsetenv("SSLKEYLOGFILE");

  const std::string upper_random(64, 'A');
  EXPECT_EQ(test::read_file(dir / "keys"), "CLIENT_RANDOM " + upper_random + " 0F\n" +
                                               longest_label + " " + upper_random + " " +
                                               std::string(96, 'B') + "\n");
  using std::filesystem::perms;
  EXPECT_EQ(std::filesystem::status(dir / "keys").permissions(),
            perms::owner_read | perms::owner_write);
}

} // namespace
} // namespace wexa
