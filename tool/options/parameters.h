// Parsers for the values of options. They do no I/O, and leave `out` alone when they fail.
#pragma once

#include <climits>
#include <string>
#include <string_view>

#include "config/handles.h"
#include "config/param_result.h"

namespace tool {

/// The longest time that an option may give, so that it fits 32 bits as milliseconds.
inline constexpr long max_milliseconds = 2147483647;
inline constexpr long max_seconds = max_milliseconds / 1000;

param_result parse_long(long& out, const std::string& text, int base = 10);
param_result parse_nonnegative(long& out, const std::string& text, long max = LONG_MAX,
                               int base = 10);

/// Reads seconds with a fraction, and gives milliseconds.
param_result parse_seconds_ms(long& out, const std::string& text);

param_result parse_offset(wexa_off_t& out, std::string_view text);

struct port_range {
  long first;
  long count;
};

/// Reads "N" or "N-M".
std::optional<port_range> parse_port_range(std::string_view text);

struct certificate_argument {
  optional_text name;
  optional_text password;
};

/// Whether a certificate or key is named by a PKCS #11 URI rather than by a file.
bool is_pkcs11_uri(std::string_view name);

/// Splits "name:password", where a backslash protects a colon or a backslash in the name.
certificate_argument split_certificate(std::string_view text);

/// Percent-encodes as HTML forms do, with "+" for a space.
std::string form_encode(std::string_view bytes);

} // namespace tool
