#include "engine/easy.h"

#include "engine/multi_handle.h"
#include "engine/options.h"
#include "engine/share_handle.h"
#include "wexax/handles.h"

namespace wexa {
namespace {

/// The progress callback and the meter get a turn at least this often.
constexpr milliseconds longest_wait = 1s;

WEXAcode to_transfer_code(WEXAMcode code) {
  return code == WEXAME_OUT_OF_MEMORY ? WEXAE_OUT_OF_MEMORY : WEXAE_BAD_ARGUMENT;
}

WEXAcode run_to_end(multi_handle& multi, sigpipe_guard& guard) {
  for (;;) {
    if (const auto code = multi.perform(guard))
      return to_transfer_code(code);
    if (const wexa_message* message = multi.next_message())
      return message->result;
    if (multi.next_timeout() == 0ms)
      continue;
    int ready = 0;
    if (const auto code = multi.wait({}, longest_wait, multi_handle::wait_mode::wakeable, ready))
      return to_transfer_code(code);
  }
}

/// Lets the directions that are not paused go on without waiting for the socket: what they were
/// about to read may have been taken from it already.
void run_unpaused_directions(WEXA& transfer) {
  io_direction& forced = transfer.state.forced;
  forced = directions(wants_in(forced) || !transfer.req.recv_paused,
                      wants_out(forced) || !transfer.req.send_paused);
  timer_start(transfer, 0ms, timer_id::run_now);
  low_speed_reset(transfer);
}

WEXAcode deliver_held_output(WEXA& transfer) {
  if (transfer.req.recv_paused || !output_paused(transfer))
    return WEXAE_OK;
  transfer.conn->notify(transfer, filter_event::unpause);
  return output_resume(transfer);
}

io_result on_connect_only(WEXA& transfer, function_ref<io_result(const connection&)> io) {
  if (transfer.set.connect_only == connect_mode::off)
    return io_result::failed(
        fail(transfer, WEXAE_UNSUPPORTED_PROTOCOL, "CONNECT_ONLY is required"));
  conn_pool* pool = pool_of(transfer);
  if (!pool || transfer.conn || !pool->reclaim(transfer))
    return io_result::failed(
        fail(transfer, WEXAE_UNSUPPORTED_PROTOCOL, "Failed to get recent socket"));
  const scope_exit put_back([&] { pool->put_back(transfer); });
  return io(*transfer.conn);
}

} // namespace

void close(WEXA* transfer) noexcept {
  const std::unique_ptr<WEXA> owned(transfer);
  if (transfer->host)
    static_cast<void>(multi_of(*transfer).detach(*transfer));
  share_set(*transfer, nullptr);
  if (transfer->private_multi)
    transfer->private_multi->pool().closer().adopt_settings(*transfer);
  transfer->private_multi.reset();
  transfer->tag = 0;
}

std::unique_ptr<WEXA> easy_clone(const WEXA& source) {
  auto copy = make_owned<WEXA>();
  return dupset(*copy, source) ? nullptr : std::move(copy);
}

WEXAcode easy_perform(WEXA& transfer) {
  if (transfer.set.error_buffer)
    transfer.set.error_buffer[0] = '\0';
  transfer.state.error_buffer_written = false;
  transfer.state.os_error = 0;
  if (transfer.host)
    return fail(transfer, WEXAE_INIT_FAILED, "easy handle already used in multi handle");

  if (!transfer.private_multi)
    transfer.private_multi = make_owned<multi_handle>(multi_handle::purpose::blocking_perform);
  multi_handle& multi = *transfer.private_multi;
  multi.limits.cached = static_cast<std::size_t>(transfer.set.max_cached_connections);

  sigpipe_guard guard(transfer);
  if (multi.attach(transfer))
    return WEXAE_INIT_FAILED;
  const scope_exit detach([&] { static_cast<void>(multi.detach(transfer)); });
  return run_to_end(multi, guard);
}

WEXAcode easy_pause(WEXA& transfer, io_direction paused) {
  if (!transfer.conn || !transfer.host)
    return WEXAE_BAD_ARGUMENT;
  multi_handle& multi = multi_of(transfer);
  request_state& req = transfer.req;
  const io_direction before = directions(req.recv_paused, req.send_paused);
  const bool changed = paused != before;
  req.recv_paused = wants_in(paused);
  req.send_paused = wants_out(paused);

  if (paused != io_direction::both) {
    run_unpaused_directions(transfer);
    if (changed && multi.update_timer())
      return WEXAE_ABORTED;
  }
  // Only a transfer that is sending its body has readers that may be paused.
  const multi_state state = transfer.multi.state;
  const bool transferring = state == multi_state::transfer || state == multi_state::rate_wait;
  if (wants_out(before) && !req.send_paused && transferring)
    if (const auto code = reader_unpause_all(transfer))
      return code;
  if (const auto code = deliver_held_output(transfer))
    return code;
  return changed && multi.update_sockets(transfer) ? WEXAE_ABORTED : WEXAE_OK;
}

io_result raw_recv(WEXA& transfer, std::span<char> buffer) {
  return on_connect_only(transfer, [&](const connection& conn) {
    return conn.read(transfer, socket_index::primary, buffer);
  });
}

io_result raw_send(WEXA& transfer, std::string_view bytes) {
  return on_connect_only(transfer, [&](const connection& conn) {
    const sigpipe_guard guard(transfer);
    const io_result sent = conn.write(transfer, socket_index::primary, bytes);
    return sent.code && !sent.would_block() ? io_result::failed(WEXAE_SEND_FAILED) : sent;
  });
}

} // namespace wexa
