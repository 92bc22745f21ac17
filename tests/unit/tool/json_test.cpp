/*
 * Checks JSON quoting of control bytes, and of text that is not valid UTF-8.
 */
#include <gtest/gtest.h>

#include "expand/json.h"

namespace tool {
namespace {

using namespace std::literals;

TEST(Json, EscapesOnlyWhatItMust) {
  EXPECT_EQ(json_quote("\b\t\n\f\r\"\\/\0\x1f\x7f\xff"sv),
            "\\b\\t\\n\\f\\r\\\"\\\\/\\u0000\\u001f\x7f\xff");
}

TEST(Json, StringsAreWellFormedUtf8) {
  const std::pair<const char*, const char*> cases[] = {
      {"é€𝄞\"", R"("é€𝄞\"")"},
      {"caf\xe9", R"("caf\u00e9")"},
      {"\xe2\x82\"", R"("\u00e2\u0082\"")"},
      {"\xc0\xaf", R"("\u00c0\u00af")"},
      {"\xed\xa0\x80", R"("\u00ed\u00a0\u0080")"},
      {"\xf4\x90\x80\x80", R"("\u00f4\u0090\u0080\u0080")"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(json_string(text), expected);
}

} // namespace
} // namespace tool
