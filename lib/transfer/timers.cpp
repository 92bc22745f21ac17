/*
 * Gives each transfer many timers but a single node in its host's splay tree, and works out what
 * is left of the time-outs. Starting a timer can only move the node earlier, and stopping one
 * leaves it alone, so a node may come due with nothing to do. take_earliest() removes a due node,
 * and timer_rekey() must then put it back for the timers that remain.
 */
#include "transfer/timers.h"

#include "transfer/transfer.h"

namespace wexa {
namespace {

constexpr milliseconds default_connect_timeout = 300s;

time_stamp& expiry_of(WEXA& transfer, timer_id id) {
  return transfer.timers.expiry[static_cast<std::size_t>(id)];
}

} // namespace

// Sleator and Tarjan's top-down splay: brings the node with the key, or a neighbour, to the root.
timer_tree::node* timer_tree::splay_find(node::key key, node* tree) noexcept {
  node* smaller_tree = nullptr;
  node* larger_tree = nullptr;
  node** smaller_end = &smaller_tree;
  node** larger_end = &larger_tree;
  while (key != tree->key_) {
    const bool go_smaller = key < tree->key_;
    const auto near = go_smaller ? &node::smaller_ : &node::larger_;
    const auto far = go_smaller ? &node::larger_ : &node::smaller_;
    // Two steps in the same direction rotate first, which shortens long paths: looking for 1 in
    // the chain 3, 2, 1 leaves 1 on top, then 2, then 3.
    if (node* child = tree->*near; child && (go_smaller ? key < child->key_ : key > child->key_)) {
      tree->*near = std::exchange(child->*far, tree);
      tree = child;
    }
    if (!(tree->*near))
      break;
    auto& end = go_smaller ? larger_end : smaller_end;
    *end = tree;
    end = &(tree->*near);
    tree = tree->*near;
  }
  *smaller_end = tree->smaller_;
  *larger_end = tree->larger_;
  tree->smaller_ = smaller_tree;
  tree->larger_ = larger_tree;
  return tree;
}

void timer_tree::insert(node& entry, time_stamp expiry) noexcept {
  remove(entry);
  // The running number keeps keys distinct when expiries are equal, so remove() finds exactly this
  // entry.
  entry.key_ = {expiry, ++inserted_};
  if (root_) {
    root_ = splay_find(entry.key_, root_);
    // The root is now a neighbour of the new key, so one cut beside it splits the tree into the
    // entry's two subtrees.
    const bool smaller = entry.key_ < root_->key_;
    entry.smaller_ = smaller ? std::exchange(root_->smaller_, nullptr) : root_;
    entry.larger_ = smaller ? root_ : std::exchange(root_->larger_, nullptr);
  }
  root_ = &entry;
}

void timer_tree::remove(node& entry) noexcept {
  if (!entry.expiry())
    return;
  splay_find(entry.key_, root_);
  root_ = entry.larger_;
  // All keys here are below the entry's, so the splay brings up the largest, whose larger_ side is
  // free for the other subtree.
  if (entry.smaller_) {
    root_ = splay_find(entry.key_, entry.smaller_);
    root_->larger_ = entry.larger_;
  }
  entry = node(*entry.transfer_);
}

std::optional<time_stamp> timer_tree::earliest() noexcept {
  if (!root_)
    return std::nullopt;
  // Relies on the empty key sorting before those in use, which brings the smallest to the root.
  root_ = splay_find({}, root_);
  return root_->expiry();
}

WEXA* timer_tree::take_earliest(time_stamp now) noexcept {
  if (const auto expiry = earliest(); !expiry || *expiry > now)
    return nullptr;
  WEXA* transfer = root_->transfer_;
  remove(*root_);
  return transfer;
}

void timer_start(WEXA& transfer, milliseconds delay, timer_id id) noexcept {
  timer_start_at(transfer, clock_now(), delay, id);
}

void timer_start_at(WEXA& transfer, time_stamp base, milliseconds delay, timer_id id) noexcept {
  if (!transfer.host)
    return;
  const auto expiry = base + std::max(delay, 0ms);
  expiry_of(transfer, id) = expiry;
  auto& node = transfer.timers.tree_node;
  // With the node at 500 ms, a timer for 800 ms is only noted down, while one for 300 ms moves the
  // node.
  if (!node.expiry() || expiry < node.expiry())
    transfer.host->timers().insert(node, expiry);
}

void timer_stop(WEXA& transfer, timer_id id) noexcept {
  expiry_of(transfer, id) = {};
}

void timer_clear(WEXA& transfer) noexcept {
  transfer.timers.expiry = {};
  if (transfer.host)
    transfer.host->timers().remove(transfer.timers.tree_node);
}

// Clears the timers that have come due and sets the node to the earliest of the others. If none is
// left, the node is not touched.
void timer_rekey(WEXA& transfer, time_stamp now) noexcept {
  time_stamp next;
  for (auto& expiry : transfer.timers.expiry) {
    if (expiry <= now)
      expiry = {};
    else if (!next || expiry < next)
      next = expiry;
  }
  if (next && transfer.host)
    transfer.host->timers().insert(transfer.timers.tree_node, next);
}

milliseconds time_left(milliseconds limit, time_stamp start, time_stamp now) {
  const auto left = limit - std::max(clock_diff_ms(now, start), 0ms);
  // Callers take 0 for "no limit", so a limit used up to the millisecond gives -1. Of 1000 ms,
  // 1200 gone give -200.
  return left == 0ms ? -1ms : left;
}

milliseconds xfer_remaining_ms(const WEXA& transfer, time_stamp now) {
  const auto limit = transfer.set.timeout;
  return limit > 0ms ? time_left(limit, transfer.progress.operation_start, now) : 0ms;
}

time_stamp xfer_deadline(const WEXA& transfer) {
  const auto limit = transfer.set.timeout;
  return limit > 0ms ? transfer.progress.operation_start + limit : time_stamp{};
}

milliseconds connect_remaining_ms(const WEXA& transfer, time_stamp now) {
  const auto limit = transfer.set.connect_timeout;
  const auto left = time_left(limit > 0ms ? limit : default_connect_timeout,
                              transfer.progress.request_start, now);
  const auto overall = xfer_remaining_ms(transfer, now);
  // An overall 0 must stay out of the minimum, or having no limit would look like the shortest
  // one. With 2 s left overall, the default 300 s shrink to 2 s.
  return overall == 0ms ? left : std::min(left, overall);
}

} // namespace wexa
