/*
 * Converts IPv4 and Unix-domain addresses between text, resolver answers and the binary form of
 * the socket calls. The entries built here come from make_entry, which copies a typed structure
 * into generic storage and notes its length; addr_to_ip_port goes back through view_as. Ports are
 * in host order outside an entry and in network order inside it.
 */
#include "base/address.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/un.h>

namespace wexa {
namespace {

constexpr std::size_t unix_path_offset = offsetof(sockaddr_un, sun_path);

template <class Address>
address_entry make_entry(const Address& address, std::size_t length) {
  address_entry entry;
  std::memcpy(&entry.storage, &address, sizeof address);
  entry.length = static_cast<socklen_t>(length);
  return entry;
}

template <class Address>
Address view_as(const address_entry& entry) {
  Address address;
  std::memcpy(&address, &entry.storage, sizeof address);
  return address;
}

} // namespace

std::optional<in_addr> parse_ipv4(std::string_view text) {
  const fixed_text<INET_ADDRSTRLEN> terminated("%s", text);
  in_addr ip{};
  // inet_pton needs a terminated string. A text that was cut to fit, or that has a NUL inside,
  // differs from its copy and is refused.
  if (terminated.c_str() != text || inet_pton(AF_INET, terminated.c_str(), &ip) != 1)
    return std::nullopt;
  return ip;
}

bool is_ipv6_literal(std::string_view text) {
  const auto address = take_until(text, "%");
  const fixed_text<INET6_ADDRSTRLEN> terminated("%s", address);
  in6_addr ip{};
  return terminated.c_str() == address && inet_pton(AF_INET6, terminated.c_str(), &ip) == 1;
}

address_entry ip2addr(in_addr ip, int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<in_port_t>(port));
  address.sin_addr = ip;
  return make_entry(address, sizeof address);
}

std::optional<address_entry> str2addr(std::string_view text, int port) {
  const auto ip = parse_ipv4(text);
  return ip ? std::optional(ip2addr(*ip, port)) : std::nullopt;
}

address_list he2ai(const hostent& host, int port) {
  address_list addresses;
  // The list ends with a null pointer. A family other than AF_INET gives an empty result.
  for (char** bytes = host.h_addr_list; host.h_addrtype == AF_INET && *bytes; ++bytes) {
    in_addr ip{};
    std::memcpy(&ip, *bytes, sizeof ip);
    addresses.push_back(ip2addr(ip, port));
  }
  return addresses;
}

std::optional<address_entry> unix2addr(std::string_view path, bool abstract) {
  sockaddr_un address{};
  // One byte of sun_path is kept for the NUL: if it has 108 bytes, a path of 107 fits and one of
  // 108 does not.
  if (path.size() >= sizeof address.sun_path)
    return std::nullopt;
  address.sun_family = AF_UNIX;
  // Either way there is one NUL: before an abstract name, after a path.
  path.copy(address.sun_path + (abstract ? 1 : 0), path.size());
  // The length stops at the name's end, since further bytes would count as part of an abstract
  // name. "/tmp/s" adds 6 + 1 to the offset.
  return make_entry(address, unix_path_offset + path.size() + 1);
}

std::optional<endpoint> addr_to_ip_port(const address_entry& address) {
  if (address.family() == AF_UNIX) {
    const auto local = view_as<sockaddr_un>(address);
    // The address of an unnamed socket ends before sun_path, so there is no path to read.
    const bool named = address.length > unix_path_offset;
    return endpoint{ip_text("%.*s", sizeof local.sun_path, named ? local.sun_path : ""), 0};
  }
  const auto internet = view_as<sockaddr_in>(address);
  char text[INET_ADDRSTRLEN];
  if (address.family() != AF_INET || !inet_ntop(AF_INET, &internet.sin_addr, text, sizeof text)) {
    errno = EAFNOSUPPORT;
    return std::nullopt;
  }
  return endpoint{ip_text("%s", text), ntohs(internet.sin_port)};
}

} // namespace wexa
