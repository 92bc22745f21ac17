#include <gtest/gtest.h>

#include "transfer/transfer.h"

using namespace wexa;

TEST(speed_limit, holds_from_the_first_byte_of_a_repeated_request) {
  constexpr wexa_off_t limit = 1000;
  WEXA transfer;
  transfer.set.max_send_speed = limit;
  direction_progress& upload = transfer.progress.upload;

  const time_stamp start{100, 0};
  progress_start_request(transfer, start);
  upload.bytes = 5000;
  EXPECT_EQ(upload.limit_wait(limit, start + 2s), 3s);
  ratelimit(transfer, start + 5s);
  EXPECT_EQ(upload.limit_wait(limit, start + 5s), 0s);

  progress_start_request(transfer, start + 9s);
  upload.bytes = 2000;
  EXPECT_EQ(upload.limit_wait(limit, start + 9s), 2s);
}
