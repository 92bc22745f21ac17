// The file that SSLKEYLOGFILE names, with which a packet analyser can decrypt connections.
#pragma once

#include <string_view>

namespace wexa {

/// These two belong to the library's start and stop. A file that does not open means no log.
void keylog_open() noexcept;
void keylog_close() noexcept;
bool keylog_enabled();

/// Appends one line, with the two hexadecimal values in upper case. Tells whether it did, which it
/// does not for parts that have no place in the format.
bool keylog_write_secret(std::string_view label, std::string_view client_random_hex,
                         std::string_view secret_hex) noexcept;

} // namespace wexa
