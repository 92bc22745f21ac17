// Whether a name in a certificate stands for a host.
#pragma once

#include <string_view>

namespace wexa {

constexpr std::string_view without_trailing_dot(std::string_view name) {
  return name.ends_with('.') ? name.substr(0, name.size() - 1) : name;
}

/// Ignores case and one trailing dot. A leading "*." stands for exactly one label, if at least two
/// follow it, and never for a part of an IPv4 address.
bool cert_hostcheck(std::string_view pattern, std::string_view host);

} // namespace wexa
