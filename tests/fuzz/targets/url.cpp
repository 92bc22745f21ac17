// URLs. The input is a line of letters that choose flags, a URL, and on each further line a
// reference to follow or, after the letter of a part and "=", a new value for that part.
#include "url/url.h"

#include "fuzz/fuzz.h"
#include "url/escape.h"

namespace {

using namespace wexa;
using fuzz::require;

constexpr std::string_view part_letters = "USuwohpPqfz"; // in the order of WEXAUpart

/// Each letter from "a" to "p" stands for one WEXAUF_ bit, from the lowest up.
unsigned flags_of(std::string_view letters) {
  unsigned flags = 0;
  for (const char letter : letters)
    if (letter >= 'a' && letter <= 'p')
      flags |= 1U << (letter - 'a');
  return flags;
}

std::vector<optional_text> parts_of(const WEXAU& url, unsigned flags) {
  std::vector<optional_text> parts;
  for (int part = WEXAUP_URL; part <= WEXAUP_ZONEID; ++part) {
    string text;
    const auto code = url.get(static_cast<WEXAUpart>(part), text, flags);
    parts.push_back(code ? std::nullopt : optional_text(text));
  }
  return parts;
}

/// A redirect goes through the URL's text, so the text must say what the parts did.
void check_round_trip(const WEXAU& url, std::string_view source, unsigned flags) {
  constexpr unsigned lenient = WEXAUF_ANY_SCHEME | WEXAUF_KEEP_DOTS | WEXAUF_ALLOW_SPACE;
  string text;
  require(url.get(WEXAUP_URL, text, WEXAUF_GET_EMPTY) == WEXAUE_OK, "a parsed URL has a text");
  // A file URL's text drops the query, and an empty host cannot be told from a third slash.
  if (url.scheme == "file" || url.host == "")
    return;
  // Escaped digits are a name at first, and only the second time an address.
  if (contains(source, '%') && is_digit(url.host->front()))
    return;
  WEXAU again;
  require(again.set(WEXAUP_URL, text, (flags & lenient) | WEXAUF_ANY_SCHEME) == WEXAUE_OK,
          "a URL's text parses");
  require(parts_of(again, WEXAUF_GET_EMPTY) == parts_of(url, WEXAUF_GET_EMPTY),
          "a URL's text parses to the same parts");
}

} // namespace

void fuzz::run(std::string_view input) {
  require(percent_decode(percent_encode(input), refuse::nothing) == input,
          "decoding undoes encoding");
  input = input.substr(0, input.find('\0')); // The interface takes C strings.
  const unsigned flags = flags_of(take_line(input));
  WEXAU url;
  for (bool only_parsed = true; !input.empty();) {
    auto text = take_line(input);
    auto part = WEXAUP_URL;
    if (text.find('=') == 1 && contains(part_letters, text.front()))
      part = static_cast<WEXAUpart>(part_letters.find(take(text, 2).front()));
    only_parsed &= part == WEXAUP_URL;

    const auto before = parts_of(url, flags);
    if (url.set(part, text, flags))
      require(parts_of(url, flags) == before, "a failure leaves the URL as it was");
    else if (only_parsed)
      check_round_trip(url, text, flags);
  }
}
