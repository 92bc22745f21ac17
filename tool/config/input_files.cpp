#include "config/input_files.h"

#include <array>

#include "config/global_config.h"
#include "config/messages.h"

namespace tool {

std::string_view input_display_name(std::string_view name) {
  return name == standard_stream_name ? "<stdin>" : name;
}

stream open_input(const global_config& global, std::string_view name) {
  if (name == standard_stream_name)
    return stream::borrow(global.standard_input);
  return stream::own(global.open_file(std::string(name).c_str(), "rb"));
}

namespace {

enum class read_status { ok, too_long, failed };

/// Appends to `bytes` while it stays shorter than `limit`.
read_status read_below(std::string& bytes, std::FILE* file, std::size_t limit) {
  std::array<char, 65536> block;
  while (const std::size_t count = std::fread(block.data(), 1, block.size(), file)) {
    if (bytes.size() + count >= limit)
      return read_status::too_long;
    bytes.append(block.data(), count);
  }
  return std::ferror(file) ? read_status::failed : read_status::ok;
}

} // namespace

param_result read_file_bytes(std::string& bytes, std::FILE* file) {
  switch (read_below(bytes, file, max_data_size)) {
  case read_status::ok:
    return param_result::ok;
  case read_status::too_long:
    return param_result::no_memory;
  case read_status::failed:
    break;
  }
  return param_result::read_error;
}

void join_lines(std::string& text) {
  std::erase_if(text, [](char c) { return c == '\0' || c == '\r' || c == '\n'; });
}

param_result read_file_text(std::string& text, std::FILE* file) {
  const param_result result = read_file_bytes(text, file);
  join_lines(text);
  return result;
}

line_status read_first_line(std::string& line, std::FILE* file, std::size_t limit) {
  for (int c = 0; (c = std::getc(file)) != EOF && c != '\n';) {
    if (line.size() == limit)
      return line_status::too_long;
    line += static_cast<char>(c);
  }
  if (std::ferror(file))
    return line_status::failed;
  join_lines(line);
  return line_status::ok;
}

param_result read_named_file(const global_config& global, std::string_view name,
                             std::string& content, param_result (*read)(std::string&, std::FILE*)) {
  const stream file = open_input(global, name);
  if (!file) {
    tool_error(global, "Failed to open %s", name);
    return param_result::read_error;
  }
  return read(content, file.get());
}

param_result read_setting_file(const global_config& global, std::string_view option,
                               std::string_view name, std::string& content) {
  const stream file = open_input(global, name);
  if (!file) {
    tool_error(global, "Failed to open %s", name);
    return param_result::read_error;
  }
  const read_status status = read_below(content, file.get(), max_setting_size + 1);
  if (status == read_status::too_long)
    tool_error(global, "--%s: %s is longer than %zu bytes", option, input_display_name(name),
               max_setting_size);
  return status == read_status::ok ? param_result::ok : param_result::read_error;
}

} // namespace tool
