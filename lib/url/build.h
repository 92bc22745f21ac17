// Puts a URL together from its parts.
#pragma once

#include <string_view>

#include "url/url.h"

namespace wexa {

/// Makes the text of the whole URL; fails for one without a host or a scheme.
WEXAUcode build_url(const WEXAU& url, unsigned flags, string& text);

/// Makes the text of the URL that `reference` names from `base`; fails as build_url() does.
WEXAUcode resolve_reference(const WEXAU& base, std::string_view reference, unsigned flags,
                            string& text);

/// The port as the flags want it shown, if at all.
optional_text shown_port(const WEXAU& url, std::string_view scheme, unsigned flags);

/// Refuses a host that the flags want converted to or from its international form.
WEXAUcode check_idn(std::string_view host, unsigned flags);

} // namespace wexa
