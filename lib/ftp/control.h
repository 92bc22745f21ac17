// The control connection: one command line goes out, and the lines of one reply come back.
#pragma once

#include "ftp/reply.h"
#include "net/connection.h"

namespace wexa::ftp {

/// How long a reply may take, unless the program says otherwise.
inline constexpr milliseconds default_reply_timeout = 120s;

/// The command with any password or account in it hidden, for messages and traces.
string mask_secret(std::string_view command);

/// A reply's text lives until the next read.
class cmd_response {
public:
  explicit cmd_response(connection& conn) : conn_(conn) {}

  /// Sends what the socket takes now; reading sends the rest. Refuses a line break in `command`.
  WEXAcode send(WEXA& transfer, std::string_view command);

  /// Reads once, without waiting, and sets `answer` if that ends a reply. Gives WEXAE_WOULD_BLOCK
  /// when only the socket can help.
  WEXAcode read(WEXA& transfer, reply& answer);
  /// Waits for a whole reply.
  WEXAcode await_reply(WEXA& transfer, reply& answer,
                       milliseconds default_timeout = default_reply_timeout);
  /// Reads the reply to QUIT as read() does, but shows it only in the verbose output: the transfer
  /// may be any that happens to close the connection.
  WEXAcode read_farewell(WEXA& transfer, reply& answer) {
    return read_for(transfer, audience::verbose_only, answer);
  }

  /// Starts the time-out of a reply that no command asks for.
  void restart_clock() { reply_start_ = clock_now(); }
  /// What is left for the awaited reply, also of the whole transfer's time; negative once it is up.
  milliseconds reply_time_left(const WEXA& transfer,
                               milliseconds default_timeout = default_reply_timeout) const;

  /// What the server has sent beyond the last reply.
  std::string_view overflow() const { return received_.unread(); }
  wexa_socket_t socket() const { return conn_[socket_index::primary].socket; }
  void getsock(pollset& sockets) const;

private:
  enum class audience { program, verbose_only };

  milliseconds own_time_left(const WEXA& transfer, milliseconds default_timeout) const;
  WEXAcode flush(WEXA& transfer);
  WEXAcode receive(WEXA& transfer, audience told);
  WEXAcode read_for(WEXA& transfer, audience told, reply& answer);
  WEXAcode await_step(WEXA& transfer, reply& answer, milliseconds left);
  /// False when polling fails (see errno).
  bool wait_for_socket(milliseconds left) const;

  connection& conn_;
  growbuf command_{max_line_length};
  std::string_view unsent_; ///< The end of `command_`.
  reply_buffer received_;
  time_stamp reply_start_;
};

} // namespace wexa::ftp
