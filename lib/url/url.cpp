/*
 * Reads, changes and clears the parts of a URL handle. Each part is an optional text in the WEXAU,
 * and the table `part_rows` ties its id to that field, so that get(), set() and clear() can share
 * one path for the plain parts. The whole URL goes another way: reading it calls build_url(), and
 * setting it resolves a relative reference against the present URL and parses the result into a
 * fresh handle. A setter checks its value before it stores anything, so that a refused one changes
 * nothing.
 */
#include "url/url.h"

#include <cstdint>

#include "url/build.h"
#include "url/escape.h"
#include "url/host.h"
#include "url/parse.h"
#include "url/scheme.h"
#include "wexax/number.h"

namespace wexa {
namespace {

struct part_row {
  WEXAUpart id;
  optional_text WEXAU::*text;
  // What get() returns if shown_part() gives nothing. For the path this is never used, since a
  // missing path is shown as "/".
  WEXAUcode when_absent;
};

constexpr part_row part_rows[] = {
    {WEXAUP_SCHEME, &WEXAU::scheme, WEXAUE_NO_SCHEME},
    {WEXAUP_USER, &WEXAU::user, WEXAUE_NO_USER},
    {WEXAUP_PASSWORD, &WEXAU::password, WEXAUE_NO_PASSWORD},
    {WEXAUP_OPTIONS, &WEXAU::options, WEXAUE_NO_OPTIONS},
    {WEXAUP_HOST, &WEXAU::host, WEXAUE_NO_HOST},
    {WEXAUP_PORT, &WEXAU::port, WEXAUE_NO_PORT},
    {WEXAUP_PATH, &WEXAU::path, WEXAUE_OK},
    {WEXAUP_QUERY, &WEXAU::query, WEXAUE_NO_QUERY},
    {WEXAUP_FRAGMENT, &WEXAU::fragment, WEXAUE_NO_FRAGMENT},
    {WEXAUP_ZONEID, &WEXAU::zoneid, WEXAUE_NO_ZONEID},
};

// WEXAUP_URL has no row and gives null, so callers have to deal with it beforehand.
const part_row* find_part(WEXAUpart id) {
  const auto* row = std::ranges::find(part_rows, id, &part_row::id);
  return row != std::end(part_rows) ? row : nullptr;
}

/// A part as the flags want it shown, before any decoding or encoding.
optional_text shown_part(const WEXAU& url, const part_row& part, unsigned flags) {
  const bool keep_empty = flags & WEXAUF_GET_EMPTY;
  switch (part.id) {
  case WEXAUP_SCHEME:
    return url.scheme_guessed && (flags & WEXAUF_NO_GUESSED_SCHEME) ? std::nullopt : url.scheme;
  case WEXAUP_PORT:
    // Without a scheme the lookup finds nothing, and the port is shown just as it is stored.
    return shown_port(url, view_or_empty(url.scheme), flags);
  case WEXAUP_PATH:
    return url.path.value_or("/");
  case WEXAUP_QUERY:
    // An empty query counts as absent here, so get() answers WEXAUE_NO_QUERY unless empty parts
    // are asked for.
    return url.query == "" && !keep_empty ? std::nullopt : url.query;
  case WEXAUP_FRAGMENT:
    return !url.fragment && url.empty_fragment && keep_empty ? "" : url.fragment;
  default:
    return url.*part.text;
  }
}

string encode_part(WEXAUpart part, std::string_view text, unsigned flags) {
  const bool query = part == WEXAUP_QUERY;
  // It is used up by the first "=": appending "a=b=c" gives "a=b%3dc". Without WEXAUF_APPEND_QUERY
  // each "=" is escaped.
  bool keep_equals = query && (flags & WEXAUF_APPEND_QUERY); // The one between name and value.
  string encoded;
  for (const char byte : text) {
    if (query && byte == ' ')
      encoded += '+';
    else if (is_unreserved(byte) || (byte == '/' && part == WEXAUP_PATH) ||
             (byte == '=' && std::exchange(keep_equals, false)))
      encoded += byte;
    else
      append_escaped(encoded, byte, hex_case::lower);
  }
  return encoded;
}

string with_lower_case_escapes(std::string_view text) {
  string lowered;
  while (!text.empty()) {
    // Only whole escapes are lowered: "A%2F" becomes "A%2f", and its "A" keeps its case.
    if (starts_with_escape(text))
      lowered += ascii_lower_copy<string>(take(text, 3));
    else
      lowered += take(text, 1);
  }
  return lowered;
}

WEXAUcode set_whole(WEXAU& url, std::string_view text, unsigned flags) {
  if (text.empty())
    return WEXAUE_MALFORMED;
  // `text` may come to point into this string, so it has to live until parse_url() is done.
  string resolved;
  // A failure here is not reported. An empty handle has no host to resolve against, so
  // "example.com" is then parsed as given and may pass with a guessed or default scheme. On a
  // filled handle the same text is a relative path.
  if (!leading_scheme(text, scheme_is_optional(flags)) &&
      resolve_reference(url, text, flags, resolved) == WEXAUE_OK) {
    if (resolved.size() >= max_input_length)
      return WEXAUE_TOO_LARGE;
    text = resolved;
  }
  // Parsing fills its target even when it fails later on, so it works on a separate handle that
  // replaces `url` only on success.
  WEXAU parsed;
  const auto code = parse_url(text, flags, parsed);
  if (!code)
    url = std::move(parsed);
  return code;
}

WEXAUcode set_scheme(WEXAU& url, std::string_view text, unsigned flags) {
  if (text.empty() || text.size() > max_scheme_length)
    return WEXAUE_BAD_SCHEME;
  if (!(flags & WEXAUF_ANY_SCHEME) && !find_scheme(text))
    return WEXAUE_UNSUPPORTED_SCHEME;
  if (!is_alpha(text.front()) || !std::ranges::all_of(text, is_scheme_character))
    return WEXAUE_BAD_SCHEME;
  // The case stays as given, unlike in parse_origin(); find_scheme() and is_file_url() ignore it.
  url.scheme = string(text);
  // The scheme is now an explicit one, which WEXAUF_NO_GUESSED_SCHEME must not hide.
  url.scheme_guessed = false;
  return WEXAUE_OK;
}

WEXAUcode set_port(WEXAU& url, std::string_view text) {
  // The number serves only as a check, and the text itself is stored.
  if (!parse_number<std::uint16_t>(text))
    return WEXAUE_BAD_PORT;
  url.port = string(text);
  return WEXAUE_OK;
}

WEXAUcode set_host(WEXAU& url, string host, unsigned flags) {
  // Host and zone are gathered here and moved over together, so a new host without a zone also
  // removes the old zone.
  WEXAU checked;
  if (host.starts_with('[')) {
    if (parse_ipv6_host(host, checked))
      return WEXAUE_BAD_HOST;
  } else {
    // Under WEXAUF_ENCODE the text is tested without decoding, so a host in which encode_part()
    // had to escape a byte is refused for its "%".
    const auto name = flags & WEXAUF_ENCODE ? host : percent_decode(host, refuse::control);
    // An empty host depends on WEXAUF_NO_AUTHORITY alone, because is_valid_host_name() would
    // refuse it.
    if (host.empty() ? !(flags & WEXAUF_NO_AUTHORITY) : !name || !is_valid_host_name(*name))
      return WEXAUE_BAD_HOST;
    checked.host = std::move(host);
  }
  url.host = std::move(checked.host);
  url.zoneid = std::move(checked.zoneid);
  return WEXAUE_OK;
}

/// What a new value follows: the slash of a path, or the query that it is appended to.
string prefix_for(const WEXAU& url, WEXAUpart part, std::string_view text, unsigned flags) {
  if (part == WEXAUP_PATH && !text.starts_with('/'))
    return "/";
  const auto query = view_or_empty(url.query);
  // "b=2" added to "a=1" gives "a=1&b=2"; a query that already ends in "&" gets no second one.
  if (part == WEXAUP_QUERY && (flags & WEXAUF_APPEND_QUERY) && !query.empty())
    return format("%s%s", query, query.ends_with('&') ? "" : "&");
  return {};
}

} // namespace

WEXAcode to_transfer_code(WEXAUcode code) {
  switch (code) {
  case WEXAUE_OK:
    return WEXAE_OK;
  case WEXAUE_UNSUPPORTED_SCHEME:
    return WEXAE_UNSUPPORTED_PROTOCOL;
  case WEXAUE_OUT_OF_MEMORY:
    return WEXAE_OUT_OF_MEMORY;
  case WEXAUE_USER_NOT_ALLOWED:
    return WEXAE_LOGIN_DENIED;
  default:
    return WEXAE_BAD_URL;
  }
}

} // namespace wexa

using namespace wexa;

WEXAUcode WEXAU::get(WEXAUpart part, string& text, unsigned flags) const {
  // Each part fits the limit, but all of them together need not.
  if (part == WEXAUP_URL) {
    // Building into a local string leaves the caller's `text` untouched if the result is refused.
    string built;
    if (const auto code = build_url(*this, flags, built))
      return code;
    if (built.size() >= max_input_length)
      return WEXAUE_TOO_LARGE;
    text = std::move(built);
    return WEXAUE_OK;
  }
  const auto* row = find_part(part);
  if (!row)
    return WEXAUE_UNKNOWN_PART;
  auto value = shown_part(*this, *row, flags);
  if (!value)
    return row->when_absent;

  if (flags & WEXAUF_DECODE) {
    // The plus signs must go before decoding, or a decoded "%2b" would turn into a space as well:
    // "a+b%2bc" has to give "a b+c".
    if (part == WEXAUP_QUERY)
      std::ranges::replace(*value, '+', ' ');
    value = percent_decode(*value, refuse::control);
    if (!value)
      return WEXAUE_DECODE_FAILED;
  }
  // With both flags set, the value is encoded again after decoding.
  text = flags & WEXAUF_ENCODE ? encode_leniently(*value, part == WEXAUP_QUERY) : std::move(*value);
  return part == WEXAUP_HOST ? check_idn(text, flags) : WEXAUE_OK;
}

WEXAUcode WEXAU::set(WEXAUpart part, std::string_view text, unsigned flags) {
  if (text.size() > max_input_length)
    return WEXAUE_MALFORMED;
  if (part == WEXAUP_URL)
    return set_whole(*this, text, flags);
  if (part == WEXAUP_SCHEME)
    return set_scheme(*this, text, flags);
  if (part == WEXAUP_PORT)
    return set_port(*this, text);
  const auto* row = find_part(part);
  if (!row)
    return WEXAUE_UNKNOWN_PART;

  auto value = prefix_for(*this, part, text, flags);
  // The prefix is added outside the encoding, so a query that is already stored is not escaped a
  // second time.
  value += flags & WEXAUF_ENCODE ? encode_part(part, text, flags) : with_lower_case_escapes(text);
  // The first size test does not cover this, since the prefix and the escapes make the value
  // longer.
  if (value.size() >= max_input_length)
    return WEXAUE_TOO_LARGE;
  if (part == WEXAUP_HOST)
    return set_host(*this, std::move(value), flags);
  this->*row->text = std::move(value);
  return WEXAUE_OK;
}

WEXAUcode WEXAU::clear(WEXAUpart part) {
  if (part == WEXAUP_URL) {
    *this = {};
    return WEXAUE_OK;
  }
  const auto* row = find_part(part);
  if (!row)
    return WEXAUE_UNKNOWN_PART;
  (this->*row->text).reset();
  // Each flag goes down only with its own part: after the scheme is cleared, nothing is left that
  // was guessed.
  scheme_guessed &= part != WEXAUP_SCHEME;
  empty_fragment &= part != WEXAUP_FRAGMENT;
  return WEXAUE_OK;
}

std::optional<int> WEXAU::port_or_default() const {
  // A port that was set wins over the scheme's: https alone gives 443, and with port "8443" it
  // gives 8443.
  const auto text = shown_port(*this, view_or_empty(scheme), WEXAUF_DEFAULT_PORT);
  return text ? parse_number<int>(*text) : std::nullopt;
}
