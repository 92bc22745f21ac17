/*
 * Checks the two steps of reading an SFTP quote command: splitting the line, then turning an
 * attribute's text into a number. Each failure must leave a message.
 */
#include <gtest/gtest.h>

#include "ssh/quote_parser.h"

namespace wexa {
namespace {

TEST(ssh_quote_parser, names_what_is_wrong_with_a_line) {
  const std::pair<const char*, const char*> cases[] = {
      {"*rmdir", "Syntax error command 'rmdir', missing parameter"},
      {"rm ", "Syntax error: Bad first parameter to 'rm '"},
      {"rm 'open", "Syntax error: Bad first parameter to 'rm 'open'"},
      {"chmod 644", "Syntax error in chmod 644: Bad second parameter"},
      {"LN a", "Syntax error in ln/symlink: Bad second parameter"},
      {"rename a ''", "Syntax error in rename: Bad second parameter"},
      {"rmx a", "Unknown SFTP command"},
      {"pwd a", "Unknown SFTP command"},
  };
  for (const auto& [line, message] : cases) {
    quote_command command;
    string complaint;
    EXPECT_EQ(parse_quote_command(line, "/", command, complaint), WEXAE_QUOTE_FAILED);
    EXPECT_EQ(complaint, message);
  }
}

TEST(ssh_quote_parser, refuses_values_that_would_be_cut) {
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"chmod 0640 f", 0640},
      {"chmod 648 f", {}},
      {"chmod 9 f", {}},
      {"chmod u+x f", {}},
      {"chown 0 f", 0},
      {"chgrp 4294967294 f", 4294967294},
      {"chown 4294967296 f", {}},
      {"mtime 'Sun, 06 Nov 1994 08:49:37 GMT' f", 784111777},
      {"mtime '1 Jan 2200' f", {}},
      {"atime soon f", {}},
  };
  for (const auto& [line, value] : cases) {
    quote_command command;
    string complaint;
    // Splitting accepts even the bad values; only the second step judges them.
    ASSERT_EQ(parse_quote_command(line, "/", command, complaint), WEXAE_OK);
    EXPECT_EQ(parse_attribute_value(command, complaint), value) << line;
    EXPECT_EQ(complaint.empty(), value.has_value()) << line;
  }
}

} // namespace
} // namespace wexa
