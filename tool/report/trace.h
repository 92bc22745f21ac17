// The output of --verbose, --trace and --trace-ascii.
#pragma once

#include <string>
#include <string_view>

#include "config/global_config.h"
#include "config/stream.h"

namespace tool {

/// One for the run: a line may begin in one piece and end in another.
class tracer {
public:
  explicit tracer(const global_config& global) : global_(global) {}

  /// Writes one piece of the library's verbose output. `handle` may be null.
  void write(WEXA* handle, WEXAdebugtype type, std::string_view piece);

private:
  std::FILE* destination();
  std::string line_label(WEXA* handle) const;
  std::string plain_text(std::string_view line_start, WEXAdebugtype type, std::string_view piece);
  std::string data_note(std::string_view line_start, std::size_t size);

  const global_config& global_;
  stream trace_stream_;
  bool trace_mid_line_ = false;
  bool trace_data_noted_ = false;
  bool trace_refused_ = false; ///< The error stream is a file that others could read.
};

} // namespace tool
