#include "report/trace.h"

#include <ctime>

#include <sys/time.h>

#include "config/input_files.h"
#include "config/messages.h"
#include "wexax/format.h"
#include "wexax/scan.h"

namespace tool {
namespace {

struct piece_kind {
  std::string_view mark;
  std::string_view headline;
};

/// By WEXAdebugtype.
constexpr piece_kind piece_kinds[] = {
    {"* ", "== Info"},          {"< ", "<= Recv header"}, {"> ", "=> Send header"},
    {"{ ", "<= Recv data"},     {"} ", "=> Send data"},   {"{ ", "<= Recv SSL data"},
    {"} ", "=> Send SSL data"},
};

constexpr std::size_t binary_row_size = 16;
constexpr std::size_t text_row_size = 64;

std::string time_stamp() {
  timeval now{};
  ::gettimeofday(&now, nullptr);
  std::tm local{};
  ::localtime_r(&now.tv_sec, &local);
  return wexax::format("%02d:%02d:%02d.%06ld ", local.tm_hour, local.tm_min, local.tm_sec,
                       now.tv_usec);
}

std::string ids_text(WEXA* handle) {
  const auto transfer = transfer_info<wexa_off_t>(handle, WEXAINFO_XFER_ID).value_or(-1);
  if (transfer < 0)
    return {};
  const auto connection = transfer_info<wexa_off_t>(handle, WEXAINFO_CONN_ID).value_or(-1);
  return connection < 0 ? wexax::format("[%lld-x] ", transfer)
                        : wexax::format("[%lld-%lld] ", transfer, connection);
}

/// A row of a text dump ends early at a CR LF, which is not shown.
std::string_view take_text_row(std::string_view& bytes) {
  constexpr std::string_view line_end = "\r\n";
  const std::size_t length = bytes.substr(0, text_row_size + line_end.size()).find(line_end);
  const std::string_view row = wexax::take(bytes, std::min(length, text_row_size));
  wexax::consume(bytes, line_end);
  return row;
}

void append_hex_cells(std::string& text, std::string_view row) {
  constexpr std::string_view digits = "0123456789abcdef";
  for (const unsigned char byte : row)
    text += {digits[byte / digits.size()], digits[byte % digits.size()], ' '};
  text.append(3 * (binary_row_size - row.size()), ' ');
}

std::string dump_text(std::string_view label, WEXAdebugtype type, std::string_view piece,
                      bool binary) {
  const std::string_view headline = piece_kinds[type].headline;
  if (type == WEXADEBUG_TEXT)
    return wexax::format("%s%s: %s", label, headline, piece);

  std::string text =
      wexax::format("%s%s, %zu bytes (0x%zx)\n", label, headline, piece.size(), piece.size());
  for (std::string_view rest = piece; !rest.empty();) {
    wexax::append_format(text, "%04zx: ", piece.size() - rest.size());
    const std::string_view row = binary ? wexax::take(rest, binary_row_size) : take_text_row(rest);
    if (binary)
      append_hex_cells(text, row);
    for (const char c : row)
      text += c >= ' ' && c <= '~' ? c : '.';
    text += '\n';
  }
  return text;
}

} // namespace

void tracer::write(WEXA* handle, WEXAdebugtype type, std::string_view piece) {
  if (static_cast<std::size_t>(type) >= std::size(piece_kinds))
    return;
  std::FILE* file = destination();
  if (!file)
    return;
  const stream out = stream::borrow(file);
  const std::string label = line_label(handle);
  if (global_.trace_type != trace_format::plain) {
    out.write(dump_text(label, type, piece, global_.trace_type == trace_format::binary));
    out.flush();
    return;
  }
  const std::string line_start = label + std::string(piece_kinds[type].mark);
  const bool data_is_on_screen = global_.is_tty && !trace_stream_.is_owned();
  if (type < WEXADEBUG_DATA_IN)
    out.write(plain_text(line_start, type, piece));
  else if (!trace_data_noted_ && !data_is_on_screen)
    out.write(data_note(line_start, piece.size()));
}

std::FILE* tracer::destination() {
  if (!trace_stream_ && !trace_refused_) {
    const std::string& name = *global_.trace_dump;
    if (name == standard_stream_name)
      trace_stream_ = stream::borrow(stdout);
    else if (name != error_stream_name)
      trace_stream_ = stream::create_private(name.c_str()); // with the headers as they were sent
    if (!trace_stream_) {
      if (name != error_stream_name)
        tool_warning(global_, "Failed to open %s, the trace goes to the error output", name);
      trace_refused_ = !make_error_stream_private(global_);
      if (!trace_refused_)
        trace_stream_ = stream::borrow(global_.tool_stderr);
    }
  }
  return trace_stream_.get();
}

std::string tracer::line_label(WEXA* handle) const {
  return (global_.trace_time ? time_stamp() : "") +
         (global_.trace_ids && handle ? ids_text(handle) : "");
}

std::string tracer::plain_text(std::string_view line_start, WEXAdebugtype type,
                               std::string_view piece) {
  std::string text;
  do {
    // Only a request's head comes as several lines in one piece.
    const std::size_t end = type == WEXADEBUG_HEADER_OUT ? piece.find('\n') : piece.npos;
    const std::string_view line = wexax::take(piece, end == piece.npos ? end : end + 1);
    text.append(trace_mid_line_ ? "" : line_start).append(line);
    trace_mid_line_ = !line.empty() && !line.ends_with('\n');
  } while (!piece.empty());
  trace_data_noted_ = false;
  return text;
}

std::string tracer::data_note(std::string_view line_start, std::size_t size) {
  trace_data_noted_ = true;
  return wexax::format("%s[%zu bytes data]\n",
                       std::exchange(trace_mid_line_, false) ? "" : line_start, size);
}

} // namespace tool
