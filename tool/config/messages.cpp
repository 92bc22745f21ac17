#include "config/messages.h"

#include "config/input_files.h"
#include "config/terminal.h"
#include "wexax/scan.h"

namespace tool {

std::string shown_text(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text)
    if (wexax::is_control_or_delete(c))
      wexax::append_format(shown, "\\x%02x", static_cast<unsigned char>(c));
    else
      shown += c;
  return shown;
}

std::string wrap_message(std::string_view prefix, std::string_view text, std::size_t columns) {
  // A terminal with no room beside the prefix is left to do its own wrapping.
  const std::size_t width = columns > prefix.size() ? columns - prefix.size() : text.size();
  std::string lines;
  while (!text.empty()) {
    std::size_t length = width;
    if (text.size() > width) {
      const std::size_t blank = text.find_last_of(" \t", width - 1);
      if (blank != text.npos && blank > 0)
        length = blank + 1;
    }
    lines.append(prefix).append(wexax::take(text, length)) += '\n';
  }
  return lines;
}

void print_wrapped(const global_config& global, std::string_view prefix, std::string_view text) {
  wexax::print(global.tool_stderr, "%s", wrap_message(prefix, text, terminal_columns()));
}

void tool_usage_hint(std::FILE* out) {
  std::fputs("wexa: try 'wexa --help' for more information\n", out);
}

void stderr_redirect(global_config& global, const std::string& name) {
  if (name == standard_stream_name) {
    global.tool_stderr = stdout;
    global.stderr_file.reset();
    return;
  }
  // A failed freopen() closes the stream, so try the name first.
  if (!stream::own(global.open_file(name.c_str(), "w"))) {
    tool_warning(global, "Failed to open %s", name);
    return;
  }
  if (std::freopen(name.c_str(), "w", stderr)) {
    global.tool_stderr = stderr;
    global.stderr_file = name;
  }
}

bool make_error_stream_private(const global_config& global) {
  if (!global.stderr_file || global.tool_stderr != stderr ||
      make_private(::fileno(global.tool_stderr)))
    return true;
  tool_warning(global, "Failed to make %s private, the trace is left out", *global.stderr_file);
  return false;
}

} // namespace tool
