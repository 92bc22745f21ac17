#include <deque>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "transfer/trace.h"

using namespace wexa;

TEST(timer_tree, agrees_with_a_sorted_map) {
  timer_tree tree;
  std::deque<WEXA> transfers(50);
  std::multimap<time_stamp, WEXA*> expected; // Equal keys keep the order they came in.
  std::minstd_rand random;
  for (int round = 0; round < 20000; ++round) {
    const time_stamp time{1, static_cast<int>(random() % 30)};
    auto& transfer = transfers[random() % transfers.size()];
    if (const auto action = random() % 4; action == 0) {
      const bool due = !expected.empty() && expected.begin()->first <= time;
      ASSERT_EQ(tree.take_earliest(time),
                due ? expected.extract(expected.begin()).mapped() : nullptr);
    } else {
      std::erase_if(expected, [&](const auto& entry) { return entry.second == &transfer; });
      tree.remove(transfer.timers.tree_node);
      if (action != 1) {
        tree.insert(transfer.timers.tree_node, time);
        expected.emplace(time, &transfer);
      }
    }
  }
}

TEST(time_left, is_the_nearer_limit_and_never_zero) {
  WEXA transfer;
  transfer.progress.operation_start = {100, 0};
  transfer.progress.request_start = {101, 0};
  EXPECT_EQ(xfer_remaining_ms(transfer, {102, 0}), 0ms);
  EXPECT_EQ(connect_remaining_ms(transfer, {102, 0}), 299s);
  transfer.set.timeout = 5s;
  EXPECT_EQ(connect_remaining_ms(transfer, {102, 0}), 3s);
  EXPECT_EQ(xfer_remaining_ms(transfer, {105, 0}), -1ms);
}

TEST(progress, a_limit_waits_for_what_was_moved_too_early) {
  const direction_progress download{.bytes = 3000, .window_start = {10, 0}};
  EXPECT_EQ(download.limit_wait(1000, {12, 0}), 1s);
  EXPECT_EQ(download.limit_wait(1000, {14, 0}), 0s);
}

TEST(progress, the_low_speed_window_runs_out_unless_the_speed_recovers) {
  WEXA transfer;
  transfer.set.low_speed_limit = 100;
  transfer.set.low_speed_time = 5s;
  for (std::time_t second = 1; second <= 9; ++second) {
    transfer.progress.current_speed = second == 4 ? 100 : 99;
    EXPECT_EQ(low_speed_check(transfer, {second, 0}), WEXAE_OK);
  }
  EXPECT_EQ(low_speed_check(transfer, {10, 0}), WEXAE_TIMED_OUT);
}
