/*
 * Checks the parsers for byte ranges and for the choice of host and local ports, mostly at their
 * limits.
 */
#include <string>

#include <gtest/gtest.h>

#include "ftp/ranges.h"

namespace wexa::ftp {
namespace {

TEST(ftp_ranges, bytes) {
  // Pairs of offset and size: "100-199" is 199 - 100 + 1 = 100 bytes. A negative offset counts
  // from the end. "0-9223372036854775807" is refused because its size would be 2^63.
  const std::pair<const char*, std::optional<byte_range>> cases[] = {
      {"100-199", byte_range{100, 100}},
      {" 5 - 5", byte_range{5, 1}},
      {"100-", byte_range{100, unknown_size}},
      {"-100", byte_range{-100, 100}},
      {"none", byte_range{0, 1}},
      {"200-100", std::nullopt},
      {"0-9223372036854775807", std::nullopt},
      {"9223372036854775808-", std::nullopt},
      {"-9223372036854775808", std::nullopt}};
  for (const auto& [text, range] : cases)
    EXPECT_EQ(parse_byte_range(text), range) << text;
}

TEST(ftp_ranges, ports) {
  const std::string long_host(max_port_host_length + 1, 'h');
  // Reversed ports give the default choice, not an error. Port 65537 would wrap to 1 in 16 bits.
  const std::pair<std::string_view, std::optional<port_choice>> cases[] = {
      {"-", port_choice{}},
      {"my-host", port_choice{"my-host"}},
      {"my-host:2000", port_choice{"my-host", 2000, 2000}},
      {":32000-32010", port_choice{"", 32000, 32010}},
      {":32010-32000", port_choice{}},
      {":65536", std::nullopt},
      {":1-65537", std::nullopt},
      {long_host, std::nullopt}};
  for (const auto& [text, choice] : cases)
    EXPECT_EQ(parse_port_choice(text), choice) << text;
}

} // namespace
} // namespace wexa::ftp
