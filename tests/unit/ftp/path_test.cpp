/*
 * Checks how the path of an FTP URL is split into directories, file and list argument, and how a
 * type suffix is taken off it.
 */
#include <gtest/gtest.h>

#include "ftp/path.h"

namespace wexa::ftp {
namespace {

TEST(ftp_path, each_file_method_splits_in_its_own_way) {
  using enum ftp_file_method;
  // A null file means that the path names a directory. The doubled slash in "a//b/f" gives no
  // empty directory, though the working directory keeps it. Without any CWD the file keeps its
  // full path, and the directory becomes the list argument.
  const struct {
    const char* text;
    ftp_file_method method;
    vector<string> dirs;
    const char* file;
    const char* list_argument;
    const char* working_directory;
  } cases[] = {
      {"", multi_cwd, {}, nullptr, "", ""},
      {"a//b/f", multi_cwd, {"a", "b"}, "f", "", "a//b/"},
      {"/etc/f", standard, {"/", "etc"}, "f", "", "/etc/"},
      {"a/b/", multi_cwd, {"a", "b"}, nullptr, "", "a/b/"},
      {"f", single_cwd, {}, "f", "", ""},
      {"a/b/f", single_cwd, {"a/b"}, "f", "", "a/b/"},
      {"/f", single_cwd, {"/"}, "f", "", "/"},
      {"a/b/f", no_cwd, {}, "a/b/f", "a/b", ""},
      {"a/b/", no_cwd, {}, nullptr, "a/b", ""},
      {"/", no_cwd, {}, nullptr, "/", nullptr},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.text);
    const auto path = remote_path::split(expected.text, expected.method);
    EXPECT_EQ(path.dirs, expected.dirs);
    EXPECT_EQ(path.file, copy_text(expected.file));
    EXPECT_EQ(path.list_argument, expected.list_argument);
    EXPECT_EQ(path.working_directory, copy_text(expected.working_directory));
  }
}

TEST(ftp_path, type_suffix) {
  const std::pair<std::string_view, std::optional<url_type>> cases[] = {
      {"a/f", std::nullopt},
      {"a/f;type=A", url_type::ascii},
      {"a/f;type=d", url_type::directory},
      {"a/f;type=i", url_type::binary},
      {"a/f;type=", url_type::binary}};
  // Copied, not referenced, because the call shortens the path it is given. An empty type counts
  // as binary, and a capital letter is accepted.
  for (auto [path, type] : cases) {
    EXPECT_EQ(take_type_suffix(path), type);
    EXPECT_EQ(path, "a/f");
  }
}

} // namespace
} // namespace wexa::ftp
