// Running SFTP quote commands, before a transfer and after it.
#include "ssh/errors.h"
#include "ssh/machine.h"
#include "ssh/paths.h"

namespace wexa {
namespace {

/// Ids and times are sent in pairs, so the other of the pair must have been read into `attributes`.
void set_attribute(LIBSSH2_SFTP_ATTRIBUTES& attributes, quote_operation operation,
                   std::uint32_t value) {
  // The flags are assigned, not added to, so only the fields in question are sent even if a stat
  // filled in more. With uid 1000 and gid 100 read before, a chown to 1001 sends 1001 and 100.
  switch (operation) {
  case quote_operation::chmod:
    attributes.flags = LIBSSH2_SFTP_ATTR_PERMISSIONS;
    attributes.permissions = value;
    break;
  case quote_operation::chown:
  case quote_operation::chgrp:
    attributes.flags = LIBSSH2_SFTP_ATTR_UIDGID;
    (operation == quote_operation::chown ? attributes.uid : attributes.gid) = value;
    break;
  default:
    attributes.flags = LIBSSH2_SFTP_ATTR_ACMODTIME;
    (operation == quote_operation::atime ? attributes.atime : attributes.mtime) = value;
  }
}

string statvfs_text(const LIBSSH2_SFTP_STATVFS& fs) {
  return wexa::format("statvfs:\nf_bsize: %llu\nf_frsize: %llu\nf_blocks: %llu\nf_bfree: %llu\n"
                      "f_bavail: %llu\nf_files: %llu\nf_ffree: %llu\nf_favail: %llu\n"
                      "f_fsid: %llu\nf_flag: %llu\nf_namemax: %llu\n",
                      fs.f_bsize, fs.f_frsize, fs.f_blocks, fs.f_bfree, fs.f_bavail, fs.f_files,
                      fs.f_ffree, fs.f_favail, fs.f_fsid, fs.f_flag, fs.f_namemax);
}

} // namespace

ssh_state ssh_machine::sftp_quote_prepare() {
  // The home directory was learnt once, when SFTP started, and each request takes it from there.
  transfer_.state.entry_path = ssh_.home;
  if (const auto code = sftp_request_path(transfer_.state.path, ssh_.home, request().path))
    return stop_with(code);
  // The commands run before the file is looked at or opened, so they can still change what the
  // transfer will find.
  return start_quotes(transfer_.set.quote, &self::sftp_file_time);
}

ssh_state ssh_machine::sftp_postquote_prepare() {
  return start_quotes(transfer_.set.postquote, stop);
}

// An empty list goes straight to `afterwards`. sftp_quote_run reads the current item without
// checking it, so it must only be entered with one at hand.
ssh_state ssh_machine::start_quotes(const wexa_slist* commands, ssh_state afterwards) {
  if (!commands)
    return afterwards;
  info_message(transfer_, "Sending quote commands");
  request().quote_item = slist_view(commands).begin();
  request().after_quotes = afterwards;
  return &self::sftp_quote_run;
}

ssh_state ssh_machine::sftp_quote_run() {
  auto& command = request().quote;
  string complaint;
  // The parsed command is kept in the request, because the states that follow read it from there,
  // often over several rounds.
  if (const auto code = parse_quote_command(*request().quote_item, ssh_.home, command, complaint))
    return close_with(fail(transfer_, code, "%s", complaint));

  switch (command.operation) {
  case quote_operation::pwd:
    return &self::sftp_quote_pwd;
  // Permissions are sent alone, so chmod needs no stat first.
  case quote_operation::chmod:
    return &self::sftp_quote_attribute;
  case quote_operation::symlink:
    return &self::sftp_quote_symlink_probe;
  case quote_operation::mkdir:
    return &self::sftp_quote_mkdir;
  case quote_operation::rename:
    return &self::sftp_quote_rename;
  case quote_operation::rmdir:
    return &self::sftp_quote_rmdir;
  case quote_operation::rm:
    return &self::sftp_quote_rm;
  case quote_operation::statvfs:
    return &self::sftp_quote_statvfs;
  // The operations that change one of a pair, such as chown or mtime, must first read the pair
  // from the server.
  default:
    return &self::sftp_quote_stat;
  }
}

// Moves on to the next command, and after the last one to the state that start_quotes was given.
ssh_state ssh_machine::sftp_quote_next() {
  return (++request().quote_item).node ? &self::sftp_quote_run : request().after_quotes;
}

// The common end of the commands that ask the server for something. `accept_failure` covers only a
// refusal by the server itself: removing a file that is not there may be passed over, but a lost
// connection still ends the request.
ssh_state ssh_machine::quote_outcome(int answer, std::string_view attempted) {
  if (blocks(answer))
    return wait();
  if (!answer || (answer == LIBSSH2_ERROR_SFTP_PROTOCOL && request().quote.accept_failure))
    return &self::sftp_quote_next;
  return close_with(fail(transfer_, WEXAE_QUOTE_FAILED, "%s failed: %s", attempted,
                         sftp_status_text(sftp_status(answer))));
}

// The text goes out as header data, which keeps it apart from the file or listing in the body.
ssh_state ssh_machine::quote_report(std::string_view text) {
  const auto code = client_write(transfer_, write_kind::header, text);
  return code ? close_with(code) : &self::sftp_quote_next;
}

// Nothing is asked of the server. The reply is made up here from the request's path in the style
// of FTP, and shown to the debug output as if it had been exchanged.
ssh_state ssh_machine::sftp_quote_pwd() {
  const auto reply = wexa::format("257 \"%s\" is current directory.\n", request().path);
  debug_output(transfer_, WEXADEBUG_HEADER_OUT, "PWD\n");
  debug_output(transfer_, WEXADEBUG_HEADER_IN, reply);
  return quote_report(reply);
}

ssh_state ssh_machine::sftp_quote_stat() {
  const int answer = sftp_stat(request().quote.path2, request().quote_attributes);
  // Any answer but 0 goes to quote_outcome, including the one that means waiting. If a refusal is
  // accepted there, the whole command is skipped and nothing is set.
  return answer ? quote_outcome(answer, "Attempt to get SFTP stats") : &self::sftp_quote_attribute;
}

ssh_state ssh_machine::sftp_quote_attribute() {
  const auto& command = request().quote;
  string complaint;
  if (const auto value = parse_attribute_value(command, complaint)) {
    set_attribute(request().quote_attributes, command.operation, *value);
    return &self::sftp_quote_setstat;
  }
  // A value that cannot be parsed may be passed over for chown and chgrp only. For chmod and the
  // times it ends the request even when failure is accepted.
  const bool sets_id =
      command.operation == quote_operation::chown || command.operation == quote_operation::chgrp;
  if (sets_id && command.accept_failure)
    return &self::sftp_quote_next;
  return close_with(fail(transfer_, WEXAE_QUOTE_FAILED, "%s", complaint));
}

ssh_state ssh_machine::sftp_quote_setstat() {
  const auto& path = request().quote.path2;
  // When this has to wait, it is called again with the same attributes, which stay in the request
  // meanwhile.
  return quote_outcome(libssh2_sftp_stat_ex(ssh_.sftp, path.c_str(), ssh_length(path),
                                            LIBSSH2_SFTP_SETSTAT, &request().quote_attributes),
                       "Attempt to set SFTP stats");
}

// Debian's libssh2 1.10.0-3+deb12u1 takes the request's id for the status of a link operation, and
// so reports every new link as refused, for a random reason. We look before and after instead.
ssh_state ssh_machine::sftp_quote_symlink_probe() {
  const int length = sftp_readlink(request().quote.path2);
  if (blocks(length))
    return wait();
  // Any failure to read counts as "no link there", and so does a path that holds something other
  // than a link.
  request().link_existed = length > 0;
  return &self::sftp_quote_symlink;
}

ssh_state ssh_machine::sftp_quote_symlink() {
  const auto& existing = request().quote.path1;
  auto& link = request().quote.path2;
  const int answer = libssh2_sftp_symlink_ex(ssh_.sftp, existing.c_str(), ssh_length(existing),
                                             link.data(), ssh_length(link), LIBSSH2_SFTP_SYMLINK);
  // Only a refusal by the server is doubted and checked. Success, waiting and other errors take
  // the usual way.
  return answer == LIBSSH2_ERROR_SFTP_PROTOCOL ? &self::sftp_quote_symlink_verify
                                               : quote_outcome(answer, "symlink command");
}

// The link counts as made if it can be read now and could not be before. If it was there already,
// the refusal is believed, since nothing shows that this command made it.
ssh_state ssh_machine::sftp_quote_symlink_verify() {
  const int length = sftp_readlink(request().quote.path2);
  if (blocks(length))
    return wait();
  if ((length > 0 && !request().link_existed) || request().quote.accept_failure)
    return &self::sftp_quote_next;
  // The status that was reported may be no status at all, so the general failure text is used
  // instead.
  return close_with(fail(transfer_, WEXAE_QUOTE_FAILED, "symlink command failed: %s",
                         sftp_status_text(LIBSSH2_FX_FAILURE)));
}

ssh_state ssh_machine::sftp_quote_mkdir() {
  // Unlike the making of missing directories for an upload, this treats a directory that already
  // exists as a failure, unless the command accepts one.
  return quote_outcome(sftp_mkdir(request().quote.path1), "mkdir command");
}

ssh_state ssh_machine::sftp_quote_rename() {
  // Asks for an existing target to be replaced in one step. Whether that happens is up to the
  // server.
  constexpr long flags =
      LIBSSH2_SFTP_RENAME_OVERWRITE | LIBSSH2_SFTP_RENAME_ATOMIC | LIBSSH2_SFTP_RENAME_NATIVE;
  const auto& from = request().quote.path1;
  const auto& to = request().quote.path2;
  return quote_outcome(libssh2_sftp_rename_ex(ssh_.sftp, from.c_str(), ssh_length(from), to.c_str(),
                                              ssh_length(to), flags),
                       "rename command");
}

ssh_state ssh_machine::sftp_quote_rmdir() {
  const auto& path = request().quote.path1;
  return quote_outcome(libssh2_sftp_rmdir_ex(ssh_.sftp, path.c_str(), ssh_length(path)),
                       "rmdir command");
}

ssh_state ssh_machine::sftp_quote_rm() {
  const auto& path = request().quote.path1;
  return quote_outcome(libssh2_sftp_unlink_ex(ssh_.sftp, path.c_str(), ssh_length(path)),
                       "rm command");
}

ssh_state ssh_machine::sftp_quote_statvfs() {
  const auto& path = request().quote.path1;
  LIBSSH2_SFTP_STATVFS fs{};
  // This is an OpenSSH extension to SFTP, so a server may refuse it even for a good path.
  const int answer = libssh2_sftp_statvfs(ssh_.sftp, path.c_str(), path.size(), &fs);
  return answer ? quote_outcome(answer, "statvfs command") : quote_report(statvfs_text(fs));
}

} // namespace wexa
