/*
 * Checks how the bytes of an FTP control connection are cut into lines and how the text of single
 * replies is read. The buffer hands out whole lines, a line gives a code and a text, and separate
 * parsers find a directory, size, time or data port in that text. Each parser has its own way to
 * say that it found nothing.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ftp/reply.h"

namespace wexa::ftp {
namespace {

using namespace std::literals;

// Lets a test name just the type of the expected value, and write its table inside the loop.
template <class Value>
using cases = std::initializer_list<std::pair<std::string_view, Value>>;

TEST(ftp_reply, only_three_digits_and_a_blank_end_a_reply) {
  // Code 0 marks a line that doesn't end a reply. That includes "220" followed directly by the
  // line end, as the blank is required.
  for (const auto& [line, code] : cases<int>{{"220 ready\r\n", 220},
                                             {"123 ", 123},
                                             {"220-more\r\n", 0},
                                             {"2200 x\r\n", 0},
                                             {"22 x\r\n", 0},
                                             {"220\r\n", 0},
                                             {" 220 x\r\n", 0},
                                             {"-22 x\r\n", 0},
                                             {"", 0}})
    EXPECT_EQ(reply::from_line(line).code, code) << line;
  EXPECT_EQ(reply::from_line("213 12\r\n").text, "12");
}

TEST(ftp_reply, lines_are_the_same_wherever_the_bytes_are_split) {
  // Has a bare LF among the CR LF ends and an unfinished line at the end. Lines are handed out
  // with their line ends, and the final "23" has to stay unread.
  constexpr auto bytes = "220-a\r\n220 b\n331 c\r\n23"sv;
  for (std::size_t split = 0; split <= bytes.size(); ++split) {
    reply_buffer buffer;
    std::vector<std::string> lines;
    for (const auto piece : {bytes.substr(0, split), bytes.substr(split)}) {
      ASSERT_EQ(buffer.append(piece), WEXAE_OK);
      while (const auto line = buffer.take_line())
        lines.emplace_back(*line);
    }
    EXPECT_EQ(lines, (std::vector{"220-a\r\n"s, "220 b\n"s, "331 c\r\n"s})) << split;
    EXPECT_EQ(buffer.unread(), "23");
  }
}

TEST(ftp_reply, the_limit_is_on_a_line_and_not_on_the_reply) {
  reply_buffer buffer;
  const std::string half(max_line_length / 2, 'x');
  // Four halves add up to twice the limit, but each is a line of its own and is taken at once, so
  // none of it counts later.
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(buffer.append(half + "\n"), WEXAE_OK);
    ASSERT_TRUE(buffer.take_line());
  }
  EXPECT_EQ(buffer.append(half), WEXAE_OK);
  // Without a newline the two halves belong to one line, which reaches the limit.
  EXPECT_EQ(buffer.append(half), WEXAE_TOO_LARGE);
}

TEST(ftp_reply, directory) {
  // A doubled quote stands for one quote, so "/a""b" reads as /a"b, and in "/open"" it leaves the
  // name without an end. A CR or NUL inside the name makes it invalid; the sv suffix keeps the
  // literal from ending at that NUL.
  for (const auto& [text, directory] : cases<const char*>{{R"("/home" is current)", "/home"},
                                                          {R"(at "/a""b" "c")", R"(/a"b)"},
                                                          {"/home", nullptr},
                                                          {R"("" is empty)", nullptr},
                                                          {R"("/open)", nullptr},
                                                          {R"("/open"")", nullptr},
                                                          {"\"/a\rDELE b\"", nullptr},
                                                          {"\"/a\0b\""sv, nullptr}})
    EXPECT_EQ(parse_directory(text), copy_text(directory)) << text;
}

TEST(ftp_reply, sizes) {
  using size = std::optional<wexa_off_t>;
  // The last word counts, and it has to be all digits: "file 7 has 5000000000" gives the second
  // number, while "5x" and "+5" give none. The largest value is 2^63 - 1, and one more is refused,
  // not wrapped.
  for (const auto& [text, value] : cases<size>{{"1234", 1234},
                                               {"file 7 has 5000000000", 5000000000},
                                               {"12 ", 12},
                                               {"007", 7},
                                               {"size\t0", 0},
                                               {"unknown", {}},
                                               {"", {}},
                                               {"-5", {}},
                                               {"+5", {}},
                                               {"5x", {}},
                                               {"x5", {}},
                                               {"9223372036854775807", 9223372036854775807},
                                               {"9223372036854775808", {}}})
    EXPECT_EQ(parse_size(text), value) << text;

  // Here the number must stand in parentheses together with the word "bytes".
  for (const auto& [text, value] : cases<size>{{"Opening for f (1234 bytes).", 1234},
                                               {"Opening for f", {}},
                                               {"1234 bytes", {}},
                                               {"(12.5 bytes)", {}},
                                               {"( bytes)", {}},
                                               {"(99999999999999999999 bytes)", {}}})
    EXPECT_EQ(parse_announced_size(text), value) << text;
}

TEST(ftp_reply, modification_time) {
  // Takes exactly 14 digits as UTC and ignores a fraction. The year 2100 needs more than 31 bits.
  // The refused texts have month 13, day 32, hour 24, minute 60 and second 61 in turn, and ':' is
  // the character right after '9'.
  for (const auto& [text, time] :
       cases<std::optional<std::time_t>>{{"20030409102659", 1049884019},
                                         {"20030409102659.123", 1049884019},
                                         {"21000101000000", 4102444800},
                                         {"2003040910265", {}},
                                         {"20031309102659", {}},
                                         {"20030432102659", {}},
                                         {"20030409242659", {}},
                                         {"20030409106059", {}},
                                         {"20030409102661", {}},
                                         {"2003040910265:", {}}})
    EXPECT_EQ(parse_modification_time(text), time) << text;
}

TEST(ftp_reply, epsv) {
  // The delimiter can be another character than '|', but all four must be the same.
  EXPECT_EQ(parse_epsv("Entering (|||6446|)").port, 6446);
  EXPECT_EQ(parse_epsv("(!!!65535!)").port, 65535);
  // A number that is too big is told apart from broken syntax, however many digits it has.
  for (const auto* text : {"(|||65536|)", "(|||99999999999999999999|)"})
    EXPECT_EQ(parse_epsv(text).status, epsv_port::too_large) << text;
  for (const auto* text : {"|||1|", "(", "(||!1|)", "(||||)", "(|||1)", "(|||-1|)", "(|||1"})
    EXPECT_EQ(parse_epsv(text).status, epsv_port::malformed) << text;
}

TEST(ftp_reply, pasv) {
  // The port is 4 * 256 + 1 = 1025. In the last text the first group fails because of 256, so the
  // search has to go on to the second, whose leading zeros are accepted.
  for (const auto* text : {"Entering Passive Mode (127,0,0,2,4,1).", "=127,0,0,2,4,1",
                           "127,0,0,3,256,6 or 00127,0,0,2,4,1"}) {
    const auto found = parse_pasv(text);
    ASSERT_TRUE(found) << text;
    EXPECT_EQ(found->ip.view(), "127.0.0.2");
    EXPECT_EQ(found->port, 1025);
  }
  // A last number of 256 must fail as a whole and not be read as 25. Blanks between the numbers
  // are refused too.
  for (const auto* text :
       {"", "(127,0,0,2,4)", "(127,0,0,2,4,256)", "127, 0,0,2,4,1", "127,0,0,2,4,-1"})
    EXPECT_FALSE(parse_pasv(text)) << text;
}

} // namespace
} // namespace wexa::ftp
