// Calendar dates, as HTTP headers, FTP replies and users write them.
#pragma once

#include <ctime>
#include <optional>
#include <string_view>

#include "base/text.h"

namespace wexa {

/// Reads the three HTTP forms, RFC 822 dates with a numeric or named zone, and "YYYYMMDD HH:MM:SS".
/// Without a time it is midnight, and without a zone UTC. Gives nothing for any other text.
///
/// The last second of 1969 reads as 0, since -1 means "unknown" wherever a date goes.
std::optional<std::time_t> date_parse(std::string_view text);

/// The preferred HTTP form, "Sun, 06 Nov 1994 08:49:37 GMT"; nothing beyond the system's calendar.
std::optional<fixed_text<40>> http_date_text(std::time_t time);

} // namespace wexa
