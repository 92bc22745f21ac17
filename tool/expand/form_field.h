// The syntax of one form value with its parameters: `data;type=a/b;filename="x";headers=@file`.
#pragma once

#include <optional>
#include <string_view>

#include "config/form_node.h"

namespace tool {

struct global_config;

/// What ends a value besides the end of the text.
enum class value_end { none, comma };

/// Takes a value and its parameters from the front of `text`, into a node of the given kind. Gives
/// nothing after a fault, which it has reported.
std::optional<form_node> form_param_part(const global_config& global, std::string_view& text,
                                         form_kind kind, value_end end = value_end::none);

} // namespace tool
