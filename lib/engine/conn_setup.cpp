#include "engine/conn_setup.h"

#include "chain/setup_filter.h"
#include "dns/resolve.h"
#include "engine/conn_reuse.h"
#include "engine/conn_url.h"
#include "engine/connect_to.h"
#include "engine/multi_handle.h"

namespace wexa {
namespace {

/// Fills in the connection that the transfer would make if there were no pool.
WEXAcode describe_connection(WEXA& transfer, connection& wanted) {
  if (const auto code = conn_parse_url(transfer, wanted))
    return code;
  if (transfer.set.unix_socket_path) {
    wanted.unix_socket_path = transfer.set.unix_socket_path;
    wanted.abstract_unix_socket = transfer.set.abstract_unix_socket;
    wanted.transport = transport::unix_stream;
  }
  if (const auto code = apply_connect_to(transfer, wanted))
    return code;
  wanted.destination = wexa::format("%d/%s", wanted.remote_port, wanted.target_host());
  std::ranges::transform(wanted.destination, wanted.destination.begin(), ascii_lower);
  return wanted.handler->setup_connection(transfer, wanted);
}

bool reuse_connection(WEXA& transfer, conn_pool& pool, connection& wanted) {
  const settings& set = transfer.set;
  if (set.connect_only != connect_mode::off ||
      (set.new_connection && transfer.state.redirects == 0))
    return false;
  const auto matches = [&](const connection& idle) { return reuse_match(set, idle, wanted); };
  if (!pool.reuse(transfer, wanted.destination, matches))
    return false;
  conn_reuse_merge(*transfer.conn, wanted);
  info_message(transfer, "Re-using existing connection with host %s", transfer.conn->host);
  return true;
}

WEXAcode conn_create(WEXA& transfer) {
  auto wanted = make_owned<connection>(transfer.set);
  if (const auto code = describe_connection(transfer, *wanted)) {
    info_message(transfer, "closing connection #%lld", wanted->id);
    return code;
  }
  conn_pool& pool = *pool_of(transfer);
  pool.prune_dead(transfer);
  if (reuse_connection(transfer, pool, *wanted))
    return WEXAE_OK;

  const scheme& spoken = wanted->scheme();
  wanted->wants_alpn = spoken.negotiates_alpn && transfer.set.enable_alpn;
  wanted->tls = transfer.set.tls.clone();
  return pool.add(transfer, std::move(wanted), multi_of(transfer).limits);
}

WEXAcode start_request(WEXA& transfer, connection& conn) {
  const settings& set = transfer.set;
  transfer_state& state = transfer.state;
  conn.do_more = false;
  conn.recv_index = conn.send_index = std::nullopt;
  state.forced = io_direction::none;
  state.wildcard_active = state.wildcard_active && conn.scheme().has_wildcards;
  if (transfer.req.body_unwanted)
    state.method = request_method::head;
  if (const auto code = req_start(transfer))
    return code;
  progress_start_request(transfer);

  state.resume_from = set.resume_from;
  state.range = set.resume_from != 0 ? wexa::format("%lld-", set.resume_from) : set.range;
  return WEXAE_OK;
}

WEXAcode resolve_unix_socket(WEXA& transfer, connection& conn) {
  const auto address = unix2addr(*conn.unix_socket_path, conn.abstract_unix_socket);
  if (!address)
    return fail(transfer, WEXAE_HOST_UNRESOLVED, "Unix socket path too long: '%s'",
                *conn.unix_socket_path);
  conn.addresses = make_counted<dns_entry>(dns_entry{.addresses = {*address}});
  return WEXAE_OK;
}

/// Leaves the connection without addresses while the lookup goes on.
WEXAcode resolve_server(WEXA& transfer, connection& conn) {
  if (conn.unix_socket_path)
    return resolve_unix_socket(transfer, conn);
  const string& host = conn.target_host();
  if (connect_remaining_ms(transfer) < 0ms)
    return fail(transfer, WEXAE_TIMED_OUT, "Failed to resolve %s '%s' with timeout after %lld ms",
                "host", host, elapsed_ms(transfer.progress.request_start));
  auto found = resolve_name(transfer, host, conn.target_port(), conn.ip_resolve);
  if (found.status == resolve_result::failed)
    return fail(transfer, WEXAE_HOST_UNRESOLVED, "Could not resolve %s: %s", "host", host);
  conn.addresses = std::move(found.entry);
  return WEXAE_OK;
}

void conn_setup_filters(WEXA& transfer, connection& conn) {
  const time_stamp now = progress_stamp(transfer, progress_timer::name_lookup);
  // A connection that is there already was connected as soon as its name was known.
  if (conn.reused)
    progress_stamp(transfer, progress_timer::connect, now);
  else
    conn_filters_setup(transfer, conn, socket_index::primary, conn.addresses,
                       conn.scheme().uses_tls);
}

WEXAcode set_up_for_request(WEXA& transfer, connection& conn, bool& resolving) {
  if (const auto code = start_request(transfer, conn))
    return code;
  if (const auto code = conn.reused ? WEXAE_OK : resolve_server(transfer, conn))
    return code;
  transfer.info.scheme = &conn.scheme();
  transfer.info.remote_port = conn.remote_port;
  if (const auto code = conn.event(transfer, filter_event::setup))
    return code;
  resolving = !conn.reused && !conn.addresses;
  if (!resolving)
    conn_setup_filters(transfer, conn);
  return WEXAE_OK;
}

} // namespace

WEXAcode connect(WEXA& transfer, bool& resolving) {
  req_reset(transfer);
  const WEXAcode result = catch_out_of_memory(WEXAE_OUT_OF_MEMORY, [&] {
    const WEXAcode code = conn_create(transfer);
    return code ? code : set_up_for_request(transfer, *transfer.conn, resolving);
  });
  if (result && transfer.conn)
    pool_of(transfer)->disconnect(transfer, true);
  return result;
}

void once_resolved(WEXA& transfer, dns_entry_ptr addresses) {
  transfer.conn->addresses = std::move(addresses);
  conn_setup_filters(transfer, *transfer.conn);
}

} // namespace wexa
