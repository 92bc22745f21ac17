// One URL being transferred, with everything that its handle borrows.
#pragma once

#include <array>
#include <list>
#include <optional>
#include <string>

#include "config/global_config.h"
#include "config/stream.h"
#include "report/option_setters.h"
#include "report/progress_bar.h"
#include "transfers/output_target.h"
#include "transfers/retry.h"
#include "transfers/upload_source.h"

namespace tool {

/// Paces the polling of an upload that never waits for its input.
struct busy_pace {
  wexa_off_t uploaded = 0;
  std::optional<run_clock::time_point> last_check;
  long wait_estimate_ms = 500;
};

struct transfer_item {
  transfer_item(operation_config& operation, source_generator* generator)
      : config(operation), global(operation.global), options(handle.get(), generator) {
    if (handle)
      output.belongs_to(*handle);
  }
  transfer_item(const transfer_item&) = delete;
  transfer_item& operator=(const transfer_item&) = delete;

  /// The scheme in use in lower case; empty before the URL has been parsed.
  std::string_view scheme() const {
    const char* name = transfer_info<const char*>(handle.get(), WEXAINFO_SCHEME).value_or(nullptr);
    return global.library.protocol_token(name ? name : "");
  }
  long response_code() const {
    return transfer_info<long>(handle.get(), WEXAINFO_RESPONSE_CODE).value_or(0);
  }

  operation_config& config;
  global_config& global;
  std::string url;
  unsigned url_number = 0;
  wexa_off_t resume_offset = 0; ///< -1 lets the server tell.
  string_list headers;          ///< Stands in for the operation's when it has more.

  /// Set when the transfer is not to be performed: it is skipped (success), or refused.
  std::optional<WEXAcode> settled;

  output_target output{config};
  stream headers_out;
  stream etag_out;
  bool honor_header_name = false;
  bool to_terminal = false;
  bool binary_to_terminal_ok = false;
  long header_count = 0; ///< Of the latest response.
  bool last_header_empty = false;

  std::optional<upload_source> upload;
  bool read_busy = false; ///< The upload is paused, for lack of input.
  busy_pace pace;

  bool no_progress = false;
  std::optional<progress_bar> bar;
  progress_figures figures;

  retry_schedule retries{config};
  run_clock::time_point retry_started = run_clock::now();
  run_clock::time_point started;

  // In a parallel run
  run_clock::time_point start_at;
  bool added = false;
  bool abort = false;

  std::array<char, WEXA_ERROR_SIZE> error_buffer{};
  easy_handle handle{allocated(wexa_easy_init())}; ///< After all that it borrows.
  option_setter options;
};

/// In the order of creation. Items never move, since the callbacks get their addresses.
using transfer_list = std::list<transfer_item>;

} // namespace tool
