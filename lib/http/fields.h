// Reading header lines and their values, the program's and the server's.
#pragma once

#include <ctime>
#include <optional>
#include <string_view>

#include "base/clock.h"
#include "wexax/number.h"

namespace wexa {

/// What stands between the first colon and the line end, without white space around it.
std::string_view http_header_value(std::string_view line);

/// Whether `token` occurs anywhere in the value, in any case.
bool http_value_has_token(std::string_view value, std::string_view token);

/// A number, or a list that repeats one number, as some intermediaries make of two equal lines.
wexax::parsed_offset parse_content_length(std::string_view value);

/// The first byte that a Content-Range names; it may name none.
wexax::parsed_offset parse_range_start(std::string_view value);

/// The whole resource's length after the '/' of a Content-Range; "*" or none names no number.
wexax::parsed_offset parse_range_length(std::string_view value);

/// A number of seconds or a date. Anything else, and a date that has passed, is no wait.
seconds parse_retry_after(std::string_view value, std::time_t now);

} // namespace wexa
