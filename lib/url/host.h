// The host of a URL: a name, an IPv4 address in any of its spellings, or an IPv6 literal.
#pragma once

#include <string_view>

#include "url/url.h"

namespace wexa {

/// Whether a decoded name is free of the characters that would change what a URL means.
bool is_valid_host_name(std::string_view name);

/// Stores "[address]" or "[address%zone]" as the host and the zone, in its shortest form.
WEXAUcode parse_ipv6_host(std::string_view literal, WEXAU& url);

/// Stores any host as it stands in a URL, in its normal form.
WEXAUcode parse_host(std::string_view host, WEXAU& url);

} // namespace wexa
