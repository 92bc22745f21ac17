#include "support/files.h"
#include "unit/mime/reading.h"

namespace {

using wexa::mime_status;

test::read_outcome encode(const char* encoder, const std::string& bytes, std::size_t step,
                          std::size_t buffer_size) {
  test::source source{bytes, step};
  wexa_mimepart part;
  source.attach(&part, -1);
  EXPECT_EQ(wexa_mime_encoder(&part, encoder), WEXAE_OK);
  return test::read_part(part, buffer_size);
}

std::string repeat(std::string_view text, int times) {
  std::string repeated;
  while (times-- > 0)
    repeated += text;
  return repeated;
}

TEST(mime_encoder, gives_the_same_bytes_whatever_the_pieces) {
  const std::string line(75, 'x');
  const struct {
    const char* encoder;
    std::string input, output;
  } cases[] = {
      {"binary", "\xff\n", "\xff\n"},
      {"8BIT", "\xc3\xa4", "\xc3\xa4"},
      {"7bit", "plain\r\n", "plain\r\n"},
      {"base64", "", ""},
      {"base64", "ab", "YWI="},
      {"base64", repeat("abc", 19), repeat("YWJj", 19)},
      {"base64", repeat("abc", 19) + "a", repeat("YWJj", 19) + "\r\nYQ=="},
      {"quoted-printable", "a=b\xe4\x7f", "a=3Db=E4=7F"},
      {"quoted-printable", "a b \r\nc\t", "a b=20\r\nc=09"},
      {"quoted-printable", "a\nb \rc\r", "a=0Ab =0Dc=0D"},
      {"quoted-printable", line + "y\r\nz", line + "y\r\nz"},
      {"quoted-printable", line + "yz", line + "=\r\nyz"},
      {"quoted-printable", line.substr(1) + "=\r\n", line.substr(1) + "=\r\n=3D\r\n"},
  };
  for (const auto& [encoder, input, output] : cases)
    for (const std::size_t step : {1, 2, 3, 1000})
      for (const std::size_t buffer_size : {1, 2, 5, 1000}) {
        const auto outcome = encode(encoder, input, step, buffer_size);
        EXPECT_EQ(outcome.bytes, output) << encoder << ' ' << step << ' ' << buffer_size;
        EXPECT_EQ(outcome.status, mime_status::end);
      }
}

TEST(mime_encoder, base64_announces_what_it_gives) {
  const auto check = [](std::size_t size) {
    wexa_mimepart part;
    ASSERT_EQ(wexa_mime_data(&part, test::random_bytes(size).data(), size), WEXAE_OK);
    ASSERT_EQ(wexa_mime_encoder(&part, "base64"), WEXAE_OK);
    EXPECT_EQ(std::ssize(test::read_part(part).bytes), part.total_bytes()) << size;
  };
  for (std::size_t size = 0; size < 180; ++size)
    check(size);
  check(100000);
}

TEST(mime_encoder, a_size_that_cannot_be_told_is_unknown) {
  EXPECT_EQ(wexa::mime_encoder_find("quoted-printable")->size(0), 0);
  EXPECT_EQ(wexa::mime_encoder_find("quoted-printable")->size(1), -1);
  EXPECT_EQ(wexa::mime_encoder_find("base64")->size(-1), -1);
  EXPECT_EQ(wexa::mime_encoder_find("base64")->size(wexax::max_offset), -1);
}

TEST(mime_encoder, seven_bit_stops_at_a_high_byte) {
  const auto outcome = encode("7bit", "ok\xc3\xa4", 1000, 1);
  EXPECT_EQ(outcome.bytes, "ok");
  EXPECT_EQ(outcome.status, mime_status::error);
}

} // namespace
