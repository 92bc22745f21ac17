// The state machine behind every SSH connection and every SCP or SFTP request.
//
// No state waits: when libssh2 would block, the state is performed again once the socket is ready.
// So whatever must happen only once comes after the call into libssh2, or in a state of its own.
#pragma once

#include "net/connection.h"
#include "ssh/errors.h"
#include "ssh/records.h"

namespace wexa {

/// Binds a transfer to its connection for the length of one call. What lasts is in their records.
class ssh_machine {
public:
  ssh_machine(WEXA& transfer, connection& conn)
      : transfer_(transfer), conn_(conn), ssh_(*conn.protocol_as<ssh_conn>()) {}
  explicit ssh_machine(WEXA& transfer) : ssh_machine(transfer, *transfer.conn) {}

  // These choose the first state of a sequence, for one of the drivers below to run.
  void start_connect();
  void start_request();
  void start_done();
  void start_disconnect();

  /// Goes on until the machine stops or has to wait.
  WEXAcode run_multi(bool& done);
  /// Waits as needed, within the transfer's limits.
  WEXAcode run_blocking();
  /// Waits as needed, but not for long.
  void run_disconnect();

  // The body's way in and out
  io_result scp_recv(std::span<char> buffer);
  io_result scp_send(std::string_view bytes);
  io_result sftp_recv(std::span<char> buffer);
  io_result sftp_send(std::string_view bytes, bool end_of_stream);

private:
  using self = ssh_machine;
  static constexpr ssh_state stop{};

  // machine.cpp
  ssh_state session_start();
  ssh_state handshake();
  ssh_state hostkey_check();
  ssh_state session_disconnect();

  // login.cpp
  ssh_state auth_methods();
  ssh_state pubkey_prepare();
  ssh_state pubkey_auth();
  ssh_state password_auth();
  ssh_state agent_prepare();
  ssh_state agent_identities();
  ssh_state agent_auth();
  ssh_state kbdint_auth();
  ssh_state auth_done();
  bool may_try(long auth_type, std::string_view server_method) const;

  // sftp.cpp
  ssh_state sftp_start();
  ssh_state sftp_homedir();
  ssh_state sftp_file_time();
  ssh_state sftp_transfer_start();
  ssh_state sftp_download_open();
  ssh_state sftp_download_size();
  ssh_state sftp_handle_close();
  ssh_state sftp_shutdown();
  /// Ends the request with a failure, once its file or directory is closed.
  ssh_state close_with(WEXAcode code);
  /// Ends it so for the server's status behind `error`: its result, and its text as the first
  /// argument of the message.
  template <class... Args>
  ssh_state close_with_status(int error, format_string<const char*, Args...> format,
                              const Args&... args) {
    const auto status = sftp_status(error);
    return close_with(
        fail(transfer_, sftp_status_to_result(status), format, sftp_status_text(status), args...));
  }
  /// The server's reason for a failure; LIBSSH2_FX_OK when it was not the server's doing.
  unsigned long sftp_status(int error) const;
  /// Opens the request's path as the connection's handle.
  int sftp_open(unsigned long flags, long mode, int open_type);
  int sftp_stat(const string& path, LIBSSH2_SFTP_ATTRIBUTES& attributes);
  /// The size of the request's file is 0 when the server does not tell.
  int sftp_size(wexa_off_t& size);
  ssh_state refuse_size(wexa_off_t size);
  int sftp_mkdir(std::string_view path);
  /// Reads the target into the request's name buffer, and gives its length.
  int sftp_readlink(std::string_view link);

  // sftp_quote.cpp
  ssh_state sftp_quote_prepare();
  ssh_state sftp_postquote_prepare();
  ssh_state sftp_quote_run();
  ssh_state sftp_quote_next();
  ssh_state sftp_quote_pwd();
  ssh_state sftp_quote_stat();
  ssh_state sftp_quote_attribute();
  ssh_state sftp_quote_setstat();
  ssh_state sftp_quote_symlink_probe();
  ssh_state sftp_quote_symlink();
  ssh_state sftp_quote_symlink_verify();
  ssh_state sftp_quote_mkdir();
  ssh_state sftp_quote_rename();
  ssh_state sftp_quote_rmdir();
  ssh_state sftp_quote_rm();
  ssh_state sftp_quote_statvfs();
  ssh_state start_quotes(const wexa_slist* commands, ssh_state afterwards);
  /// Where a command goes after libssh2 has given `answer` to what it attempted.
  ssh_state quote_outcome(int answer, std::string_view attempted);
  ssh_state quote_report(std::string_view text);

  // sftp_upload.cpp
  ssh_state sftp_upload_size();
  ssh_state sftp_upload_open();
  ssh_state sftp_mkdirs_next();
  ssh_state sftp_mkdirs_mkdir();
  ssh_state upload_refused(int error);
  ssh_state resume_upload();

  // sftp_listing.cpp
  ssh_state sftp_list_open();
  ssh_state sftp_list_entry();
  ssh_state sftp_list_link();
  ssh_state sftp_list_line();
  WEXAcode entry_too_long();

  // scp.cpp
  ssh_state scp_transfer_start();
  ssh_state scp_upload_open();
  ssh_state scp_download_open();
  ssh_state scp_finish();
  ssh_state scp_status_send();
  ssh_state scp_status_read();
  ssh_state scp_status_answer();
  ssh_state scp_eof_send();
  ssh_state scp_eof_wait();
  ssh_state scp_close_wait();
  ssh_state scp_channel_release();
  /// Ends the request with a failure, once its channel is released.
  ssh_state release_with(WEXAcode code);

  void start(ssh_state first);
  /// The dispatcher.
  void run();
  void wait_for_socket(milliseconds time) const;

  /// Whether libssh2 would block. Any other failure but a plain refusal breaks the connection.
  bool blocks(std::ptrdiff_t answer);
  /// The current state again, once the socket is ready.
  ssh_state wait();
  ssh_state stop_with(WEXAcode code);
  /// For the steps of closing down, whose failures are only worth a line.
  ssh_state tidied(int answer, std::string_view complaint, ssh_state next);
  io_result io_outcome(std::ptrdiff_t answer);
  // These hand the body over to the transfer loop.
  ssh_state start_upload();
  ssh_state start_download(wexa_off_t length);

  bool is_sftp() const { return conn_.scheme().protocol == WEXAPROTO_SFTP; }
  ssh_session& session() const { return *ssh_.session; }
  /// Not while disconnecting, which any transfer may do.
  ssh_request& request() const { return *transfer_.req.protocol_as<ssh_request>(); }

  WEXA& transfer_;
  connection& conn_;
  ssh_conn& ssh_;
};

} // namespace wexa
