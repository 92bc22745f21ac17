#include <gtest/gtest.h>

#include "wexax/base64.h"
#include "wexax/growbuf.h"
#include "wexax/meter_text.h"
#include "wexax/number.h"

using namespace wexax;
using namespace std::literals;

TEST(parse_offset, reads_only_what_is_not_negative_and_fits) {
  using enum parse_status;
  const struct {
    std::string_view text;
    int base;
    parse_status status;
    wexa_off_t value;
    std::string_view rest;
  } cases[] = {
      {" \t42abc", 10, ok, 42, "abc"},
      {"+7", 10, ok, 7, ""},
      {"9223372036854775807", 10, ok, max_offset, ""},
      {"0x1F;", 16, ok, 31, ";"},
      {"0xg", 16, ok, 0, "xg"},
      {"9223372036854775808-", 10, out_of_range, 0, "-"},
      {" -5", 10, no_number, 0, "-5"},
      {"+-5", 10, no_number, 0, "+-5"},
      {" \n5", 10, no_number, 0, "\n5"},
      {"", 10, no_number, 0, ""},
  };
  for (const auto& c : cases) {
    const auto got = wexax_parse_offset(c.text, c.base);
    EXPECT_EQ(std::tie(got.status, got.value, got.rest), std::tie(c.status, c.value, c.rest))
        << c.text;
  }
}

TEST(numbers, are_never_cut) {
  EXPECT_EQ(wexax_timeval_to_ms({3000000, 999999}), 3000000999);
  EXPECT_EQ(narrow<std::uint16_t>(70000), std::nullopt);
  EXPECT_EQ(parse_number<std::uint16_t>("65536"), std::nullopt);
  EXPECT_EQ(saturate<int>(0x80000001U), INT_MAX);
  EXPECT_EQ(saturate<std::size_t>(-1), 0U);
}

TEST(growbuf, empties_rather_than_passes_its_cap) {
  growbuf buffer(10);
  EXPECT_EQ(buffer.printf("%s%d", "abcdefg", 89), WEXAE_OK);
  buffer.keep_tail(4);
  EXPECT_STREQ(buffer.c_str(), "fg89");
  EXPECT_EQ(buffer.printf("%7d%s", 1, "x"), WEXAE_TOO_LARGE);
  EXPECT_EQ(buffer.view(), "");
  EXPECT_EQ(buffer.append("123456789"), WEXAE_OK);
  EXPECT_EQ(buffer.append('0'), WEXAE_TOO_LARGE);
}

TEST(base64, follows_rfc_4648) {
  for (const auto& [bytes, text] : {std::pair{"f"sv, "Zg=="sv},
                                    {"fo", "Zm8="},
                                    {"foobar", "Zm9vYmFy"},
                                    {"\0\xfb\xff\xfe"sv, "APv//g=="}}) {
    EXPECT_EQ(b64_from_bytes<std::string>(bytes), text);
    EXPECT_EQ(b64_to_bytes<std::string>(text), bytes);
  }
  for (const auto* malformed : {"", "Zm9vY", "Z===", "Zg=g", "Zg==Zg==", "Zm9\n", "===="})
    EXPECT_EQ(b64_to_bytes<std::string>(malformed), std::nullopt) << malformed;
}

TEST(meter_text, keeps_its_width_at_every_step) {
  constexpr wexa_off_t mega = 1 << 20;
  for (const auto& [bytes, text] : {std::pair{99999LL, "99999"},
                                    {100000, "  97k"},
                                    {10239999, "9999k"},
                                    {15 * mega, "15.0M"},
                                    {16 * mega - 1, "15.9M"},
                                    {100 * mega, " 100M"},
                                    {10240 * mega, "10.0G"},
                                    {200 * 1024 * mega, " 200G"},
                                    {10995116277760000, "   9P"},
                                    {max_offset, "8191P"}})
    EXPECT_EQ(size_text(bytes).view(), text);
  for (const auto& [seconds, text] : {std::pair{0, "--:--:--"},
                                      {3725, " 1:02:05"},
                                      {359999, "99:59:59"},
                                      {360000, "  4d 04h"},
                                      {86400000, "   1000d"}})
    EXPECT_EQ(time_text(seconds).view(), text);
}

TEST(format, takes_views_whole_and_checks_kinds) {
  EXPECT_EQ(format("%s|%-4s|%d", "a\0b"sv, "abcdef"sv.substr(0, 2), 1LL << 40),
            "a\0b|ab  |1099511627776"sv);
  static_assert(!checked_format<int>::matches("%s") && !checked_format<int>::matches("%d %d") &&
                !checked_format<int, int>::matches("%d") && !checked_format<int*>::matches("%n"));
}
