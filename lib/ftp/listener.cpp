#include "ftp/listener.h"

#include <cerrno>

#include "dns/resolve.h"
#include "ftp/ranges.h"
#include "net/tcp_accept.h"

namespace wexa::ftp {
namespace {

constexpr int backlog = 1;

WEXAcode fail_on_errno(WEXA& transfer, std::string_view what) {
  return fail(transfer, WEXAE_FTP_PORT_FAILED, "%s: %s", what, errno_text(errno));
}

WEXAcode find_local_end(WEXA& transfer, wexa_socket_t socket, endpoint& local) {
  const auto address = socket_local_address(socket);
  if (!address)
    return fail_on_errno(transfer, "getsockname() failed");
  if (address->family() != AF_INET)
    return WEXAE_FTP_PORT_FAILED;
  local = *addr_to_ip_port(*address);
  return WEXAE_OK;
}

/// Gives 0, or the error that ended the search at `port`.
int bind_first_free(wexa_socket_t socket, const ip_text& ip, const port_choice& ports, int& port) {
  for (port = ports.first_port; port <= ports.last_port; ++port) {
    const auto address = str2addr(ip, port);
    if (!address)
      return EAFNOSUPPORT;
    if (::bind(socket, address->get(), address->length) == 0)
      return 0;
    if (errno != EADDRINUSE && errno != EACCES)
      return errno;
  }
  return EADDRINUSE;
}

WEXAcode bind_listener(WEXA& transfer, const ftp_conn& ftp, wexa_socket_t socket, const ip_text& ip,
                       const port_choice& choice) {
  int port = 0;
  int error = bind_first_free(socket, ip, choice, port);
  if (error == EADDRNOTAVAIL && !choice.host.empty()) {
    info_message(transfer, "bind(port=%hu) on non-local address failed: %s", port,
                 errno_text(error));
    endpoint local;
    if (const auto code = find_local_end(transfer, ftp.control.socket(), local))
      return code;
    error = bind_first_free(socket, local.ip, choice, port);
  }

  if (error == EADDRINUSE)
    return fail(transfer, WEXAE_FTP_PORT_FAILED, "bind() failed, we ran out of ports");
  if (error)
    return fail(transfer, WEXAE_FTP_PORT_FAILED, "bind(port=%hu) failed: %s", port,
                errno_text(error));
  return WEXAE_OK;
}

WEXAcode resolve_host(WEXA& transfer, const ftp_conn& ftp, std::string_view host,
                      dns_entry_ptr& entry) {
  endpoint local;
  if (host.empty()) {
    if (const auto code = find_local_end(transfer, ftp.control.socket(), local))
      return code;
    host = local.ip;
  }
  entry = resolve_and_wait(transfer, host, 0, transfer.conn->ip_resolve);
  if (!entry)
    return fail(transfer, WEXAE_FTP_PORT_FAILED,
                "failed to resolve the address provided to PORT: %s", host);
  return WEXAE_OK;
}

/// A socket for the first address that allows one.
scoped_socket open_socket(WEXA& transfer, const address_list& addresses, endpoint& chosen) {
  for (auto address : addresses) {
    chosen = addr_to_ip_port(address).value_or(endpoint{});
    if (auto socket = socket_create(transfer, *transfer.conn, address))
      return socket;
  }
  return {};
}

} // namespace

WEXAcode open_listener(WEXA& transfer, const ftp_conn& ftp, endpoint& announced) {
  const auto choice = parse_port_choice(view_or_empty(transfer.set.ftp_port));
  if (!choice)
    return WEXAE_FTP_PORT_FAILED;
  dns_entry_ptr entry;
  if (const auto code = resolve_host(transfer, ftp, choice->host, entry))
    return code;

  auto socket = open_socket(transfer, entry->addresses, announced);
  if (!socket)
    return fail_on_errno(transfer, "socket failure");
  const auto state = ftp.state_name();
  trace(transfer, trace_topic::ftp, "[%s] ftp_state_use_port(), opened socket", state);

  if (const auto code = bind_listener(transfer, ftp, socket.get(), announced.ip, *choice))
    return code;
  endpoint bound;
  if (const auto code = find_local_end(transfer, socket.get(), bound))
    return code;
  announced.port = bound.port;
  trace(transfer, trace_topic::ftp, "[%s] ftp_state_use_port(), socket bound to port %d", state,
        bound.port);

  // A blocking accept() would wait for ever if the server gave up after poll() had seen it.
  if (::listen(socket.get(), backlog) != 0 || !wexax_fd_set_nonblocking(socket.get(), true))
    return fail_on_errno(transfer, "socket failure");
  trace(transfer, trace_topic::ftp, "[%s] ftp_state_use_port(), listening on %d", state,
        bound.port);
  conn_tcp_listen_set(transfer, *transfer.conn, socket_index::secondary, std::move(socket));
  return WEXAE_OK;
}

} // namespace wexa::ftp
