// The settings of a whole run, and its operations.
#pragma once

#include <chrono>
#include <cstdio>
#include <list>
#include <map>

#include "config/handles.h"
#include "config/library_info.h"
#include "config/operation_config.h"
#include "config/stream.h"

namespace tool {

enum class trace_format { none, binary, ascii, plain };
enum class progress_style { meter, bar };

inline constexpr std::size_t default_parallel_max = 50;

/// The name that stands for the error stream where a trace or a header dump goes.
inline constexpr std::string_view error_stream_name = "%";

struct global_config {
  global_config() { add_operation(); }
  global_config(const global_config&) = delete;
  global_config& operator=(const global_config&) = delete;

  /// The operation that options go to.
  operation_config& last() { return operations.back(); }
  void add_operation() { operations.emplace_back(*this); }

  bool shows_errors() const { return !silent || show_error; }
  bool shows_progress() const { return !silent && !no_progress; }

  /// Never empty; each --next adds one.
  std::list<operation_config> operations;
  unsigned url_nodes_created = 0;
  library_info library;

  // All that reading the options touches of the process, so that a test can stand in for it.
  std::FILE* tool_stderr = stderr;
  optional_text stderr_file; ///< The file that --stderr named, once the messages go there.
  std::FILE* standard_input = stdin;
  /// A pipe on standard input gives its bytes once. When a form has read them, they are kept here
  /// and `standard_input` reads them from memory, so that every part and every option after it
  /// finds them as it would in a file.
  std::string piped_input;
  stream piped_input_stream; ///< Declared after the bytes that it reads, so that it closes first.
  std::FILE* (*open_file)(const char* path, const char* mode) = std::fopen;

  bool silent = false;
  bool show_error = false;
  bool styled_output = true;
  bool no_progress = false; ///< Also set once a transfer writes to a terminal.
  bool is_tty = false;      ///< A transfer writes to a terminal.
  progress_style progress_mode = progress_style::meter;

  int verbosity = 0;
  trace_format trace_type = trace_format::none;
  optional_text trace_dump; ///< A file name, "-" or "%".
  bool trace_time = false;
  bool trace_ids = false;

  bool fail_early = false;
  std::chrono::milliseconds ms_per_transfer{0}; ///< The least time from one start to the next.
  bool parallel = false;
  bool parallel_connect = false;
  std::size_t parallel_max = default_parallel_max;

  std::map<std::string, std::string, std::less<>> variables; ///< A value may hold any byte.
  optional_text libwexa_file;
  optional_text help_category;
  int config_depth = 0; ///< How many configuration files are being read, one from the other.
};

} // namespace tool
