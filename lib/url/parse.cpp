/*
 * Splits the text of a URL into the fields of a WEXAU, from left to right. parse_url() first
 * refuses forbidden bytes, then parse_origin() takes scheme, login, host and port off the front of
 * the text, and parse_resource() divides what remains into path, query and fragment. Fields are
 * filled along the way, so a failure leaves some of them set. leading_scheme() decides what counts
 * as a scheme, both for parsing and for hiding a password.
 */
#include "url/parse.h"

#include <cstdint>

#include "url/escape.h"
#include "url/host.h"
#include "url/scheme.h"
#include "wexax/number.h"

namespace wexa {
namespace {

constexpr std::size_t max_slashes = 3;
constexpr char delete_character = 0x7f;

bool has_forbidden_bytes(std::string_view text, unsigned flags) {
  return std::ranges::any_of(text, [&](char c) {
    return is_control(c) || c == delete_character || (c == ' ' && !(flags & WEXAUF_ALLOW_SPACE));
  });
}

/// "c:", "c|/" and the like, which name nothing on this system.
bool starts_with_drive(std::string_view path) {
  return path.size() >= 2 && is_alpha(path[0]) && contains(":|", path[1]) &&
         (path.size() == 2 || contains("/\\", path[2]));
}

/// Moves `rest` from behind "file:" to the path. The only host that may be named is this one.
WEXAUcode skip_file_authority(std::string_view& rest) {
  if (rest.size() < 2)
    return WEXAUE_BAD_FILE_URL;
  if (consume(rest, "//") && !rest.starts_with('/')) {
    if (!starts_with_ignoring_case(rest, "localhost/") && !rest.starts_with("127.0.0.1/"))
      return WEXAUE_BAD_FILE_URL;
    take_until(rest, "/");
  }
  // The drive may stand with or without a slash before it: "c:/x" and "/c:/x" are both refused.
  const bool drive = starts_with_drive(rest.substr(rest.starts_with('/') ? 1 : 0));
  return drive ? WEXAUE_BAD_FILE_URL : WEXAUE_OK;
}

WEXAUcode parse_host_and_port(std::string_view text, WEXAU& url) {
  auto host_length = text.find(':');
  // An IPv6 literal has colons of its own, so its port can only start behind the bracket.
  if (text.starts_with('[')) {
    if (!contains(text, ']'))
      return WEXAUE_BAD_IPV6;
    host_length = text.find(']') + 1;
  }
  const auto host = take(text, host_length);

  // Without a scheme, "name:" is more likely a scheme that is too long than an empty port.
  if (!text.empty() && !(text == ":" && url.scheme)) {
    const auto port = consume(text, ':') ? parse_number<std::uint16_t>(text) : std::nullopt;
    if (!port)
      return WEXAUE_BAD_PORT;
    url.port = format("%u", *port);
  }
  return parse_host(host, url);
}

WEXAUcode parse_authority(std::string_view authority, unsigned flags, WEXAU& url) {
  if (authority.empty() && (flags & WEXAUF_NO_AUTHORITY)) {
    // The host is set to an empty text rather than left absent, because build_origin() refuses a
    // URL without one.
    url.host.emplace();
    return WEXAUE_OK;
  }
  // The split is at the first "@". A second one stays in the rest, where no host name may have it.
  const auto [login, after_login] = split_at_first(authority, '@');
  if (after_login) {
    if (flags & WEXAUF_NO_USER)
      return WEXAUE_USER_NOT_ALLOWED;
    const auto [user, password] = split_at_first(login, ':');
    url.user = user;
    url.password = password;
  }
  return parse_host_and_port(after_login.value_or(authority), url);
}

std::string_view guess_scheme(std::string_view host) {
  const auto [first_label, rest] = split_at_first(host, '.');
  // A dot must follow the label: "ftp.example.com" gives "ftp", but plain "ftp" gives "http".
  for (const std::string_view name : {"ftp", "dict", "ldap", "imap", "smtp", "pop3"})
    if (rest && equal_ignoring_case(first_label, name))
      return name;
  return "http";
}

/// Moves `rest` from the start of the URL to its path.
WEXAUcode parse_origin(std::string_view& rest, unsigned flags, WEXAU& url) {
  if (const auto scheme = leading_scheme(rest, scheme_is_optional(flags))) {
    url.scheme = ascii_lower_copy<string>(*scheme);
    rest.remove_prefix(scheme->size() + 1);
    // This comes before the lookup because "file" is not in the scheme table.
    if (url.scheme == "file")
      return skip_file_authority(rest);
    if (!find_scheme(*scheme) && !(flags & WEXAUF_ANY_SCHEME))
      return WEXAUE_UNSUPPORTED_SCHEME;
    const auto slashes = take_while(rest, [](char c) { return c == '/'; });
    if (slashes.empty() || slashes.size() > max_slashes)
      return WEXAUE_BAD_SLASHES;
  } else if (flags & WEXAUF_DEFAULT_SCHEME) {
    url.scheme = default_scheme;
  } else if (!(flags & WEXAUF_GUESS_SCHEME)) {
    return WEXAUE_BAD_SCHEME;
  }

  // take_until() leaves `rest` at the first "/", "?" or "#", which is where parse_resource() goes
  // on.
  if (const auto code = parse_authority(take_until(rest, "/?#"), flags, url))
    return code;
  // The guess needs the parsed host, and parse_host_and_port() relies on the scheme still being
  // absent until then.
  if (!url.scheme) {
    url.scheme = guess_scheme(*url.host);
    url.scheme_guessed = true;
  }
  return WEXAUE_OK;
}

/// RFC 3986, section 5.2.4.
string remove_dot_segments(std::string_view input) {
  string output;
  while (consume(input, "../") || consume(input, "./")) {
  }
  while (!input.empty()) {
    const bool slash = consume(input, '/');
    const auto segment = take_until(input, "/");
    const bool dots = segment == "." || segment == "..";
    // The output's last segment goes together with its slash: in "/a/b/../c", "/a/b" shrinks to
    // "/a" and then grows to "/a/c".
    if (segment == "..")
      output.erase(contains(output, '/') ? output.rfind('/') : 0);
    // Final dots still name a directory, so "/a/b/.." ends as "/a/" and not "/a".
    if (slash && (!dots || input.empty()))
      output += '/';
    if (!dots)
      output += segment;
  }
  return output;
}

WEXAUcode parse_resource(std::string_view text, unsigned flags, WEXAU& url) {
  const auto stored = [&](std::string_view part, bool in_query) {
    return flags & WEXAUF_ENCODE ? encode_leniently(part, in_query) : string(part);
  };
  // The fragment is split off first, since a "?" behind the "#" belongs to it.
  const auto [before_fragment, fragment] = split_at_first(text, '#');
  const auto [path, query] = split_at_first(before_fragment, '?');

  url.empty_fragment = fragment == "";
  if (fragment && !fragment->empty())
    url.fragment = stored(*fragment, false);
  if (query)
    url.query = stored(*query, true);
  // A path of just "/" is left unset; path_of() and shown_part() supply the slash again.
  if (auto kept = stored(path, false); kept.size() > 1)
    url.path = flags & WEXAUF_KEEP_DOTS ? std::move(kept) : remove_dot_segments(kept);

  // Encoding can make a part longer, as a space in the path becomes "%20", so the limit is tested
  // on the stored form.
  for (const auto* part : {&url.path, &url.query, &url.fragment})
    if (view_or_empty(*part).size() >= max_input_length)
      return WEXAUE_TOO_LARGE;
  return WEXAUE_OK;
}

} // namespace

std::optional<std::string_view> leading_scheme(std::string_view text, bool guess) {
  const auto scheme = take_while(text, is_scheme_character);
  // When a scheme may be missing, a slash must follow the colon, so "host:80" has none.
  if (scheme.empty() || scheme.size() > max_scheme_length || !is_alpha(scheme.front()) ||
      !text.starts_with(guess ? ":/" : ":"))
    return std::nullopt;
  return scheme;
}

string url_hiding_password(std::string_view url) {
  auto rest = url;
  // Passing true keeps "user:pw@host" from being read as a scheme named "user", which would leave
  // "pw" on show.
  if (const auto scheme = leading_scheme(rest, true)) {
    rest.remove_prefix(scheme->size() + 1);
    take_while(rest, [](char c) { return c == '/'; });
  }
  const auto [login, host] = split_at_first(take_until(rest, "/?#"), '@');
  const auto password = split_at_first(login, ':').after;
  if (!host || !password || password->empty())
    return string(url);
  const auto start = static_cast<std::size_t>(password->data() - url.data());
  return format("%s****%s", url.substr(0, start), url.substr(start + password->size()));
}

WEXAUcode parse_url(std::string_view text, unsigned flags, WEXAU& url) {
  if (has_forbidden_bytes(text, flags))
    return WEXAUE_MALFORMED;
  if (const auto code = parse_origin(text, flags, url))
    return code;
  return parse_resource(text, flags, url);
}

} // namespace wexa
