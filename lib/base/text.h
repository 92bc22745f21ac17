// Strings on the library's allocator. The text functions of wexax/ are visible in the namespace
// too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/memory.h"
#include "wexax/ascii.h"
#include "wexax/format.h"
#include "wexax/growbuf.h"
#include "wexax/scan.h"

namespace wexa {

using namespace wexax;

using string = std::basic_string<char, std::char_traits<char>, allocator<char>>;
using growbuf = basic_growbuf<allocator<char>>;

/// A text for which being unset differs from being empty.
using optional_text = std::optional<string>;

/// The longest text or blob that the library takes from a program.
inline constexpr std::size_t max_input_length = 8000000;

template <class... Args>
string format(format_string<Args...> pattern, const Args&... args) {
  string text;
  append_format(text, pattern, args...);
  return text;
}

inline optional_text copy_text(const char* text) {
  return text ? optional_text(text) : std::nullopt;
}

inline const char* c_str_or_null(const optional_text& text) {
  return text ? text->c_str() : nullptr;
}

inline std::string_view view_or_empty(const optional_text& text) {
  return text ? std::string_view(*text) : "";
}

/// A NUL-terminated copy for a C caller to free; null when memory runs out.
char* dup_text(std::string_view text) noexcept;

/// Compares secrets in a time that does not tell where they differ.
bool equal_timing_safe(std::string_view a, std::string_view b);

inline bool equal_timing_safe(const optional_text& a, const optional_text& b) {
  return a.has_value() == b.has_value() && equal_timing_safe(view_or_empty(a), view_or_empty(b));
}

inline bool equal_timing_safe(const string& a, const string& b) {
  return equal_timing_safe(std::string_view(a), std::string_view(b));
}

} // namespace wexa
