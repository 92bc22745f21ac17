#include <cstdio>
#include <new>

#include <sys/stat.h>

#include "config/input_files.h"
#include "config/messages.h"
#include "expand/form.h"
#include "expand/form_field.h"
#include "wexax/scan.h"

namespace tool {
namespace {

using wexax::consume;

/// Forms are converted, sent and freed by recursion over their depth.
constexpr std::size_t max_open_groups = 100;

/// What is left of a regular file, which can be read when it is sent.
std::optional<stdin_extent> regular_file_extent(std::FILE* file) {
  struct stat status {};
  const wexa_off_t origin = ftello(file);
  if (origin < 0 || fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode))
    return std::nullopt;
  return stdin_extent{origin, std::max<wexa_off_t>(status.st_size - origin, 0)};
}

/// From now on standard input reads from memory what a pipe held, which the pipe gives only once.
void keep_piped_input(global_config& global, std::string bytes) {
  global.piped_input = std::move(bytes);
  global.piped_input_stream =
      stream::own(::fmemopen(global.piped_input.data(), global.piped_input.size(), "rb"));
  if (!global.piped_input_stream)
    throw std::bad_alloc();
  global.standard_input = global.piped_input_stream.get();
}

bool attach_stdin(global_config& global, form_node& node) {
  node.kind = node.kind == form_kind::file ? form_kind::stdin_file : form_kind::stdin_contents;
  node.data.clear();
  node.unread_stdin = regular_file_extent(global.standard_input);
  if (node.unread_stdin)
    return true;
  if (!global.piped_input_stream) {
    std::string bytes;
    if (failed(read_file_bytes(bytes, global.standard_input))) {
      if (!bytes.empty()) {
        tool_warning(global, "error while reading standard input");
        return false;
      }
      node.unread_stdin = stdin_extent{}; // the transfer meets the error again, and reports it
      return true;
    }
    keep_piped_input(global, std::move(bytes));
  }
  // A part takes what is left without reading it off, as it would of a file: each part that
  // names standard input sends it all, and so does the next option that reads it.
  node.data = global.piped_input.substr(static_cast<std::size_t>(ftello(global.standard_input)));
  return true;
}

std::optional<form_node> parse_file(global_config& global, std::string_view& value, form_kind kind,
                                    value_end end) {
  auto node = form_param_part(global, value, kind, end);
  if (node && node->data == standard_stream_name && !attach_stdin(global, *node))
    return std::nullopt;
  return node;
}

/// One file, or a group of several.
std::optional<form_node> parse_file_list(global_config& global, std::string_view value) {
  form_node group;
  do {
    auto file = parse_file(global, value, form_kind::file, value_end::comma);
    if (!file)
      return std::nullopt;
    group.children.push_back(std::move(*file));
  } while (consume(value, ','));
  return std::move(group.children.size() == 1 ? group.children.front() : group);
}

std::optional<form_node> parse_value(global_config& global, std::string_view value) {
  if (consume(value, '@'))
    return parse_file_list(global, value);
  if (consume(value, '<'))
    return parse_file(global, value, form_kind::file_contents, value_end::none);
  return form_param_part(global, value,
                         value.starts_with('(') ? form_kind::group : form_kind::data);
}

form_node& current_group(form_tree& form) {
  form_node* group = &form.root;
  for (std::size_t depth = 0; depth < form.open_groups; ++depth)
    group = &group->children.back();
  return *group;
}

bool close_group(const global_config& global, form_tree& form) {
  if (form.open_groups == 0) {
    tool_warning(global, "no multipart to terminate");
    return false;
  }
  --form.open_groups;
  return true;
}

} // namespace

bool form_parse(global_config& global, std::string_view argument, form_tree& form, bool literal) {
  const auto [name, value] = wexax::split_at_first(argument, '=');
  if (!value) {
    tool_warning(global, "Illegally formatted input field");
    return false;
  }
  if (!literal && argument == "=)")
    return close_group(global, form);
  const bool opens_group = !literal && value->starts_with('(');
  if (opens_group && form.open_groups == max_open_groups) {
    tool_warning(global, "multiparts nested more than %zu deep", max_open_groups);
    return false;
  }

  auto node = literal ? form_node{.kind = form_kind::data, .data = std::string(*value)}
                      : parse_value(global, *value);
  if (!node)
    return false;
  if (!name.empty())
    node->name = name;
  current_group(form).children.push_back(std::move(*node));
  if (opens_group)
    ++form.open_groups;
  return true;
}

} // namespace tool
