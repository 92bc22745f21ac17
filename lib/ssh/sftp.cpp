// The start and end of SFTP and of its requests, and downloads.
#include "ssh/errors.h"
#include "ssh/machine.h"
#include "ssh/range.h"

namespace wexa {
namespace {

constexpr std::size_t max_home_length = 1023;

// A resume offset goes before everything else, even before the check for an empty file. A file of
// size 0 is read with an unknown length and its range is ignored. Without offset or range, a file
// of 500 bytes gives {0, 500}.
file_part wanted_part(const transfer_state& state, wexa_off_t file_size) {
  if (state.resume_from)
    return part_for_resume(state.resume_from, file_size);
  // Files such as those in /proc claim to be empty and are not.
  if (file_size == 0)
    return {0, unknown_size};
  return state.range ? part_for_range(*state.range, file_size) : file_part{0, file_size};
}

} // namespace

// Records the result and ends the request by way of closing the handle. It also serves where no
// handle is open, since sftp_handle_close then goes straight on to `after_close`.
ssh_state ssh_machine::close_with(WEXAcode code) {
  ssh_.action_result = code;
  request().after_close = stop;
  return &self::sftp_handle_close;
}

// The server's status only means something after LIBSSH2_ERROR_SFTP_PROTOCOL. For other errors
// LIBSSH2_FX_OK stands for "the server said nothing", which upload_refused reports as an ssh
// error.
unsigned long ssh_machine::sftp_status(int error) const {
  return error == LIBSSH2_ERROR_SFTP_PROTOCOL ? libssh2_sftp_last_error(ssh_.sftp) : LIBSSH2_FX_OK;
}

int ssh_machine::sftp_open(unsigned long flags, long mode, int open_type) {
  const auto& path = request().path;
  ssh_.handle =
      libssh2_sftp_open_ex(ssh_.sftp, path.c_str(), ssh_length(path), flags, mode, open_type);
  return session().outcome(ssh_.handle);
}

int ssh_machine::sftp_stat(const string& path, LIBSSH2_SFTP_ATTRIBUTES& attributes) {
  // Cleared on every try, so that after a failure `flags` is zero and no field left from an
  // earlier answer is taken for valid.
  attributes = {};
  return libssh2_sftp_stat_ex(ssh_.sftp, path.c_str(), ssh_length(path), LIBSSH2_SFTP_STAT,
                              &attributes);
}

// The length goes along with the pointer, so the path need not be terminated. sftp_mkdirs_mkdir
// relies on this to pass just the front part of a longer path.
int ssh_machine::sftp_mkdir(std::string_view path) {
  return libssh2_sftp_mkdir_ex(ssh_.sftp, path.data(), ssh_length(path),
                               transfer_.set.new_dir_perms);
}

// The target lands in the request's name buffer and overwrites the entry name that a listing keeps
// there. Callers find its end by the returned length.
int ssh_machine::sftp_readlink(std::string_view link) {
  const auto target = request().name.room();
  return libssh2_sftp_symlink_ex(ssh_.sftp, link.data(), ssh_length(link), target.data(),
                                 static_cast<unsigned int>(target.size()), LIBSSH2_SFTP_READLINK);
}

ssh_state ssh_machine::sftp_start() {
  ssh_.sftp = libssh2_sftp_init(session().get());
  if (blocks(session().outcome(ssh_.sftp)))
    return wait();
  if (!ssh_.sftp)
    return stop_with(fail(transfer_, WEXAE_INIT_FAILED, "Failure initializing sftp session: %s",
                          session().error_text()));
  // Set as soon as the channel exists, so that the wait for the home directory is covered too.
  session().depend_on(libssh2_sftp_get_channel(ssh_.sftp));
  return &self::sftp_homedir;
}

ssh_state ssh_machine::sftp_homedir() {
  // Zeroed, and one byte longer than libssh2 is told, so the text is terminated whatever its
  // length.
  std::array<char, max_home_length + 1> home{};
  const int length = libssh2_sftp_realpath(ssh_.sftp, ".", home.data(), max_home_length);
  if (blocks(length))
    return wait();
  if (length < 1)
    return stop_with(sftp_status_to_result(sftp_status(length)));
  transfer_.state.entry_path = ssh_.home = home.data();
  ssh_.connected = true;
  return stop;
}

ssh_state ssh_machine::sftp_file_time() {
  if (!transfer_.set.want_file_time)
    return &self::sftp_transfer_start;
  LIBSSH2_SFTP_ATTRIBUTES attributes;
  const int answer = sftp_stat(request().path, attributes);
  if (blocks(answer))
    return wait();
  // The time is a mere extra: if the server refuses or leaves it out, the transfer goes ahead
  // without it.
  if (!answer && (attributes.flags & LIBSSH2_SFTP_ATTR_ACMODTIME))
    transfer_.info.file_time = static_cast<std::time_t>(attributes.mtime);
  return &self::sftp_transfer_start;
}

// An upload with a negative offset first asks for the size of the remote file, to resume at its
// end. For a download, a trailing slash in the path chooses a listing.
ssh_state ssh_machine::sftp_transfer_start() {
  if (transfer_.state.upload)
    return transfer_.state.resume_from < 0 ? &self::sftp_upload_size : &self::sftp_upload_open;
  return request().path.ends_with('/') ? &self::sftp_list_open : &self::sftp_download_open;
}

ssh_state ssh_machine::sftp_download_open() {
  const int error =
      sftp_open(LIBSSH2_FXF_READ, transfer_.set.new_file_perms, LIBSSH2_SFTP_OPENFILE);
  if (blocks(error))
    return wait();
  if (!error)
    return &self::sftp_download_size;
  return close_with_status(error, "Could not open remote file for reading: %s");
}

// An unknown size comes out as 0, and the answer is returned so that the caller can tell when to
// wait. In a signed 64-bit wexa_off_t, a claimed size of 2^63 or more turns negative, which the
// callers refuse.
int ssh_machine::sftp_size(wexa_off_t& size) {
  LIBSSH2_SFTP_ATTRIBUTES attributes;
  const int answer = sftp_stat(request().path, attributes);
  const bool known = !answer && (attributes.flags & LIBSSH2_SFTP_ATTR_SIZE);
  size = known ? static_cast<wexa_off_t>(attributes.filesize) : 0;
  return answer;
}

ssh_state ssh_machine::refuse_size(wexa_off_t size) {
  return close_with(fail(transfer_, WEXAE_RESUME_FAILED, "Bad file size (%lld)", size));
}

// A failed stat does not stop the download. The size is then 0, and without a resume offset the
// file is read with an unknown length.
ssh_state ssh_machine::sftp_download_size() {
  wexa_off_t size = 0;
  if (blocks(sftp_size(size)))
    return wait();
  if (size < 0)
    return refuse_size(size);

  const auto part = wanted_part(transfer_.state, size);
  if (part.code == WEXAE_RESUME_FAILED)
    fail_message(transfer_, "Offset (%lld) was beyond file size (%lld)", part.start, size);
  if (part.code)
    return close_with(part.code);
  transfer_.progress.download.expect(part.length);
  if (part.length == 0) {
    info_message(transfer_, "File already completely downloaded");
    return stop;
  }
  // This only moves the offset kept in the handle and sends nothing, so there is no waiting to
  // deal with.
  libssh2_sftp_seek64(ssh_.handle, part.start);
  return start_download(part.length);
}

io_result ssh_machine::sftp_recv(std::span<char> buffer) {
  return io_outcome(libssh2_sftp_read(ssh_.handle, buffer.data(), buffer.size()));
}

ssh_state ssh_machine::sftp_handle_close() {
  if (!ssh_.handle)
    return request().after_close;
  const int answer = libssh2_sftp_close_handle(ssh_.handle);
  if (blocks(answer))
    return wait();
  // The handle is done with whatever the answer was, and must not be closed twice. Below, an error
  // recorded earlier takes precedence over a failure to close.
  ssh_.handle = nullptr;
  // Some file systems only report on closing that they could not store the data.
  if (answer && transfer_.state.upload && !ssh_.action_result)
    return stop_with(fail(transfer_, sftp_status_to_result(sftp_status(answer)),
                          "Failed to close libssh2 file: %d %s", answer, session().error_text()));
  return tidied(answer, "Failed to close libssh2 file", request().after_close);
}

ssh_state ssh_machine::sftp_shutdown() {
  // The shutdown ends this channel itself. Its end must no longer make reads fail, and the pointer
  // must not outlast the channel.
  session().depend_on(nullptr);
  const int answer = libssh2_sftp_shutdown(ssh_.sftp);
  if (blocks(answer))
    return wait();
  ssh_.sftp = nullptr;
  // A failure here is only mentioned, since the session is disconnected next in either case.
  if (answer < 0)
    info_message(transfer_, "Failed to stop libssh2 sftp subsystem");
  return &self::session_disconnect;
}

} // namespace wexa
