/*
 * Checks how much time one connection attempt gets when another address may follow.
 */
#include <gtest/gtest.h>

#include "net/eyeballs.h"

namespace wexa {
namespace {

TEST(attempt_timeout, leaves_half_of_a_long_time_to_the_next_address) {
  // Half of 601 is 300 in whole milliseconds; 600 is not yet split.
  EXPECT_EQ(attempt_timeout(601ms, true), 300ms);
  EXPECT_EQ(attempt_timeout(600ms, true), 600ms);
  EXPECT_EQ(attempt_timeout(300s, false), 300s);
}

} // namespace
} // namespace wexa
