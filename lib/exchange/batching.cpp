#include "exchange/batching.h"

#include <sys/socket.h>

namespace wexa {
namespace {

constexpr int batch_size = 128 * 1024;
constexpr milliseconds period = 4ms;

void set_batching(WEXA& transfer, bool on) noexcept {
  if (std::exchange(transfer.req.batching.on, on) == on)
    return;
  const connection& conn = *transfer.conn;
  const int low_water = on ? batch_size : 1;
  ::setsockopt(conn[*conn.recv_index].socket, SOL_SOCKET, SO_RCVLOWAT, &low_water,
               sizeof low_water);
}

/// TLS and SSH may hold a part of the body already, so what is left says nothing about the socket.
bool reads_plain_socket(const connection& conn) {
  return (conn.scheme().family & (WEXAPROTO_HTTP | WEXAPROTO_FTP)) && conn.recv_index &&
         !conn.index_has_tls(*conn.recv_index);
}

bool batch_to_come(const request_state& req) {
  return req.receiving && !req.reading_headers && req.expected_size != unknown_size &&
         req.expected_size - req.bytecount >= batch_size;
}

} // namespace

void batching_update(WEXA& transfer, time_stamp now) {
  auto& req = transfer.req;
  auto& batching = req.batching;
  if (!batch_to_come(req) || !reads_plain_socket(*transfer.conn))
    return batching_stop(transfer);

  // The clock may also have been set back.
  if (now >= batching.period_start + period || now < batching.period_start) {
    const bool fast = batching.period_start && req.bytecount - batching.bytes_before >= batch_size;
    set_batching(transfer, fast);
    batching.period_start = now;
    batching.bytes_before = req.bytecount;
  }
  if (batching.on)
    timer_start_at(transfer, batching.period_start, period, timer_id::batch);
}

void batching_stop(WEXA& transfer) noexcept {
  set_batching(transfer, false);
}

} // namespace wexa
