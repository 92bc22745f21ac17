#include "http/response_fields.h"

#include <array>

#include "base/date.h"
#include "http/decoders.h"
#include "http/fields.h"
#include "http/response_end.h"
#include "http/status_line.h"
#include "net/connection.h"

namespace wexa {
namespace {

WEXAcode on_content_length(WEXA& transfer, std::string_view value) {
  if (transfer.set.ignore_content_length)
    return WEXAE_OK;
  auto& req = transfer.req;
  const auto length = parse_content_length(value);
  // Of two different lengths, there is no telling which one ends the body.
  const bool conflicts =
      req.maxdownload != unknown_size && !(length && length.value == req.maxdownload);
  if (length.status == parse_status::no_number || conflicts)
    return fail(transfer, WEXAE_BAD_REPLY, "Invalid Content-Length: value");
  if (length) {
    req.expected_size = req.maxdownload = length.value;
    return WEXAE_OK;
  }
  if (transfer.set.max_file_size != 0)
    return fail(transfer, WEXAE_FILE_TOO_LARGE, "Maximum file size exceeded");
  transfer.conn->close_after_use = true;
  info_message(transfer, "Overflow Content-Length: value");
  return WEXAE_OK;
}

WEXAcode on_content_encoding(WEXA& transfer, std::string_view value) {
  return transfer.set.accept_encoding ? decoder_stack_build(transfer, value, coding_kind::content)
                                      : WEXAE_OK;
}

WEXAcode on_content_type(WEXA& transfer, std::string_view value) {
  if (!value.empty())
    transfer.info.content_type = value;
  return WEXAE_OK;
}

WEXAcode on_connection(WEXA& transfer, std::string_view value) {
  auto& conn = *transfer.conn;
  if (http_value_has_token(value, "close")) {
    conn.close_after_use = true;
  } else if (conn.http_version == http_1_0 && http_value_has_token(value, "keep-alive")) {
    conn.close_after_use = false;
    info_message(transfer, "HTTP/1.0 connection set to keep alive");
  }
  return WEXAE_OK;
}

WEXAcode on_content_range(WEXA& transfer, std::string_view value) {
  // A 416 means the resumed download is complete only if the resource is not shorter than the
  // part already here; a shorter one was replaced, and what is here is not the server's.
  if (nothing_left_to_resume(transfer)) {
    const auto length = parse_range_length(value);
    if (length && length.value < transfer.state.resume_from)
      return fail(transfer, WEXAE_RESUME_FAILED, "Offset (%lld) was beyond file size (%lld)",
                  transfer.state.resume_from, length.value);
  }
  const auto start = parse_range_start(value);
  if (start && start.value == transfer.state.resume_from)
    transfer.req.range_confirmed = true;
  else if (start.status == parse_status::no_number &&
           transfer.req.status_code < http_status::first_redirect)
    transfer.state.resume_from = 0; // The whole document follows.
  return WEXAE_OK;
}

WEXAcode on_last_modified(WEXA& transfer, std::string_view value) {
  if (transfer.set.condition == time_condition::none && !transfer.set.want_file_time)
    return WEXAE_OK;
  const auto time = date_parse(value);
  transfer.req.document_time = time.value_or(0);
  if (transfer.set.want_file_time)
    transfer.info.file_time = time.value_or(-1);
  return WEXAE_OK;
}

WEXAcode on_location(WEXA& transfer, std::string_view value) {
  auto& req = transfer.req;
  if (!http_status::is_redirect(req.status_code) || req.redirect_location || value.empty())
    return WEXAE_OK;
  req.redirect_location = value;
  if (transfer.set.follow_location) {
    req.next_url = value;
    http_judge_upload(transfer);
    transfer.state.following_redirect = true;
  }
  return WEXAE_OK;
}

WEXAcode on_retry_after(WEXA& transfer, std::string_view value) {
  transfer.info.retry_after = parse_retry_after(value, calendar_now());
  return WEXAE_OK;
}

WEXAcode on_transfer_encoding(WEXA& transfer, std::string_view value) {
  if (transfer.state.method == request_method::head)
    return WEXAE_OK;
  if (const auto code = decoder_stack_build(transfer, value, coding_kind::transfer))
    return code;
  // Without chunks, only the end of the connection ends a body that has a transfer coding.
  if (!transfer.req.chunked_body && transfer.set.transfer_encoding) {
    transfer.conn->close_after_use = true;
    transfer.req.distrust_length = true;
  }
  return WEXAE_OK;
}

struct field_rule {
  std::string_view name;
  enum { always, with_body } applies;
  WEXAcode (*apply)(WEXA& transfer, std::string_view value);
};

constexpr std::array field_rules{
    field_rule{"Content-Length", field_rule::with_body, on_content_length},
    field_rule{"Content-Encoding", field_rule::with_body, on_content_encoding},
    field_rule{"Content-Type", field_rule::always, on_content_type},
    field_rule{"Connection", field_rule::always, on_connection},
    field_rule{"Content-Range", field_rule::with_body, on_content_range},
    field_rule{"Last-Modified", field_rule::with_body, on_last_modified},
    field_rule{"Location", field_rule::always, on_location},
    field_rule{"Retry-After", field_rule::always, on_retry_after},
    field_rule{"Transfer-Encoding", field_rule::with_body, on_transfer_encoding},
};

} // namespace

WEXAcode http_header_field(WEXA& transfer, std::string_view line) {
  const auto name = split_at_first(line, ':').before;
  for (const auto& rule : field_rules)
    if (equal_ignoring_case(name, rule.name) &&
        (rule.applies == field_rule::always || !transfer.req.no_response_body))
      return rule.apply(transfer, http_header_value(line));
  return WEXAE_OK;
}

} // namespace wexa
