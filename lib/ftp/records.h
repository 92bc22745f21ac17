// What FTP keeps for a connection and for a request.
#pragma once

#include "ftp/control.h"
#include "ftp/path.h"

namespace wexa::ftp {

/// Each names the command whose reply is awaited.
enum class ftp_state {
  stop, ///< Nothing is awaited.
  wait220,
  auth,
  user,
  pass,
  acct,
  pbsz,
  prot,
  ccc,
  pwd,
  syst,
  namefmt,
  quote,
  retr_prequote,
  stor_prequote,
  postquote,
  cwd,
  mkd,
  mdtm,
  type, ///< This, `size` and `rest` serve a request for information only.
  list_type,
  retr_type,
  stor_type,
  size,
  retr_size,
  stor_size,
  rest,
  retr_rest,
  port,
  pret,
  pasv,
  list,
  retr,
  stor,
  quit
};

/// The values are the arguments of TYPE.
enum class data_type : char { ascii = 'A', binary = 'I' };

/// The settings that the login uses, and that a connection is therefore bound to.
struct login_settings {
  bool operator==(const login_settings& other) const;

  optional_text account;
  optional_text alt_user;
  tls_level use_ssl;
  ftp_ccc ccc;
};

struct ftp_conn final : protocol_state {
  ftp_conn(connection& conn, const settings& set);

  void set_state(WEXA& transfer, ftp_state next);
  std::string_view state_name() const;

  cmd_response control;
  ftp_state state = ftp_state::stop;
  bool ctl_valid = false; ///< In step with the server, and so worth a QUIT.

  // The login
  login_settings login;
  bool other_auth_tried = false;
  bool alt_user_tried = false;
  bool system_known = false;
  bool control_tls = false; ///< It stays set after CCC.
  bool data_tls = false;
  optional_text entry_path;

  // What earlier requests left behind
  optional_text prev_path; ///< Their remote_path::working_directory, if it was reached.
  std::optional<data_type> transfer_type;
  bool epsv_failed = false;
  bool eprt_failed = false;
};

enum class transfer_kind { body, info_only, nothing };

enum class data_stage {
  connecting, ///< No command has used the data connection yet.
  commanding, ///< The commands from TYPE to the transfer command are under way.
  accepting,  ///< Active mode: the server has agreed, but has yet to connect.
  moving
};

struct ftp_request final : protocol_state {
  string path; ///< The URL's, still encoded, without its first slash and its type suffix.
  remote_path target;
  transfer_kind transfer = transfer_kind::body;

  // Commands
  const wexa_slist* next_quote = nullptr;
  bool quote_may_fail = false;
  std::size_t cwd_count = 0; ///< Which directory is being entered, from 1; 0 is the entry path.
  bool mkd_tried = false;
  bool cwd_done = false; ///< The connection stands where the request needs it.
  data_type wanted_type = data_type::binary;

  // The data connection
  data_stage stage = data_stage::connecting;
  bool extended = false; ///< EPSV or EPRT asked for it.
  endpoint listening_at; ///< In active mode, as the server is told.
  bool final_reply_due = false;

  // Sizes
  std::optional<wexa_off_t> known_filesize; ///< From a wildcard's listing.
  wexa_off_t download_size = unknown_size;
  bool dont_check = false; ///< A range stops the server midway, whatever it then replies.
};

/// Decodes and splits a request's path, or a part of it.
WEXAcode parse_url_path(WEXA& transfer, std::string_view encoded, ftp_file_method method,
                        remote_path& target);
WEXAcode fail_on_control_characters(WEXA& transfer);

} // namespace wexa::ftp
