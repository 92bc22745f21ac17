/*
 * Sends a request's head and body through one buffer and works out when the upload is over.
 * Reading from the client fills the buffer, flushing empties it, and a socket that takes no more
 * leaves the rest for a later step. The upload passes through three stages in order: the end has
 * been read, the end has been sent, the upload is finished. Abandoning it jumps to the last stage
 * and discards what is buffered.
 */
#include "exchange/send.h"

#include "wexax/number.h"

namespace wexa {
namespace {

socket_index send_index(const WEXA& transfer) {
  return transfer.conn->send_index.value_or(socket_index::primary);
}

/// Sends what the socket takes of a piece whose first `header_length` bytes belong to the head.
io_result xfer_send_split(WEXA& transfer, std::string_view piece, std::size_t header_length) {
  auto& req = transfer.req;
  // The speed limit applies to the body and leaves the head whole: with a 300-byte head and a
  // limit of 1000, a 5000-byte piece is cut to 1300.
  if (transfer.set.max_send_speed > 0)
    piece = piece.substr(0, header_length + saturate<std::size_t>(transfer.set.max_send_speed));
  // Compared after the cut, so a shortened piece is not taken for the last. An empty piece with an
  // empty buffer does qualify.
  const bool last = req.upload_end_read && piece.size() >= req.send_buffer.size();

  const auto sent = transfer.conn->handler->send(transfer, send_index(transfer), piece, last);
  if (sent.code)
    return sent;
  req.upload_end_sent |= last && sent.count == piece.size();
  transfer.info.request_size += static_cast<wexa_off_t>(sent.count);

  // If 500 bytes went out and header_length is 300, then 300 are reported as head and 200 are
  // counted as upload.
  auto body = piece.substr(0, sent.count);
  if (const auto head = take(body, header_length); !head.empty())
    debug_output(transfer, WEXADEBUG_HEADER_OUT, head);
  if (!body.empty()) {
    debug_output(transfer, WEXADEBUG_DATA_OUT, body);
    req.upload_bytes_sent += std::ssize(body);
    transfer.progress.upload.bytes = req.upload_bytes_sent;
  }
  return sent;
}

/// Answers WEXAE_WOULD_BLOCK when something is left.
WEXAcode send_buffered(WEXA& transfer) {
  auto& req = transfer.req;
  while (!req.send_buffer.empty()) {
    const auto piece = req.send_buffer.peek();
    const auto header_length = std::min(req.header_bytes_pending, piece.size());
    const auto sent = xfer_send_split(transfer, piece, header_length);
    if (sent.code)
      return sent.code;
    req.send_buffer.skip(sent.count);
    // If 120 bytes of a 300-byte head were sent, 180 stay pending and the next piece begins with
    // them.
    req.header_bytes_pending -= std::min(header_length, sent.count);
    if (sent.count < piece.size())
      return WEXAE_WOULD_BLOCK;
  }
  return WEXAE_OK;
}

void report_upload_done(WEXA& transfer) {
  const auto& req = transfer.req;
  if (req.upload_aborted && req.upload_bytes_sent > 0)
    info_message(transfer, "abort upload after having sent %lld bytes", req.upload_bytes_sent);
  else if (req.upload_aborted)
    info_message(transfer, "abort upload");
  else if (req.upload_bytes_sent > 0)
    info_message(transfer, "upload completely sent off: %lld bytes", req.upload_bytes_sent);
  else if (!req.download_complete && reader_body_length(transfer) != 0)
    info_message(transfer, "We are completely uploaded and fine");
  else if (!req.download_complete)
    info_message(transfer, "Request completely sent off");
}

void req_set_upload_done(WEXA& transfer) {
  auto& req = transfer.req;
  // Set first, so that a later request_abandon_upload() returns at once and the upload is finished
  // a single time.
  req.upload_finished = true;
  req.sending = req.send_timed = false;
  progress_stamp(transfer, progress_timer::post_transfer);
  reader_done_all(transfer, req.upload_aborted);
  report_upload_done(transfer);
  transfer.conn->notify(transfer, filter_event::done_sending);
}

/// Sends what is buffered, and finishes the upload once all of it has gone.
WEXAcode req_flush(WEXA& transfer) {
  auto& req = transfer.req;
  if (const auto code = send_buffered(transfer))
    return code;
  if (req.upload_finished || !req.upload_end_read)
    return WEXAE_OK;
  // The client may report its end after the last bytes have gone. An empty piece then carries
  // nothing but the mark of the end.
  if (!req.upload_end_sent) {
    if (const auto code = xfer_send_split(transfer, "", 0).code)
      return code;
  }
  if (req.shutdown_at_end) {
    bool done = false;
    if (const auto code = transfer.conn->filters_shutdown(transfer, send_index(transfer), done))
      return code;
    if (!done)
      return WEXAE_WOULD_BLOCK;
  }
  req_set_upload_done(transfer);
  return WEXAE_OK;
}

WEXAcode unless_blocked(WEXAcode code) {
  return code == WEXAE_WOULD_BLOCK ? WEXAE_OK : code;
}

} // namespace

WEXAcode request_send_headers(WEXA& transfer, std::string_view head) {
  auto& req = transfer.req;
  if (reader_body_length(transfer) == 0) {
    // With no body to follow, the head can go straight from the caller's memory.
    req.upload_end_read = true;
    const auto sent = xfer_send_split(transfer, head, head.size());
    if (const auto code = unless_blocked(sent.code))
      return code;
    head.remove_prefix(sent.count);
  }
  if (head.empty())
    return WEXAE_OK;
  // What the socket did not take is counted as head bytes, so that send_buffered() does not book
  // it as body.
  req.send_buffer.write(head);
  req.header_bytes_pending += head.size();
  return req_send_more(transfer);
}

WEXAcode req_send_more(WEXA& transfer) {
  auto& req = transfer.req;
  // Nothing more is read from the client while it is paused, while the buffer is full, or after
  // the end.
  if (!req.upload_aborted && !req.upload_end_read && !req.send_paused &&
      !req.send_buffer.is_full()) {
    const auto read = client_read(transfer, req.send_buffer.prepare());
    if (const auto code = unless_blocked(read.code))
      return code;
    req.send_buffer.commit(read.count);
    req.upload_end_read = read.end_of_stream;
  }
  // Reached even if the client had nothing to give, so that bytes buffered earlier still go out.
  return unless_blocked(req_flush(transfer));
}

bool req_want_send(const WEXA& transfer) {
  const auto& req = transfer.req;
  // Buffered bytes still have to go out during a pause, which stops the reading of new ones.
  return !req.request_complete && ((req.sending && !req.send_paused) || !req.send_buffer.empty());
}

bool request_upload_complete(const WEXA& transfer) {
  return transfer.req.upload_finished && !req_want_send(transfer);
}

void request_abandon_upload(WEXA& transfer) {
  auto& req = transfer.req;
  if (req.upload_finished)
    return;
  // Emptied before the upload is marked finished: leftover bytes would keep req_want_send() true,
  // and the upload would not count as complete.
  req.send_buffer.reset();
  req.header_bytes_pending = 0;
  req.upload_aborted = true;
  req.send_paused = false;
  req_set_upload_done(transfer);
}

void req_done(WEXA& transfer, bool premature) {
  // A premature end skips the last flush. Otherwise its result is dropped, and the client side is
  // reset in either case.
  if (!premature && transfer.conn)
    static_cast<void>(req_flush(transfer));
  client_reset(transfer);
}

} // namespace wexa
