// What a program does with a single transfer handle, besides setting and asking.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "transfer/transfer.h"

namespace wexa {

/// Takes the handle out of its multi handle and its share, and deletes it.
void close(WEXA* transfer) noexcept;

/// Null when a setting cannot be applied to the copy.
std::unique_ptr<WEXA> easy_clone(const WEXA& source);

/// Runs the transfer to its end, in a multi handle of its own that keeps its connections.
WEXAcode easy_perform(WEXA& transfer);

/// Pauses the `paused` directions, and resumes the others.
WEXAcode easy_pause(WEXA& transfer, io_direction paused);

// On the connection that a connect-only transfer left open.
io_result raw_recv(WEXA& transfer, std::span<char> buffer);
io_result raw_send(WEXA& transfer, std::string_view bytes);

} // namespace wexa
