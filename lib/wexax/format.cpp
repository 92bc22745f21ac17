/*
 * Formats printf-style text piece by piece into a sink. format_engine() takes segments from the
 * parser, writes their plain text and gives each directive to put_directive(), which settles width
 * and precision and then chooses a writer by the kind of argument. Output passes through one
 * `output` object, whose count serves both as the result and as the value for %n. buffer_sink is a
 * sink for a fixed buffer.
 */
#include "wexax/format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace wexax {
namespace {

constexpr std::string_view null_text = "(nil)";

/// Counts what a sink takes, and drops everything once it has stopped.
class output {
public:
  explicit output(format_sink sink) : sink_(sink) {}

  void put(std::string_view piece) {
    if (stopped_ || piece.empty())
      return;
    // A sink says that it is full by taking less than it was offered. The part that it took still
    // counts.
    const auto taken = sink_(piece);
    count_ += taken;
    stopped_ = taken < piece.size();
  }

  void repeat(char c, long long times) {
    std::array<char, 64> block;
    block.fill(c);
    // Zero or negative `times` writes nothing, so callers need not clamp their padding. 150 spaces
    // go out as 64, 64 and 22.
    for (; times > 0 && !stopped_; times -= std::ssize(block))
      put({block.data(), std::min<std::size_t>(times, block.size())});
  }

  std::size_t count() const { return count_; }
  bool stopped() const { return stopped_; }

private:
  format_sink sink_;
  std::size_t count_ = 0;
  bool stopped_ = false;
};

/// Pads as for a text of `length` characters. The quotes do not count towards the width.
void put_padded(output& out, const format_directive& directive, std::string_view text,
                std::size_t length, std::string_view quote = {}) {
  // Signed, because a text longer than the width gives a negative number here, which repeat()
  // ignores.
  const auto padding = directive.width - static_cast<long long>(length);
  out.put(quote);
  out.repeat(' ', directive.left ? 0 : padding);
  out.put(text);
  out.repeat(' ', directive.left ? padding : 0);
  out.put(quote);
}

void put_text(output& out, const format_directive& directive, const format_argument& argument) {
  const std::size_t limit = directive.precision ? *directive.precision : SIZE_MAX;
  const auto* bytes = static_cast<const char*>(argument.pointer);
  if (!bytes) {
    // The null text appears whole or not at all: %.3s gives nothing, %.5s gives "(nil)".
    const auto text = limit >= null_text.size() ? null_text : "";
    return put_padded(out, directive, text, text.size());
  }
  auto length = std::min(argument.length, limit);
  // With a precision, strnlen() looks at no more than `limit` bytes, so the text needs no NUL
  // within them.
  if (argument.length == format_argument::up_to_nul)
    length = directive.precision ? strnlen(bytes, limit) : std::strlen(bytes);
  const bool quoted = directive.alternate || directive.conversion == 'S';
  put_padded(out, directive, {bytes, length}, directive.precision ? limit : length,
             quoted ? "\"" : "");
}

std::string_view sign_text(const format_directive& directive, bool negative) {
  if (negative)
    return "-";
  if (directive.show_sign)
    return "+";
  return directive.space ? " " : "";
}

void put_integer(output& out, const format_directive& directive, long long value) {
  const char conversion = directive.conversion;
  // Only %d and %i have a sign. The others show a negative value's bits as an unsigned number.
  const bool negative = value < 0 && contains("di", conversion);
  // Unsigned subtraction also gives the right magnitude for the lowest long long, which has no
  // positive counterpart.
  const auto magnitude = negative ? 0ULL - value : 0ULL + value;
  const int base = contains("xX", conversion) ? 16 : conversion == 'o' ? 8 : 10;

  // Zero has no digits of its own: the precision supplies them.
  std::array<char, 24> buffer;
  // The longest case is 64 bits in octal, 22 digits, so the buffer suffices.
  char* end = buffer.data();
  if (magnitude != 0)
    end = std::to_chars(end, end + buffer.size(), magnitude, base).ptr;
  if (conversion == 'X')
    std::transform(buffer.data(), end, buffer.data(), ascii_upper);
  const std::string_view digits(buffer.data(), end);

  const long long least_zeros = directive.alternate && base == 8 ? 1 : 0;
  // 42 with %.5d needs three zeros. Zero gets one by default and none with %.0d. The octal
  // alternate form has at least one: 8 with %#o gives "010".
  const auto zeros =
      std::max<long long>(directive.precision.value_or(1) - std::ssize(digits), least_zeros);
  const auto sign = sign_text(directive, negative);
  std::string_view prefix;
  if (directive.alternate && base == 16)
    prefix = conversion == 'X' ? "0X" : "0x";
  const auto padding = std::max<long long>(
      directive.width - zeros - std::ssize(digits) - std::ssize(sign) - std::ssize(prefix), 0);

  out.repeat(' ', directive.left || directive.zero_pad ? 0 : padding);
  out.put(sign);
  out.put(prefix);
  // Zero padding goes between the prefix and the digits: 255 with %#06x gives "0x00ff". Left
  // alignment overrides it.
  out.repeat('0', zeros + (directive.zero_pad && !directive.left ? padding : 0));
  out.put(digits);
  out.repeat(' ', directive.left ? padding : 0);
}

void put_pointer(output& out, format_directive directive, const void* pointer) {
  if (!pointer)
    return put_padded(out, directive, null_text, null_text.size());
  // A pointer is written as a hexadecimal integer with the prefix "0x". The directive is this
  // function's own copy, so it can be changed.
  directive.conversion = 'x';
  directive.alternate = true;
  put_integer(out, directive, reinterpret_cast<std::intptr_t>(pointer));
}

constexpr int max_floating_length = 325;

/// Lowers a precision that would not fit the work area beside the width and the integer part.
int limit_precision(int precision, int width, double value) {
  int limit = max_floating_length - 1;
  if (width > 0 && precision <= width)
    limit -= width;
  // Takes off one for each integer digit after the first: 1234.5 lowers the limit from 324 to 321,
  // and a precision of 400 then becomes 320. Infinity stays infinite when divided, so without the
  // isfinite() test the loop would not end.
  for (; value >= 10 && std::isfinite(value); value /= 10)
    --limit;
  return precision > limit ? std::max(limit - 1, 0) : precision;
}

void put_floating(output& out, const format_directive& directive, double value) {
  const int width = std::min(directive.width, max_floating_length);
  // snprintf() treats a negative precision as one that was not given.
  const int precision =
      directive.precision ? limit_precision(*directive.precision, width, value) : -1;
  // Rebuilds the directive for snprintf(), with width and precision as arguments: left-aligned,
  // signed %e becomes "%-+*.*e".
  const fixed_text<16> format("%%%s%s%s*.*%c", directive.left ? "-" : "",
                              sign_text(directive, false), directive.alternate ? "#" : "",
                              directive.conversion);
  std::array<char, max_floating_length + 1> text{};
  if (std::snprintf(text.data(), text.size(), format.c_str(), width, precision, value) > 0)
    out.put(text.data());
}

template <class Integer>
void store_as(const void* target, std::size_t count) {
  *static_cast<Integer*>(const_cast<void*>(target)) = static_cast<Integer>(count);
}

// The modifier must fit the caller's variable, since it decides how many bytes are written there.
void store_count(length_modifier length, const void* target, std::size_t count) {
  switch (length) {
  case length_modifier::very_wide:
    return store_as<long long>(target, count);
  case length_modifier::wide:
    return store_as<long>(target, count);
  case length_modifier::size:
    return store_as<std::size_t>(target, count);
  case length_modifier::half:
    return store_as<short>(target, count);
  default:
    return store_as<int>(target, count);
  }
}

void put_directive(output& out, format_directive directive,
                   std::span<const format_argument> arguments) {
  const auto argument_at = [&](std::size_t index) {
    // An index past the end gives a default argument instead of a read outside the span.
    return index < arguments.size() ? arguments[index] : format_argument();
  };
  const auto count_at = [&](std::size_t index) {
    // The lower bound is -INT_MAX, not INT_MIN, so that std::abs() below cannot overflow.
    return static_cast<int>(std::clamp<long long>(argument_at(index).integer, -INT_MAX, INT_MAX));
  };
  if (directive.width_argument) {
    const int width = count_at(*directive.width_argument);
    // A negative width argument means left alignment: %*d with -6 and 42 gives "42" and four
    // spaces. A '-' flag in the directive itself is kept.
    directive.left |= width < 0;
    directive.width = std::abs(width);
  }
  if (directive.precision_argument)
    directive.precision = count_at(*directive.precision_argument);
  // A negative precision counts as none.
  if (directive.precision.value_or(0) < 0)
    directive.precision.reset();

  const auto argument = argument_at(directive.argument);
  switch (kind_for_conversion(directive.conversion)) {
  case argument_kind::text:
    return put_text(out, directive, argument);
  case argument_kind::floating:
    return put_floating(out, directive, argument.floating);
  case argument_kind::pointer:
    if (directive.conversion == 'n')
      return store_count(directive.length, argument.pointer, out.count());
    return put_pointer(out, directive, argument.pointer);
  case argument_kind::integer:
    // `c` lives to the end of the if statement, so the view of it stays valid during the call. A
    // NUL is written like any other character.
    if (const auto c = static_cast<char>(argument.integer); directive.conversion == 'c')
      return put_padded(out, directive, {&c, 1}, 1);
    return put_integer(out, directive, argument.integer);
  }
}

} // namespace

std::size_t format_engine(format_sink sink, std::string_view format,
                          std::span<const format_argument> arguments) {
  output out(sink);
  format_parser parser(format);
  while (const auto segment = parser.next()) {
    out.put(segment->text);
    // Checked before the directive, so that once the sink has stopped no later %n stores a count.
    if (out.stopped())
      break;
    if (segment->directive)
      put_directive(out, *segment->directive, arguments);
  }
  return out.count();
}

buffer_sink::buffer_sink(std::span<char> buffer) : buffer_(buffer) {
  // Leaves a valid empty string even if no piece ever arrives.
  if (!buffer_.empty())
    buffer_.front() = '\0';
}

std::size_t buffer_sink::operator()(std::string_view piece) const {
  // An empty buffer has no room even for the NUL, and the size minus one below would wrap around.
  if (buffer_.empty())
    return 0;
  // One byte stays reserved for the NUL. With a buffer of 8, "hello" is taken whole and of "world"
  // only "wo", which tells the caller to stop.
  const auto taken = piece.copy(buffer_.data() + used_, buffer_.size() - 1 - used_);
  used_ += taken;
  buffer_[used_] = '\0';
  return taken;
}

} // namespace wexax
