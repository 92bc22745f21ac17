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

param_result read_file_bytes(std::string& bytes, std::FILE* file) {
  std::array<char, 65536> block;
  while (const std::size_t count = std::fread(block.data(), 1, block.size(), file)) {
    if (bytes.size() + count >= max_data_size)
      return param_result::no_memory;
    bytes.append(block.data(), count);
  }
  return std::ferror(file) ? param_result::read_error : param_result::ok;
}

param_result read_file_text(std::string& text, std::FILE* file) {
  const param_result result = read_file_bytes(text, file);
  std::erase_if(text, [](char c) { return c == '\0' || c == '\r' || c == '\n'; });
  return result;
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

} // namespace tool
