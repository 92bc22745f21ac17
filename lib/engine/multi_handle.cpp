#include "engine/multi_handle.h"

#include "engine/done.h"
#include "engine/state_machine.h"

namespace wexa {
namespace {

/// How often a transfer asks again for a connection when no other transfer could wake it.
constexpr milliseconds slot_retry_interval = 100ms;

} // namespace

multi_handle::multi_handle(purpose use)
    : multi_handle(use == purpose::public_handle
                       ? table_sizes{.sockets = 911, .pool = 97, .dns = 71}
                       : table_sizes{.sockets = 1, .pool = 3, .dns = 7},
                   use == purpose::public_handle ? wakeup_pair() : wakeup_pair(std::nullopt)) {}

multi_handle::multi_handle(const table_sizes& sizes, wakeup_pair wakeup)
    : sockets(*this, sizes.sockets), dns_(sizes.dns), wakeup_(std::move(wakeup)),
      pool_(this, sizes.pool) {}

multi_handle::~multi_handle() {
  tag = 0;
  for (const dlist<WEXA>* list : {&pending_, &finished_, &process_})
    while (WEXA* transfer = list->head())
      release(*transfer);
  // Closing connections calls back into this handle, which has to be whole for that.
  pool_.close_all();
}

WEXAMcode multi_handle::attach(WEXA& transfer) {
  if (dead_ && running() != 0)
    return WEXAME_ABORTED;
  dead_ = false;

  // The connection that it last left open is about to be forgotten.
  if (conn_pool* last_pool = pool_of(transfer))
    last_pool->close_connect_only(transfer);
  if (transfer.private_multi.get() != this)
    transfer.private_multi.reset();
  if (transfer.set.error_buffer)
    transfer.set.error_buffer[0] = '\0';
  transfer.state.os_error = 0;

  transfer.host = this;
  timer_start(transfer, 0ms, timer_id::run_now);
  if (const auto code = update_timer()) {
    timer_clear(transfer);
    transfer.host = nullptr;
    return code;
  }
  transfer.multi.state = multi_state::start;
  transfer.multi.result = WEXAE_OK;
  process_.append(transfer.multi.list_node);
  pool_.closer().adopt_settings(transfer);
  pool_of(transfer)->xfer_init(transfer);
  return WEXAME_OK;
}

WEXAMcode multi_handle::detach(WEXA& transfer) noexcept {
  release(transfer);
  // Once detached, it may be freed. Until then, as while this handle is destroyed, the farewells
  // that it would see are shown to it.
  conn_closer& closer = pool_.closer();
  closer.forget(transfer);
  // Any other that is still here shows them from now on, so that none goes unseen.
  for (const dlist<WEXA>* list : {&process_, &pending_, &finished_})
    if (const WEXA* other = list->tail(); other && !closer.follows_anyone())
      closer.follow(*other);
  process_pending();
  return update_timer();
}

void multi_handle::release(WEXA& transfer) noexcept {
  if (transfer.conn) {
    const multi_state state = transfer.multi.state;
    const bool premature = state < multi_state::complete;
    // The peer may be midway through an answer that nobody will read.
    if (premature && state > multi_state::do_start)
      transfer.conn->close_after_use = true;
    const sigpipe_guard guard(transfer);
    static_cast<void>(multi_done(transfer, transfer.multi.result, premature));
  }
  transfer.multi.state = multi_state::complete;
  transfer.multi.list_node.remove();
  transfer.multi.message_node.remove();
  transfer.state.wildcard.reset();
  transfer.state.wildcard_active = false;
  transfer.state.wildcard_step = wildcard_state::clear;
  withdraw_sockets(transfer);
  // After a blocking perform, the program has yet to use its connect-only connection.
  if (!transfer.private_multi)
    pool_of(transfer)->close_connect_only(transfer);
  timer_clear(transfer);
  transfer.host = nullptr;
}

wexa_message* multi_handle::next_message() noexcept {
  WEXA* transfer = messages_.head();
  if (!transfer)
    return nullptr;
  transfer->multi.message_node.remove();
  return &transfer->multi.message;
}

WEXAMcode multi_handle::perform(sigpipe_guard& guard) noexcept {
  // The timers go first: one that comes due during the pass may do so after its transfer has run.
  const time_stamp now = clock_now();
  while (take_due(now)) {
  }
  while (dead_ && !pending_.empty())
    process_pending();
  WEXAMcode result = WEXAME_OK;
  for (WEXA& transfer : process_) {
    guard.apply(transfer);
    if (const auto code = multi_step_transfer(transfer))
      result = code;
  }
  run_closer(guard);
  return result;
}

WEXA* multi_handle::take_due(time_stamp now) noexcept {
  WEXA* transfer = timers_.take_earliest(now);
  if (!transfer)
    return nullptr;
  timer_rekey(*transfer, now);
  if (transfer->multi.state == multi_state::pending && xfer_remaining_ms(*transfer, now) < 0ms) {
    info_message(*transfer, "PENDING handle timeout");
    resume(*transfer);
  }
  return transfer;
}

void multi_handle::run_closer(sigpipe_guard& guard, wexa_socket_t socket) noexcept {
  conn_closer& closer = pool_.closer();
  if (closer.empty())
    return;
  guard.apply(closer.admin());
  if (socket == WEXA_NO_SOCKET)
    closer.perform();
  else
    closer.perform(socket);
}

void multi_handle::park(WEXA& transfer) noexcept {
  withdraw_sockets(transfer);
  if (process_.size() == 1) {
    // The connections in the way are not those of this handle's transfers, but a share's.
    timer_start(transfer, slot_retry_interval, timer_id::run_now);
    return;
  }
  transfer.multi.state = multi_state::pending;
  pending_.append(transfer.multi.list_node);
}

void multi_handle::process_pending() noexcept {
  if (WEXA* first = pending_.head())
    resume(*first);
}

void multi_handle::resume(WEXA& transfer) noexcept {
  transfer.multi.state = multi_state::connect;
  process_.append(transfer.multi.list_node);
  timer_start(transfer, 0ms, timer_id::run_now);
}

void multi_handle::report(WEXA& transfer, WEXAcode result) noexcept {
  withdraw_sockets(transfer);
  timer_clear(transfer);
  transfer.multi.state = multi_state::reported;
  transfer.multi.message = {WEXAMESSAGE_DONE, &transfer, result};
  messages_.append(transfer.multi.message_node);
  finished_.append(transfer.multi.list_node);
  if (running() == 0)
    xfer_buf_ = {};
}

std::optional<milliseconds> multi_handle::next_timeout() noexcept {
  if (dead_)
    return 0ms;
  const auto expiry = timers_.earliest();
  if (!expiry)
    return std::nullopt;
  const time_stamp now = clock_now();
  return *expiry <= now ? 0ms : clock_diff_ms_ceil(*expiry, now);
}

WEXAMcode multi_handle::update_timer() noexcept {
  if (!timer_function || dead_)
    return WEXAME_OK;
  const auto expiry = timers_.earliest();
  if (std::exchange(reported_expiry_, expiry) == expiry)
    return WEXAME_OK;
  const callback_scope scope(this);
  if (timer_function(this, next_timeout().value_or(-1ms).count(), timer_data) != -1)
    return WEXAME_OK;
  dead_ = true;
  return WEXAME_ABORTED;
}

void multi_handle::close_after_use(WEXA& transfer) noexcept {
  if (transfer.conn)
    transfer.conn->close_after_use = true;
}

/// A connection that is being shut down goes first: it is of no more use to anyone.
bool multi_handle::free_descriptor(WEXA& transfer) noexcept {
  if (pool_.closer().close_first())
    return true;
  conn_pool* pool = pool_of(transfer);
  return pool && pool->close_oldest_idle(transfer);
}

WEXAcode multi_handle::xfer_buf_borrow(WEXA& transfer, std::span<char>& buffer) {
  if (xfer_buf_lent_)
    return fail(transfer, WEXAE_WOULD_BLOCK, "attempt to borrow xfer_buf when already borrowed");
  const std::size_t size = transfer.set.buffer_size;
  if (xfer_buf_.size() < size) {
    xfer_buf_ = {};
    ignore_out_of_memory([&] { xfer_buf_ = byte_buffer(size); });
    if (xfer_buf_.size() == 0)
      return fail(transfer, WEXAE_OUT_OF_MEMORY, "could not allocate xfer_buf of %zu bytes", size);
  }
  xfer_buf_lent_ = true;
  buffer = xfer_buf_.span();
  return WEXAE_OK;
}

} // namespace wexa
