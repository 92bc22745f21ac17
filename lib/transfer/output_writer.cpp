/*
 * Hands body and header bytes to the program's callbacks and queues what a pause leaves over.
 * write() chooses the destinations, deliver() calls back directly while the queue is empty, and
 * hold() keeps the rest until flush() sends it in the order it came. paused_ stops further calls.
 * errored_ is never cleared after a failed hold or flush, so later deliveries fail too.
 */
#include "transfer/output_writer.h"

#include "transfer/trace.h"

namespace wexa {
namespace {

constexpr std::size_t max_held_bytes = 64 * 1024 * 1024;

} // namespace

WEXAcode output_writer::write(WEXA& transfer, write_kind kind, std::string_view bytes) {
  // A header can go to both places, first among the body when headers are included there, then to
  // the header destination.
  if (has(kind, write_kind::body) ||
      (has(kind, write_kind::header) && transfer.set.include_headers)) {
    if (const auto code = deliver(transfer, destination::body, bytes))
      return code;
  }
  if (has(kind, write_kind::header | write_kind::info))
    return deliver(transfer, destination::header, bytes);
  return WEXAE_OK;
}

WEXAcode output_writer::deliver(WEXA& transfer, destination to, std::string_view bytes) {
  if (errored_)
    return WEXAE_WRITE_FAILED;
  // Once something is held, new bytes must queue behind it or they would overtake it.
  if (held_.empty()) {
    if (const auto code = call_back(transfer, to, bytes))
      return code;
  }
  return bytes.empty() ? WEXAE_OK : hold(to, bytes);
}

WEXAcode output_writer::call_back(WEXA& transfer, destination to, std::string_view& bytes) {
  const auto& set = transfer.set;
  const bool body = to == destination::body;
  // With neither a header function nor header data, nobody wants headers; emptying the view makes
  // them count as taken.
  if (!body && !set.header_function && !set.header_data)
    bytes = {};

  while (!bytes.empty() && !paused_) {
    const auto piece = body ? bytes.substr(0, WEXA_MAX_WRITE_SIZE) : bytes;
    // Headers without a function of their own go to the write function, but with header_data as
    // its argument.
    const auto function = !body && set.header_function ? set.header_function : set.write_function;
    // Noted before the call, to tell a pause set during it from one that was already there.
    const bool was_paused = transfer.req.recv_paused;
    const auto answer = [&] {
      const callback_scope scope(transfer);
      return function(const_cast<char*>(piece.data()), 1, piece.size(),
                      body ? set.write_data : set.header_data);
    }();
    trace(transfer, trace_topic::write, "cw_out, wrote %zu %s bytes -> %zu", piece.size(),
          body ? "body" : "header", answer);

    if (answer == piece.size()) {
      bytes.remove_prefix(answer);
      if (!was_paused && holds_for_pause_set(transfer)) {
        trace(transfer, trace_topic::write, "cw_out, PAUSE requested by client");
        paused_ = true;
      }
    } else if (answer == WEXA_WRITEFUNC_PAUSE) {
      trace(transfer, trace_topic::write, "cw_out, PAUSE requested by client");
      // This answer takes nothing, so the whole piece stays in bytes and will be offered again.
      transfer.req.recv_paused = paused_ = true;
    } else if (answer == WEXA_WRITEFUNC_ERROR || answer == SIZE_MAX) {
      return fail(transfer, WEXAE_WRITE_FAILED, "client returned ERROR on write of %zu bytes",
                  piece.size());
    } else {
      return fail(transfer, WEXAE_WRITE_FAILED,
                  "Failure writing output to destination, passed %zu returned %zd", piece.size(),
                  answer);
    }
  }
  return WEXAE_OK;
}

bool output_writer::holds_for_pause_set(const WEXA& transfer) const {
  return transfer.req.recv_paused && (transfer.req.receiving || !held_.empty());
}

WEXAcode output_writer::hold(destination to, std::string_view bytes) {
  // Until the bytes are safe: nothing may be delivered after a gap.
  errored_ = true;
  // Written as a subtraction so that it cannot overflow: with 60 MiB held, 4 MiB more fit and 5
  // MiB fail.
  if (bytes.size() > max_held_bytes - held_bytes_)
    return WEXAE_TOO_LARGE;
  // A header line must still come in a call of its own.
  if (held_.empty() || to == destination::header || held_.back().to != to)
    held_.push_back({to});
  held_.back().bytes += bytes;
  held_bytes_ += bytes.size();
  errored_ = false;
  return WEXAE_OK;
}

WEXAcode output_writer::flush(WEXA& transfer, bool unpause) {
  if (errored_)
    return WEXAE_WRITE_FAILED;
  // Without unpause an existing pause stays, and the loop below does nothing.
  paused_ &= !unpause;
  while (!held_.empty() && !paused_) {
    chunk& oldest = held_.front();
    auto rest = std::string_view(oldest.bytes).substr(oldest.delivered);
    if (const auto code = call_back(transfer, oldest.to, rest)) {
      errored_ = true;
      held_.clear();
      return code;
    }
    // What the callback took this time: of 100 bytes with 30 delivered before and 20 left in rest,
    // 50. A chunk taken in part stays at the front for the next flush.
    const auto taken = oldest.bytes.size() - oldest.delivered - rest.size();
    oldest.delivered += taken;
    held_bytes_ -= taken;
    if (rest.empty())
      held_.pop_front();
  }
  return WEXAE_OK;
}

} // namespace wexa
