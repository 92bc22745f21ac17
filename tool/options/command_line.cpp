#include "options/command_line.h"

#include <algorithm>
#include <cstring>

#include "config/messages.h"
#include "expand/variables.h"
#include "options/option_table.h"
#include "wexax/scan.h"

namespace tool {
namespace {

using optional_word = std::optional<std::string_view>;

/// How an option was written.
struct spelling {
  bool on = true;
  bool expand = false;
  bool by_letter = false;
  bool first_in_word = true;
};

void warn_of_likely_typo(const global_config& global, const option_action& action,
                         std::string_view value) {
  constexpr std::string_view left_double_quote = "\xe2\x80\x9c";
  const std::string_view shown = action.is_secret ? "<hidden>" : value;
  if (action.kind == argument_kind::file && value.size() > 1 && value.front() == '-')
    tool_warning(global, "The filename argument '%s' looks like a flag.", shown);
  else if (value.starts_with(left_double_quote))
    tool_warning(global,
                 "The argument '%s' starts with a Unicode quote where maybe an ASCII \" was "
                 "intended?",
                 shown);
}

param_result call_handler(global_config& global, const option_row& row, spelling written,
                          std::string value) {
  const option_action& action = row.action;
  if (written.expand) {
    if (!action.takes_value())
      return param_result::expand_error;
    if (const auto result = variable_expand(global, value); failed(result))
      return result;
  }
  if (action.takes_value())
    warn_of_likely_typo(global, action, value);
  return action.handler({global, global.last(), row.long_name, value, written.on, written.by_letter,
                         written.first_in_word});
}

option_outcome apply(global_config& global, const option_row& row, spelling written,
                     optional_word value) {
  const bool takes_value = row.action.takes_value();
  if (takes_value && !value)
    return {param_result::requires_parameter};
  written.expand = written.expand && value;
  return {call_handler(global, row, written, std::string(value.value_or(""))), takes_value,
          row.action.is_secret ? value->size() : 0};
}

option_outcome apply_long(global_config& global, std::string_view name, optional_word next_word) {
  spelling written;
  written.on = !wexax::consume(name, "no-");
  written.expand = written.on && wexax::consume(name, "expand-");
  const option_row* row = option_lookup_long(name);
  if (!row)
    return {param_result::unknown_option};
  if (!written.on && row->action.kind != argument_kind::boolean)
    return {param_result::not_boolean};
  return apply(global, *row, written, next_word);
}

option_outcome apply_letters(global_config& global, std::string_view letters,
                             optional_word next_word) {
  option_outcome outcome{param_result::unknown_option};
  for (spelling written{.by_letter = true}; !letters.empty(); written.first_in_word = false) {
    const option_row* row = option_lookup_short(wexax::take(letters, 1).front());
    if (!row)
      return {param_result::unknown_option};
    if (row->action.takes_value() && !letters.empty()) {
      outcome = apply(global, *row, written, letters);
      outcome.used_next_word = false;
      break;
    }
    outcome = apply(global, *row, written, next_word);
    if (failed(outcome.result))
      break;
  }
  return outcome;
}

void blank_argument(char* word, std::size_t secret_length) {
  std::fill_n(word + std::strlen(word) - secret_length, secret_length, ' ');
}

param_result start_next_operation(global_config& global) {
  if (global.last().urls.urls_given == 0) {
    tool_error(global, "missing URL before --next");
    return param_result::bad_use;
  }
  global.add_operation();
  return param_result::ok;
}

/// Applies the option at the front of `words`, and moves past it and its value.
param_result take_option(global_config& global, std::span<char* const>& words) {
  const optional_word next_word = words.size() > 1 ? optional_word(words[1]) : std::nullopt;
  const option_outcome outcome = option_handle(global, words[0], next_word);
  const std::size_t last_used = outcome.used_next_word ? 1 : 0;
  blank_argument(words[last_used], outcome.secret_length);
  words = words.subspan(last_used + 1);
  return outcome.result == param_result::next_operation ? start_next_operation(global)
                                                        : outcome.result;
}

/// These cannot work, since the output file must be open before the server has named it.
param_result check_header_name_use(const operation_config& config) {
  if (config.remote_header_name && config.show_headers)
    return param_result::header_name_with_headers;
  if (config.remote_header_name && config.resume_from_current)
    return param_result::header_name_with_resume;
  return param_result::ok;
}

} // namespace

option_outcome option_handle(global_config& global, std::string_view word,
                             optional_word next_word) {
  try {
    if (!wexax::consume(word, "--") && wexax::consume(word, '-'))
      return apply_letters(global, word, next_word);
    return apply_long(global, word, next_word);
  } catch (const std::bad_alloc&) {
    return {param_result::no_memory};
  }
}

param_result parse_args(global_config& global, std::span<char* const> words) {
  for (bool options_ended = false; !words.empty();) {
    const std::string_view word = words.front();
    param_result result = param_result::ok;
    if (options_ended || !word.starts_with('-')) {
      result = option_handle(global, "--url", word).result;
      words = words.subspan(1);
    } else if (word == "--") {
      options_ended = true;
      words = words.subspan(1);
    } else {
      result = take_option(global, words);
    }
    if (failed(result) && !is_request(result))
      tool_usage_hint(global.tool_stderr, "option %s: %s", word, param_error_text(result));
    if (failed(result))
      return result;
  }
  const param_result result = check_header_name_use(global.last());
  if (failed(result))
    tool_usage_hint(global.tool_stderr, "%s", param_error_text(result));
  return result;
}

} // namespace tool
