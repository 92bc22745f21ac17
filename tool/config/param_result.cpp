#include "config/param_result.h"

#include <algorithm>

namespace tool {
namespace {

struct error_row {
  param_result result;
  std::string_view text;
};

using enum param_result;

constexpr error_row error_texts[] = {
    {ambiguous, "is ambiguous"},
    {unknown_option, "is unknown"},
    {requires_parameter, "requires parameter"},
    {bad_use, "is badly used here"},
    {trailing_garbage, "had unsupported trailing garbage"},
    {bad_number, "expected a proper numerical parameter"},
    {negative_number, "expected a positive numerical parameter"},
    {library_lacks_feature, "the installed libwexa version does not support this"},
    {unsupported_protocol, "a specified protocol is unsupported by libwexa"},
    {no_memory, "out of memory"},
    {cannot_reverse, "the given option cannot be reversed with a --no- prefix"},
    {number_too_large, "too large number"},
    {not_boolean, "used '--no-' for option that is not a boolean"},
    {header_name_with_headers, "showing headers and --remote-header-name cannot be combined"},
    {header_name_with_resume, "--continue-at and --remote-header-name cannot be combined"},
    {read_error, "error encountered when reading a file"},
    {expand_error, "variable expansion failure"},
    {blank_argument, "blank argument where content is expected"},
};

} // namespace

std::string_view param_error_text(param_result result) {
  const auto* row = std::ranges::find(error_texts, result, &error_row::result);
  return row == std::end(error_texts) ? "unknown error" : row->text;
}

} // namespace tool
