// Dates. The input is the text of one.
#include "base/date.h"

#include "fuzz/fuzz.h"

void fuzz::run(std::string_view input) {
  constexpr std::time_t start_of_year_1000 = -30610224000;
  constexpr std::time_t start_of_year_10000 = 253402300800;
  const auto time = wexa::date_parse(input);
  if (!time)
    return;
  require(*time != -1, "a date is not taken for unknown");
  // The text comes from the system's calendar, which shares no arithmetic with the parser.
  const auto text = wexa::http_date_text(*time);
  require(text.has_value(), "a date has a text");
  if (*time >= start_of_year_1000 && *time < start_of_year_10000)
    require(wexa::date_parse(*text) == time, "a date's text parses to the same time");
}
