// The options that steer the command itself: help, tracing, pacing and configuration.
#include <algorithm>

#include "config/messages.h"
#include "expand/variables.h"
#include "options/config_file.h"
#include "options/handlers.h"
#include "wexax/number.h"
#include "wexax/scan.h"

namespace tool::handle {
namespace {

using std::chrono::milliseconds;

constexpr long highest_parallel_max = 300;
constexpr int highest_verbosity = 4;

/// Keeps "ids" and "time" for the command, and passes the other words to the library.
param_result apply_trace_words(global_config& global, std::string_view words) {
  while (!words.empty()) {
    const std::string word(wexax::take_until(words, ", "));
    wexax::take(words, 1);
    std::string_view name = word;
    const bool on = wexax::consume(name, '+') || !wexax::consume(name, '-');
    if (wexax::equal_ignoring_case(name, "all"))
      global.trace_ids = global.trace_time = on;

    if (wexax::equal_ignoring_case(name, "ids"))
      global.trace_ids = on;
    else if (wexax::equal_ignoring_case(name, "time"))
      global.trace_time = on;
    else if (!name.empty() && wexa_library_trace(word.c_str()))
      return param_result::no_memory;
  }
  return param_result::ok;
}

bool overrides_trace(const global_config& global, trace_format format) {
  return global.trace_type != trace_format::none && global.trace_type != format;
}

param_result dump_trace(const option_call& call, trace_format format) {
  if (const auto result = set_text<&global_config::trace_dump>(call); failed(result))
    return result;
  if (overrides_trace(call.global, format))
    tool_warning(call.global, "--%s overrides an earlier trace/verbose option", call.name);
  call.global.trace_type = format;
  return param_result::ok;
}

param_result raise_verbosity(global_config& global) {
  if (global.verbosity == highest_verbosity)
    return param_result::ok;
  switch (++global.verbosity) {
  case 1:
    if (overrides_trace(global, trace_format::plain))
      tool_warning(global, "-v, --verbose overrides an earlier trace option");
    global.trace_dump = error_stream_name;
    global.trace_type = trace_format::plain;
    return param_result::ok;
  case 2:
    return apply_trace_words(global, "ids,time,protocol");
  case 3:
    global.trace_type = trace_format::ascii;
    return apply_trace_words(global, "ssl,read,write");
  default:
    return apply_trace_words(global, "network");
  }
}

std::optional<milliseconds> rate_unit(std::string_view text) {
  using namespace std::chrono_literals;
  constexpr std::pair<char, milliseconds> units[] = {{'s', 1s}, {'m', 1min}, {'h', 1h}, {'d', 24h}};
  for (const auto& [letter, length] : units)
    if (text.starts_with(letter))
      return length;
  return std::nullopt;
}

/// Reads what follows the slash of a rate, such as "m" or "15s".
param_result parse_period(const global_config& global, std::string_view text, milliseconds& out) {
  const auto digits = wexax::take_while(text, wexax::is_digit);
  const auto multiplier = digits.empty() ? 1 : wexax::parse_number<wexa_off_t>(digits);
  if (!multiplier)
    return param_result::bad_use;
  const auto unit = rate_unit(text);
  if (!unit) {
    tool_error(global, "unsupported --rate unit");
    return param_result::bad_use;
  }
  if (*multiplier > max_milliseconds / unit->count()) {
    tool_error(global, "too large --rate unit");
    return param_result::number_too_large;
  }
  out = *multiplier * *unit;
  return param_result::ok;
}

} // namespace

param_result config(const option_call& call) {
  if (config_parse(call.global, call.value))
    return param_result::ok;
  tool_error(call.global, "cannot read config from '%s'", call.value);
  return param_result::read_error;
}

param_result deprecated(const option_call& call) {
  tool_warning(call.global, "--%s is deprecated and has no function anymore", call.name);
  return param_result::ok;
}

param_result help(const option_call& call) {
  if (!call.value.empty())
    call.global.help_category = call.value;
  return param_result::help_requested;
}

param_result manual(const option_call& call) {
  tool_warning(call.global, "built-in manual was disabled at build-time");
  return param_result::manual_requested;
}

param_result metalink(const option_call& call) {
  tool_error(call.global, "--metalink is disabled");
  return param_result::bad_use;
}

param_result npn(const option_call& call) {
  tool_warning(call.global, "--npn is no longer supported");
  return param_result::ok;
}

param_result old_ssl_version(const option_call& call) {
  tool_warning(call.global, "Ignores instruction to use SSLv%c", call.name.back());
  return param_result::ok;
}

param_result parallel_max(const option_call& call) {
  long count = 0;
  const param_result result = parse_nonnegative(count, call.value);
  if (!failed(result))
    call.global.parallel_max = count ? std::min(count, highest_parallel_max) : default_parallel_max;
  return result;
}

param_result rate(const option_call& call) {
  constexpr std::size_t max_count_length = 25;
  const auto [count_text, period_text] = wexax::split_at_first(call.value, '/');
  if (count_text.size() > max_count_length)
    return param_result::number_too_large;
  long count = 0;
  if (const auto result = parse_nonnegative(count, std::string(count_text)); failed(result))
    return result;
  if (count == 0)
    return param_result::bad_use;

  milliseconds period{};
  if (const auto result = parse_period(call.global, period_text.value_or("h"), period);
      failed(result))
    return result;
  if (period.count() < count)
    return param_result::number_too_large;
  call.global.ms_per_transfer = period / count;
  return param_result::ok;
}

param_result redirect_stderr(const option_call& call) {
  stderr_redirect(call.global, call.value);
  return param_result::ok;
}

param_result test_event(const option_call& call) {
  tool_warning(call.global, "--test-event is ignored unless a debug build");
  return param_result::ok;
}

param_result trace(const option_call& call) {
  return dump_trace(call, trace_format::binary);
}

param_result trace_ascii(const option_call& call) {
  return dump_trace(call, trace_format::ascii);
}

param_result trace_config(const option_call& call) {
  return apply_trace_words(call.global, call.value);
}

param_result variable(const option_call& call) {
  return variable_set(call.global, call.value);
}

param_result verbose(const option_call& call) {
  // Only the letters of one word add up: "-vv" is the second level, "-v -v" the first.
  if (call.first_in_word) {
    call.global.verbosity = 0;
    if (const auto result = apply_trace_words(call.global, "-all"); failed(result))
      return result;
  }
  if (call.on)
    return raise_verbosity(call.global);
  call.global.trace_type = trace_format::none;
  return param_result::ok;
}

} // namespace tool::handle
