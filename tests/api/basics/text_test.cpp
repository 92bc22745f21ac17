#include <climits>
#include <cstdint>
#include <string>

#include <gmock/gmock.h>

#include <wexa/wexa.h>

namespace {

template <class... Args>
std::string printed(const char* format, Args... args) {
  char* text = wexa_print_alloc(format, args...);
  std::string copy = text ? text : "(failed)";
  wexa_memory_free(text);
  return copy;
}

constexpr const char* no_text = nullptr;

} // namespace

TEST(print, agrees_with_the_c_library_on_numbers) {
  for (const std::string flags : {"", "-", "0", "-0"})
    for (const std::string size : {"", "1", "12"})
      for (const std::string conversion : {"d", "+d", " i", "u", "x", "X", "#o", "#x"})
        for (const int value : {1, -1, 255, INT_MIN}) {
          const auto format = "[%" + flags + conversion.substr(0, conversion.size() - 1) + size +
                              conversion.back() + "]";
          char expected[40];
          snprintf(expected, sizeof expected, format.c_str(), value);
          EXPECT_EQ(printed(format.c_str(), value), expected) << format;
        }
}

TEST(print, converts_each_kind) {
  EXPECT_EQ(printed("%lld %zu %zd %Ou %ld", LLONG_MIN, SIZE_MAX, -1L, 1ULL << 40, 1L << 33),
            "-9223372036854775808 18446744073709551615 -1 1099511627776 8589934592");
  EXPECT_EQ(printed("%#x %+u %.0d|%.3d|%*d|%3c", 0, 5U, 0, 7, -5, 42, 'c'),
            "0x0 +5 |007|42   |  c");
  EXPECT_EQ(printed("%s|%.3s|%p|%S|%.*s|%-3s|", no_text, no_text, no_text, "abc", 2, "xyz", "a"),
            "(nil)||(nil)|\"abc\"|xy|a  |");
  EXPECT_EQ(printed("%.2f|%8.1e|%G|%Lf|%d", 2.5, 1500.0, 1e-10, 0.5L, 3),
            "2.50| 1.5e+03|1E-10|0.500000|3");
  EXPECT_LE(printed("%.999f", 1e300).size(), 325U);
  EXPECT_EQ(printed("100%% %y %"), "100% %y %");
  int count = 0;
  EXPECT_EQ(printed("abc%nd", &count), "abcd");
  EXPECT_EQ(count, 3);
}

TEST(print, takes_positions_and_prints_nothing_for_a_faulty_format) {
  EXPECT_EQ(printed("%2$s %1$*3$d %2$s", 7, "b", 3), "b   7 b");
  EXPECT_EQ(printed("%s %1$s", "a"), "a %1$s");
  std::string too_many;
  for (int i = 0; i < 129; ++i)
    too_many += "%1$d";
  for (const auto* faulty :
       {"x%1$d %d", "x%2$d", "x%1$*d", "x%.1.*d", "x%9999999999d", too_many.c_str()})
    EXPECT_EQ(printed(faulty, 1, 2), "") << faulty;
}

TEST(print, keeps_to_its_bounds) {
  char buffer[] = "unused";
  EXPECT_EQ(wexa_print_buffer(buffer, 0, "abc"), 0);
  EXPECT_STREQ(buffer, "unused");
  EXPECT_EQ(wexa_print_buffer(buffer, 4, "ab%s", "cdef"), 3);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(wexa_print_unbounded(buffer, "%d", 12345), 5);
  EXPECT_STREQ(buffer, "12345");
  EXPECT_EQ(printed("%7999999s", "").size(), 7999999U);
  EXPECT_EQ(printed("%8000000s", ""), "(failed)");
}

TEST(getdate, reads_the_forms_in_use) {
  for (const auto* text : {"Sun, 06 Nov 1994 08:49:37 GMT\r\n", "Sunday, 06-Nov-94 08:49:37 GMT",
                           "Sun Nov  6 08:49:37 1994", "6 nov 1994 03:49:37 EST",
                           "Sun, 6 Nov 94 10:19:37 +0130 (IRST)", "Nov 5 23:49:37 -0900 1994",
                           "19941106 08:49:37 GMT"})
    EXPECT_EQ(wexa_getdate(text, nullptr), 784111777) << text;
  EXPECT_EQ(wexa_getdate("6 November 1994", nullptr), 784080000);
  EXPECT_EQ(wexa_getdate("29 Feb 2400 00:01 UT", nullptr), 13574563260);
  EXPECT_EQ(wexa_getdate("31 Dec 1969 23:59:59", nullptr), 0);
}

TEST(getdate, refuses_everything_else) {
  for (const auto* text :
       {"", "report.txt", "19941106.log", "./19941106", "v19941106", "120", "6 Nov", "29 Feb 1900",
        "19941306", "6 Nov 1994 24:00:00", "6 Nov 1994 8:4", "6 Nov Dec 1994",
        "6 Nov 1994 08:49 XYZ", "6 Nov 1994 +2500", "6 Nov 99999999999", "1994-11-06"})
    EXPECT_EQ(wexa_getdate(text, nullptr), -1) << text;
}

TEST(error_texts, cover_every_number) {
  std::vector<int> unknown;
  for (int code = -1; code <= 102; ++code)
    if (wexa_easy_error_text(WEXAcode(code)) == std::string("Unknown error"))
      unknown.push_back(code);
  EXPECT_THAT(unknown,
              testing::ElementsAre(-1, 20, 24, 29, 32, 40, 44, 46, 50, 51, 57, 62, 75, 76, 102));
  EXPECT_STREQ(wexa_multi_error_text(WEXAME_RUN_AGAIN), "Please call wexa_multi_perform() soon");
  EXPECT_STREQ(wexa_share_error_text(WEXASHcode(6)), "WEXASHcode unknown");
  EXPECT_STREQ(wexa_url_error_text(WEXAUcode(32)), "WEXAUcode unknown");
}

TEST(utilities, compare_ascii_only_and_take_empty_for_unset) {
  EXPECT_TRUE(wexa_strcase_equal("ABC", "abc") && wexa_strcase_equal(nullptr, nullptr));
  EXPECT_FALSE(wexa_strcase_equal("\xc4", "\xe4") || wexa_strcase_equal("", nullptr));
  EXPECT_TRUE(wexa_strcase_equal_n("HTTP/1", "http/2", 5) && wexa_strcase_equal_n("ab", "AB", 9));
  EXPECT_FALSE(wexa_strcase_equal_n("ab", "abc", 3) || wexa_strcase_equal_n(nullptr, nullptr, 0));
  setenv("WEXA_TEST_EMPTY", "", 1);
  EXPECT_EQ(wexa_env_get("WEXA_TEST_EMPTY"), nullptr);
}
