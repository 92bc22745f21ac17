#include "engine/conn_reuse.h"

#include "engine/attachment.h"

namespace wexa {
namespace {

bool same_protocol(const connection& a, const connection& b) {
  return a.scheme().family == b.scheme().family && a.scheme().uses_tls == b.scheme().uses_tls;
}

/// The destination key already covers the host connected to, and the URL's port.
bool same_peer(const connection& a, const connection& b) {
  // Only plain HTTP does not care under which name the peer was reached: all others log in to it
  // or verify it.
  const bool name_matters = b.scheme().protocol != WEXAPROTO_HTTP;
  return a.connect_to_host.has_value() == b.connect_to_host.has_value() &&
         a.connect_to_port == b.connect_to_port && a.unix_socket_path == b.unix_socket_path &&
         a.abstract_unix_socket == b.abstract_unix_socket &&
         (!name_matters || equal_ignoring_case(a.host, b.host));
}

bool local_end_suits(const connection& candidate, const connection& wanted) {
  if (wanted.ip_resolve != ip_version::any && wanted.ip_resolve != candidate.ip_resolve)
    return false;
  const interface_choice& has = candidate.bind_to;
  const interface_choice& wants = wanted.bind_to;
  const bool names_interface = wants.device || wants.interface || wants.host;
  if (names_interface &&
      (has.device != wants.device || has.interface != wants.interface || has.host != wants.host))
    return false;
  return (!names_interface && wanted.local_port == 0) ||
         (candidate.local_port == wanted.local_port &&
          candidate.local_port_range == wanted.local_port_range);
}

bool login_suits(const connection& candidate, const connection& wanted) {
  if (candidate.gssapi_delegation != wanted.gssapi_delegation)
    return false;
  return wanted.scheme().login_per_request ||
         (candidate.user == wanted.user && equal_timing_safe(candidate.password, wanted.password) &&
          candidate.sasl_authzid == wanted.sasl_authzid &&
          equal_timing_safe(candidate.bearer_token, wanted.bearer_token));
}

bool tls_suits(const settings& set, const connection& candidate) {
  // After CCC, FTP's control connection is in the clear but was verified, as its data will be.
  const bool secured =
      candidate.scheme().uses_tls || candidate.index_has_tls(socket_index::primary) ||
      (candidate.scheme().family == WEXAPROTO_FTP && set.use_ssl != tls_level::none);
  return !secured || candidate.tls.matches(set.tls);
}

seconds age(time_stamp now, time_stamp since) {
  return std::chrono::duration_cast<seconds>(clock_diff_ms(now, since));
}

bool conn_too_old(WEXA& transfer, const connection& conn, time_stamp now) {
  if (const seconds idle = age(now, conn.last_used); idle > transfer.set.max_idle_age) {
    info_message(transfer, "Too old connection (%lld seconds idle), disconnect it", idle);
    return true;
  }
  const seconds lifetime = age(now, conn.created);
  if (transfer.set.max_lifetime != 0s && lifetime > transfer.set.max_lifetime) {
    info_message(transfer, "Too old connection (%lld seconds since creation), disconnect it",
                 lifetime);
    return true;
  }
  return false;
}

bool is_alive_and_silent(WEXA& transfer, connection& conn) {
  const attachment attached(transfer, conn);
  const filter::liveness found = conn.is_alive(transfer);
  return found.alive && !found.input_pending;
}

} // namespace

bool reuse_match(const settings& set, const connection& candidate, const connection& wanted) {
  return !candidate.connect_only && !candidate.close_after_use &&
         candidate.index_connected(socket_index::primary) && same_protocol(candidate, wanted) &&
         same_peer(candidate, wanted) && local_end_suits(candidate, wanted) &&
         login_suits(candidate, wanted) && tls_suits(set, candidate) &&
         wanted.handler->can_reuse(candidate, wanted);
}

void conn_reuse_merge(connection& reused, connection& wanted) noexcept {
  reused.user = std::move(wanted.user);
  reused.password = std::move(wanted.password);
  reused.host = std::move(wanted.host);
  reused.ipv6_literal = wanted.ipv6_literal;
  reused.connect_to_host = std::move(wanted.connect_to_host);
  reused.reused = true;
}

bool conn_is_dead(WEXA& transfer, connection& conn, time_stamp now) noexcept {
  if (!conn_too_old(transfer, conn, now) &&
      catch_out_of_memory(false, [&] { return is_alive_and_silent(transfer, conn); }))
    return false;
  info_message(transfer, "Connection %lld seems to be dead", conn.id);
  return true;
}

void conn_upkeep(WEXA& transfer, connection& conn, milliseconds interval, time_stamp now) {
  if (clock_diff_ms(now, conn.last_upkeep) <= interval)
    return;
  const attachment attached(transfer, conn);
  // A connection that fails here is found dead when it is next wanted.
  static_cast<void>(conn.keep_alive(transfer));
  conn.last_upkeep = now;
}

} // namespace wexa
