// The addresses that a host resolves to, and the printable ends of a connection.
#pragma once

#include <optional>
#include <string_view>

#include <netinet/in.h>
#include <sys/socket.h>

#include "base/text.h"

struct hostent;

namespace wexa {

/// One IPv4 or Unix-domain address of a stream socket.
struct address_entry {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;

  int family() const { return storage.ss_family; }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
  sockaddr* get() { return reinterpret_cast<sockaddr*>(&storage); }
};

using address_list = vector<address_entry>;

/// A dotted IPv4 address, or nothing for any other text.
std::optional<in_addr> parse_ipv4(std::string_view text);
/// Whether the text is an IPv6 address, with or without a zone after a "%".
bool is_ipv6_literal(std::string_view text);

address_entry ip2addr(in_addr ip, int port);
std::optional<address_entry> str2addr(std::string_view text, int port);
/// The IPv4 addresses of a resolver's answer, in its order.
address_list he2ai(const hostent& host, int port);
/// Gives nothing for a path that is too long.
std::optional<address_entry> unix2addr(std::string_view path, bool abstract);

using ip_text = fixed_text<INET6_ADDRSTRLEN>;

struct endpoint {
  ip_text ip; ///< For a Unix-domain socket, the start of its path.
  int port = -1;
};

/// Gives nothing, with EAFNOSUPPORT, for a family other than the two above.
std::optional<endpoint> addr_to_ip_port(const address_entry& address);

struct ip_quadruple {
  endpoint remote;
  endpoint local;
};

} // namespace wexa
