#include "expand/variables.h"

#include <cstdlib>

#include "config/input_files.h"
#include "config/messages.h"
#include "expand/json.h"
#include "wexax/base64.h"
#include "wexax/scan.h"

namespace tool {
namespace {

using wexax::consume;

constexpr std::size_t max_name_length = 127;
constexpr std::size_t expansion_cap = 10000000;
constexpr std::string_view opening = "{{";
constexpr std::string_view closing = "}}";

constexpr bool is_name_character(char c) {
  return wexax::is_alnum(c) || c == '_';
}

constexpr bool has_valid_length(std::string_view name) {
  return !name.empty() && name.size() <= max_name_length;
}

struct variable_function {
  std::string_view name;
  std::string (*apply)(std::string_view value);
};

constexpr variable_function functions[] = {
    {"trim", [](std::string_view value) { return std::string(wexax::trim(value)); }},
    {"json", json_quote},
    {"url", url_encode},
    {"b64", wexax::b64_from_bytes<std::string>},
};

/// `list` is empty or of the form ":trim:url".
param_result apply_functions(const global_config& global, std::string_view list,
                             std::string& value) {
  for (auto rest = list; consume(rest, ':');) {
    const auto name = wexax::take_until(rest, ":}");
    const auto* function = std::ranges::find(functions, name, &variable_function::name);
    if (function == std::end(functions)) {
      tool_error(global, "unknown variable function in '%s'", list);
      return param_result::expand_error;
    }
    value = function->apply(value);
    if (value.size() >= expansion_cap) // a chain of encodings grows exponentially
      return param_result::no_memory;
  }
  return param_result::ok;
}

class expansion {
public:
  expansion(const global_config& global, std::string_view text) : global_(global), text_(text) {}

  param_result run() {
    auto rest = text_;
    while (find_reference(rest)) {
      const auto reference = wexax::take(rest, rest.find(closing) + closing.size());
      if (const auto result = append_reference(reference); failed(result))
        return result;
      if (output.size() >= expansion_cap)
        return param_result::no_memory;
    }
    output += rest;
    return replaced && output.size() >= expansion_cap ? param_result::no_memory : param_result::ok;
  }

  std::string output;
  bool replaced = false;

private:
  /// Copies what stands before the next complete reference, and tells whether there is one.
  bool find_reference(std::string_view& rest) {
    for (;;) {
      const auto before = wexax::take(rest, rest.find(opening));
      output += before;
      if (rest.empty())
        return false;
      if (!before.ends_with('\\'))
        break;
      output.pop_back();
      output += wexax::take(rest, opening.size());
    }
    const bool closed = wexax::contains(rest, closing);
    if (!closed)
      tool_warning(global_, "missing close '}}' in '%s'", text_);
    return closed;
  }

  param_result append_reference(std::string_view reference) {
    auto inside = reference.substr(opening.size());
    inside.remove_suffix(closing.size());
    const auto name = wexax::take_until(inside, ":");
    if (!has_valid_length(name))
      tool_warning(global_, "bad variable name length '%s'", text_);
    else if (!std::ranges::all_of(name, is_name_character))
      tool_warning(global_, "bad variable name: %s", name);
    else
      return append_value(name, inside);
    output += reference;
    return param_result::ok;
  }

  param_result append_value(std::string_view name, std::string_view function_list) {
    const auto variable = global_.variables.find(name);
    auto value = variable == global_.variables.end() ? std::string() : variable->second;
    if (const auto result = apply_functions(global_, function_list, value); failed(result))
      return result;
    if (wexax::contains(value, '\0')) {
      tool_error(global_, "variable contains null byte");
      return param_result::expand_error;
    }
    output += value;
    replaced = true;
    return param_result::ok;
  }

  const global_config& global_;
  std::string_view text_;
};

} // namespace

param_result variable_set(global_config& global, std::string_view definition) {
  auto rest = definition;
  const bool imported = consume(rest, '%');
  const std::string name(wexax::take_while(rest, is_name_character));
  if (!has_valid_length(name)) {
    tool_warning(global, "Bad variable name length (%zd), skipping", name.size());
    return param_result::ok;
  }

  std::string value;
  if (const char* inherited = imported ? std::getenv(name.c_str()) : nullptr) {
    value = inherited;
  } else if (imported && rest.empty()) {
    tool_error(global, "Variable '%s' import fail, not set", name);
    return param_result::expand_error;
  } else if (consume(rest, '=')) {
    value = rest;
  } else if (!consume(rest, '@')) {
    tool_warning(global, "Bad --variable syntax, skipping: %s", definition);
    return param_result::ok;
  } else if (const auto result = read_setting_file(global, "variable", rest, value);
             failed(result)) {
    return result;
  }

  if (!global.variables.insert_or_assign(name, std::move(value)).second)
    tool_note(global, "Overwriting variable '%s'", name);
  return param_result::ok;
}

param_result variable_expand(const global_config& global, std::string& text) {
  expansion expanded(global, text);
  const auto result = expanded.run();
  if (!failed(result) && expanded.replaced)
    text = std::move(expanded.output);
  return result;
}

} // namespace tool
