// The multipart form that the --form arguments of one operation describe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <wexa/types.h>

namespace tool {

enum class form_kind {
  group,
  data,
  file,          ///< "@name": sent with a file name
  file_contents, ///< "<name": sent without
  stdin_file,
  stdin_contents,
};

/// The stretch of standard input that a part sends when it was not read beforehand.
struct stdin_extent {
  wexa_off_t origin = 0;
  wexa_off_t size = -1; ///< -1 when unknown.
};

struct form_node {
  form_kind kind = form_kind::group;
  std::string data; ///< The literal data, the path, or what was read from standard input.
  std::optional<stdin_extent> unread_stdin;
  std::optional<std::string> name;
  std::optional<std::string> file_name;
  std::optional<std::string> content_type;
  std::optional<std::string> encoder;
  std::vector<std::string> headers;
  std::vector<form_node> children; ///< Of a group, in the order given.
};

struct form_tree {
  form_node root;
  std::size_t open_groups = 0; ///< Each is the last child of the one before.
};

} // namespace tool
