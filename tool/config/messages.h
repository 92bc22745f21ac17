// What the command tells the user. All of it goes to `global.tool_stderr`.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "config/global_config.h"
#include "wexax/format.h"

namespace tool {

/// Breaks a text into lines of at most `columns`, each of which starts with the prefix.
std::string wrap_message(std::string_view prefix, std::string_view text, std::size_t columns);

void print_wrapped(const global_config& global, std::string_view prefix, std::string_view text);

/// Shown only while tracing.
template <class... Args>
void tool_note(const global_config& global, wexax::format_string<Args...> format,
               const Args&... args) {
  if (!global.silent && global.trace_type != trace_format::none)
    print_wrapped(global, "Note: ", wexax::format(format, args...));
}

template <class... Args>
void tool_warning(const global_config& global, wexax::format_string<Args...> format,
                  const Args&... args) {
  if (!global.silent)
    print_wrapped(global, "Warning: ", wexax::format(format, args...));
}

template <class... Args>
void tool_error(const global_config& global, wexax::format_string<Args...> format,
                const Args&... args) {
  if (global.shows_errors())
    print_wrapped(global, "wexa: ", wexax::format(format, args...));
}

/// Points to the help. Usage errors are neither wrapped nor silenced.
void tool_usage_hint(std::FILE* out);

template <class... Args>
void tool_usage_hint(std::FILE* out, wexax::format_string<Args...> format, const Args&... args) {
  wexax::print(out, "wexa: %s\n", wexax::format(format, args...));
  tool_usage_hint(out);
}

/// Sends the messages to a file from now on, or with "-" to standard output.
void stderr_redirect(global_config& global, const std::string& name);

/// Makes the file that --stderr named its owner's alone, as a trace that goes there would hold
/// passwords. Warns and answers false when that cannot be done.
bool make_error_stream_private(const global_config& global);

} // namespace tool
