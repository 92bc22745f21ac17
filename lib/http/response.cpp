#include "http/response.h"

#include "http/inflate_writer.h"
#include "http/response_end.h"
#include "http/response_fields.h"
#include "http/status_line.h"
#include "net/connection.h"

namespace wexa {
namespace {

constexpr std::size_t max_response_header_bytes = 307200;
constexpr std::size_t max_transfer_header_bytes = 20 * max_response_header_bytes;
/// A first line is judged in steps of this size, since it may be an HTTP/0.9 body of any length.
constexpr std::size_t first_line_step = 1024;

WEXAcode http_header_size_add(WEXA& transfer, std::size_t count) {
  auto& req = transfer.req;
  transfer.info.header_size += count;
  req.all_header_bytes += count;
  req.header_bytes += count;
  if (http_status::is_interim(req.status_code))
    req.interim_header_bytes = req.header_bytes;

  const auto check = [&](std::size_t bytes, std::size_t limit) {
    return bytes <= limit ? WEXAE_OK
                          : fail(transfer, WEXAE_RECV_FAILED,
                                 "Too large response headers: %zu > %u", bytes, limit);
  };
  const auto code = check(req.all_header_bytes, max_response_header_bytes);
  return code ? code : check(transfer.info.header_size, max_transfer_header_bytes);
}

WEXAcode write_header_line(WEXA& transfer, write_kind kind, std::string_view line) {
  debug_output(transfer, WEXADEBUG_HEADER_IN, line);
  const auto code = client_write(transfer, kind, line);
  return code ? code : http_header_size_add(transfer, line.size());
}

WEXAcode http_status_checks(WEXA& transfer, int version, int code) {
  auto& req = transfer.req;
  req.status_code = code;
  if (version != http_1_0 && version != http_1_1)
    return fail(transfer, WEXAE_UNSUPPORTED_PROTOCOL,
                "Unsupported HTTP version (%u.%d) in response", version / 10, version % 10);

  transfer.info.response_code = code;
  transfer.info.http_version = transfer.conn->http_version = version;
  if (auto& lowest = transfer.state.lowest_http_version; lowest == 0 || version < lowest)
    lowest = version;
  if (version == http_1_0) {
    info_message(transfer, "HTTP 1.0, assume close after body");
    transfer.conn->close_after_use = true;
  }

  req.discard_body |= nothing_left_to_resume(transfer);
  req.no_response_body = http_status::is_interim(code);
  if (code == http_status::no_content || code == http_status::not_modified) {
    req.expected_size = req.maxdownload = 0;
    req.no_response_body = true;
  }
  if (code == http_status::not_modified && transfer.set.condition != time_condition::none)
    transfer.info.condition_unmet = true;
  return WEXAE_OK;
}

WEXAcode apply_status_line(WEXA& transfer, std::string_view line) {
  const auto status = parse_status_line(line, transfer.set.status_aliases);
  switch (status.outcome) {
  case status_line::parsed:
    return http_status_checks(transfer, status.version, status.code);
  case status_line::bad_subversion:
    return fail(transfer, WEXAE_UNSUPPORTED_PROTOCOL, "Unsupported HTTP/1 subversion in response");
  case status_line::bad_version:
    return fail(transfer, WEXAE_UNSUPPORTED_PROTOCOL, "Unsupported HTTP version in response");
  default:
    return WEXAE_BAD_REPLY;
  }
}

/// `number` counts from 1, the status line.
WEXAcode http_header_check(WEXA& transfer, std::string_view line, int number) {
  if (contains(line, '\0'))
    return fail(transfer, WEXAE_BAD_REPLY, "Nul byte in header");
  const bool continues_field = number > 2 && is_blank(line.front());
  if (number > 1 && !continues_field && !contains(line, ':'))
    return fail(transfer, WEXAE_BAD_REPLY, "Header without colon");
  return WEXAE_OK;
}

/// An interim response is acted on once it is written. A final one is written after it was acted
/// on, so that the header callback finds the outcome in the transfer's information.
WEXAcode http_headers_end(WEXA& transfer, std::string_view empty_line) {
  if (transfer.req.status_code < http_status::ok) {
    const auto code =
        write_header_line(transfer, write_kind::header | write_kind::interim, empty_line);
    return code ? code : interim_response_end(transfer);
  }
  const auto code = final_response_end(transfer);
  const auto written = write_header_line(transfer, write_kind::header, empty_line);
  return code ? code : written;
}

WEXAcode http_header_line(WEXA& transfer, std::string_view line) {
  if (line.front() == '\r' || line.front() == '\n')
    return http_headers_end(transfer, line);

  const int number = ++transfer.req.header_lines;
  const bool is_status = number == 1;
  if (const auto code = is_status ? apply_status_line(transfer, line) : WEXAE_OK)
    return code;
  if (const auto code = http_header_check(transfer, line, number))
    return code;
  if (const auto code = is_status ? WEXAE_OK : http_header_field(transfer, line))
    return code;

  auto kind = is_status ? write_kind::header | write_kind::status : write_kind::header;
  if (http_status::is_interim(transfer.req.status_code))
    kind = kind | write_kind::interim;
  return write_header_line(transfer, kind, line);
}

/// The response does not start with a status line. In HTTP/0.9, `start` is the start of the body.
WEXAcode headless_response(WEXA& transfer, std::string_view start) {
  transfer.conn->close_after_use = true;
  transfer.req.reading_headers = false;
  if (transfer.conn->http_version >= http_1_0)
    return fail(transfer, WEXAE_BAD_REPLY, "Invalid status line");
  if (!transfer.set.http09_allowed)
    return fail(transfer, WEXAE_UNSUPPORTED_PROTOCOL, "Received HTTP/0.9 when not allowed");
  if (const auto code = check_resumed_download(transfer))
    return code;
  return client_write(transfer, write_kind::body, start);
}

/// Takes bytes up to the end of one line, and handles the line if that completes it.
WEXAcode http_collect_header(WEXA& transfer, std::string_view& bytes) {
  auto& buffer = transfer.state.header_buffer;
  const bool first_line = transfer.req.header_lines == 0;
  const auto window = first_line ? bytes.substr(0, first_line_step) : bytes;
  const auto line_feed = window.find('\n');
  const bool complete = line_feed != window.npos;
  if (const auto code = buffer.append(take(bytes, complete ? line_feed + 1 : window.size())))
    return code;

  const bool headless =
      first_line &&
      http_status_prefix(buffer.view(), transfer.set.status_aliases) == prefix_match::bad;
  if (!headless && !complete)
    return WEXAE_OK;
  const auto code = headless ? headless_response(transfer, buffer.view())
                             : http_header_line(transfer, buffer.view());
  if (transfer.req.reading_headers)
    buffer.clear();
  else
    buffer.free();
  return code;
}

/// The connection closed before the empty line. Before any status line that is an empty reply,
/// which the done step reports; and a redirect has said all that matters.
WEXAcode head_cut_short(WEXA& transfer) {
  const auto& req = transfer.req;
  transfer.conn->close_after_use = true;
  if (req.header_lines == 0 || http_status::is_interim(req.status_code) || req.next_url)
    return WEXAE_OK;
  if (req.expected_size > 0 && !req.body_unwanted)
    return fail(transfer, WEXAE_PARTIAL_FILE, "transfer closed with %lld bytes remaining to read",
                req.expected_size);
  return fail(transfer, WEXAE_PARTIAL_FILE, "transfer closed with outstanding read data remaining");
}

WEXAcode write_body(WEXA& transfer, std::string_view bytes, bool end_of_stream) {
  if (const auto code = client_write(transfer, body_kind(end_of_stream), bytes))
    return code;
  const bool ended = end_of_stream || transfer.req.download_complete;
  return ended && !transfer.req.discard_body ? inflate_writers_finish(transfer) : WEXAE_OK;
}

} // namespace

WEXAcode http_write_resp(WEXA& transfer, std::string_view bytes, bool end_of_stream) {
  const auto& req = transfer.req;
  while (req.reading_headers && !bytes.empty())
    if (const auto code = http_collect_header(transfer, bytes))
      return code;
  if (req.reading_headers)
    return end_of_stream ? head_cut_short(transfer) : WEXAE_OK;
  if (req.request_complete || (bytes.empty() && !end_of_stream))
    return WEXAE_OK;
  return write_body(transfer, bytes, end_of_stream);
}

} // namespace wexa
