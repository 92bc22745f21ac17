// SCP: one channel for each file. The sender follows the file's bytes with a status byte, and the
// receiver answers with one of its own.
#include "ssh/errors.h"
#include "ssh/machine.h"
#include "ssh/paths.h"

namespace wexa {
namespace {

constexpr char status_ok = '\0';

} // namespace

ssh_state ssh_machine::release_with(WEXAcode code) {
  ssh_.action_result = code;
  return &self::scp_channel_release;
}

ssh_state ssh_machine::scp_transfer_start() {
  const auto& state = transfer_.state;
  if (const auto code = scp_request_path(state.path, state.upload, request().path))
    return stop_with(code);
  // SCP moves whole files only. One would end up behind the part that the program has already, or
  // in the place of the file that it was meant to extend.
  if (!state.upload && state.resume_from != 0)
    return stop_with(fail(transfer_, WEXAE_RESUME_FAILED, "SCP cannot resume a download"));
  if (!state.upload)
    return &self::scp_download_open;
  if (transfer_.set.append)
    return stop_with(fail(transfer_, WEXAE_UPLOAD_FAILED, "SCP cannot append to a file"));
  if (state.upload_size < 0)
    return stop_with(
        fail(transfer_, WEXAE_UPLOAD_FAILED, "SCP requires a known file size for upload"));
  // The size goes ahead of the bytes, which converted line ends would outgrow.
  if (state.upload_size > 0 && (transfer_.set.crlf || state.ascii))
    return stop_with(
        fail(transfer_, WEXAE_UPLOAD_FAILED, "SCP cannot convert the line ends of an upload"));
  return &self::scp_upload_open;
}

ssh_state ssh_machine::scp_upload_open() {
  ssh_.channel = libssh2_scp_send64(session().get(), request().path.c_str(),
                                    static_cast<int>(transfer_.set.new_file_perms),
                                    transfer_.state.upload_size, 0, 0);
  const int error = session().outcome(ssh_.channel);
  if (blocks(error))
    return wait();
  if (!error)
    return start_upload();
  auto code = ssh_error_to_result(error);
  if (code == WEXAE_SSH_FAILED || code == WEXAE_REMOTE_FILE_NOT_FOUND)
    code = WEXAE_UPLOAD_FAILED;
  return stop_with(fail(transfer_, code, "%s", session().error_text()));
}

ssh_state ssh_machine::scp_download_open() {
  libssh2_struct_stat status{};
  ssh_.channel = libssh2_scp_recv2(session().get(), request().path.c_str(), &status);
  const int error = session().outcome(ssh_.channel);
  if (blocks(error))
    return wait();
  if (error)
    return stop_with(fail(transfer_, ssh_error_to_result(error), "%s", session().error_text()));
  return start_download(status.st_size);
}

io_result ssh_machine::scp_recv(std::span<char> buffer) {
  return io_outcome(libssh2_channel_read(ssh_.channel, buffer.data(), buffer.size()));
}

io_result ssh_machine::scp_send(std::string_view bytes) {
  if (bytes.empty())
    return io_result::moved(0);
  auto sent = io_outcome(libssh2_channel_write(ssh_.channel, bytes.data(), bytes.size()));
  // libssh2 would wait for ever for room in the window of a receiver that has gone.
  if (sent.would_block() && libssh2_channel_eof(ssh_.channel))
    sent.code = WEXAE_UPLOAD_FAILED;
  return sent;
}

ssh_state ssh_machine::scp_finish() {
  if (!ssh_.channel)
    return stop;
  const auto& req = transfer_.req;
  if (!transfer_.state.upload)
    return req.bytecount == req.maxdownload ? &self::scp_status_read : &self::scp_channel_release;
  if (req.upload_bytes_sent != transfer_.state.upload_size)
    return release_with(fail(transfer_, WEXAE_UPLOAD_FAILED,
                             "SCP upload has %lld bytes, not the %lld that were announced",
                             req.upload_bytes_sent, transfer_.state.upload_size));
  return &self::scp_status_send;
}

ssh_state ssh_machine::scp_status_send() {
  const auto sent = scp_send({&status_ok, 1});
  if (sent.would_block())
    return wait();
  if (sent.code)
    return release_with(sent.code);
  return sent.count ? &self::scp_status_read : &self::scp_status_send;
}

/// A sender that cannot read the file pads it, and a receiver that cannot write it reads on, so
/// only this byte tells.
ssh_state ssh_machine::scp_status_read() {
  const bool upload = transfer_.state.upload;
  char status = status_ok;
  const auto received = scp_recv({&status, 1});
  if (received.would_block())
    return wait();
  if (received.count == 0 || status != status_ok)
    return release_with(fail(transfer_, upload ? WEXAE_UPLOAD_FAILED : WEXAE_PARTIAL_FILE,
                             "SCP server did not confirm the transfer"));
  return upload ? &self::scp_eof_send : &self::scp_status_answer;
}

/// Some senders count the copy as failed without this answer, and then drop the whole connection.
/// The file has come whole all the same, so not being able to answer fails nothing. Once answered,
/// the sender ends the channel, which must be awaited: its last words would otherwise come to an
/// idle connection, which is then taken for dead.
ssh_state ssh_machine::scp_status_answer() {
  const auto sent = scp_send({&status_ok, 1});
  if (sent.would_block())
    return wait();
  if (sent.code) {
    info_message(transfer_, "Failed to confirm the SCP download: %s", session().error_text());
    return &self::scp_channel_release;
  }
  return sent.count ? &self::scp_eof_wait : &self::scp_status_answer;
}

ssh_state ssh_machine::scp_eof_send() {
  return tidied(libssh2_channel_send_eof(ssh_.channel), "Failed to send libssh2 channel EOF",
                &self::scp_eof_wait);
}

ssh_state ssh_machine::scp_eof_wait() {
  return tidied(libssh2_channel_wait_eof(ssh_.channel), "Failed to get channel EOF",
                &self::scp_close_wait);
}

ssh_state ssh_machine::scp_close_wait() {
  return tidied(libssh2_channel_wait_closed(ssh_.channel), "Channel failed to close",
                &self::scp_channel_release);
}

ssh_state ssh_machine::scp_channel_release() {
  const int answer = libssh2_channel_free(ssh_.channel);
  if (answer != LIBSSH2_ERROR_EAGAIN)
    ssh_.channel = nullptr;
  return tidied(answer, "Failed to free libssh2 scp subsystem", stop);
}

} // namespace wexa
