// What the command reads out of a response's header lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tool {

/// The value of a complete ETag line; empty for any other line.
std::string_view etag_value(std::string_view line);

/// What follows the colon of a Content-Disposition line; nothing for any other line.
std::optional<std::string_view> disposition_value(std::string_view line);

/// The "filename=" of such a value without any directory, with each control byte made a "_";
/// empty when there is none.
std::string disposition_file_name(std::string_view value);

} // namespace tool
