// Remote paths: from a URL, and from the arguments of a quote command.
#pragma once

#include <string_view>

#include <wexa/codes.h>

#include "base/text.h"

namespace wexa {

/// The most bytes in the remote path of a request.
constexpr std::size_t max_request_path = 100000;

// Each decodes the path of a URL, in which "/~/" stands for the login directory.
WEXAcode scp_request_path(std::string_view url_path, bool upload, string& path);
WEXAcode sftp_request_path(std::string_view url_path, std::string_view home, string& path);

/// Takes one word and the white space around it. A word in quotes may hold blanks and \", \' and
/// \\; in any other a leading "/~/" stands for `home`.
WEXAcode ssh_get_pathname(std::string_view& text, std::string_view home, string& word);

} // namespace wexa
