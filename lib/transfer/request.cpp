/*
 * Prepares a request's state in two steps: req_reset() wipes what the last one left, and
 * req_start() zeroes the counters and flags and has any scheduled rewind carried out.
 */
#include "transfer/request.h"

#include "transfer/transfer.h"

namespace wexa {

void req_reset(WEXA& transfer) noexcept {
  auto& req = transfer.req;
  req.protocol.reset();
  client_reset(transfer);
  req.send_buffer.reset();
  // Assigns the base part only, so kept readers and their rewind_scheduled flag survive until
  // req_start().
  static_cast<request_values&>(req) = {};
  req.body_unwanted = transfer.set.no_body;
}

WEXAcode req_start(WEXA& transfer) {
  auto& req = transfer.req;
  req.bytecount = req.upload_bytes_sent = 0;
  req.header_bytes = req.all_header_bytes = req.interim_header_bytes = 0;
  req.header_lines = 0;
  req.request_complete = req.shutdown_at_end = false;
  req.download_complete = req.download_end_written = req.discard_body = false;
  req.upload_end_read = req.upload_end_sent = req.upload_finished = req.upload_aborted = false;
  req.reading_headers = true;
  if (const auto code = client_begin(transfer))
    return code;

  req.send_buffer.reset();
  // Only a changed buffer size costs a new queue.
  if (req.send_buffer.chunk_size() != transfer.set.upload_buffer_size)
    req.send_buffer = chunk_queue(transfer.set.upload_buffer_size, 1);
  return WEXAE_OK;
}

} // namespace wexa
