// What the command tells the user. All of it goes to `global.tool_stderr`.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

#include "config/global_config.h"
#include "wexax/format.h"

namespace tool {

/// A text from outside as a message may quote it: each control byte is written as an escape such
/// as \x1b, so that a file name or a server's reply cannot drive the terminal.
std::string shown_text(std::string_view text);

namespace detail {

/// What a message prints for one of its arguments: texts are escaped, other values go as they are.
template <class T>
decltype(auto) shown_argument(const T& argument) {
  if constexpr (std::is_pointer_v<T> && wexax::kind_of_argument<T>() == wexax::argument_kind::text)
    return argument ? shown_text(argument) : std::string("(nil)");
  else if constexpr (wexax::kind_of_argument<T>() == wexax::argument_kind::text)
    return shown_text(argument);
  else
    return (argument);
}

/// The message, whose format was checked against the arguments as they were given.
template <class... Args>
std::string shown_message(wexax::format_string<Args...> format, const Args&... args) {
  return wexax::format(wexax::runtime_format{format.text}, shown_argument(args)...);
}

} // namespace detail

/// Breaks a text into lines of at most `columns`, each of which starts with the prefix.
std::string wrap_message(std::string_view prefix, std::string_view text, std::size_t columns);

void print_wrapped(const global_config& global, std::string_view prefix, std::string_view text);

/// Shown only while tracing.
template <class... Args>
void tool_note(const global_config& global, wexax::format_string<Args...> format,
               const Args&... args) {
  if (!global.silent && global.trace_type != trace_format::none)
    print_wrapped(global, "Note: ", detail::shown_message(format, args...));
}

template <class... Args>
void tool_warning(const global_config& global, wexax::format_string<Args...> format,
                  const Args&... args) {
  if (!global.silent)
    print_wrapped(global, "Warning: ", detail::shown_message(format, args...));
}

/// A warning that tells why an error follows, and so is shown wherever the error is.
template <class... Args>
void tool_warning_for_error(const global_config& global, wexax::format_string<Args...> format,
                            const Args&... args) {
  if (global.shows_errors())
    print_wrapped(global, "Warning: ", detail::shown_message(format, args...));
}

template <class... Args>
void tool_error(const global_config& global, wexax::format_string<Args...> format,
                const Args&... args) {
  if (global.shows_errors())
    print_wrapped(global, "wexa: ", detail::shown_message(format, args...));
}

/// Points to the help. Usage errors are neither wrapped nor silenced.
void tool_usage_hint(std::FILE* out);

template <class... Args>
void tool_usage_hint(std::FILE* out, wexax::format_string<Args...> format, const Args&... args) {
  wexax::print(out, "wexa: %s\n", detail::shown_message(format, args...));
  tool_usage_hint(out);
}

/// Sends the messages to a file from now on, or with "-" to standard output.
void stderr_redirect(global_config& global, const std::string& name);

/// Makes the file that --stderr named its owner's alone, as a trace that goes there would hold
/// passwords. Warns and answers false when that cannot be done.
bool make_error_stream_private(const global_config& global);

} // namespace tool
