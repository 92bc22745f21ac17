// The owner of a libssh2 session, and of everything that libssh2 makes for it.
#pragma once

#include <cstddef>
#include <string_view>

#include <libssh2.h>
#include <libssh2_sftp.h>

#include "base/dlist.h"
#include "base/pollset.h"

namespace wexa {

/// Starts libssh2 unless it is running. This waits for the first session because it starts OpenSSL,
/// which costs more than a small transfer does.
[[nodiscard]] bool ssh_library_start();
void ssh_library_stop() noexcept;

/// A non-blocking session that can be destroyed at any moment, without waiting and without a leak.
///
/// libssh2 closes channels, files and directories by talking to the peer, and forgets the memory of
/// an operation that is given up half-way. So the session keeps a list of all that libssh2 has
/// allocated, and pointers to its channels and files are only borrowed.
class ssh_session {
public:
  /// The library must have been started. The socket stays the caller's.
  explicit ssh_session(wexa_socket_t socket);
  ssh_session(const ssh_session&) = delete;
  ssh_session& operator=(const ssh_session&) = delete;
  ~ssh_session();

  /// Null when the session could not be made.
  LIBSSH2_SESSION* get() const { return session_; }
  wexa_socket_t socket() const { return socket_; }

  int handshake();
  /// Answers a lone prompt with `password`, and any other number of prompts with nothing.
  int keyboard_interactive(std::string_view user, std::string_view password);

  /// Makes reads fail once the peer has ended this channel; null for none. libssh2 would wait for
  /// ever for the reply of an SFTP server that has died.
  void depend_on(LIBSSH2_CHANNEL* channel) { vital_channel_ = channel; }

  /// To follow each call into libssh2, or each few. Throws std::bad_alloc if memory ran out in
  /// there, which libssh2 may have taken for some other failure or for none.
  void end_call();

  /// The code of a call that answers with a pointer.
  int outcome(const void* answer) const;
  const char* error_text() const;
  /// What to wait for after LIBSSH2_ERROR_EAGAIN.
  io_direction blocked_direction() const;

private:
  struct alignas(std::max_align_t) block_header {
    dlist_node<block_header> node{*this};
  };

  static ssh_session& from(void** abstract) { return *static_cast<ssh_session*>(*abstract); }
  static void* ssh_alloc_cb(std::size_t size, void** abstract);
  static void* ssh_realloc_cb(void* block, std::size_t size, void** abstract);
  static void ssh_free_cb(void* block, void** abstract);
  static LIBSSH2_RECV_FUNC(ssh_recv_cb);
  static LIBSSH2_SEND_FUNC(ssh_send_cb);
  static LIBSSH2_USERAUTH_KBDINT_RESPONSE_FUNC(ssh_kbd_interactive_cb);

  void* track(void* raw_block);
  static void* untrack(void* block);
  int empty_read_error();

  dlist<block_header> blocks_;
  wexa_socket_t socket_;
  LIBSSH2_SESSION* session_ = nullptr;
  LIBSSH2_CHANNEL* vital_channel_ = nullptr;
  std::string_view prompt_answer_;
  int empty_reads_ = 0; ///< In a row, within one call.
  bool handshaking_ = false;
  bool out_of_memory_ = false;
};

/// A length as libssh2 takes it. Names and paths are limited to far less than that holds.
inline unsigned int ssh_length(std::string_view text) {
  return static_cast<unsigned int>(text.size());
}

} // namespace wexa
