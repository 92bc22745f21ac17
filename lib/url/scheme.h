// The schemes that the library speaks, and what sets them apart.
#pragma once

#include <array>
#include <string_view>

#include <wexa/values.h>

namespace wexa {

struct scheme {
  std::string_view name; ///< Followed by a NUL.
  int default_port;
  long protocol; ///< Its WEXAPROTO_ bit.
  long family;   ///< The bit of the same protocol without TLS.
  bool uses_tls = false;
  bool uses_second_connection = false;
  bool anonymous_by_default = false;
  /// The login does not belong to the connection, and so may hold control characters too.
  bool login_per_request = false;
  bool negotiates_alpn = false;
  bool has_wildcards = false;
};

namespace schemes {

inline constexpr scheme http{.name = "http",
                             .default_port = 80,
                             .protocol = WEXAPROTO_HTTP,
                             .family = WEXAPROTO_HTTP,
                             .login_per_request = true};
inline constexpr scheme https{.name = "https",
                              .default_port = 443,
                              .protocol = WEXAPROTO_HTTPS,
                              .family = WEXAPROTO_HTTP,
                              .uses_tls = true,
                              .login_per_request = true,
                              .negotiates_alpn = true};
inline constexpr scheme ftp{.name = "ftp",
                            .default_port = 21,
                            .protocol = WEXAPROTO_FTP,
                            .family = WEXAPROTO_FTP,
                            .uses_second_connection = true,
                            .anonymous_by_default = true,
                            .has_wildcards = true};
inline constexpr scheme ftps{.name = "ftps",
                             .default_port = 990,
                             .protocol = WEXAPROTO_FTPS,
                             .family = WEXAPROTO_FTP,
                             .uses_tls = true,
                             .uses_second_connection = true,
                             .anonymous_by_default = true,
                             .has_wildcards = true};
inline constexpr scheme scp{
    .name = "SCP", .default_port = 22, .protocol = WEXAPROTO_SCP, .family = WEXAPROTO_SCP};
inline constexpr scheme sftp{
    .name = "SFTP", .default_port = 22, .protocol = WEXAPROTO_SFTP, .family = WEXAPROTO_SFTP};

inline constexpr std::array all{&http, &https, &ftp, &ftps, &scp, &sftp};

} // namespace schemes

/// Ignores case. Null for a name that the library does not speak.
const scheme* find_scheme(std::string_view name);

} // namespace wexa
