/*
 * Checks how option values and strings are spelled as C source, including escapes that must not
 * merge with the character after them.
 */
#include <gmock/gmock.h>

#include <wexa/values.h>

#include "report/c_text.h"

namespace tool {
namespace {

using namespace std::literals;

TEST(CText, EscapesLiterals) {
  EXPECT_EQ(c_escape("a\"b?\\\t\r\n"), R"(a\"b\?\\\t\r\n)");
  // A hex escape swallows following hex digits, so a zero byte before f becomes three octal
  // digits, while before g the hex form can stay.
  EXPECT_EQ(c_escape("\0f\0g\x7f\xff"sv), R"(\000f\x00g\x7f\xff)");
  EXPECT_EQ(c_escape(std::string(2000, '\x80')).size(), 8000);
  // The cut is at 2000 input bytes, not output: 2000 escaped bytes above give 8000 characters and
  // no dots.
  EXPECT_EQ(c_escape(std::string(3000, 'x')), std::string(2000, 'x') + "...");
}

TEST(CText, SpellsValuesByName) {
  const std::tuple<WEXAoption, long, std::vector<std::string>> cases[] = {
      {WEXAOPT_MAXREDIRS, -1, {"-1L"}},
      {WEXAOPT_USE_SSL, WEXAUSESSL_ALL, {"(long)WEXAUSESSL_ALL"}},
      {WEXAOPT_HTTP_VERSION, 5, {"5L"}},
      {WEXAOPT_SSLVERSION,
       WEXA_SSLVERSION_TLSv1_2 | WEXA_SSLVERSION_MAX_TLSv1_3,
       {"(long)(WEXA_SSLVERSION_TLSv1_2 | WEXA_SSLVERSION_MAX_TLSv1_3)"}},
      {WEXAOPT_HTTPAUTH, WEXAAUTH_ANY, {"(long)WEXAAUTH_ANY"}},
      {WEXAOPT_HTTPAUTH,
       WEXAAUTH_BASIC | WEXAAUTH_BEARER,
       {"(long)WEXAAUTH_BASIC |", "(long)WEXAAUTH_NONE |", "64UL"}},
  };
  for (const auto& [option, value, expected] : cases)
    EXPECT_EQ(long_expression(option, value), expected);
}

} // namespace
} // namespace tool
