// Entering the URL's directories, creating those that are missing, and remembering where we are.
#include "ftp/machine.h"

namespace wexa::ftp {

bool machine::is_in_directory() {
  const auto& wanted = request_.target.working_directory;
  if (!wanted)
    return true;
  if (conn_.reused ? ftp_.prev_path != wanted : !wanted->empty())
    return false;
  info_message(transfer_, "Request has same path as previous transfer");
  return true;
}

WEXAcode machine::enter_directories() {
  if (request_.cwd_done)
    return query_time();
  ftp_.prev_path.reset();
  const bool via_entry_path = conn_.reused && ftp_.entry_path && !request_.target.starts_at_root();
  request_.cwd_count = via_entry_path ? 0 : 1;
  return send_cwd();
}

WEXAcode machine::send_cwd() {
  const auto& dirs = request_.target.dirs;
  const auto count = request_.cwd_count;
  if (count <= dirs.size())
    return send(ftp_state::cwd, "CWD %s", count == 0 ? *ftp_.entry_path : dirs[count - 1]);
  request_.cwd_done = true;
  return query_time();
}

WEXAcode machine::on_cwd(const reply& answer) {
  if (answer.completed()) {
    request_.mkd_tried = false;
    ++request_.cwd_count;
    return send_cwd();
  }
  if (set_.create_missing_dirs != create_dirs::no && request_.cwd_count != 0 &&
      !std::exchange(request_.mkd_tried, true))
    return send(ftp_state::mkd, "MKD %s", request_.target.dirs[request_.cwd_count - 1]);
  return fail(transfer_, WEXAE_ACCESS_DENIED, "Server denied you to change to the given directory");
}

WEXAcode machine::on_mkd(const reply& answer) {
  // The retry is for a directory that somebody else has made meanwhile.
  if (!answer.completed() && set_.create_missing_dirs != create_dirs::retry)
    return fail(transfer_, WEXAE_ACCESS_DENIED, "Failed to MKD dir: %03d", answer.code);
  return send_cwd();
}

void machine::remember_directory() {
  const auto& target = request_.target;
  if (request_.cwd_done && target.working_directory)
    ftp_.prev_path = target.working_directory;
  if (ftp_.prev_path)
    info_message(transfer_, "Remembering we are in dir \"%s\"", *ftp_.prev_path);

  // Without the entry path there is no way back to where other paths start.
  if (!ftp_.entry_path && !target.dirs.empty())
    conn_.close_after_use = true;
}

} // namespace wexa::ftp
