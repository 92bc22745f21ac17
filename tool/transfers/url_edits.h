// What the command reads from a URL, and changes in it, before the library gets it.
#pragma once

#include <string>
#include <string_view>

#include "config/operation_config.h"

namespace tool {

/// The name under which -O saves a URL: the last segment of its path.
WEXAcode file_name_from_url(const operation_config& config, const std::string& url,
                            std::string& name);

/// Adds the local file's name to a URL that names a directory and has no query.
WEXAcode append_upload_name(const operation_config& config, std::string& url,
                            std::string_view upload_file);

/// Reports a URL that cannot be parsed.
WEXAcode append_query(operation_config& config, std::string& url, const std::string& query);

/// Finds the scheme that the library will use, or an empty one. An IPFS URL is replaced by its
/// address on the gateway.
WEXAcode scheme_of_url(operation_config& config, std::string& url, std::string& scheme);

} // namespace tool
