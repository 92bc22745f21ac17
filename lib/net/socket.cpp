/*
 * Opens, configures and closes sockets, by way of the program's callbacks where they are set and
 * the system's calls where not. socket_create() returns its result in a scoped_socket, so a step
 * that gives up early still closes through socket_close(). Both ways of closing tell the host
 * before the descriptor goes.
 */
#include "net/socket.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace wexa {
namespace {

// Must come before the close: once closed, the same number can be given to a new socket, and the
// host would then forget the wrong one.
void tell_host(WEXA& transfer, wexa_socket_t socket) noexcept {
  if (transfer.host)
    transfer.host->socket_closed(transfer, socket);
}

wexa_socket_t call_open_socket_function(WEXA& transfer, int protocol, address_entry& address) {
  wexa_socket_addr given{address.family(), SOCK_STREAM, protocol, address.length, address.storage};
  const callback_scope scope(transfer);
  errno = 0; // A refusal need not set it.
  const wexa_socket_t socket =
      transfer.set.open_socket_function(transfer.set.open_socket_data, WEXASOCKET_CONNECT, &given);
  // The callback may have rewritten the address, so it is copied back. The length is capped at the
  // storage, since a larger one would let a later connect() read past its end.
  address = {given.address, std::min<socklen_t>(given.address_length, sizeof given.address)};
  return socket;
}

template <auto Ask>
std::optional<address_entry> address_of(wexa_socket_t socket) {
  address_entry address;
  // The length goes in as the room available and comes back as the size of the address.
  if (Ask(socket, address.get(), &address.length) != 0)
    return std::nullopt;
  return address;
}

} // namespace

void socket_close(WEXA& transfer, const connection& conn, wexa_socket_t socket) noexcept {
  if (!conn.close_socket_function)
    return socket_close_direct(transfer, socket);
  tell_host(transfer, socket);
  const callback_scope scope(transfer);
  conn.close_socket_function(conn.close_socket_data, socket);
}

void socket_close_direct(WEXA& transfer, wexa_socket_t socket) noexcept {
  tell_host(transfer, socket);
  ::close(socket);
}

scoped_socket socket_create(WEXA& transfer, const connection& conn, address_entry& address,
                            int type_flags) {
  // Unix-domain sockets have no TCP underneath, so they take the default protocol, 0.
  const int protocol = address.family() == AF_UNIX ? 0 : IPPROTO_TCP;
  if (transfer.set.open_socket_function)
    return {transfer, conn, call_open_socket_function(transfer, protocol, address)};
  wexa_socket_t socket = WEXA_NO_SOCKET;
  do
    socket = ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC | type_flags, protocol);
  while (socket < 0 && free_descriptor_for(transfer, errno));
  return {transfer, conn, socket};
}

int call_sockopt_function(WEXA& transfer, wexa_socket_t socket, WEXAsocketpurpose purpose) {
  if (!transfer.set.sockopt_function)
    return WEXA_SOCKOPT_OK;
  const callback_scope scope(transfer);
  return transfer.set.sockopt_function(transfer.set.sockopt_data, socket, purpose);
}

std::optional<address_entry> socket_local_address(wexa_socket_t socket) {
  return address_of<getsockname>(socket);
}

std::optional<address_entry> socket_peer_address(wexa_socket_t socket) {
  return address_of<getpeername>(socket);
}

} // namespace wexa
