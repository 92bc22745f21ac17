#include "transfer/trace.h"

#include <cerrno>
#include <cstring>

#include "wexax/handles.h"

namespace wexa {
namespace {

constexpr std::size_t max_line_length = 2048;
constexpr std::string_view cut_mark = "...";

struct topic_row {
  std::string_view name;
  std::string_view category;
  bool is_filter;
};

/// In the order of trace_topic.
constexpr topic_row topics[] = {
    {"TCP", "network", true},
    {"UNIX", "network", true},
    {"TCP-ACCEPT", "network", true},
    {"HAPPY-EYEBALLS", "network", true},
    {"SETUP", "protocol", true},
    {"SSL", "network", true},
    {"HTTPS-CONNECT", "protocol", true},
    {"READ", "all", false},
    {"WRITE", "all", false},
    {"FTP", "protocol", false},
};
static_assert(std::size(topics) == static_cast<std::size_t>(trace_topic::ftp) + 1);

/// For the whole process, and meant to be set before any transfer runs.
constinit std::array<bool, std::size(topics)> enabled_topics{};

/// Hands over one line of at most max_line_length characters, with a mark if it is to show a cut.
void put_line(WEXA& transfer, std::string_view prefix, std::string_view format,
              detail::arguments args, bool mark_cut) {
  std::array<char, max_line_length + cut_mark.size()> line;
  const buffer_sink sink(std::span<char>(line).first(max_line_length + (mark_cut ? 1 : 0)));
  auto length = sink(prefix);
  length += format_engine(sink, format, args);
  if (length == max_line_length)
    length += cut_mark.copy(&line[length - 1], cut_mark.size()) - 1;
  line[length++] = '\n';
  detail::put_debug(transfer, WEXADEBUG_TEXT, {line.data(), length});
}

} // namespace

void trace_configure(std::string_view configuration) {
  while (!configuration.empty()) {
    auto word = take_until(configuration, ", ");
    take(configuration, 1);
    const bool on = consume(word, '+') || !consume(word, '-');
    for (std::size_t i = 0; i < std::size(topics); ++i)
      for (const auto name : {topics[i].name, topics[i].category, std::string_view("all")})
        if (equal_ignoring_case(word, name))
          enabled_topics[i] = on;
  }
}

bool topic_enabled(trace_topic topic) {
  return enabled_topics[static_cast<std::size_t>(topic)];
}

void detail::put_debug(WEXA& transfer, WEXAdebugtype type, std::string_view bytes) noexcept {
  const scope_exit restore_errno([saved = errno] { errno = saved; });
  const auto& set = transfer.set;
  if (set.debug_function) {
    const callback_scope scope(transfer);
    set.debug_function(&transfer, type, const_cast<char*>(bytes.data()), bytes.size(),
                       set.debug_data);
  } else if (type <= WEXADEBUG_HEADER_OUT) {
    constexpr std::array prefixes{"* ", "< ", "> "};
    print(set.error_stream, "%s%s", prefixes[type], bytes);
  }
}

void detail::put_failure(WEXA& transfer, std::string_view format, arguments args) noexcept {
  char* error_buffer = transfer.set.error_buffer;
  if (!transfer.set.verbose && !error_buffer)
    return;
  std::array<char, WEXA_ERROR_SIZE> line;
  const auto length = format_engine(buffer_sink(line), format, args);
  if (error_buffer && !std::exchange(transfer.state.error_buffer_written, true))
    std::memcpy(error_buffer, line.data(), length + 1);
  line[length] = '\n';
  debug_output(transfer, WEXADEBUG_TEXT, {line.data(), length + 1});
}

void detail::put_info(WEXA& transfer, std::string_view format, arguments args) noexcept {
  put_line(transfer, "", format, args, true);
}

void detail::put_trace(WEXA& transfer, trace_topic topic, int socket_index, std::string_view format,
                       arguments args) noexcept {
  using prefix = fixed_text<32>;
  const auto& row = topics[static_cast<std::size_t>(topic)];
  put_line(transfer,
           socket_index != 0 ? prefix("[%s-%d] ", row.name, socket_index)
                             : prefix("[%s] ", row.name),
           format, args, !row.is_filter);
}

} // namespace wexa
