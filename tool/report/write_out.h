// The report of --write-out.
#pragma once

#include <cstdio>
#include <string_view>

#include "config/handles.h"

namespace tool {

/// What a report tells about a transfer, besides what the library knows of its handle.
struct transfer_facts {
  WEXA* handle = nullptr;
  WEXAcode result = WEXAE_OK;
  optional_text url;
  optional_text output_name;   ///< Of the file that takes the body.
  std::string_view error_text; ///< From the error buffer; may be empty.
  long long header_count = 0;
  long long retry_count = 0;
  long long url_number = 0;
};

/// Prints `format` for one transfer. It starts on `out`; `errors` is the command's error stream.
void write_out_report(std::string_view format, const transfer_facts& facts, std::FILE* errors,
                      std::FILE* out = stdout);

} // namespace tool
