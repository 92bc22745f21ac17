/*
 * Reads the text that names a local interface or host, and binds a socket to the local address and
 * ports in the settings. bind_local() resolves the name if there is one, then bind_in_port_range()
 * tries the ports in ascending order. Failures to bind leave the system's error number in the
 * transfer's state along with the message.
 */
#include "net/interface.h"

#include <cerrno>
#include <cstdint>
#include <limits>

#include <arpa/inet.h>

#include "dns/resolve.h"
#include "transfer/trace.h"
#include "wexax/handles.h"

namespace wexa {
namespace {

constexpr std::size_t max_interface_length = 512;
constexpr int max_port = std::numeric_limits<std::uint16_t>::max();
/// The DNS cache wants a port, though only the address is of use here.
constexpr int lookup_port = 80;

// "ifhost!eth0!localhost" gives the interface eth0 and the host localhost, while a plain "eth0" is
// kept as a device. What remains in `text` is the last name, so "host!" with nothing after it is
// refused.
std::optional<interface_choice> split_interface(std::string_view text) {
  interface_choice choice;
  if (consume(text, "if!")) {
    choice.interface = text;
  } else if (consume(text, "host!")) {
    choice.host = text;
  } else if (consume(text, "ifhost!")) {
    choice.interface = take_until(text, "!");
    consume(text, '!');
    choice.host = text;
  } else {
    choice.device = text;
  }
  return text.empty() ? std::nullopt : std::optional(std::move(choice));
}

// `kind` brings its own trailing space: "interface " and eth0 read "interface 'eth0'", and an
// empty kind leaves just the quoted name.
WEXAcode refuse(WEXA& transfer, std::string_view kind, std::string_view name, int error) {
  transfer.state.os_error = error;
  return fail(transfer, WEXAE_BIND_FAILED, "Couldn't bind to %s'%s' with errno %d: %s", kind, name,
              error, errno_text(error));
}

std::optional<in_addr> resolve_local(WEXA& transfer, std::string_view host) {
  // A wildcard entry redirects servers, and must not take the place of a local name.
  const bool wildcard = std::exchange(transfer.state.wildcard_resolve, false);
  const scope_exit restore([&] { transfer.state.wildcard_resolve = wildcard; });
  // Only IPv4 is asked for, as the result must fit the in_addr that is bound.
  const dns_entry_ptr entry = resolve_and_wait(transfer, host, lookup_port, ip_version::v4);
  if (!entry)
    return std::nullopt;
  const address_entry& address = entry->addresses.front();
  const ip_text ip = addr_to_ip_port(address).value_or(endpoint{}).ip;
  info_message(transfer, "Name '%s' family %i resolved to '%s' family %i", host, AF_INET, ip,
               address.family());
  return parse_ipv4(ip);
}

WEXAcode bind_in_port_range(WEXA& transfer, wexa_socket_t socket, in_addr ip) {
  const int first = transfer.set.local_port;
  // First port 5000 with a range of 3 ends at 5002. The cap keeps a range that starts near the top
  // from running past the last valid port.
  const int last = std::min(first + transfer.set.local_port_range - 1, max_port);
  for (int port = first;; ++port) {
    const address_entry address = ip2addr(ip, port);
    if (::bind(socket, address.get(), address.length) == 0) {
      info_message(transfer, "Local port: %d", port);
      return WEXAE_OK;
    }
    // Checked after the bind, so the first port is tried even when the range is 0 and `last` lies
    // below it.
    if (port >= last)
      break;
    info_message(transfer, "Bind to local port %d failed, trying next", port);
  }
  // No other call comes between the last failed bind and this line, so errno is still that of the
  // bind.
  const int error = transfer.state.os_error = errno;
  return fail(transfer, WEXAE_BIND_FAILED, "bind failed with errno %d: %s", error,
              errno_text(error));
}

} // namespace

WEXAcode parse_interface(std::string_view text, interface_choice& choice) {
  auto parsed = text.size() <= max_interface_length ? split_interface(text) : std::nullopt;
  if (!parsed)
    return WEXAE_BAD_ARGUMENT;
  choice = std::move(*parsed);
  return WEXAE_OK;
}

WEXAcode bind_local(WEXA& transfer, wexa_socket_t socket) {
  const interface_choice& choice = transfer.set.bind_to;
  // A copy, since the callbacks that run during the lookup may set options.
  const optional_text host = choice.host ? choice.host : choice.device;
  // A host decides even when an interface is named too, and a plain device name is also treated as
  // a host to look up.
  if (host) {
    if (const auto ip = resolve_local(transfer, *host))
      return bind_in_port_range(transfer, socket, *ip);
    // Lets the bind error be reported in place of a message that the lookup may have left.
    transfer.state.error_buffer_written = false;
    return refuse(transfer, "", *host, EADDRNOTAVAIL);
  }
  if (choice.interface) // Interfaces are not looked up by name.
    return refuse(transfer, "interface ", *choice.interface, ENOTSUP);
  // With neither name nor port there is nothing to bind, and the system picks both ends' local
  // values when the socket connects.
  if (transfer.set.local_port == 0)
    return WEXAE_OK;
  return bind_in_port_range(transfer, socket, {htonl(INADDR_ANY)});
}

} // namespace wexa
