// printf formats with typed arguments, for every message of the library and the command.
//
// The format is checked against the arguments at compile time. An argument's type tells its size,
// so length modifiers make no difference; "%s" takes any kind of string and "%d" any integer,
// enumeration or duration.
#pragma once

#include <array>
#include <concepts>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "wexax/format_parser.h"
#include "wexax/function_ref.h"

namespace wexax {

enum class argument_kind { integer, floating, text, pointer };

constexpr argument_kind kind_for_conversion(char conversion) {
  if (contains("sS", conversion))
    return argument_kind::text;
  if (contains("pn", conversion))
    return argument_kind::pointer;
  return contains("feEgG", conversion) ? argument_kind::floating : argument_kind::integer;
}

template <class T>
constexpr argument_kind kind_of_argument() {
  if constexpr (std::is_convertible_v<const T&, std::string_view>)
    return argument_kind::text;
  else if constexpr (std::is_pointer_v<T>)
    return argument_kind::pointer;
  else
    return std::is_floating_point_v<T> ? argument_kind::floating : argument_kind::integer;
}

/// One argument without its type. The conversion picks the member to read.
struct format_argument {
  static constexpr std::size_t up_to_nul = std::string_view::npos;

  format_argument() = default;

  template <class T>
  explicit format_argument(const T& value) {
    if constexpr (std::is_pointer_v<std::decay_t<T>>) {
      pointer = value;
    } else if constexpr (kind_of_argument<T>() == argument_kind::text) {
      const std::string_view text = value;
      pointer = text.empty() ? "" : text.data();
      length = text.size();
    } else if constexpr (std::is_floating_point_v<T>) {
      floating = static_cast<double>(value);
    } else if constexpr (requires { typename T::period; }) {
      integer = value.count();
    } else {
      integer = static_cast<long long>(value); // NOLINT(bugprone-signed-char-misuse)
    }
  }

  long long integer = 0;
  double floating = 0;
  const void* pointer = nullptr;
  std::size_t length = up_to_nul;
};

/// A format that is only known at run time, and so goes unchecked. Never outside input.
struct runtime_format {
  std::string_view text;
};

/// Not constexpr, so that reaching it is the compile-time error.
void format_does_not_match_its_arguments();

template <class... Args>
struct checked_format {
  consteval checked_format(const char* format) : text(format) {
    if (!matches(text))
      format_does_not_match_its_arguments();
  }
  checked_format(runtime_format format) : text(format.text) {}

  static constexpr bool matches(std::string_view format) {
    constexpr std::array<argument_kind, sizeof...(Args)> kinds{kind_of_argument<Args>()...};
    std::size_t used = 0;
    const auto uses = [&](std::size_t index, argument_kind kind) {
      used = std::max(used, index + 1);
      return index < kinds.size() && kinds[index] == kind;
    };
    format_parser parser(format);
    while (const auto segment = parser.next()) {
      const auto& directive = segment->directive;
      if (!directive)
        continue;
      for (const auto& star : {directive->width_argument, directive->precision_argument})
        if (star && !uses(*star, argument_kind::integer))
          return false;
      if (directive->conversion == 'n' ||
          !uses(directive->argument, kind_for_conversion(directive->conversion)))
        return false;
    }
    return !parser.failed() && used == kinds.size();
  }

  std::string_view text;
};

/// The parameter type for a format that is followed by `const Args&...`.
template <class... Args>
using format_string = checked_format<std::type_identity_t<Args>...>;

/// Takes a piece of output and returns how much of it it took; less than all stops the output.
using format_sink = function_ref<std::size_t(std::string_view)>;

/// Returns the number of characters that the sink took.
std::size_t format_engine(format_sink sink, std::string_view format,
                          std::span<const format_argument> arguments);

template <class... Args>
std::size_t format_to(format_sink sink, format_string<Args...> format, const Args&... args) {
  const std::array<format_argument, sizeof...(Args)> arguments{format_argument(args)...};
  return format_engine(sink, format.text, arguments);
}

/// A sink that fills a buffer, keeping its last byte for the NUL that always follows the text.
class buffer_sink {
public:
  explicit buffer_sink(std::span<char> buffer);
  std::size_t operator()(std::string_view piece) const;
  std::string_view text() const { return {buffer_.data(), used_}; }

private:
  std::span<char> buffer_;
  mutable std::size_t used_ = 0;
};

/// A sink that writes to a stream.
struct stream_sink {
  std::size_t operator()(std::string_view piece) const {
    return std::fwrite(piece.data(), 1, piece.size(), stream);
  }
  std::FILE* stream;
};

template <class... Args>
void print(std::FILE* stream, format_string<Args...> format, const Args&... args) {
  format_to(stream_sink{stream}, format, args...);
}

template <class String, class... Args>
void append_format(String& text, format_string<Args...> format, const Args&... args) {
  const auto sink = [&](std::string_view piece) {
    text.append(piece);
    return piece.size();
  };
  format_to(sink, format, args...);
}

/// For the command. The library has wexa::format(), on its own allocator.
template <class... Args>
std::string format(format_string<Args...> format, const Args&... args) {
  std::string text;
  append_format(text, format, args...);
  return text;
}

/// A short text that needs no allocation. What does not fit in `Capacity` - 1 bytes is cut off.
template <std::size_t Capacity>
class fixed_text {
public:
  static constexpr std::size_t capacity = Capacity;

  fixed_text() = default;

  template <class... Args>
  explicit fixed_text(format_string<Args...> format, const Args&... args)
      : size_(format_to(buffer_sink(bytes_), format, args...)) {}

  const char* c_str() const { return bytes_.data(); }
  std::string_view view() const { return {bytes_.data(), size_}; }
  operator std::string_view() const { return view(); }

private:
  std::array<char, Capacity> bytes_{};
  std::size_t size_ = 0;
};

} // namespace wexax
