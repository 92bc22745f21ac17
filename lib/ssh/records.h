// What SCP and SFTP keep for a connection and for a request.
#pragma once

#include <optional>
#include <span>

#include "base/slist.h"
#include "ssh/host_key.h"
#include "ssh/paths.h"
#include "ssh/quote_parser.h"
#include "ssh/session.h"
#include "ssh/upload_window.h"
#include "wexax/handles.h"

namespace wexa {

class ssh_machine;

/// A state is the member function that performs it, and that answers with the next state.
struct ssh_state {
  using function = ssh_state (ssh_machine::*)();

  constexpr ssh_state(function performer = nullptr) : perform(performer) {}
  bool is_stop() const { return perform == nullptr; }

  function perform;
};

/// The settings that decide which keys are offered, beside the connection's user and password.
struct login_policy {
  explicit login_policy(const WEXA& transfer);

  bool operator==(const login_policy& other) const {
    return auth_types == other.auth_types && private_key == other.private_key &&
           public_key == other.public_key && equal_timing_safe(pass_phrase, other.pass_phrase);
  }

  long auth_types;
  optional_text private_key;
  optional_text public_key;
  optional_text pass_phrase;
};

/// What is needed only until the user is logged in.
struct login_attempt {
  string server_methods;
  string private_key_file;
  /// A key file that there was no descriptor to read, and the error number that said so.
  string unopened_key_file;
  int key_file_error = 0;
  c_ptr<LIBSSH2_AGENT, libssh2_agent_free> agent;
  libssh2_agent_publickey* refused_identity = nullptr; ///< The agent's last one so far.
};

struct ssh_conn : protocol_state {
  explicit ssh_conn(const WEXA& transfer) : host_policy(transfer.set), login(transfer) {}

  /// Whether it can serve a request: it is in order, and the last one has left nothing behind.
  bool idle() const { return connected && !broken && state.is_stop() && !channel && !handle; }

  // Fixed for life, so a transfer that asks for anything else needs another connection.
  const host_key_policy host_policy;
  const login_policy login;

  ssh_state state;
  WEXAcode action_result = WEXAE_OK; ///< Reported when the machine stops.
  bool blocked = false;              ///< The last state, read or write has to wait for the socket.
  bool connected = false;            ///< The login and the start of SFTP went well.
  bool broken = false;               ///< There is no use in talking to the server any more.

  // The session goes last, and takes with it what the plain pointers point to.
  std::optional<ssh_session> session;
  std::optional<host_key_check> host_check;
  std::optional<login_attempt> attempt;
  LIBSSH2_CHANNEL* channel = nullptr; ///< Of an SCP transfer.
  LIBSSH2_SFTP* sftp = nullptr;
  LIBSSH2_SFTP_HANDLE* handle = nullptr; ///< The open file or directory.
  string home;
};

/// Where libssh2 puts a name, a long entry or the target of a link. It has its full length from its
/// first use: libssh2 counts an entry that did not fit as read and so drops the last of its batch,
/// which rules out reading the entry again into more room.
class entry_buffer {
public:
  static constexpr std::size_t max_length = std::size_t{64} << 10;

  /// The room that libssh2 may fill, its NUL included.
  std::span<char> room() {
    if (bytes_.empty())
      bytes_.resize(max_length + 1);
    return bytes_;
  }

private:
  vector<char> bytes_;
};

struct ssh_request : protocol_state {
  string path;

  // Quote commands
  slist_view::iterator quote_item;
  quote_command quote;
  LIBSSH2_SFTP_ATTRIBUTES quote_attributes{};
  bool link_existed = false;
  ssh_state after_quotes;
  ssh_state after_close;

  // Uploads
  std::size_t slash_position = 0; ///< Ends the directory being made; 0 until one has been tried.
  upload_window window;

  // Listings
  entry_buffer name;
  entry_buffer long_entry;
  growbuf line{2 * entry_buffer::max_length + sizeof(" -> \n")};
  growbuf link_path{max_request_path + entry_buffer::max_length};
};

} // namespace wexa
