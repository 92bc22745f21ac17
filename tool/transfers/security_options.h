// The library's options that tell whom a transfer trusts and how it proves who it is.
#pragma once

#include <string_view>

#include "transfers/option_writer.h"

namespace tool {

void set_key_options(option_writer& out, std::string_view scheme);
WEXAcode set_tls_options(option_writer& out, bool ca_dir_from_env);
void set_cipher_options(option_writer& out);
void set_tls_login_options(option_writer& out);

/// Settles the transfer as failed when it would have to trust an SSH server blindly.
WEXAcode set_known_hosts(option_writer& out, std::string_view scheme);

} // namespace tool
