#include "exchange/setup.h"

#include "exchange/send.h"

namespace wexa {
namespace {

void xfer_setup(WEXA& transfer, socket_index index, io_direction direction, wexa_off_t size,
                bool headers_first, bool shutdown_at_end) {
  auto& conn = *transfer.conn;
  auto& req = transfer.req;
  // What is queued must still go out, whatever the protocol expects next.
  if (req_want_send(transfer) && direction != io_direction::none)
    direction = io_direction::both;
  conn.recv_index = wants_in(direction) ? std::optional(index) : std::nullopt;
  conn.send_index = wants_out(direction) ? std::optional(index) : std::nullopt;

  req.expected_size = size;
  req.shutdown_at_end = shutdown_at_end;
  if (!headers_first) {
    req.reading_headers = false;
    if (size > 0)
      transfer.progress.download.expect(size);
    if (req.body_unwanted)
      return;
  }
  req.receiving |= wants_in(direction);
  req.sending |= wants_out(direction);
}

} // namespace

void xfer_set_no_data(WEXA& transfer) {
  xfer_setup(transfer, socket_index::primary, io_direction::none, unknown_size, false, false);
}

void xfer_set_main_socket(WEXA& transfer, io_direction direction, wexa_off_t size,
                          bool headers_first) {
  xfer_setup(transfer, socket_index::primary, direction, size, headers_first, false);
}

void xfer_set_data_socket(WEXA& transfer, io_direction direction, wexa_off_t size,
                          bool shutdown_at_end) {
  xfer_setup(transfer, socket_index::secondary, direction, size, false, shutdown_at_end);
}

std::optional<std::string_view> user_header_find(const WEXA& transfer, std::string_view name) {
  for (const auto line : slist_view(transfer.set.headers))
    if (line.size() > name.size() && contains(":;", line[name.size()]) &&
        starts_with_ignoring_case(line, name))
      return line;
  return std::nullopt;
}

bool timecond_met(WEXA& transfer, std::time_t document_time) {
  const auto& set = transfer.set;
  if (document_time == 0 || set.condition_time == 0)
    return true;
  const bool wants_old = set.condition == time_condition::if_unmodified_since;
  if (wants_old ? document_time < set.condition_time : document_time > set.condition_time)
    return true;
  if (wants_old)
    info_message(transfer, "The requested document is not old enough");
  else
    info_message(transfer, "The requested document is not new enough");
  transfer.info.condition_unmet = true;
  return false;
}

} // namespace wexa
