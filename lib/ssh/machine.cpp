// The drivers, what all states share, and the two ends of a session.
#include "ssh/machine.h"

#include <algorithm>

#include "base/poll.h"
#include "exchange/setup.h"
#include "ssh/errors.h"

namespace wexa {
namespace {

/// The longest wait between two looks at the limits and the progress.
constexpr milliseconds max_wait = 1s;
constexpr milliseconds disconnect_timeout = 1s;

} // namespace

void ssh_machine::start(ssh_state first) {
  ssh_.state = first;
  ssh_.action_result = WEXAE_OK;
}

// Clearing close_after_use lets the connection outlive this request, so that later ones can skip
// the login.
void ssh_machine::start_connect() {
  conn_.close_after_use = false;
  start(&self::session_start);
}

void ssh_machine::start_request() {
  progress_reset(transfer_);
  // Start from no body at all. Only start_upload() and start_download() set a direction, so a
  // request that fails before them leaves the transfer loop nothing to move.
  xfer_set_no_data(transfer_);
  start(is_sftp() ? &self::sftp_quote_prepare : &self::scp_transfer_start);
}

void ssh_machine::start_done() {
  // With retrying set, after_close is left as it was, so this call does not line up the postquote
  // commands.
  if (!conn_.retrying)
    request().after_close = &self::sftp_postquote_prepare;
  start(is_sftp() ? &self::sftp_handle_close : &self::scp_finish);
}

void ssh_machine::start_disconnect() {
  start(ssh_.sftp ? &self::sftp_shutdown : &self::session_disconnect);
}

void ssh_machine::run() {
  // The flag may still be set from the last wait, or from a read or write through io_outcome(),
  // and would end the loop before its first state.
  ssh_.blocked = false;
  while (!ssh_.state.is_stop() && !ssh_.blocked) {
    const auto perform = ssh_.state.perform; // g++ 12 miscompiles the direct call under UBSan
    const auto next = (this->*perform)();
    if (ssh_.session)
      session().end_call();
    // Stored only after the state has returned, because wait() reads ssh_.state to name the state
    // that is still running. A blocked state is thus stored again and performed first on the next
    // run.
    ssh_.state = next;
  }
}

WEXAcode ssh_machine::run_multi(bool& done) {
  done = false;
  // A server may accept and then say nothing, at any step of the set-up.
  const bool setting_up = !ssh_.connected;
  // Taken before run(), which may finish the set-up. The time limit is checked first, so an
  // expired handshake fails even if the socket has just become ready.
  if (setting_up) {
    const auto now = clock_now();
    if (connect_remaining_ms(transfer_, now) < 0ms)
      return fail(transfer_, WEXAE_TIMED_OUT, "SSH handshake timed out after %lld milliseconds",
                  clock_diff_ms(now, transfer_.progress.request_start));
  }
  run();
  done = ssh_.state.is_stop();
  if (!done && setting_up)
    timer_start(transfer_, connect_remaining_ms(transfer_), timer_id::connect);
  // Until the machine stops, action_result may already hold a failure that waits for a channel to
  // be released, so it is not reported yet.
  return done ? ssh_.action_result : WEXAE_OK;
}

// Runs before looking at the limits, so a machine that stops at once gives its own result even
// when the time is up.
WEXAcode ssh_machine::run_blocking() {
  for (run(); !ssh_.state.is_stop(); run()) {
    const auto now = clock_now();
    if (const auto code = progress_update(transfer_, now))
      return code;
    if (const auto code = low_speed_check(transfer_, now))
      return code;
    const auto left = xfer_remaining_ms(transfer_, now);
    if (left < 0ms)
      return fail(transfer_, WEXAE_TIMED_OUT, "Operation timed out");
    // Here 0 means that no limit is set, not that no time is left. With 5000 ms left the wait is
    // 1000 ms, with 300 ms left it is 300 ms.
    wait_for_socket(left == 0ms ? max_wait : std::min(left, max_wait));
  }
  return ssh_.action_result;
}

void ssh_machine::run_disconnect() {
  const auto started = clock_now();
  for (run(); !ssh_.state.is_stop(); run()) {
    // Measured from the start, so all steps of the disconnect share one second rather than getting
    // one each.
    const auto left = time_left(disconnect_timeout, started, clock_now());
    if (left < 0ms) {
      fail_message(transfer_, "Disconnect timed out");
      return;
    }
    wait_for_socket(left);
  }
}

void ssh_machine::wait_for_socket(milliseconds time) const {
  pollset sockets;
  // The direction comes from libssh2, not from the kind of call: a write may have to wait for
  // incoming packets, for example during a key exchange.
  sockets.add(session().socket(), session().blocked_direction());
  poll(sockets, time);
}

bool ssh_machine::blocks(std::ptrdiff_t answer) {
  if (answer == LIBSSH2_ERROR_EAGAIN)
    return true;
  // A refusal by the SFTP or SCP server leaves the session usable. Once broken is set, idle() is
  // false and the connection serves no further request.
  if (answer < 0 && answer != LIBSSH2_ERROR_SFTP_PROTOCOL && answer != LIBSSH2_ERROR_SCP_PROTOCOL)
    ssh_.broken = true;
  return false;
}

ssh_state ssh_machine::wait() {
  ssh_.blocked = true;
  return ssh_.state;
}

ssh_state ssh_machine::stop_with(WEXAcode code) {
  // A state that returns plain stop leaves this field alone, so the result is then the WEXAE_OK
  // from start() or a code that an earlier state recorded.
  ssh_.action_result = code;
  return stop;
}

ssh_state ssh_machine::tidied(int answer, std::string_view complaint, ssh_state next) {
  if (blocks(answer))
    return wait();
  // The failure is logged but not put in action_result, so tidying up cannot replace the request's
  // own result.
  if (answer < 0)
    info_message(transfer_, "%s: %d %s", complaint, answer, session().error_text());
  return next;
}

io_result ssh_machine::io_outcome(std::ptrdiff_t answer) {
  session().end_call();
  ssh_.blocked = blocks(answer);
  // LIBSSH2_ERROR_EAGAIN is negative too and leaves this way; callers tell it apart with
  // would_block(). An answer of 0 is a success that moved nothing.
  if (answer < 0)
    return io_result::failed(ssh_error_to_result(static_cast<int>(answer)));
  return io_result::moved(static_cast<std::size_t>(answer));
}

ssh_state ssh_machine::start_upload() {
  transfer_.progress.upload.expect(transfer_.state.upload_size);
  xfer_set_main_socket(transfer_, io_direction::out, unknown_size, false);
  return stop;
}

ssh_state ssh_machine::start_download(wexa_off_t length) {
  // The server has just answered, so an empty file is no reason to try another connection.
  conn_.reused = false;
  // scp_finish() compares this with the bytes received, to decide whether the sender's status byte
  // is next in the channel.
  transfer_.req.maxdownload = length;
  xfer_set_main_socket(transfer_, io_direction::in, length, false);
  return stop;
}

ssh_state ssh_machine::session_start() {
  if (!ssh_library_start() || !ssh_.session.emplace(conn_[socket_index::primary].socket).get())
    return stop_with(fail(transfer_, WEXAE_INIT_FAILED, "Failure initialising ssh session"));
  // Compression is negotiated in the handshake, so the flag must be set before it. A failure only
  // costs the compression.
  if (transfer_.set.ssh_compression &&
      libssh2_session_flag(session().get(), LIBSSH2_FLAG_COMPRESS, 1) < 0)
    info_message(transfer_, "Failed to enable compression for ssh session");
  // The check is kept in ssh_conn because it spans several states: it sets the preferred host key
  // methods before the handshake, and hostkey_check() uses it afterwards.
  const auto& check = ssh_.host_check.emplace(transfer_, ssh_.host_policy, session());
  if (const auto code = check.prefer_known_methods(transfer_))
    return stop_with(code);
  return &self::handshake;
}

ssh_state ssh_machine::handshake() {
  const int answer = session().handshake();
  if (blocks(answer))
    return wait();
  if (answer)
    return stop_with(fail(transfer_, WEXAE_INIT_FAILED, "Failure establishing ssh session: %d, %s",
                          answer, session().error_text()));
  return &self::hostkey_check;
}

ssh_state ssh_machine::hostkey_check() {
  // This stands between the handshake and the login, so no credentials are sent to a server whose
  // key was not accepted.
  const bool accepted = ssh_.host_check->accepts_server(transfer_);
  ssh_.host_check.reset();
  return accepted ? &self::auth_methods : stop_with(WEXAE_PEER_NOT_VERIFIED);
}

ssh_state ssh_machine::session_disconnect() {
  return tidied(libssh2_session_disconnect(session().get(), "Shutdown"),
                "Failed to disconnect libssh2 session", stop);
}

} // namespace wexa
