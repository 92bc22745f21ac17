#include "engine/connect_to.h"

#include <cstdint>

#include "base/slist.h"
#include "wexax/number.h"

namespace wexa {
namespace {

bool consume_host(std::string_view& entry, const connection& conn) {
  if (consume(entry, ':'))
    return true;
  return (!conn.ipv6_literal || consume(entry, '[')) &&
         equal_ignoring_case(take(entry, conn.host.size()), conn.host) &&
         consume(entry, conn.ipv6_literal ? "]:" : ":");
}

bool consume_port(std::string_view& entry, const connection& conn) {
  return consume(entry, ':') ||
         (take_number<int>(entry) == conn.remote_port && consume(entry, ':'));
}

WEXAcode set_target(WEXA& transfer, connection& conn, std::string_view target) {
  if (target.starts_with('['))
    return fail(transfer, WEXAE_NOT_BUILT_IN,
                "Use of IPv6 in *_CONNECT_TO without IPv6 support built-in");
  const auto [host, port] = split_at_first(target, ':');
  if (port && !port->empty()) {
    conn.connect_to_port = parse_number<std::uint16_t>(*port);
    if (!conn.connect_to_port)
      return fail(transfer, WEXAE_MALFORMED_OPTION,
                  "No valid port number in connect to host string (%s)", *port);
  }
  if (!host.empty()) {
    conn.connect_to_host.emplace(host);
    info_message(transfer, "Connecting to hostname: %s", host);
  }
  if (conn.connect_to_port)
    info_message(transfer, "Connecting to port: %d", *conn.connect_to_port);
  return WEXAE_OK;
}

} // namespace

WEXAcode apply_connect_to(WEXA& transfer, connection& conn) {
  for (std::string_view entry : slist_view(transfer.set.connect_to)) {
    if (!consume_host(entry, conn) || !consume_port(entry, conn))
      continue;
    if (const auto code = set_target(transfer, conn, entry))
      return code;
    if (conn.connect_to_host || conn.connect_to_port)
      break;
  }
  // A target that changes nothing must not keep the connection from being reused.
  if (conn.connect_to_host && equal_ignoring_case(*conn.connect_to_host, conn.host))
    conn.connect_to_host.reset();
  if (conn.connect_to_port == conn.remote_port)
    conn.connect_to_port.reset();
  return WEXAE_OK;
}

} // namespace wexa
