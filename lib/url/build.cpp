#include "url/build.h"

#include "url/escape.h"
#include "url/parse.h"
#include "url/scheme.h"
#include "wexax/number.h"

namespace wexa {
namespace {

bool is_file_url(const WEXAU& url) {
  return equal_ignoring_case(view_or_empty(url.scheme), "file");
}

std::string_view path_of(const WEXAU& url) {
  return url.path ? std::string_view(*url.path) : "/";
}

void append_part(string& text, std::string_view separator, const optional_text& part) {
  if (part)
    text.append(separator).append(*part);
}

void append_login(string& text, const WEXAU& url, std::string_view scheme) {
  // None of the schemes that the library speaks has login options.
  const bool options = url.options && !find_scheme(scheme);
  append_part(text, "", url.user);
  append_part(text, ":", url.password);
  if (options)
    append_part(text, ";", url.options);
  // The "@" follows even a lone password: no user and "pw" give ":pw@".
  if (url.user || url.password || options)
    text += '@';
}

string shown_host(const WEXAU& url, unsigned flags) {
  const std::string_view host = *url.host;
  if (!host.starts_with('['))
    return flags & WEXAUF_ENCODE ? percent_encode(host) : string(host);
  // The zone goes inside the brackets with its "%" encoded: "[fe80::1]" and "eth0" give
  // "[fe80::1%25eth0]".
  return url.zoneid ? format("%s%%25%s]", host.substr(0, host.size() - 1), *url.zoneid)
                    : string(host);
}

/// Everything before the path.
WEXAUcode build_origin(const WEXAU& url, unsigned flags, string& text) {
  // This has to come before the host test, since parsing a file URL stores no host.
  if (is_file_url(url)) {
    text = "file://";
    return WEXAUE_OK;
  }
  if (!url.host)
    return WEXAUE_NO_HOST;
  if (!url.scheme && !(flags & WEXAUF_DEFAULT_SCHEME))
    return WEXAUE_NO_SCHEME;
  const auto host = shown_host(url, flags);
  if (const auto code = check_idn(host, flags))
    return code;

  const auto scheme = url.scheme ? *url.scheme : default_scheme;
  text.clear();
  if (!url.scheme_guessed || !(flags & WEXAUF_NO_GUESSED_SCHEME))
    text.append(scheme).append("://");
  append_login(text, url, scheme);
  text += host;
  append_part(text, ":", shown_port(url, scheme, flags));
  return WEXAUE_OK;
}

/// The base's path without its last segment, and without one more for each leading "../" that it
/// takes from the reference.
std::string_view directory_for(std::string_view path, std::string_view& reference) {
  consume(reference, "./");
  do {
    // For "/a/b/c" and "../x" the first pass leaves "/a/b" and the second "/a". Once the path is
    // empty it stays so, and further "../" just vanish.
    path = path.substr(0, contains(path, '/') ? path.rfind('/') : 0);
  } while (consume(reference, "../"));
  return path;
}

} // namespace

WEXAUcode build_url(const WEXAU& url, unsigned flags, string& text) {
  if (const auto code = build_origin(url, flags, text))
    return code;
  const bool keep_empty = flags & WEXAUF_GET_EMPTY;
  text += path_of(url);
  // An absent query passes this test too, but append_part() adds nothing for it.
  if (!is_file_url(url) && (keep_empty || url.query != ""))
    append_part(text, "?", url.query);
  if (url.fragment || (keep_empty && url.empty_fragment))
    text.append("#").append(view_or_empty(url.fragment));
  return WEXAUE_OK;
}

WEXAUcode resolve_reference(const WEXAU& base, std::string_view reference, unsigned flags,
                            string& text) {
  // The guessed scheme has to stay in the text, because the "//" branch below searches for the
  // slashes that come with it.
  if (const auto code = build_origin(base, flags & ~WEXAUF_NO_GUESSED_SCHEME, text))
    return code;

  if (consume(reference, "//")) {
    text.erase(text.find("//") + 2);
    text += take_until(reference, "/?#");
  } else if (reference.starts_with('#')) {
    text += path_of(base);
    append_part(text, "?", base.query);
  } else if (reference.starts_with('?')) {
    text += path_of(base);
  } else if (!reference.starts_with('/')) {
    text += directory_for(path_of(base), reference);
    // The directory lacks its closing slash: "/a" and "x" need one to make "/a/x".
    if (!reference.starts_with('/'))
      text += '/';
  }
  text += encode_leniently(reference);
  return WEXAUE_OK;
}

optional_text shown_port(const WEXAU& url, std::string_view scheme, unsigned flags) {
  const auto* known = find_scheme(scheme);
  if (known && !url.port && (flags & WEXAUF_DEFAULT_PORT))
    return format("%u", known->default_port);
  // The port is compared as a number with the scheme's own: for https, "443" is hidden and "8443"
  // is shown.
  if (known && url.port && (flags & WEXAUF_NO_DEFAULT_PORT) &&
      parse_number<int>(*url.port) == known->default_port)
    return std::nullopt;
  return url.port;
}

WEXAUcode check_idn(std::string_view host, unsigned flags) {
  const bool needs_conversion =
      std::ranges::all_of(host, is_ascii)
          ? (flags & WEXAUF_ASCII_TO_IDN) && starts_with_ignoring_case(host, "xn--")
          : (flags & WEXAUF_IDN_TO_ASCII) != 0;
  return needs_conversion ? WEXAUE_NO_IDN : WEXAUE_OK;
}

} // namespace wexa
