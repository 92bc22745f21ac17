/*
 * Feeds response body pieces to the chunk decoder and passes the result down the writer chain.
 * Depending on transfer_decoding, either the data and trailers are forwarded event by event, or
 * the consumed input is forwarded unchanged. The decoder runs in both cases, since it alone tells
 * where the body ends. Its state lasts between writes, so the pieces must come in order.
 */
#include "http/chunked_writer.h"

#include "net/connection.h"

namespace wexa {
namespace {

using event = chunk_decoder::event;

WEXAcode report(WEXA& transfer, const chunk_decoder::failure& error) {
  if (!error.detail.view().empty())
    fail_message(transfer, "%s", error.detail);
  return fail(transfer, error.code, "%s in chunked-encoding", error.name);
}

} // namespace

WEXAcode chunked_writer::write(WEXA& transfer, write_kind kind, std::string_view bytes) {
  if (!has(kind, write_kind::body))
    return forward(transfer, kind, bytes);
  // Moves bytes forward past what belongs to the body, so that afterwards it holds only leftovers.
  // Once the decoder is done, a later piece is left over as a whole.
  if (const auto code = decode(transfer, bytes))
    return code;

  if (decoder_.done()) {
    transfer.req.download_complete = true;
    if (!bytes.empty()) {
      info_message(transfer, "Leftovers after chunking: %zu bytes", bytes.size());
      // Bytes after the body belong to no response that is being read here, so the connection is
      // not kept for another request.
      transfer.conn->close_after_use = true;
    }
  } else if (has(kind, write_kind::end_of_stream) && !transfer.req.body_unwanted) {
    return fail(transfer, WEXAE_PARTIAL_FILE,
                "transfer closed with outstanding read data remaining");
  }
  return WEXAE_OK;
}

WEXAcode chunked_writer::decode(WEXA& transfer, std::string_view& input) {
  if (decoder_.done())
    return WEXAE_OK;
  const auto piece = input;
  event last{};
  do {
    last = decoder_.next(input);
    // Each event is handled before the next call to next(), which may reuse the buffer behind a
    // trailer's bytes.
    if (const auto code = handle(transfer, last))
      return code;
  } while (last.kind != event::need_input && last.kind != event::done &&
           last.kind != event::failed);

  if (!transfer.set.transfer_decoding) {
    // What follows the body's end, or a fault in it, is no part of the body.
    if (const auto code =
            deliver(transfer, write_kind::body, piece.substr(0, piece.size() - input.size())))
      return code;
  }
  // Reported last, so that what came before the fault has already been delivered.
  return last.kind == event::failed ? report(transfer, decoder_.error()) : WEXAE_OK;
}

WEXAcode chunked_writer::handle(WEXA& transfer, const event& found) {
  const bool decoding = transfer.set.transfer_decoding;
  switch (found.kind) {
  case event::chunk_start:
    trace(transfer, trace_topic::write, "http_chunked, chunk start of %lld bytes",
          decoder_.chunk_left());
    break;
  case event::data:
    // With decoding off the data is only traced here, because decode() forwards the same bytes
    // together with their framing.
    if (const auto code = decoding ? deliver(transfer, write_kind::body, found.bytes) : WEXAE_OK)
      return code;
    trace(transfer, trace_topic::write,
          "http_chunked, write %zu body bytes, %lld bytes in chunk remain", found.bytes.size(),
          decoder_.chunk_left());
    break;
  case event::trailer:
    if (decoding)
      return deliver(transfer, write_kind::header | write_kind::trailer, found.bytes);
    break;
  case event::done:
    trace(transfer, trace_topic::write, "http_chunk, response complete");
    break;
  default:
    break;
  }
  return WEXAE_OK;
}

WEXAcode chunked_writer::deliver(WEXA& transfer, write_kind kind, std::string_view bytes) {
  const auto code = forward(transfer, kind, bytes);
  // Adds a message but keeps the code that the next writer returned.
  return code ? fail(transfer, code, "Failed reading the chunked-encoded stream") : WEXAE_OK;
}

} // namespace wexa
