#include "base/print.h"

#include <array>
#include <bitset>
#include <optional>

#include <sys/types.h>

namespace wexa {
namespace {

using namespace wexax;

constexpr std::size_t max_segments = 128;

/// What must be known of an argument to fetch it.
struct argument_type {
  char conversion;
  length_modifier length;
};

/// With positions, arguments are not used in their order. So all their types are gathered first.
class argument_types {
public:
  /// Fails for a faulty format.
  bool gather(std::string_view format) {
    format_parser parser(format);
    std::size_t segments = 0;
    while (const auto segment = parser.next()) {
      if (++segments > max_segments || (segment->directive && !add(*segment->directive)))
        return false;
    }
    // An argument whose type is unknown could not be stepped over.
    return !parser.failed() && std::ranges::all_of(used(), &argument_type::conversion);
  }

  std::span<const argument_type> used() const { return std::span(types_).first(count_); }

private:
  bool add(const format_directive& directive) {
    if (!add_star(directive.width_argument, widths_) ||
        !add_star(directive.precision_argument, precisions_))
      return false;
    add(directive.argument, {directive.conversion, directive.length});
    return true;
  }

  bool add_star(std::optional<int> index, std::bitset<max_format_arguments>& seen) {
    if (!index)
      return true;
    add(*index, {'d', length_modifier::none});
    const bool repeated = seen[*index];
    seen.set(*index);
    return !repeated;
  }

  void add(std::size_t index, argument_type type) {
    types_[index] = type;
    count_ = std::max(count_, index + 1);
  }

  std::array<argument_type, max_format_arguments> types_{};
  std::bitset<max_format_arguments> widths_;
  std::bitset<max_format_arguments> precisions_;
  std::size_t count_ = 0;
};

class argument_reader {
public:
  explicit argument_reader(std::va_list arguments) { va_copy(arguments_, arguments); }
  argument_reader(const argument_reader&) = delete;
  argument_reader& operator=(const argument_reader&) = delete;
  ~argument_reader() { va_end(arguments_); }

  format_argument fetch(argument_type type) {
    const auto kind = kind_for_conversion(type.conversion);
    if (kind == argument_kind::integer)
      return fetch_integer(type);
    if (kind != argument_kind::floating)
      return next<const void*>();
    return type.length == length_modifier::long_double ? next<long double>() : next<double>();
  }

private:
  template <class T>
  format_argument next() {
    return format_argument(va_arg(arguments_, T));
  }

  template <class Signed>
  format_argument next_integer(char conversion) {
    return contains("di", conversion) ? next<Signed>() : next<std::make_unsigned_t<Signed>>();
  }

  format_argument fetch_integer(argument_type type) {
    switch (type.conversion == 'c' ? length_modifier::none : type.length) {
    case length_modifier::very_wide:
      return next_integer<long long>(type.conversion);
    case length_modifier::wide: // NOLINT(bugprone-branch-clone): ssize_t need not be long
      return next_integer<long>(type.conversion);
    case length_modifier::size:
      return next_integer<ssize_t>(type.conversion);
    default:
      return next_integer<int>(type.conversion);
    }
  }

  std::va_list arguments_;
};

} // namespace

std::size_t format_va(format_sink sink, std::string_view format, std::va_list arguments) {
  argument_types types;
  if (!types.gather(format))
    return 0;
  std::array<format_argument, max_format_arguments> values;
  argument_reader reader(arguments);
  std::ranges::transform(types.used(), values.begin(),
                         [&](argument_type type) { return reader.fetch(type); });
  return format_engine(sink, format, std::span(values).first(types.used().size()));
}

} // namespace wexa
