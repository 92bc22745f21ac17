/*
 * Moves a request's bytes for one step: it reads and delivers what has arrived, then sends what
 * can be sent, then checks progress, speed, time and size. The directions share the flags in the
 * request state, and the step marks the request complete once neither is active. Reading goes
 * first because what it finds, such as the end of the response, can cancel the rest of the upload.
 * A read that uses up its quota asks for another turn through `forced`, which each step clears at
 * its start.
 */
#include "exchange/exchange.h"

#include "exchange/batching.h"
#include "exchange/send.h"
#include "wexax/handles.h"
#include "wexax/number.h"

namespace wexa {
namespace {

/// So that one busy transfer cannot starve the others.
constexpr int max_reads_per_step = 11;

bool wants_to_receive(const request_state& req) {
  return req.receiving && !req.recv_paused;
}
bool sends_unpaused(const request_state& req) {
  return req.sending && !req.send_paused;
}

/// The most that the next read may take: what follows the body belongs to the next request.
std::size_t read_limit(const WEXA& transfer) {
  // With a 16384-byte buffer, a limit of 10000 bytes per second and 4200 of 5000 body bytes
  // received, the answer is 800. At 5000 of 5000 it is 0, which read_response() takes as the end.
  // Headers are exempt from the last bound, since expected_size counts body bytes.
  const auto& req = transfer.req;
  auto limit = transfer.set.buffer_size;
  if (transfer.set.max_recv_speed > 0)
    limit = std::min(limit, saturate<std::size_t>(transfer.set.max_recv_speed));
  if (!req.reading_headers && req.expected_size != unknown_size)
    limit = std::min(limit, saturate<std::size_t>(req.expected_size - req.bytecount));
  return limit;
}

/// A count of 0 is the end of the response.
io_result read_response(WEXA& transfer, std::span<char> buffer) {
  auto& conn = *transfer.conn;
  const auto& req = transfer.req;
  const auto index = conn.recv_index.value_or(socket_index::primary);
  buffer = buffer.first(std::min(buffer.size(), read_limit(transfer)));

  // No read is made once the body is whole or the shutdown has begun. A read that gives 0 bytes
  // without an error falls through to the same ending.
  if (!buffer.empty() && conn.recv_index && !conn[index].shutdown_start) {
    const auto result = conn.handler->recv(transfer, index, buffer);
    if (result.code || result.count > 0)
      return result;
  }
  // The end is held back as WEXAE_WOULD_BLOCK until a requested shutdown has finished.
  bool done = true;
  if (req.shutdown_at_end) {
    if (const auto code = conn.filters_shutdown(transfer, index, done))
      return io_result::failed(code);
  }
  return done ? io_result::moved(0) : io_result::failed(WEXAE_WOULD_BLOCK);
}

WEXAcode xfer_write_resp(WEXA& transfer, std::string_view bytes) {
  const bool ended = bytes.empty();
  const auto code = transfer.conn->handler->write_resp(transfer, bytes, ended);
  // Set after the handler has accepted the end, so a failed delivery does not count as written.
  if (ended && !code)
    transfer.req.download_complete = transfer.req.download_end_written = true;
  trace(transfer, trace_topic::write, "xfer_write_resp(len=%zu, eos=%d) -> %d", bytes.size(), ended,
        code);
  return code;
}

/// One read, and its delivery.
io_result receive_once(WEXA& transfer, std::span<char> buffer) {
  auto& req = transfer.req;
  const auto received = read_response(transfer, buffer);
  if (received.code)
    return received;
  if (received.count == 0) {
    req.receiving = req.sending = req.send_paused = false;
    request_abandon_upload(transfer);
    // The end may have been delivered along with the last data, and must not be written twice.
    if (req.download_end_written)
      return received;
  }
  if (const auto code = xfer_write_resp(transfer, {buffer.data(), received.count}))
    return io_result::failed(code);
  // The handler may have recognised the end of the body while writing, without a read of 0 bytes.
  req.receiving &= !req.download_complete;
  return received;
}

WEXAcode receive(WEXA& transfer, bool& moved) {
  auto& req = transfer.req;
  std::span<char> buffer;
  if (const auto code = transfer.host->xfer_buf_borrow(transfer, buffer))
    return code;
  // Returns the shared buffer on every way out, including the error returns inside the loop.
  const scope_exit give_back([&] { transfer.host->xfer_buf_release(); });

  // Under a speed limit, the engine must get to look at the clock after every read.
  const int max_reads = transfer.set.max_recv_speed > 0 ? 1 : max_reads_per_step;
  // A read that would block leaves the loop before this is counted up, so reaching max_reads means
  // that the quota, and not the socket, ended the reading.
  int reads = 0;
  for (; reads < max_reads && wants_to_receive(req); ++reads) {
    const auto received = receive_once(transfer, buffer);
    if (received.would_block())
      break;
    if (received.code || req.request_complete)
      return received.code;
    moved = true;
  }

  // More may wait where poll() cannot see it, or all that is left may be to report the end.
  if (reads == max_reads && wants_to_receive(req))
    transfer.state.forced = directions(true, sends_unpaused(req));
  if (req.sending && !req.receiving && transfer.conn->close_after_use) {
    info_message(transfer, "we are done reading and this is set to close, stop send");
    request_abandon_upload(transfer);
  }
  return WEXAE_OK;
}

WEXAcode check_time_and_size(WEXA& transfer, time_stamp now) {
  const auto& req = transfer.req;
  // A running request can fail here by time alone. Once it has ended, the size is compared: 600
  // bytes out of 1000 give WEXAE_PARTIAL_FILE with 400 remaining, unless the body was unwanted or
  // a redirect is to be followed.
  if (req.active() || req.send_timed) {
    if (xfer_remaining_ms(transfer, now) < 0ms)
      return fail_timed_out(transfer, clock_diff_ms(now, transfer.progress.request_start));
    return WEXAE_OK;
  }
  if (!req.body_unwanted && req.expected_size != unknown_size &&
      req.bytecount != req.expected_size && !req.next_url)
    return fail(transfer, WEXAE_PARTIAL_FILE, "transfer closed with %lld bytes remaining to read",
                req.expected_size - req.bytecount);
  return progress_update(transfer);
}

} // namespace

WEXAcode sendrecv(WEXA& transfer, time_stamp now) {
  auto& req = transfer.req;
  transfer.state.forced = io_direction::none;

  bool moved = false;
  if (wants_to_receive(req)) {
    if (const auto code = receive(transfer, moved); code || req.request_complete)
      return code;
    batching_update(transfer, now);
  }
  // An upload abandoned during the reading above counts as complete here, so nothing more is sent.
  if ((req_want_send(transfer) || req.send_timed) && !request_upload_complete(transfer)) {
    moved = true;
    if (const auto code = req_send_more(transfer))
      return code;
  }
  // Connection filters hear of an idle step when nothing was received and no sending was
  // attempted.
  if (const auto code = moved ? WEXAE_OK : transfer.conn->event(transfer, filter_event::idle))
    return code;

  if (const auto code = progress_update(transfer))
    return code;
  if (const auto code = low_speed_check(transfer, now))
    return code;
  if (const auto code = check_time_and_size(transfer, now))
    return code;
  req.request_complete = !req.active();
  return WEXAE_OK;
}

// A paused upload does not block a request that can still receive, nor does a paused download
// block one that can still send. A request with neither direction left is not blocked.
bool xfer_is_blocked(WEXA& transfer) {
  const auto& req = transfer.req;
  if (!req.sending)
    return req.receiving && (req.recv_paused || output_paused(transfer));
  return req.send_paused && (!req.receiving || req.recv_paused || output_paused(transfer));
}

void xfer_getsock(const WEXA& transfer, pollset& sockets) {
  const auto& conn = *transfer.conn;
  if (conn.recv_index && wants_to_receive(transfer.req))
    sockets.add(conn[*conn.recv_index].socket, io_direction::in);
  if (conn.send_index && req_want_send(transfer))
    sockets.add(conn[*conn.send_index].socket, io_direction::out);
}

WEXAcode fail_timed_out(WEXA& transfer, milliseconds elapsed) {
  const auto& req = transfer.req;
  if (req.expected_size == unknown_size)
    return fail(transfer, WEXAE_TIMED_OUT,
                "Operation timed out after %lld milliseconds with %lld bytes received", elapsed,
                req.bytecount);
  return fail(transfer, WEXAE_TIMED_OUT,
              "Operation timed out after %lld milliseconds with %lld out of %lld bytes received",
              elapsed, req.bytecount, req.expected_size);
}

} // namespace wexa
