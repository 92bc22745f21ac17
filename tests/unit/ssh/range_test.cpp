/*
 * Checks which part of a 1000 byte file a range or a resume offset selects, including where it is
 * clipped or refused.
 */
#include <cstdint>
#include <tuple>

#include <gtest/gtest.h>

#include "ssh/range.h"

namespace wexa {
namespace {

// Bundles the fields into a tuple, which compares them all at once.
auto fields(const file_part& part) {
  return std::tuple(part.start, part.length, part.code);
}

TEST(ssh_range, ranges_of_a_thousand_bytes) {
  const std::pair<const char*, file_part> cases[] = {
      {"100-", {100, 900}},
      {"100 - 199", {100, 100}},
      {"0-0", {0, 1}},
      {"990-9223372036854775807", {990, 10}},
      {"-100", {900, 100}},
      {"-999", {1, 999}},
      {"-1000", {0, 1000}},
      {"-5000", {0, 1000}},
      {"-", {0, 1000}},
      {"-0", {1000, 0}},
      {"1000-", {1000, 0}},
      {"7-3", {7, 0}},
      {"2000-3000", {2000, 0, WEXAE_RESUME_FAILED}},
      {"9223372036854775808-", {0, 0, WEXAE_RANGE_FAILED}},
      {"1-9223372036854775808", {0, 0, WEXAE_RANGE_FAILED}},
  };
  for (const auto& [range, part] : cases)
    EXPECT_EQ(fields(part_for_range(range, 1000)), fields(part)) << range;
}

TEST(ssh_range, resume_offsets_of_a_thousand_bytes) {
  const std::pair<wexa_off_t, file_part> cases[] = {
      {-10, {990, 10}},
      {-1000, {0, 1000}},
      {1000, {1000, 0}},
      {1001, {1001, 0, WEXAE_RESUME_FAILED}},
      {INT64_MIN, {INT64_MIN, 0, WEXAE_RESUME_FAILED}},
  };
  for (const auto& [offset, part] : cases)
    EXPECT_EQ(fields(part_for_resume(offset, 1000)), fields(part)) << offset;
}

} // namespace
} // namespace wexa
