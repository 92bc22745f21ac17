// The header lines of the parts of a form.
#pragma once

#include <optional>
#include <string_view>

#include "mime/mime.h"

namespace wexa {

/// How a quote in a field name or file name is written.
enum class name_escaping { percent, backslash };

/// Gives every part below `form` its head. The form itself gets none, as its one header belongs
/// among those of the request: `type_line` receives it, or stays empty for a form without a type.
/// Unless `content_type` says otherwise, a list of parts is "multipart/form-data". A part's own
/// header with a line end in it fails the form with WEXAE_BAD_ARGUMENT.
WEXAcode mime_build_headers(wexa_mimepart& form, std::optional<std::string_view> content_type,
                            name_escaping escaping, string& type_line);

} // namespace wexa
