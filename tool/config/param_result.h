// The outcome of applying one option.
#pragma once

#include <string_view>

namespace tool {

enum class [[nodiscard]] param_result{
    ok = 0,
    ambiguous = 1,
    unknown_option = 2,
    requires_parameter = 3,
    bad_use = 4,
    help_requested = 5,
    manual_requested = 6,
    version_requested = 7,
    engines_requested = 8,
    ca_embed_requested = 9,
    trailing_garbage = 10,
    bad_number = 11,
    negative_number = 12,
    library_lacks_feature = 13,
    unsupported_protocol = 14,
    no_memory = 15,
    next_operation = 16,
    cannot_reverse = 17,
    number_too_large = 18,
    not_boolean = 19,
    header_name_with_headers = 20,
    header_name_with_resume = 21,
    read_error = 22,
    expand_error = 23,
    blank_argument = 24,
};

constexpr bool failed(param_result result) {
  return result != param_result::ok;
}

/// Whether it is no error but a request to show something and stop.
constexpr bool is_request(param_result result) {
  return result >= param_result::help_requested && result <= param_result::ca_embed_requested;
}

/// The words that follow the option's name in the error message.
std::string_view param_error_text(param_result result);

} // namespace tool
