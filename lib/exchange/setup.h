// How a protocol says what a request moves, and what it may ask while it makes one.
#pragma once

#include <ctime>
#include <optional>
#include <string_view>

#include "net/connection.h"

namespace wexa {

/// The request has no body in either direction.
void xfer_set_no_data(WEXA& transfer);

/// The body moves on the primary socket. `size` is that of what is received, if known.
void xfer_set_main_socket(WEXA& transfer, io_direction direction, wexa_off_t size,
                          bool headers_first);

/// The body moves on the secondary socket.
void xfer_set_data_socket(WEXA& transfer, io_direction direction, wexa_off_t size,
                          bool shutdown_at_end);

/// The program's header line that starts with `name` and then ":" or ";", if there is one.
std::optional<std::string_view> user_header_find(const WEXA& transfer, std::string_view name);

/// Whether a document of that time, 0 for unknown, passes the time condition. Records it if not.
bool timecond_met(WEXA& transfer, std::time_t document_time);

} // namespace wexa
