// The URLs of one operation, each with where its output goes and what is uploaded to it.
#pragma once

#include <cstddef>
#include <vector>

#include "config/handles.h"

namespace tool {

struct url_node {
  optional_text url;
  optional_text outfile;
  optional_text infile; ///< Absent also when the upload was given as "".
  bool use_remote_name = false;
  unsigned num = 0; ///< Counts the nodes of the whole run.
};

/// URLs, outputs and uploads each fill the nodes from the front, so that the n-th output belongs
/// to the n-th URL wherever the two stand on the command line.
struct url_list {
  std::vector<url_node> nodes;
  std::size_t urls_given = 0;
  std::size_t outputs_given = 0;
  std::size_t uploads_given = 0;
};

} // namespace tool
