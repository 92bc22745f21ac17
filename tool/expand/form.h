// Multipart forms: from the arguments of --form to a tree, and from the tree to the library's MIME.
#pragma once

#include <string_view>

#include "config/form_node.h"
#include "config/handles.h"

namespace tool {

struct global_config;

/// Adds one "name=value" argument to the form; with `literal` (--form-string) the value has no
/// syntax. Answers false after a fault, which it has reported. A pipe on standard input that the
/// argument names is read to its end, and standard input reads its bytes from memory from then on.
[[nodiscard]] bool form_parse(global_config& global, std::string_view argument, form_tree& form,
                              bool literal);

/// Builds the body of one transfer from the children of `group`, which must outlive it. `mime` is
/// left alone on failure.
WEXAcode form_to_mime(const global_config& global, WEXA* handle, const form_node& group,
                      mime_handle& mime);

/// The remote file name to set on a part, or null to keep the library's choice.
const char* explicit_file_name(const form_node& node);

} // namespace tool
