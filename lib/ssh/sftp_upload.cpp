// SFTP uploads: from the start, appended or resumed, into directories that may have to be made.
#include <algorithm>

#include "ssh/errors.h"
#include "ssh/machine.h"

namespace wexa {
namespace {

// Appending goes before resuming. A resumed upload does not create the file, as there must be one
// to continue, and it must not truncate it either. Everything else starts from an empty file.
unsigned long open_flags(const WEXA& transfer) {
  if (transfer.set.append)
    return LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | LIBSSH2_FXF_APPEND;
  if (transfer.state.resume_from > 0)
    return LIBSSH2_FXF_WRITE | LIBSSH2_FXF_APPEND;
  return LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | LIBSSH2_FXF_TRUNC;
}

// The general failure is included because some servers give no more exact reason for a missing
// directory.
bool may_lack_directory(unsigned long status) {
  return status == LIBSSH2_FX_NO_SUCH_FILE || status == LIBSSH2_FX_NO_SUCH_PATH ||
         status == LIBSSH2_FX_FAILURE;
}

/// Servers differ in what they say to making a directory that is there.
bool may_exist(unsigned long status) {
  return status == LIBSSH2_FX_FILE_ALREADY_EXISTS || status == LIBSSH2_FX_FAILURE ||
         status == LIBSSH2_FX_PERMISSION_DENIED;
}

} // namespace

ssh_state ssh_machine::sftp_upload_size() {
  wexa_off_t size = 0;
  if (blocks(sftp_size(size)))
    return wait();
  if (size < 0)
    return refuse_size(size);
  // The size takes the place of the negative offset. If the file is missing or its size unknown,
  // this is 0, and the upload starts from the beginning.
  transfer_.state.resume_from = size;
  return &self::sftp_upload_open;
}

// Entered a second time once the missing directories have been made.
ssh_state ssh_machine::sftp_upload_open() {
  const int error =
      sftp_open(open_flags(transfer_), transfer_.set.new_file_perms, LIBSSH2_SFTP_OPENFILE);
  if (blocks(error))
    return wait();
  if (error)
    return upload_refused(error);
  return transfer_.state.resume_from > 0 ? resume_upload() : start_upload();
}

ssh_state ssh_machine::upload_refused(int error) {
  const auto status = sftp_status(error);
  const auto code = sftp_status_to_result(status);
  // A position other than 0 means that the directories have been tried already. The second refusal
  // is then final, which keeps the two states from going round for ever.
  if (request().slash_position != 0)
    return close_with(
        fail(transfer_, code, "Creating the dir/file failed: %s", sftp_status_text(status)));
  if (may_lack_directory(status) && transfer_.set.create_missing_dirs != create_dirs::no &&
      request().path.size() > 1)
    return &self::sftp_mkdirs_next;
  return close_with(fail(transfer_, code, "Upload failed: %s (%lu/%d)",
                         status ? sftp_status_text(status) : "ssh error", status, error));
}

ssh_state ssh_machine::resume_upload() {
  auto& state = transfer_.state;
  // The local input has to be brought to the same offset as the remote file before anything is
  // sent.
  const auto outcome = skip_input(transfer_, state.resume_from).outcome;
  if (outcome == input_skip::seek_failed)
    return close_with(fail(transfer_, WEXAE_FTP_REST_FAILED, "Could not seek stream"));
  if (outcome == input_skip::read_failed)
    return close_with(fail(transfer_, WEXAE_FTP_REST_FAILED, "Failed to read data"));
  if (auto& left = state.upload_size; left > 0) {
    // With 1000 bytes to send and 400 already there, 600 are left. If the remote file holds 1200,
    // the smaller number is taken off and the rest is 0, not negative.
    left -= std::min(state.resume_from, left);
    if (left == 0) {
      info_message(transfer_, "File already completely uploaded");
      return stop;
    }
  }
  libssh2_sftp_seek64(ssh_.handle, state.resume_from);
  return start_upload();
}

ssh_state ssh_machine::sftp_mkdirs_next() {
  const std::string_view path = request().path;
  auto& slash = request().slash_position;
  // The search starts behind the last slash, so the root is never created. For "/a/b/f" it stops
  // at 2 and 4, which gives "/a" and "/a/b", and then finds no more and opens the file again.
  slash = path.find('/', slash + 1);
  if (slash == path.npos)
    return &self::sftp_upload_open;
  info_message(transfer_, "Creating directory '%s'", path.substr(0, slash));
  return &self::sftp_mkdirs_mkdir;
}

ssh_state ssh_machine::sftp_mkdirs_mkdir() {
  const int answer = sftp_mkdir({request().path.data(), request().slash_position});
  if (blocks(answer))
    return wait();
  // A status that may mean "already there" is let pass. If the directory is in fact missing, a
  // later step fails and reports it.
  if (answer && !may_exist(sftp_status(answer)))
    return close_with(sftp_status_to_result(sftp_status(answer)));
  return &self::sftp_mkdirs_next;
}

io_result ssh_machine::sftp_send(std::string_view bytes, bool end_of_stream) {
  // After a short piece the next may be long in coming, and libssh2 only works while it is called.
  const bool drain = end_of_stream || bytes.size() < transfer_.req.send_buffer.chunk_size();
  // libssh2 sends ahead but counts only what the server has confirmed, and wants unconfirmed bytes
  // offered again. So the lambda writes the piece that the window hands it, not `bytes` directly.
  const auto sent = request().window.send(bytes, drain, [&](std::string_view pending) {
    return io_outcome(libssh2_sftp_write(ssh_.handle, pending.data(), pending.size()));
  });
  ssh_.blocked = sent.would_block();
  return sent;
}

} // namespace wexa
