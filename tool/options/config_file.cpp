#include "options/config_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include "config/input_files.h"
#include "config/messages.h"
#include "options/command_line.h"
#include "wexax/scan.h"

namespace tool {
namespace {

constexpr int max_config_depth = 10;

struct search_row {
  const char* variable;
  std::string_view suffix;
  bool is_xdg;
};

constexpr search_row search_table[] = {
    {"WEXA_HOME", "", false},        {"XDG_CONFIG_HOME", "", true}, {"HOME", "", false},
    {"WEXA_HOME", "/.config", true}, {"HOME", "/.config", true},
};

optional_text readable_file(std::string_view directory, std::string_view name) {
  std::string path = wexax::format("%s/%s", directory, name);
  const wexax::unique_fd file(::open(path.c_str(), O_RDONLY));
  return file ? optional_text(std::move(path)) : std::nullopt;
}

char unescape(char c) {
  constexpr std::string_view letters = "nrtv";
  constexpr std::string_view meanings = "\n\r\t\v";
  const std::size_t index = letters.find(c);
  return index == letters.npos ? c : meanings[index];
}

/// Reads from after an opening quote up to the closing one.
std::string unquote(std::string_view text) {
  std::string value;
  for (; !text.empty() && text.front() != '"'; wexax::take(text, 1)) {
    if (!wexax::consume(text, '\\'))
      value += text.front();
    else if (!text.empty())
      value += unescape(text.front());
  }
  return value;
}

enum class line_status { read, end_of_file, failed };

line_status read_line(std::FILE* file, std::string& line) {
  line.clear();
  for (int c = 0; c != '\n' && (c = std::getc(file)) != EOF;) {
    line += static_cast<char>(c);
    if (line.size() == max_setting_size)
      return line_status::failed;
  }
  if (std::ferror(file))
    return line_status::failed;
  return line.empty() ? line_status::end_of_file : line_status::read;
}

param_result apply_line(global_config& global, const config_line& line) {
  const option_outcome outcome = option_handle(global, line.option, line.parameter);
  if (outcome.result == param_result::next_operation) {
    if (global.last().urls.urls_given > 0)
      global.add_operation();
    return param_result::ok;
  }
  if (failed(outcome.result))
    return is_request(outcome.result) ? param_result::ok : outcome.result;
  const bool left_over = !outcome.used_next_word && line.parameter && !line.parameter->empty();
  return left_over ? param_result::trailing_garbage : param_result::ok;
}

bool apply_lines(global_config& global, std::FILE* file, const std::string& path) {
  std::string text;
  for (std::size_t number = 1;; ++number) {
    if (const line_status status = read_line(file, text); status != line_status::read)
      return status == line_status::end_of_file;
    const auto line = parse_config_line(text);
    if (!line)
      continue;
    if (line->has_more_words) {
      tool_warning(global, "%s:%d: warning: '%s' uses unquoted whitespace", path, number,
                   line->option);
      tool_warning(global, "This may cause side-effects. Consider using double quotes?");
    }
    if (const param_result result = apply_line(global, *line); failed(result)) {
      tool_error(global, "%s:%d: '%s' %s", input_display_name(path), number, line->option,
                 param_error_text(result));
      return false;
    }
  }
}

} // namespace

std::optional<config_line> parse_config_line(std::string_view line) {
  // No word of a command line can hold a NUL, so no option is prepared for one.
  line = wexax::trim_front(wexax::split_at_first(line, '\0').before);
  // Nor is the line end part of a value, even of one whose closing quote is missing.
  for (const char end : {'\n', '\r'})
    if (line.ends_with(end))
      line.remove_suffix(1);
  if (line.empty() || wexax::contains("#/*", line.front()))
    return std::nullopt;

  const auto is_separator = [dashed = line.front() == '-'](char c) {
    return wexax::is_space(c) || (!dashed && (c == '=' || c == ':'));
  };
  config_line parsed{wexax::take_while(line, [&](char c) { return !is_separator(c); })};
  wexax::take_while(line, is_separator);
  if (wexax::consume(line, '"')) {
    // An empty parameter counts as none, so that an option that needs one says so.
    if (std::string value = unquote(line); !value.empty())
      parsed.parameter = std::move(value);
  } else if (!line.empty()) {
    parsed.parameter = wexax::take_while(line, [](char c) { return !wexax::is_space(c); });
    line = wexax::trim_front(line);
    parsed.has_more_words = !line.empty() && line.front() != '#';
  }
  return parsed;
}

optional_text config_find(std::string_view name, search_scope scope) {
  bool xdg_allowed = scope == search_scope::also_xdg;
  for (const search_row& row : search_table) {
    optional_text directory = environment(row.variable);
    if (!directory || (row.is_xdg && !std::exchange(xdg_allowed, false)))
      continue;
    if (auto path = readable_file(directory->append(row.suffix), name.substr(row.is_xdg ? 1 : 0)))
      return path;
  }
  const passwd* account = ::getpwuid(::geteuid());
  if (!account || !account->pw_dir || !*account->pw_dir)
    return std::nullopt;
  return readable_file(account->pw_dir, name);
}

bool config_parse(global_config& global, const std::string& path) {
  if (global.config_depth == max_config_depth)
    return false;
  ++global.config_depth;
  const wexax::scope_exit leave([&] { --global.config_depth; });
  const stream file = open_input(global, path);
  return file && apply_lines(global, file.get(), path);
}

void config_parse_default(global_config& global) {
  if (const optional_text path = config_find(".wexarc", search_scope::also_xdg))
    static_cast<void>(config_parse(global, *path));
}

} // namespace tool
