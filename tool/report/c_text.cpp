#include "report/c_text.h"

#include <span>

#include <wexa/values.h>

#include "wexax/format.h"

namespace tool {
namespace {

constexpr std::size_t max_literal_bytes = 2000;
constexpr std::string_view cut_mark = "...";

struct named_value {
  std::string_view name;
  long value;
};
using name_table = std::span<const named_value>;

// clang-format off
#define NAMED(constant) {#constant, constant}
// clang-format on

constexpr named_value options[] = {
#include "option_names.inc"
};

constexpr named_value proxy_types[] = {
    NAMED(WEXAPROXY_HTTP),
    NAMED(WEXAPROXY_HTTP_1_0),
    NAMED(WEXAPROXY_HTTPS),
    NAMED(WEXAPROXY_SOCKS4),
    NAMED(WEXAPROXY_SOCKS5),
    NAMED(WEXAPROXY_SOCKS4A),
    NAMED(WEXAPROXY_SOCKS5_HOSTNAME),
};
constexpr named_value auth_bits[] = {
    NAMED(WEXAAUTH_ANY),       NAMED(WEXAAUTH_ANYSAFE),      NAMED(WEXAAUTH_BASIC),
    NAMED(WEXAAUTH_DIGEST),    NAMED(WEXAAUTH_GSSNEGOTIATE), NAMED(WEXAAUTH_NTLM),
    NAMED(WEXAAUTH_DIGEST_IE), NAMED(WEXAAUTH_ONLY),         NAMED(WEXAAUTH_NONE),
};
constexpr named_value http_versions[] = {
    NAMED(WEXA_HTTP_VERSION_NONE),  NAMED(WEXA_HTTP_VERSION_1_0),  NAMED(WEXA_HTTP_VERSION_1_1),
    NAMED(WEXA_HTTP_VERSION_2_0),   NAMED(WEXA_HTTP_VERSION_2TLS), NAMED(WEXA_HTTP_VERSION_3),
    NAMED(WEXA_HTTP_VERSION_3ONLY),
};
constexpr named_value tls_minimums[] = {
    NAMED(WEXA_SSLVERSION_DEFAULT), NAMED(WEXA_SSLVERSION_TLSv1),   NAMED(WEXA_SSLVERSION_SSLv2),
    NAMED(WEXA_SSLVERSION_SSLv3),   NAMED(WEXA_SSLVERSION_TLSv1_0), NAMED(WEXA_SSLVERSION_TLSv1_1),
    NAMED(WEXA_SSLVERSION_TLSv1_2), NAMED(WEXA_SSLVERSION_TLSv1_3),
};
constexpr named_value tls_maximums[] = {
    NAMED(WEXA_SSLVERSION_MAX_NONE),    NAMED(WEXA_SSLVERSION_MAX_DEFAULT),
    NAMED(WEXA_SSLVERSION_MAX_TLSv1_0), NAMED(WEXA_SSLVERSION_MAX_TLSv1_1),
    NAMED(WEXA_SSLVERSION_MAX_TLSv1_2), NAMED(WEXA_SSLVERSION_MAX_TLSv1_3),
};
constexpr named_value time_conditions[] = {
    NAMED(WEXA_TIMECOND_IFMODSINCE),
    NAMED(WEXA_TIMECOND_IFUNMODSINCE),
    NAMED(WEXA_TIMECOND_LASTMOD),
    NAMED(WEXA_TIMECOND_NONE),
};
constexpr named_value ccc_modes[] = {
    NAMED(WEXAFTPSSL_CCC_NONE),
    NAMED(WEXAFTPSSL_CCC_PASSIVE),
    NAMED(WEXAFTPSSL_CCC_ACTIVE),
};
constexpr named_value tls_levels[] = {
    NAMED(WEXAUSESSL_NONE),
    NAMED(WEXAUSESSL_TRY),
    NAMED(WEXAUSESSL_CONTROL),
    NAMED(WEXAUSESSL_ALL),
};
constexpr named_value tls_option_bits[] = {
    NAMED(WEXASSLOPT_ALLOW_BEAST),     NAMED(WEXASSLOPT_NO_REVOKE),
    NAMED(WEXASSLOPT_NO_PARTIALCHAIN), NAMED(WEXASSLOPT_REVOKE_BEST_EFFORT),
    NAMED(WEXASSLOPT_NATIVE_CA),       NAMED(WEXASSLOPT_AUTO_CLIENT_CERT),
};
constexpr named_value netrc_modes[] = {
    NAMED(WEXA_NETRC_IGNORED),
    NAMED(WEXA_NETRC_OPTIONAL),
    NAMED(WEXA_NETRC_REQUIRED),
};

#undef NAMED

using expression = std::vector<std::string>;

/// Empty when the value has no name.
std::string_view name_of(name_table names, long value) {
  const auto row = std::ranges::find(names, value, &named_value::value);
  return row == names.end() ? "" : row->name;
}

expression number_expression(long value) {
  return {wexax::format("%ldL", value)};
}

expression enum_expression(name_table names, long value) {
  const auto name = name_of(names, value);
  return name.empty() ? number_expression(value) : expression{wexax::format("(long)%s", name)};
}

expression sslversion_expression(name_table minimums, long value) {
  constexpr long minimum_mask = (1L << WEXA_SSLVERSION_MAX_SHIFT) - 1;
  const auto minimum = name_of(minimums, value & minimum_mask);
  const auto maximum = name_of(tls_maximums, value & ~minimum_mask);
  if (minimum.empty() || maximum.empty())
    return number_expression(value);
  return {wexax::format("(long)(%s | %s)", minimum, maximum)};
}

expression bitmask_expression(name_table names, long bits) {
  expression lines;
  for (const auto& row : names) {
    if (row.value & ~bits)
      continue;
    bits &= ~row.value;
    lines.push_back(wexax::format("(long)%s%s", row.name, bits ? " |" : ""));
    if (!bits)
      return lines;
  }
  lines.push_back(wexax::format("%luUL", bits));
  return lines;
}

struct symbolic_option {
  WEXAoption option;
  expression (*spell)(name_table names, long value);
  name_table names;
};

constexpr symbolic_option symbolic_options[] = {
    {WEXAOPT_PROXYTYPE, enum_expression, proxy_types},
    {WEXAOPT_HTTP_VERSION, enum_expression, http_versions},
    {WEXAOPT_TIMECONDITION, enum_expression, time_conditions},
    {WEXAOPT_FTP_SSL_CCC, enum_expression, ccc_modes},
    {WEXAOPT_USE_SSL, enum_expression, tls_levels},
    {WEXAOPT_NETRC, enum_expression, netrc_modes},
    {WEXAOPT_SSLVERSION, sslversion_expression, tls_minimums},
    {WEXAOPT_PROXY_SSLVERSION, sslversion_expression, tls_minimums},
    {WEXAOPT_HTTPAUTH, bitmask_expression, auth_bits},
    {WEXAOPT_PROXYAUTH, bitmask_expression, auth_bits},
    {WEXAOPT_SOCKS5_AUTH, bitmask_expression, auth_bits},
    {WEXAOPT_SSL_OPTIONS, bitmask_expression, tls_option_bits},
    {WEXAOPT_PROXY_SSL_OPTIONS, bitmask_expression, tls_option_bits},
};

constexpr bool can_stand_in_literal(char c) {
  return (c >= ' ' && c <= '~') || c == '\v' || c == '\f';
}

} // namespace

std::string c_escape(std::string_view bytes) {
  constexpr std::string_view escaped = "\t\r\n?\"\\"; // "?" could start a trigraph
  constexpr std::string_view letters = "trn?\"\\";
  std::string literal;
  for (auto rest = bytes.substr(0, max_literal_bytes); !rest.empty();) {
    const char c = wexax::take(rest, 1).front();
    if (const auto which = escaped.find(c); which != escaped.npos)
      literal.append({'\\', letters[which]});
    else if (can_stand_in_literal(c))
      literal += c;
    else if (!rest.empty() && wexax::is_hex_digit(rest[0])) // "\x" would take that digit in
      wexax::append_format(literal, "\\%03o", static_cast<unsigned char>(c));
    else
      wexax::append_format(literal, "\\x%02x", static_cast<unsigned char>(c));
  }
  if (bytes.size() > max_literal_bytes)
    literal += cut_mark;
  return literal;
}

std::size_t c_escaped_size(std::size_t size) {
  return size > max_literal_bytes ? max_literal_bytes + cut_mark.size() : size;
}

std::string_view option_name(WEXAoption option) {
  return name_of(options, option);
}

std::vector<std::string> long_expression(WEXAoption option, long value) {
  const auto* row = std::ranges::find(symbolic_options, option, &symbolic_option::option);
  return row == std::end(symbolic_options) ? number_expression(value)
                                           : row->spell(row->names, value);
}

} // namespace tool
