// The end of a request: the final reply, the checks, and whether the connection may be used again.
#include <array>

#include "ftp/machine.h"
#include "ftp/wildcard.h"

namespace wexa::ftp {
namespace {

/// A router may have dropped the idle control connection during a long transfer, without a word.
constexpr milliseconds final_reply_timeout = 60s;

/// The outcomes that leave the control connection in step with the server.
constexpr std::array harmless_outcomes{WEXAE_OK,
                                       WEXAE_ACCESS_DENIED,
                                       WEXAE_FTP_ACCEPT_FAILED,
                                       WEXAE_FTP_ACCEPT_TIMEOUT,
                                       WEXAE_FTP_BAD_PASV_REPLY,
                                       WEXAE_FTP_TYPE_FAILED,
                                       WEXAE_PARTIAL_FILE,
                                       WEXAE_FTP_RETR_FAILED,
                                       WEXAE_WRITE_FAILED,
                                       WEXAE_UPLOAD_FAILED,
                                       WEXAE_FTP_PORT_FAILED,
                                       WEXAE_RESUME_FAILED,
                                       WEXAE_FILE_TOO_LARGE,
                                       WEXAE_REMOTE_FILE_NOT_FOUND};

/// The reply to QUIT is a courtesy: it may not hold up the end of a transfer that is nearly out of
/// time, nor, when the pool says goodbye on its own, outlast the transfer that used it last.
milliseconds farewell_time(const WEXA& transfer, const connection& conn, time_stamp now) {
  milliseconds limit = shutdown_timeout;
  if (const auto overall = xfer_remaining_ms(transfer, now); overall != 0ms)
    limit = std::min(limit, overall);
  if (transfer.internal && conn.user_deadline)
    limit = std::min(limit, clock_diff_ms(conn.user_deadline, now));
  return limit;
}

} // namespace

WEXAcode machine::done(WEXAcode status, bool premature) {
  if (transfer_.state.wildcard_active)
    wildcard_request_done(transfer_, request_);

  auto result = status;
  if (premature || std::ranges::count(harmless_outcomes, status) == 0) {
    give_up_connection();
    end_data_connection();
  } else {
    result = catch_out_of_memory(WEXAE_OUT_OF_MEMORY, [&] { return complete(status); });
    if (result == WEXAE_OUT_OF_MEMORY)
      give_up_connection();
  }

  // The next request would take a reply that nobody has read for the one to its own command.
  if (request_.final_reply_due || !ftp_.control.overflow().empty())
    conn_.close_after_use = true;
  ftp_.set_state(transfer_, ftp_state::stop);
  trace_state("[%s] done, result=%d", result);
  return result;
}

WEXAcode machine::complete(WEXAcode status) {
  remember_directory();
  if (stopped_midway()) {
    if (const auto code = ftp_.control.send(transfer_, "ABOR")) {
      give_up_connection();
      return fail(transfer_, code, "Failure sending ABOR command: %s", code_text(code));
    }
  }
  end_data_connection();
  if (status)
    return status;

  if (request_.final_reply_due) {
    if (const auto code = read_final_reply(); code || stopped_midway())
      return code;
    if (const auto code = check_sizes())
      return code;
  }
  return run_postquotes();
}

bool machine::stopped_midway() const {
  return request_.stage == data_stage::moving && transfer_.req.maxdownload > 0;
}

void machine::end_data_connection() {
  if (conn_[socket_index::secondary].filters)
    close_data();
}

WEXAcode machine::read_final_reply() {
  reply answer;
  ftp_.control.restart_clock();
  if (const auto code = ftp_.control.await_reply(transfer_, answer, final_reply_timeout)) {
    if (code == WEXAE_TIMED_OUT && !answer)
      fail_message(transfer_, "control connection looks dead");
    give_up_connection();
    return code;
  }
  request_.final_reply_due = false;

  if (stopped_midway()) {
    // Servers differ in how many replies they have for an aborted transfer.
    info_message(transfer_, "partial download completed, closing connection");
    conn_.close_after_use = true;
  }
  if (request_.dont_check || answer.code == reply_code::transfer_complete ||
      answer.code == reply_code::action_complete)
    return WEXAE_OK;
  if (answer.code == reply_code::storage_exceeded)
    return fail(transfer_, WEXAE_REMOTE_DISK_FULL, "Exceeded storage allocation");
  return fail(transfer_, WEXAE_PARTIAL_FILE, "server did not report OK, got %d", answer.code);
}

WEXAcode machine::check_sizes() {
  const auto& req = transfer_.req;
  if (transfer_.state.upload) {
    const auto size = transfer_.state.upload_size;
    if (size != unknown_size && size != req.upload_bytes_sent && !set_.crlf)
      return fail(transfer_, WEXAE_PARTIAL_FILE,
                  "Uploaded unaligned file size (%lld out of %lld bytes)", req.upload_bytes_sent,
                  size);
  } else if (req.expected_size != unknown_size && req.expected_size != req.bytecount &&
             req.maxdownload != req.bytecount) {
    return fail(transfer_, WEXAE_PARTIAL_FILE, "Received only partial file: %lld bytes",
                req.bytecount);
  }
  return WEXAE_OK;
}

void machine::give_up_connection() {
  ftp_.ctl_valid = false;
  conn_.close_after_use = true;
}

void send_quit(WEXA& transfer, connection& conn, ftp_conn& ftp) {
  if (!std::exchange(ftp.ctl_valid, false))
    return;
  if (const auto code = ftp.control.send(transfer, "QUIT")) {
    fail_message(transfer, "Failure sending QUIT command: %s", code_text(code));
    return;
  }
  ftp.set_state(transfer, ftp_state::quit);
  const time_stamp now = clock_now();
  conn.shutdown_timer_start(socket_index::primary, now, farewell_time(transfer, conn, now));
}

WEXAcode read_quit_reply(WEXA& transfer, connection& conn, ftp_conn& ftp, bool& done) {
  done = ftp.state != ftp_state::quit;
  if (done)
    return WEXAE_OK;
  reply answer;
  const auto code = conn.shutdown_remaining_ms(socket_index::primary) < 0ms
                        ? fail(transfer, WEXAE_TIMED_OUT, "server response timeout")
                        : ftp.control.read_farewell(transfer, answer);
  if (code == WEXAE_WOULD_BLOCK || (!code && !answer))
    return WEXAE_OK;
  ftp.set_state(transfer, ftp_state::stop);
  done = true;
  return code;
}

} // namespace wexa::ftp
