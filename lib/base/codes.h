// The texts of result codes and system errors, and the result of one read or write.
#pragma once

#include <cstddef>

#include <wexa/codes.h>

#include "base/text.h"

namespace wexa {

const char* code_text(WEXAcode code);
const char* code_text(WEXAMcode code);
const char* code_text(WEXASHcode code);
const char* code_text(WEXAUcode code);

using system_text = fixed_text<256>;

/// The system's text for an error number. Leaves errno as it was.
system_text errno_text(int error);

/// Bytes moved, or why none were. WEXAE_WOULD_BLOCK means: try again when the socket is ready.
struct [[nodiscard]] io_result {
  std::size_t count = 0;
  WEXAcode code = WEXAE_OK;

  static constexpr io_result moved(std::size_t count) { return {count, WEXAE_OK}; }
  static constexpr io_result failed(WEXAcode code) { return {0, code}; }

  bool would_block() const { return code == WEXAE_WOULD_BLOCK; }
  /// The count, or -1 for any failure: for traces and for C libraries.
  std::ptrdiff_t signed_count() const { return code ? -1 : static_cast<std::ptrdiff_t>(count); }
};

} // namespace wexa
