#include "expand/form_field.h"

#include <cerrno>
#include <cstring>

#include "config/input_files.h"
#include "config/messages.h"
#include "wexax/scan.h"

namespace tool {
namespace {

using wexax::consume;
using wexax::is_blank;

constexpr std::size_t max_header_length = 998;
constexpr std::size_t max_main_type_length = 127;

/// Unfolds the lines of a header file and drops its comments.
void parse_header_file(const global_config& global, const std::string& name,
                       std::string_view content, std::vector<std::string>& headers) {
  std::string header;
  bool truncated = false;
  const auto end_header = [&] {
    if (const auto text = wexax::trim_back(header, wexax::is_space); !text.empty())
      headers.emplace_back(text);
    header.clear();
    truncated = false;
  };
  for (int number = 1; !content.empty(); ++number) {
    const auto line = wexax::take_until(content, "\n");
    consume(content, '\n');
    if (!line.empty() && !is_blank(line[0]) && !wexax::is_control(line[0]))
      end_header();
    if (line.starts_with('#'))
      continue;
    const auto room = max_header_length - header.size();
    header += line.substr(0, room);
    if (line.size() > room && !std::exchange(truncated, true))
      tool_warning(global, "File %s line %d: header too long (truncated)", name, number);
  }
  end_header();
}

/// A file that cannot be opened only gets a warning.
bool read_header_file(const global_config& global, const std::string& name,
                      std::vector<std::string>& headers) {
  const auto file = stream::own(global.open_file(name.c_str(), "r"));
  if (!file) {
    tool_warning(global, "Cannot read from %s: %s", name, std::strerror(errno));
    return true;
  }
  std::string content;
  if (failed(read_file_bytes(content, file.get()))) {
    tool_error(global, "Header file %s read error: %s", name, std::strerror(errno));
    return false;
  }
  std::erase(content, '\r');
  parse_header_file(global, name, content, headers);
  return true;
}

/// Takes a word in double quotes; nothing when there is none or its closing quote is missing.
optional_text take_quoted(std::string_view& text) {
  auto rest = text;
  if (!consume(rest, '"'))
    return std::nullopt;
  std::string word;
  while (!consume(rest, '"')) {
    if (rest.empty())
      return std::nullopt;
    const bool escaped = rest.starts_with(R"(\\)") || rest.starts_with(R"(\")");
    word += wexax::take(rest, escaped ? 2 : 1).back();
  }
  text = rest;
  return word;
}

/// Takes the "main/sub" that a content type must start with.
bool take_media_type(std::string_view& text) {
  const auto main_type = wexax::take_until(text, "/ ");
  return !main_type.empty() && main_type.size() <= max_main_type_length && consume(text, '/') &&
         !wexax::take_until(text, ";, \n").empty();
}

class value_parser {
public:
  value_parser(const global_config& global, std::string_view& text, value_end end)
      : global_(global), rest_(text), delimiters_(end == value_end::comma ? ";," : ";") {}

  bool parse(form_node& node) {
    node.data = form_param_word();
    while (consume(rest_, ';')) {
      skip_blanks();
      if (!parse_parameter(node))
        return false;
    }
    close_type(node);
    return true;
  }

private:
  bool parse_parameter(form_node& node) {
    if (!open_type_ && take_keyword("type="))
      return open_type();
    if (take_keyword("filename=")) {
      close_type(node);
      node.file_name = form_param_word();
    } else if (take_keyword("encoder=")) {
      close_type(node);
      node.encoder = form_param_word();
    } else if (take_keyword("headers=")) {
      close_type(node);
      if (consume(rest_, '@') || consume(rest_, '<'))
        return read_header_file(global_, form_param_word(), node.headers);
      node.headers.push_back(form_param_word());
    } else if (open_type_) {
      extend_type(open_type_->data());
    } else if (const auto word = form_param_word(); !word.empty()) {
      tool_warning(global_, "skip unknown form field: %s", word);
    }
    return true;
  }

  bool open_type() {
    skip_blanks();
    const char* start = rest_.data();
    if (!take_media_type(rest_)) {
      tool_warning(global_, "Illegally formatted content-type field");
      return false;
    }
    extend_type(start);
    return true;
  }

  void extend_type(const char* start) {
    wexax::take_until(rest_, delimiters_);
    open_type_ = wexax::trim_back(std::string_view(start, rest_.data()), is_blank);
  }

  void close_type(form_node& node) {
    if (open_type_)
      node.content_type = *open_type_;
    open_type_.reset();
  }

  std::string form_param_word() {
    skip_blanks();
    const auto quoted = take_quoted(rest_);
    const auto plain = wexax::take_until(rest_, delimiters_);
    if (!quoted)
      return std::string(wexax::trim_back(plain, is_blank));
    if (!wexax::trim(plain).empty())
      tool_warning(global_, "Trailing data after quoted form parameter");
    return *quoted;
  }

  bool take_keyword(std::string_view keyword) {
    const bool found = wexax::starts_with_ignoring_case(rest_, keyword);
    if (found)
      rest_.remove_prefix(keyword.size());
    return found;
  }

  void skip_blanks() { wexax::take_while(rest_, is_blank); }

  const global_config& global_;
  std::string_view& rest_;
  std::string_view delimiters_;
  /// A type takes in the unknown parameters that follow it, such as ";charset=utf-8".
  std::optional<std::string_view> open_type_;
};

void drop_parameter(const global_config& global, std::string_view what, optional_text& value) {
  if (value)
    tool_warning(global, "Field %s not allowed here: %s", what, *value);
  value.reset();
}

} // namespace

std::optional<form_node> form_param_part(const global_config& global, std::string_view& text,
                                         form_kind kind, value_end end) {
  form_node node{.kind = kind};
  if (!value_parser(global, text, end).parse(node))
    return std::nullopt;
  if (kind == form_kind::group || kind == form_kind::file_contents)
    drop_parameter(global, "filename", node.file_name);
  if (kind == form_kind::group)
    drop_parameter(global, "encoder", node.encoder);
  return node;
}

} // namespace tool
