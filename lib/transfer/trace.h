// Failure messages, verbose lines and traces. None of them allocates or changes errno, and while
// verbose output is off a call costs one test.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include <wexa/callbacks.h>

#include "transfer/transfer.h"

namespace wexa {

/// What wexa_library_trace() switches on and off: the filter types, then the features.
enum class trace_topic {
  tcp,
  unix_socket,
  tcp_accept,
  happy_eyeballs,
  setup,
  ssl,
  https_connect,
  read,
  write,
  ftp
};

void trace_configure(std::string_view configuration);
bool topic_enabled(trace_topic topic);

inline bool tracing(const WEXA& transfer, trace_topic topic) {
  return transfer.set.verbose && topic_enabled(topic);
}

namespace detail {

using arguments = std::span<const format_argument>;

template <class... Args>
std::array<format_argument, sizeof...(Args)> pack(const Args&... args) {
  return {format_argument(args)...};
}

[[gnu::cold]] void put_debug(WEXA& transfer, WEXAdebugtype type, std::string_view bytes) noexcept;
[[gnu::cold]] void put_failure(WEXA& transfer, std::string_view format, arguments args) noexcept;
[[gnu::cold]] void put_info(WEXA& transfer, std::string_view format, arguments args) noexcept;
[[gnu::cold]] void put_trace(WEXA& transfer, trace_topic topic, int socket_index,
                             std::string_view format, arguments args) noexcept;

} // namespace detail

/// Hands bytes to the debug callback, or text and headers to the error stream.
inline void debug_output(WEXA& transfer, WEXAdebugtype type, std::string_view bytes) {
  if (transfer.set.verbose)
    detail::put_debug(transfer, type, bytes);
}

/// A verbose line that also goes to the error buffer, if it is the transfer's first failure.
template <class... Args>
void fail_message(WEXA& transfer, format_string<Args...> format, const Args&... args) {
  detail::put_failure(transfer, format.text, detail::pack(args...));
}

/// For `return fail(transfer, code, "why");`.
template <class... Args>
WEXAcode fail(WEXA& transfer, WEXAcode code, format_string<Args...> format, const Args&... args) {
  fail_message(transfer, format, args...);
  return code;
}

template <class... Args>
void info_message(WEXA& transfer, format_string<Args...> format, const Args&... args) {
  if (transfer.set.verbose)
    detail::put_info(transfer, format.text, detail::pack(args...));
}

/// A verbose line that is only written while its topic is switched on.
template <class... Args>
void trace(WEXA& transfer, trace_topic topic, format_string<Args...> format, const Args&... args) {
  if (tracing(transfer, topic))
    detail::put_trace(transfer, topic, 0, format.text, detail::pack(args...));
}

} // namespace wexa
