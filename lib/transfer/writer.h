// The writer chain, down which every received byte passes to the program's callbacks.
//
// It starts as raw (trace), protocol (limits and counting) and cw-out (callbacks and pausing);
// protocols add their decoders in between.
#pragma once

#include <memory>
#include <string_view>

#include <wexa/codes.h>

#include "transfer/phase_chain.h"

namespace wexa {

/// What the bytes of one write are; several may be combined. Traces print the values.
enum class write_kind : unsigned {
  none = 0,
  body = 0x1,
  info = 0x2, ///< A reply line of FTP or SSH, for the header callback.
  header = 0x4,
  status = 0x8,
  interim = 0x20, ///< Belongs to a 1xx response.
  trailer = 0x40,
  end_of_stream = 0x80 ///< The last write of the body, which may be empty.
};

constexpr write_kind operator|(write_kind a, write_kind b) {
  return write_kind(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr write_kind without(write_kind kinds, write_kind dropped) {
  return write_kind(static_cast<unsigned>(kinds) & ~static_cast<unsigned>(dropped));
}
/// Whether `kinds` holds any of `wanted`.
constexpr bool has(write_kind kinds, write_kind wanted) {
  return without(kinds, wanted) != kinds;
}
constexpr write_kind body_kind(bool end_of_stream) {
  return end_of_stream ? write_kind::body | write_kind::end_of_stream : write_kind::body;
}

/// By itself it passes everything on, which makes it the "identity" decoder.
class writer : public chain_link<writer> {
public:
  using chain_link::chain_link;

  /// Takes all of `bytes`, or fails.
  virtual WEXAcode write(WEXA& transfer, write_kind kind, std::string_view bytes) {
    return forward(transfer, kind, bytes);
  }

protected:
  WEXAcode forward(WEXA& transfer, write_kind kind, std::string_view bytes) {
    return next() ? next()->write(transfer, kind, bytes) : WEXAE_WRITE_FAILED;
  }
};

using writer_chain = phase_chain<writer>;

/// The chain of the current request, with its three standard writers.
writer_chain& client_writers(WEXA& transfer);

WEXAcode client_write(WEXA& transfer, write_kind kind, std::string_view bytes);

/// Whether a callback has asked for a pause, so that output is being held.
bool output_paused(WEXA& transfer);
/// Ends that pause and delivers what was held.
WEXAcode output_resume(WEXA& transfer);
/// Delivers what was held, unless the pause goes on.
WEXAcode output_finish(WEXA& transfer);

} // namespace wexa
