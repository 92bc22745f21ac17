// From the greeting to the entry path.
#include "ftp/machine.h"
#include "vtls/tls.h"

namespace wexa::ftp {
namespace {

constexpr std::size_t max_entry_path_length = 999;

} // namespace

WEXAcode machine::on_greeting(const reply& answer) {
  const auto level = ftp_.login.use_ssl;
  if (answer.code == reply_code::logged_in) {
    if (level < tls_level::control || ftp_.control_tls)
      return logged_in();
  } else if (answer.code != reply_code::service_ready) {
    return fail(transfer_, WEXAE_BAD_REPLY, "Got a %03d ftp-server response when 220 was expected",
                answer.code);
  }
  return level == tls_level::none || ftp_.control_tls ? send_user() : send_auth();
}

WEXAcode machine::send_auth() {
  const bool tls_first = set_.ftp_ssl_auth == ftp_auth_order::tls_first;
  return send(ftp_state::auth, "AUTH %s", tls_first == ftp_.other_auth_tried ? "SSL" : "TLS");
}

WEXAcode machine::on_auth(const reply& answer) {
  // Bytes that came in the clear must not pass for replies from inside TLS.
  if (!ftp_.control.overflow().empty())
    return WEXAE_BAD_REPLY;

  if (answer.code == reply_code::security_accepted ||
      answer.code == reply_code::need_security_data) {
    conn_.filter_push(transfer_, tls_filter_create(conn_, socket_index::primary));
    bool connected = false;
    if (const auto code = conn_.filters_connect(transfer_, socket_index::primary, true, connected))
      return code;
    ftp_.control_tls = true;
    return send_user();
  }

  if (!std::exchange(ftp_.other_auth_tried, true))
    return send_auth();
  return ftp_.login.use_ssl > tls_level::try_it ? WEXAE_TLS_LEVEL_FAILED : send_user();
}

WEXAcode machine::send_user() {
  return send(ftp_state::user, "USER %s", conn_.user);
}

WEXAcode machine::on_user_or_pass(const reply& answer) {
  if (answer.code == reply_code::need_password && ftp_.state == ftp_state::user)
    return send(ftp_state::pass, "PASS %s", conn_.password);
  if (answer.completed())
    return logged_in();

  if (answer.code == reply_code::need_account) {
    if (!ftp_.login.account)
      return fail(transfer_, WEXAE_LOGIN_DENIED, "ACCT requested but none available");
    return send(ftp_state::acct, "ACCT %s", *ftp_.login.account);
  }

  if (ftp_.login.alt_user && !std::exchange(ftp_.alt_user_tried, true))
    return send_line(ftp_state::user, *ftp_.login.alt_user);
  return fail(transfer_, WEXAE_LOGIN_DENIED, "Access denied: %03d", answer.code);
}

WEXAcode machine::on_acct(const reply& answer) {
  if (answer.code != reply_code::logged_in)
    return fail(transfer_, WEXAE_FTP_BAD_PASS_REPLY, "ACCT rejected by server: %03d", answer.code);
  return logged_in();
}

WEXAcode machine::logged_in() {
  return ftp_.control_tls ? send_line(ftp_state::pbsz, "PBSZ 0") : send_pwd();
}

WEXAcode machine::on_pbsz() {
  return send(ftp_state::prot, "PROT %c", ftp_.login.use_ssl == tls_level::control ? 'C' : 'P');
}

WEXAcode machine::on_prot(const reply& answer) {
  const bool private_data = ftp_.login.use_ssl != tls_level::control;
  if (answer.completed())
    ftp_.data_tls = private_data;
  // An ftps URL asks for TLS on everything, as level "all" does.
  else if (ftp_.login.use_ssl == tls_level::all || (private_data && conn_.scheme().uses_tls))
    return WEXAE_TLS_LEVEL_FAILED;
  return ftp_.login.ccc == ftp_ccc::none ? send_pwd() : send_line(ftp_state::ccc, "CCC");
}

WEXAcode machine::on_ccc(const reply& answer) {
  if (!answer.refused_for_good()) {
    const bool goes_first = ftp_.login.ccc == ftp_ccc::active;
    if (const auto code = tls_filter_shutdown_remove(transfer_, socket_index::primary, goes_first))
      return fail(transfer_, code, "Failed to clear the command channel (CCC)");
  }
  return send_pwd();
}

WEXAcode machine::send_pwd() {
  return send_line(ftp_state::pwd, "PWD");
}

WEXAcode machine::on_pwd(const reply& answer) {
  if (answer.code != reply_code::path_name)
    return login_complete();
  const auto directory = parse_directory(answer.text);
  if (!directory) {
    info_message(transfer_, "Failed to figure out path");
    return login_complete();
  }
  if (directory->size() > max_entry_path_length)
    return WEXAE_TOO_LARGE;

  transfer_.state.entry_path = ftp_.entry_path = directory;
  info_message(transfer_, "Entry path is '%s'", *directory);
  // OS/400 starts with its own form of names, and has a command to switch to the usual one.
  if (!ftp_.system_known && !directory->starts_with('/'))
    return send_line(ftp_state::syst, "SYST");
  return login_complete();
}

WEXAcode machine::on_syst(const reply& answer) {
  ftp_.system_known = answer.code == reply_code::system_type;
  if (ftp_.system_known && equal_ignoring_case(parse_system_name(answer.text), "OS/400"))
    return send_line(ftp_state::namefmt, "SITE NAMEFMT 1");
  return login_complete();
}

WEXAcode machine::on_namefmt(const reply& answer) {
  return answer.code == reply_code::action_complete ? send_pwd() : login_complete();
}

WEXAcode machine::login_complete() {
  ftp_.set_state(transfer_, ftp_state::stop);
  trace_state("[%s] protocol connect phase DONE");
  return WEXAE_OK;
}

} // namespace wexa::ftp
