// A transfer's timers, and the tree in which a multi handle orders transfers by their earliest.
//
// A timer that fires only makes its transfer run; whoever set it then looks at the clock.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>

#include <wexa/types.h>

#include "base/clock.h"

namespace wexa {

enum class timer_id {
  expect_100,
  resolver,
  connect,
  connect_attempt,
  run_now,
  low_speed,
  overall,
  rate_limit,
  batch,
  ftp_accept,
  ftp_response,
  count
};

/// A splay tree. It never allocates, and equal times come out in the order they went in.
class timer_tree {
public:
  class node {
  public:
    explicit node(WEXA& transfer) : transfer_(&transfer) {}
    /// The time under which it is in the tree; not set when it is not.
    time_stamp expiry() const { return key_.expiry; }

  private:
    friend class timer_tree;
    struct key {
      time_stamp expiry;
      std::uint64_t sequence = 0;
      auto operator<=>(const key&) const = default; // NOLINT(modernize-use-nullptr)
    };

    WEXA* transfer_;
    key key_;
    node* smaller_ = nullptr;
    node* larger_ = nullptr;
  };

  /// Moves the node if it is in the tree already.
  void insert(node& entry, time_stamp expiry) noexcept;
  void remove(node& entry) noexcept;
  std::optional<time_stamp> earliest() noexcept;
  /// Takes out the earliest transfer if it is due, for timer_rekey() to put back; else null.
  WEXA* take_earliest(time_stamp now) noexcept;

private:
  static node* splay_find(node::key key, node* tree) noexcept;

  node* root_ = nullptr;
  std::uint64_t inserted_ = 0;
};

struct transfer_timers {
  explicit transfer_timers(WEXA& transfer) : tree_node(transfer) {}

  std::array<time_stamp, static_cast<std::size_t>(timer_id::count)> expiry{};
  timer_tree::node tree_node;
};

/// Sets or moves a timer. Outside a multi handle it does nothing.
void timer_start(WEXA& transfer, milliseconds delay, timer_id id) noexcept;
void timer_start_at(WEXA& transfer, time_stamp base, milliseconds delay, timer_id id) noexcept;
/// The transfer keeps its place in the tree, and so may run once for nothing.
void timer_stop(WEXA& transfer, timer_id id) noexcept;
/// Stops them all, and takes the transfer out of the tree.
void timer_clear(WEXA& transfer) noexcept;
/// Drops the timers that are due, and puts the transfer into the tree under the next one.
void timer_rekey(WEXA& transfer, time_stamp now) noexcept;

/// What is left of `limit` since `start`. Never 0, which callers take for "no limit".
milliseconds time_left(milliseconds limit, time_stamp start, time_stamp now);

/// What is left of the overall time-out: 0 when there is none, negative when it has passed.
milliseconds xfer_remaining_ms(const WEXA& transfer, time_stamp now = clock_now());
/// When the overall time-out runs out; unset when there is none.
time_stamp xfer_deadline(const WEXA& transfer);
/// The same, but also bound by the connect time-out, which there always is.
milliseconds connect_remaining_ms(const WEXA& transfer, time_stamp now = clock_now());

} // namespace wexa
