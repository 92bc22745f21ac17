// ipfs:// and ipns:// URLs, which are fetched from an HTTP gateway.
#pragma once

#include <string>
#include <string_view>

#include "config/handles.h"

namespace tool {

struct global_config;

/// Turns `url`, whose scheme is `protocol`, into its address on the gateway and stores that in
/// `url_text`. `gateway` is the value of --ipfs-gateway; without it the environment and the local
/// IPFS directory are asked. A failure has been reported when this returns.
WEXAcode ipfs_rewrite(const global_config& global, const optional_text& gateway, url_handle& url,
                      std::string_view protocol, std::string& url_text);

} // namespace tool
