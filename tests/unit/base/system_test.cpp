#include <cerrno>

#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/address.h"
#include "base/poll.h"
#include "base/random.h"

using namespace wexa;

TEST(clock, differences_round_and_saturate) {
  EXPECT_EQ(clock_diff_ms({1, 999500}, {1, 0}), 999ms);
  EXPECT_EQ(clock_diff_ms_ceil({1, 999500}, {1, 0}), 1000ms);
  EXPECT_EQ(clock_diff_ms({9223372036854775, 0}, {}), milliseconds::max());
  EXPECT_EQ(clock_diff_us({}, {9223372036854, 0}), microseconds::min());
  EXPECT_EQ((time_stamp{1, 999999} + 1001ms), (time_stamp{3, 999}));
}

TEST(pollset, merges_keeps_order_and_holds_five) {
  pollset sockets;
  for (const int socket : {7, -1, 8, 9, 10, 11, 12})
    sockets.add(socket, io_direction::in);
  sockets.add(7, io_direction::out);
  sockets.set(8, io_direction::none);
  EXPECT_EQ(sockets.wanted(7), io_direction::both);
  EXPECT_EQ(sockets.size(), 4U);
  EXPECT_EQ(sockets.begin()[1].socket, 9);

  poll_fds fds;
  fds.add_pollset(sockets);
  sockets.set(9, io_direction::out);
  fds.add_pollset(sockets);
  EXPECT_EQ(fds.size(), 4U);
  EXPECT_EQ(fds.entries()[1].events, POLLIN | POLLOUT);
}

TEST(poll, a_hang_up_reads_as_input) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const unique_fd reader(ends[0]);
  EXPECT_FALSE(poll_check_sockets(-1, reader.get(), -1, 0ms)->any());
  close(ends[1]);
  EXPECT_TRUE(poll_check_sockets(-1, reader.get(), -1, -1ms)->second_readable);
  EXPECT_FALSE(poll_check_sockets(-1, -1, -1, -1ms));
  EXPECT_EQ(errno, EINVAL);
}

TEST(wakeup_pair, never_blocks_and_drains_whole) {
  const wakeup_pair pair;
  for (int i = 0; i < 70000; ++i)
    ASSERT_TRUE(pair.signal());
  pair.drain();
  EXPECT_FALSE(poll_check_sockets(pair.read_end(), -1, -1, 0ms)->readable);
}

TEST(address, texts_go_there_and_back) {
  const auto end = addr_to_ip_port(*str2addr("255.255.255.254", 8080));
  EXPECT_EQ(wexa::format("%s:%d", end->ip.view(), end->port), "255.255.255.254:8080");
  for (const auto* text : {"255.255.255.2541", "1.2.3", "host", ""})
    EXPECT_FALSE(str2addr(text, 80)) << text;

  const std::string longest(sizeof(sockaddr_un::sun_path) - 1, 'p');
  EXPECT_EQ(addr_to_ip_port(*unix2addr(longest, false))->ip.view(), longest.substr(0, 45));
  EXPECT_FALSE(unix2addr(longest + "p", false));
}

TEST(random, skips_values_that_would_bias_and_passes_failures_on) {
  int calls = 0;
  const auto source = [&](std::span<char> bytes) {
    std::ranges::fill(bytes, ++calls == 1 ? '\xff' : '\0');
    return calls <= 3 ? WEXAE_OK : WEXAE_NOT_BUILT_IN;
  };
  std::string text(2, '?');
  EXPECT_EQ(rand_alnum(source, text), WEXAE_OK);
  EXPECT_EQ(text, "AA");
  EXPECT_EQ(rand_alnum(source, text), WEXAE_NOT_BUILT_IN);
}
