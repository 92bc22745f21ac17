// The first line of a response.
#pragma once

#include <string_view>

#include "base/slist.h"

namespace wexa {

// A version is ten times its major number plus its minor number.
inline constexpr int http_1_0 = 10;
inline constexpr int http_1_1 = 11;

namespace http_status {

inline constexpr int go_on = 100;
inline constexpr int switching_protocols = 101;
inline constexpr int ok = 200;
inline constexpr int no_content = 204;
inline constexpr int first_redirect = 300;
inline constexpr int not_modified = 304;
inline constexpr int first_error = 400;
inline constexpr int range_not_satisfiable = 416;
inline constexpr int expectation_failed = 417;

constexpr bool is_interim(int code) {
  return code >= go_on && code < ok;
}
constexpr bool is_redirect(int code) {
  return code >= first_redirect && code < first_error;
}

} // namespace http_status

enum class prefix_match { bad, unknown, done };

/// Whether the first bytes of a response can begin a status line, or one of the program's aliases
/// for it. What is bad stays bad, whatever follows.
prefix_match http_status_prefix(std::string_view start, slist_view aliases);

struct status_line {
  enum { parsed, bad_subversion, bad_version, unrecognized } outcome;
  int version = 0;
  int code = 0;
};

/// `line` has its line end.
status_line parse_status_line(std::string_view line, slist_view aliases);

} // namespace wexa
