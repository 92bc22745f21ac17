// The FTP state machine, for one call from the engine. All that lasts is in the two records.
//
// A step sends one command and names the state that awaits its reply; on_reply() hands the reply to
// that state's function, which takes the next step. The phases end in the state `stop`:
//
//   connect  greeting, AUTH, USER, PASS, ACCT, PBSZ, PROT, CCC, PWD, SYST
//   do       quotes, CWD, MDTM, and then EPSV or EPRT (for information only: TYPE, SIZE, REST)
//   do more  TYPE, quotes, SIZE, REST, and RETR, STOR or LIST
#pragma once

#include "ftp/records.h"

namespace wexa::ftp {

class machine {
public:
  explicit machine(WEXA& transfer);

  WEXAcode connect_phase(bool& done);
  /// Handles the replies that have come, without waiting. `done` says that the state is `stop`.
  WEXAcode advance(bool& done);
  WEXAcode do_phase(bool& done);
  WEXAcode do_phase_continue(bool& done);
  WEXAcode do_more(do_more_step& step);
  void domore_getsock(pollset& sockets);
  WEXAcode done(WEXAcode status, bool premature);

private:
  // machine.cpp
  WEXAcode on_reply(const reply& answer);
  WEXAcode choose_target();
  void finish_do_phase();
  WEXAcode send_line(ftp_state next, std::string_view command);
  /// Always succeeds, so that a step can end with it.
  WEXAcode stop();

  // login.cpp
  WEXAcode on_greeting(const reply& answer);
  WEXAcode send_auth();
  WEXAcode on_auth(const reply& answer);
  WEXAcode send_user();
  WEXAcode on_user_or_pass(const reply& answer);
  WEXAcode on_acct(const reply& answer);
  WEXAcode logged_in();
  WEXAcode on_pbsz();
  WEXAcode on_prot(const reply& answer);
  WEXAcode on_ccc(const reply& answer);
  WEXAcode send_pwd();
  WEXAcode on_pwd(const reply& answer);
  WEXAcode on_syst(const reply& answer);
  WEXAcode on_namefmt(const reply& answer);
  WEXAcode login_complete();

  // quotes.cpp
  WEXAcode start_quotes(ftp_state state, const wexa_slist* commands);
  WEXAcode next_quote(ftp_state state);
  WEXAcode on_quote(const reply& answer);
  WEXAcode run_postquotes();

  // directories.cpp
  bool is_in_directory();
  WEXAcode enter_directories();
  WEXAcode send_cwd();
  WEXAcode on_cwd(const reply& answer);
  WEXAcode on_mkd(const reply& answer);
  void remember_directory();

  // file_info.cpp
  WEXAcode query_time();
  WEXAcode on_mdtm(const reply& answer);
  bool meets_time_condition();
  WEXAcode query_info();
  WEXAcode query_size();
  WEXAcode report_size(wexa_off_t size);
  WEXAcode on_rest(const reply& answer);
  WEXAcode write_header(std::string_view line);

  // data_connection.cpp
  WEXAcode prepare_transfer();
  WEXAcode send_pret();
  WEXAcode on_pret(const reply& answer);
  WEXAcode use_pasv();
  WEXAcode on_pasv(const reply& answer);
  WEXAcode on_epsv_accepted(std::string_view text);
  WEXAcode on_pasv_accepted(std::string_view text);
  WEXAcode connect_to(const endpoint& remote);
  WEXAcode disable_epsv();
  WEXAcode initiate_transfer();
  void close_data();

  // active_mode.cpp
  WEXAcode use_port();
  WEXAcode send_port();
  WEXAcode on_port(const reply& answer);
  WEXAcode allow_server_connect();
  milliseconds accept_time_left() const;
  bool completion_came_early() const;
  WEXAcode try_accept();
  WEXAcode check_server_connect(bool& received);
  WEXAcode fail_on_unexpected_reply();
  WEXAcode accept_server_connect(bool& taken);

  // transfer_commands.cpp
  WEXAcode start_transfer_commands();
  WEXAcode apply_range();
  void cut_range_at(wexa_off_t size);
  data_type file_type() const;
  WEXAcode send_type(ftp_state next, data_type type);
  WEXAcode on_type(const reply& answer);
  WEXAcode on_size(const reply& answer);
  std::string_view list_command() const;
  WEXAcode send_list();
  WEXAcode start_download();
  WEXAcode download(wexa_off_t size);
  WEXAcode resume_download(wexa_off_t size);
  WEXAcode on_retr_rest(const reply& answer);
  WEXAcode on_retr_or_list(const reply& answer);
  wexa_off_t size_to_expect(std::string_view text);
  WEXAcode start_upload();
  WEXAcode upload();
  WEXAcode on_stor(const reply& answer);
  WEXAcode transfer_accepted();
  WEXAcode transfer_nothing();

  // completion.cpp
  WEXAcode complete(WEXAcode status);
  void end_data_connection();
  WEXAcode read_final_reply();
  WEXAcode check_sizes();
  bool stopped_midway() const;
  void give_up_connection();

  template <class... Args>
  WEXAcode send(ftp_state next, format_string<Args...> pattern, const Args&... args) {
    return send_line(next, wexa::format(pattern, args...));
  }

  /// For the traces that start with "[%s]", the state's name.
  template <class... Args>
  void trace_state(format_string<std::string_view, Args...> pattern, const Args&... args) {
    trace(transfer_, trace_topic::ftp, pattern, ftp_.state_name(), args...);
  }

  const string& file() const { return *request_.target.file; }
  bool has_file() const { return request_.target.file.has_value(); }
  bool active_mode() const { return set_.ftp_port.has_value(); }

  WEXA& transfer_;
  const settings& set_;
  connection& conn_;
  ftp_conn& ftp_;
  ftp_request& request_;
};

/// Says goodbye, if the connection is in step with the server, and starts the clock of the reply.
void send_quit(WEXA& transfer, connection& conn, ftp_conn& ftp);
/// Reads the reply to QUIT, if one is awaited, without waiting; `done` once it is no longer.
WEXAcode read_quit_reply(WEXA& transfer, connection& conn, ftp_conn& ftp, bool& done);

} // namespace wexa::ftp
