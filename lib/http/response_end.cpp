#include "http/response_end.h"

#include "exchange/send.h"
#include "exchange/setup.h"
#include "http/expect.h"
#include "http/request_body.h"
#include "http/status_line.h"

namespace wexa {
namespace {

/// Less than this is sent to the end for nothing, which is cheaper than a new connection.
constexpr wexa_off_t little_upload = 2000;

bool resumes_download(const WEXA& transfer) {
  return transfer.state.resume_from != 0 && transfer.state.method == request_method::get;
}

/// Ends the request here. The body stays unread, so the connection is of no further use.
void skip_body(WEXA& transfer) {
  transfer.conn->close_after_use = true;
  transfer.req.receiving = false;
  transfer.req.request_complete = true;
}

void schedule_rewind_if_needed(WEXA& transfer) {
  if (transfer.req.rewind_scheduled || !reader_any_needs_rewind(transfer))
    return;
  info_message(transfer, "Need to rewind upload for next request");
  transfer.req.rewind_scheduled = true;
}

void close_if_body_has_no_end(WEXA& transfer) {
  auto& conn = *transfer.conn;
  if (transfer.req.expected_size != unknown_size || transfer.req.chunked_body ||
      conn.close_after_use || conn.http_version != http_1_1 ||
      transfer.state.method == request_method::head)
    return;
  info_message(transfer, "no chunk, no close, no size. Assume close to signal end");
  conn.close_after_use = true;
}

/// There is no authentication scheme that could answer a 401 or a 407, so they fail too.
bool http_fail_decision(const WEXA& transfer) {
  return transfer.set.fail_on_error && transfer.req.status_code >= http_status::first_error &&
         !nothing_left_to_resume(transfer);
}

void repeat_without_expect(WEXA& transfer) {
  if (transfer.req.upload_bytes_sent == 0 && exp100_is_waiting(transfer)) {
    info_message(transfer, "Got HTTP failure 417 while waiting for a 100");
  } else {
    info_message(transfer, "Got HTTP failure 417 while sending data");
    transfer.conn->close_after_use = true;
    http_judge_upload(transfer);
  }
  transfer.state.expect_off = true;
  transfer.req.next_url = transfer.state.url;
  request_abandon_upload(transfer);
}

void interrupt_upload(WEXA& transfer) {
  if (transfer.req.status_code == http_status::expectation_failed && exp100_present(transfer)) {
    repeat_without_expect(transfer);
  } else if (transfer.set.keep_sending_on_error) {
    info_message(transfer, "HTTP error before end of send, keep sending");
    exp100_go(transfer);
  } else {
    info_message(transfer, "HTTP error before end of send, stop sending");
    transfer.conn->close_after_use = true;
    request_abandon_upload(transfer);
  }
}

/// For a redirect or an error, which may come before the whole body has been sent.
void settle_upload(WEXA& transfer) {
  auto& req = transfer.req;
  if (has_body(transfer.state.method) && !transfer.conn->close_after_use && !req.rewind_scheduled &&
      !request_upload_complete(transfer))
    interrupt_upload(transfer);
  if (req.rewind_scheduled && !request_upload_complete(transfer)) {
    info_message(transfer, "Keep sending data to get tossed away");
    req.sending = true;
  }
}

WEXAcode http_body_start_checks(WEXA& transfer) {
  auto& req = transfer.req;
  if (req.next_url) {
    if (transfer.conn->close_after_use) {
      skip_body(transfer);
    } else {
      req.discard_body = true;
      info_message(transfer, "Ignoring the response-body");
    }
    return WEXAE_OK;
  }
  if (const auto code = check_resumed_download(transfer))
    return code;
  if (transfer.set.condition != time_condition::none && !transfer.state.range &&
      !timecond_met(transfer, req.document_time)) {
    transfer.info.response_code = http_status::not_modified;
    info_message(transfer, "Simulate an HTTP 304 response");
    skip_body(transfer);
  }
  return WEXAE_OK;
}

WEXAcode http_size_check(WEXA& transfer) {
  auto& req = transfer.req;
  if (req.distrust_length || req.chunked_body)
    req.expected_size = req.maxdownload = unknown_size;
  if (req.expected_size == unknown_size)
    return WEXAE_OK;
  const auto limit = transfer.set.max_file_size;
  if (limit != 0 && req.expected_size > limit && !req.discard_body && !req.next_url)
    return fail(transfer, WEXAE_FILE_TOO_LARGE, "Maximum file size exceeded");
  if (req.discard_body)
    info_message(transfer, "setting size while ignoring");
  transfer.progress.download.expect(req.expected_size);
  req.maxdownload = req.expected_size;
  return WEXAE_OK;
}

} // namespace

WEXAcode interim_response_end(WEXA& transfer) {
  auto& req = transfer.req;
  if (!http_status::is_interim(req.status_code))
    return fail(transfer, WEXAE_UNSUPPORTED_PROTOCOL, "Unsupported response code in HTTP response");
  req.header_lines = 0;
  if (req.status_code == http_status::go_on)
    exp100_go(transfer);
  if (req.status_code == http_status::switching_protocols) {
    if (transfer.conn->http_version != http_1_1)
      return fail(transfer, WEXAE_BAD_REPLY, "unexpected 101 response code");
    // What follows is another protocol, and is delivered as the body.
    req.reading_headers = false;
    transfer.conn->close_after_use = true;
  }
  return WEXAE_OK;
}

WEXAcode final_response_end(WEXA& transfer) {
  auto& req = transfer.req;
  req.reading_headers = false;
  close_if_body_has_no_end(transfer);
  if (http_fail_decision(transfer))
    return fail(transfer, WEXAE_HTTP_ERROR_STATUS, "The requested URL returned error: %d",
                req.status_code);

  // The upload may have begun since the Location line came.
  if (req.next_url)
    schedule_rewind_if_needed(transfer);
  if (req.status_code >= http_status::first_redirect)
    settle_upload(transfer);

  if (const auto code = http_body_start_checks(transfer))
    return code;
  const auto code = http_size_check(transfer);
  req.download_complete |= req.body_unwanted || req.maxdownload == 0;
  return code;
}

void http_judge_upload(WEXA& transfer) {
  schedule_rewind_if_needed(transfer);
  auto& req = transfer.req;
  const auto length = reader_body_length(transfer);
  const auto remain = length < 0 ? unknown_size : length - req.upload_bytes_sent;
  if (transfer.conn->close_after_use || req.upload_finished ||
      (remain >= 0 && remain < little_upload))
    return;
  if (remain >= 0)
    info_message(transfer, "close instead of sending %lld more bytes", remain);
  else
    info_message(transfer, "close instead of sending unknown amount of more bytes");
  transfer.conn->close_after_use = true;
  req.expected_size = 0;
}

bool nothing_left_to_resume(const WEXA& transfer) {
  return resumes_download(transfer) &&
         transfer.req.status_code == http_status::range_not_satisfiable;
}

WEXAcode check_resumed_download(WEXA& transfer) {
  const auto& req = transfer.req;
  if (!resumes_download(transfer) || req.range_confirmed || req.discard_body)
    return WEXAE_OK;
  if (req.expected_size == unknown_size || req.expected_size != transfer.state.resume_from)
    return fail(transfer, WEXAE_RANGE_FAILED,
                "HTTP server does not seem to support byte ranges. Cannot resume.");
  info_message(transfer, "The entire document is already downloaded");
  skip_body(transfer);
  return WEXAE_OK;
}

} // namespace wexa
