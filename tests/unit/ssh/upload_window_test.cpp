/*
 * Pushes random data through the window in small pieces against a server that acknowledges only
 * what the test allows. A count returned by send means the window took the bytes, not that the
 * server has them. The tests therefore compare both sides, and then drain the window with an empty
 * send to collect what is still pending or has failed late.
 */
#include <gtest/gtest.h>

#include "ssh/upload_window.h"
#include "support/files.h"

namespace wexa {
namespace {

/// Acknowledges as many bytes as it has been allowed to.
struct slow_server {
  io_result send(std::string_view bytes, bool drain) {
    return window.send(bytes, drain, [this](std::string_view pending) {
      const auto acknowledged = pending.substr(0, allowed);
      allowed -= acknowledged.size();
      stored += acknowledged;
      // Zero progress must come back as a result code, since a move of no bytes would tell the
      // window nothing about why it stalled.
      return acknowledged.empty() ? io_result::failed(otherwise)
                                  : io_result::moved(acknowledged.size());
    });
  }

  upload_window window;
  std::string stored;
  std::size_t allowed = 0;
  WEXAcode otherwise = WEXAE_WOULD_BLOCK;
};

TEST(upload_window, runs_ahead_by_its_capacity_and_loses_nothing) {
  constexpr std::size_t piece = upload_window::capacity / 8;
  const auto file = test::random_bytes(40 * piece + 5);
  slow_server server;
  std::string_view left = file;
  while (!left.empty()) {
    const auto sent = server.send(left.substr(0, piece), false);
    left.remove_prefix(sent.count);
    const auto ahead = file.size() - left.size() - server.stored.size();
    EXPECT_LE(ahead, upload_window::capacity);
    if (sent.would_block()) {
      // A refusal is right only when a whole piece no longer fits.
      EXPECT_GT(ahead + piece, upload_window::capacity);
      server.allowed = 30000;
    }
  }
  EXPECT_TRUE(server.send("", true).would_block());
  server.allowed = file.size();
  EXPECT_EQ(server.send("", true).code, WEXAE_OK);
  EXPECT_TRUE(server.stored == file);
}

TEST(upload_window, reports_the_late_refusal_of_bytes_that_counted_as_sent) {
  slow_server server;
  // Nothing is allowed yet, so these five bytes are only held.
  EXPECT_EQ(server.send("early", false).count, 5U);
  server.otherwise = WEXAE_SSH_FAILED;
  EXPECT_EQ(server.send("", true).code, WEXAE_SSH_FAILED);
}

} // namespace
} // namespace wexa
