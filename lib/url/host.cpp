/*
 * Checks the host of a URL and stores it in one normal spelling. parse_host() tries the forms in
 * turn: a bracket means IPv6, then come IPv4 numbers, and whatever is left is decoded and tested
 * as a name.
 */
#include "url/host.h"

#include <cstdint>
#include <cstring>

#include <arpa/inet.h>

#include "url/escape.h"
#include "wexax/number.h"

namespace wexa {
namespace {

constexpr std::size_t max_zone_length = 15;

/// A number as C writes it: "0x" makes it hexadecimal, a leading "0" octal.
std::optional<std::uint32_t> parse_c_number(std::string_view text) {
  if (starts_with_ignoring_case(text, "0x"))
    return parse_number<std::uint32_t>(text.substr(2), 16);
  return parse_number<std::uint32_t>(text, text.starts_with('0') ? 8 : 10);
}

/// One to four numbers, of which the last fills all the bytes that are left: "127.1".
std::optional<std::uint32_t> parse_ipv4_numbers(std::string_view text) {
  std::uint32_t address = 0;
  for (int bits_left = 32; bits_left > 0; bits_left -= 8) {
    const auto [digits, rest] = split_at_first(text, '.');
    const auto number = parse_c_number(digits);
    // Widening to 64 bits keeps the shift defined when a lone number may fill all 32 bits. With
    // "127.1", 127 must fit 8 bits and 1 the remaining 24, which gives 127.0.0.1.
    if (!number || std::uint64_t{*number} >> (rest ? 8 : bits_left) != 0)
      return std::nullopt;
    if (!rest)
      return address | *number;
    address |= *number << (bits_left - 8);
    text = *rest;
  }
  return std::nullopt;
}

} // namespace

bool is_valid_host_name(std::string_view name) {
  // The "%" is in the list because percent_decode() keeps a stray one.
  constexpr std::string_view forbidden = " \r\n\t\x7f/:#?!@{}[]\\$'\"^`*<>=;,+&()%";
  return !name.empty() && name.find_first_of(forbidden) == name.npos;
}

WEXAUcode parse_ipv6_host(std::string_view literal, WEXAU& url) {
  // For a lone "[" both sides of the comparison are npos, so it takes the empty() test to refuse
  // it.
  if (!consume(literal, '[') || literal.find(']') != literal.size() - 1 || literal.empty())
    return WEXAUE_BAD_IPV6;
  literal.remove_suffix(1);
  auto [address, zone] = split_at_first(literal, '%');
  // "25eth0" becomes "eth0", while a zone that is just "25" is kept whole.
  if (zone && zone->size() > 2)
    consume(*zone, "25"); // The "%" itself should have been encoded.
  if (zone && (zone->empty() || zone->size() > max_zone_length))
    return WEXAUE_BAD_IPV6;

  in6_addr bytes{};
  char canonical[INET6_ADDRSTRLEN];
  if (inet_pton(AF_INET6, string(address).c_str(), &bytes) != 1 ||
      !inet_ntop(AF_INET6, &bytes, canonical, sizeof canonical))
    return WEXAUE_BAD_IPV6;
  // The canonical form replaces the given one only if it is shorter, so "[2001:0db8::1]" is stored
  // as "[2001:db8::1]".
  url.host = format("[%s]", std::strlen(canonical) < address.size() ? canonical : address);
  url.zoneid = zone;
  return WEXAUE_OK;
}

WEXAUcode parse_host(std::string_view host, WEXAU& url) {
  if (host.empty())
    return WEXAUE_NO_HOST;
  if (host.starts_with('['))
    return parse_ipv6_host(host, url);
  // Numbers that do not fit an address are no failure yet; the text is then tried as a name.
  if (const auto ip = parse_ipv4_numbers(host)) {
    url.host = format("%u.%u.%u.%u", *ip >> 24, *ip >> 16 & 0xff, *ip >> 8 & 0xff, *ip & 0xff);
    return WEXAUE_OK;
  }
  url.host = percent_decode(host, refuse::control);
  return url.host && is_valid_host_name(*url.host) ? WEXAUE_OK : WEXAUE_BAD_HOST;
}

} // namespace wexa
