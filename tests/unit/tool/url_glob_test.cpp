#include <gmock/gmock.h>

#include "expand/url_glob.h"

namespace tool {
namespace {

using texts = std::vector<std::string>;

std::string repeated(std::string_view piece, int times) {
  std::string text;
  while (times-- > 0)
    text += piece;
  return text;
}

TEST(UrlGlob, Expands) {
  const std::pair<const char*, texts> cases[] = {
      {"", {""}},
      {"x{a,b}{1,2}", {"xa1", "xa2", "xb1", "xb2"}},
      {"{a,,b\\,c\\}}", {"a", "", "b,c}"}},
      {"[1-10:3]", {"1", "4", "7", "10"}},
      {"[1- \t4:2]", {"1", "3"}},
      {"[a-e:2]", {"a", "c", "e"}},
      {"[098-100]", {"098", "099", "100"}},
      {"[5-5]", {"5"}},
      {"\\[1-2\\]\\{\\x\\", {"[1-2]{\\x\\"}},
      {"http://[::1]/a[]=[1-2]", {"http://[::1]/a[]=1", "http://[::1]/a[]=2"}},
      // The step after the last value would overflow.
      {"[a-z:25]", {"a", "z"}},
      {"[9223372036854775804-9223372036854775807:2]",
       {"9223372036854775804", "9223372036854775806"}},
  };
  for (const auto& [pattern, expected] : cases) {
    auto glob = glob_expand(pattern, nullptr);
    ASSERT_TRUE(glob) << pattern;
    texts given;
    while (const auto text = glob->next())
      given.push_back(*text);
    EXPECT_EQ(given, expected) << pattern;
    EXPECT_EQ(glob->count(), std::ssize(expected)) << pattern;
  }
}

TEST(UrlGlob, StartsAHugeRangeAtOnce) {
  auto glob = glob_expand("[1-9223372036854775807]", nullptr).value();
  EXPECT_EQ(glob.count(), 9223372036854775807);
  EXPECT_EQ(glob.next(), "1");
}

TEST(UrlGlob, NamesTheErrorAndItsPosition) {
  const std::tuple<std::string, std::string_view, std::size_t> cases[] = {
      {"ab}", "unmatched close brace/bracket", 3},
      {"{a}]", "unmatched close brace/bracket", 4},
      {"[::1]/\\{]", "unmatched close brace/bracket", 9},
      {"a{b,c\\", "unmatched brace", 2},
      {"{a,{b}}", "nested brace", 4},
      {repeated("{", 1000000), "nested brace", 2},
      {"{a]", "unexpected close bracket", 3},
      {"a{}", "empty string within braces", 3},
      {"a[", "bad range specification", 3},
      {"[-1-2]", "bad range specification", 2},
      {"[1-", "bad range", 4},
      {"[1-b]", "bad range", 4},
      {"[1-2:]", "bad range", 6},
      {"[1-99999999999999999999]", "bad range", 4},
      {"[5-5:2]", "bad range", 8},
      {"[9-1]", "bad range", 6},
      {"[1-5:5]", "bad range", 8},
      {"[1-5:0]", "bad range", 8},
      {"[a-Z]", "bad range", 6},
      {"[A-z]", "bad range", 6},
      {"[0-9223372036854775807]", "range overflow", 24},
      {"[1-4294967296][1-2147483648]", "range overflow", 29},
      {repeated("{a}", 100), "too many globs", 301},
  };
  for (const auto& [pattern, text, position] : cases) {
    SCOPED_TRACE(pattern.substr(0, 40));
    const auto parsed = url_glob::parse(pattern);
    const auto* error = std::get_if<glob_error>(&parsed);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text, text);
    EXPECT_EQ(error->position, position);
  }
  EXPECT_TRUE(glob_expand(repeated("{a}", 99), nullptr));
}

TEST(UrlGlob, FillsInOutputNames) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"x[08-10]y{p,q}", "#2-#1_#3#0##1", "p-08_#3#0#08"},
      {"{a,b}", "#1#99999999999999999999999", "a#99999999999999999999999"},
      {"[1000000000000000001-1000000000000000002]", "#1", "1000000000000000001"},
  };
  for (const auto& [pattern, name, expected] : cases) {
    auto glob = glob_expand(pattern, nullptr).value();
    glob.next();
    EXPECT_EQ(glob.output_name(name), expected);
    EXPECT_FALSE(glob.output_name(repeated("#1", 10240)));
  }
}

} // namespace
} // namespace tool
