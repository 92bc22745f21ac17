/*
 * Checks how URL paths become SFTP and SCP paths, and how one word is cut from a quoted command.
 * URL paths are percent-decoded before "/~" is looked for, and an encoded zero byte is refused.
 */
#include <gtest/gtest.h>

#include "ssh/paths.h"

namespace wexa {
namespace {

TEST(ssh_paths, sftp_puts_the_home_directory_in) {
  const struct {
    const char *url_path, *home, *path;
  } cases[] = {
      {"/~/docs/a%20b", "/home/u", "/home/u/docs/a b"},
      {"/~/docs/a", "/", "/docs/a"},
      {"/%7e", "/home/u", "/home/u"},
      {"/~/", "/home/u", "/home/u/"},
      {"/~other/a", "/home/u", "/~other/a"},
      {"/a/~/b", "/home/u", "/a/~/b"},
  };
  for (const auto& c : cases) {
    string path;
    EXPECT_EQ(sftp_request_path(c.url_path, c.home, path), WEXAE_OK);
    EXPECT_EQ(path, c.path);
  }
  string path;
  EXPECT_EQ(sftp_request_path("/a%00b", "/", path), WEXAE_BAD_URL);
}

TEST(ssh_paths, scp_path_is_never_an_option_or_a_second_line) {
  const std::pair<const char*, const char*> cases[] = {
      {"/~/docs/a", "docs/a"}, {"/~/", "/~/"}, {"/~/-r", "./-r"}, {"/a%0Ab/c", "/a\nb/c"}};
  string path;
  for (const auto& [url_path, expected] : cases) {
    EXPECT_EQ(scp_request_path(url_path, true, path), WEXAE_OK);
    EXPECT_EQ(path, expected);
  }
  EXPECT_EQ(scp_request_path("/a%00b", false, path), WEXAE_BAD_URL);
  EXPECT_EQ(scp_request_path("/dir/name%0Aforged", true, path), WEXAE_BAD_URL);
}

TEST(ssh_paths, takes_one_word_of_a_command) {
  const struct {
    std::string_view text, word, rest;
  } cases[] = {
      {" \tplain\r\n next", "plain", "next"}, {R"("a b"  c)", "a b", "c"},
      {R"('it\'s "\\"')", R"(it's "\")", ""}, {"/~/file x", "/home/u/file", "x"},
      {R"("/~/file")", "/~/file", ""},        {R"(back\slash")", R"(back\slash")", ""},
  };
  string word;
  // Copied by value, because the call moves `text` on to the rest of the command.
  for (auto c : cases) {
    EXPECT_EQ(ssh_get_pathname(c.text, "/home/u", word), WEXAE_OK);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(c.text, c.rest);
  }
  // Refused are missing or empty words, unclosed or mismatched quotes, and a backslash before
  // anything but a quote or a backslash.
  for (std::string_view bad : {"", "  ", "''", "'open", "\"mixed'", "'a\\b'", "'a\\"})
    EXPECT_EQ(ssh_get_pathname(bad, "/home/u", word), WEXAE_QUOTE_FAILED) << bad;
}

} // namespace
} // namespace wexa
