// Opening and closing sockets the way the program asked for, and their addresses.
#pragma once

#include <optional>
#include <utility>

#include "base/address.h"
#include "net/connection.h"
#include "wexax/handles.h"

namespace wexa {

/// Tells the multi handle, and closes through the connection's callback if it has one.
void socket_close(WEXA& transfer, const connection& conn, wexa_socket_t socket) noexcept;
/// For a socket that the program did not open.
void socket_close_direct(WEXA& transfer, wexa_socket_t socket) noexcept;

/// Owns a socket for the length of one step of a transfer, and ends with socket_close().
class [[nodiscard]] scoped_socket {
public:
  scoped_socket() = default;
  scoped_socket(WEXA& transfer, const connection& conn, wexa_socket_t socket)
      : transfer_(&transfer), conn_(&conn), socket_(socket) {}
  scoped_socket(scoped_socket&& other) noexcept { swap(other); }
  scoped_socket& operator=(scoped_socket other) noexcept {
    swap(other);
    return *this;
  }
  ~scoped_socket() {
    if (*this)
      socket_close(*transfer_, *conn_, socket_);
  }

  wexa_socket_t get() const { return socket_; }
  explicit operator bool() const { return socket_ >= 0; }
  wexa_socket_t release() { return std::exchange(socket_, WEXA_NO_SOCKET); }

private:
  void swap(scoped_socket& other) noexcept {
    std::swap(transfer_, other.transfer_);
    std::swap(conn_, other.conn_);
    std::swap(socket_, other.socket_);
  }

  WEXA* transfer_ = nullptr;
  const connection* conn_ = nullptr;
  wexa_socket_t socket_ = WEXA_NO_SOCKET;
};

/// A stream socket for `address`, or none (see errno). With an open-socket callback it is the
/// program's, which may also change the address, and `type_flags` (SOCK_NONBLOCK) do not apply.
/// Else idle connections are closed while there is no descriptor free.
scoped_socket socket_create(WEXA& transfer, const connection& conn, address_entry& address,
                            int type_flags = 0);

/// The verdict of the program's socket-option callback; WEXA_SOCKOPT_OK when there is none.
int call_sockopt_function(WEXA& transfer, wexa_socket_t socket, WEXAsocketpurpose purpose);

// Each gives nothing on failure (see errno).
std::optional<address_entry> socket_local_address(wexa_socket_t socket);
std::optional<address_entry> socket_peer_address(wexa_socket_t socket);

} // namespace wexa
