// Walks through an operation's URLs: for each node, for each of its upload files, each of its URLs.
#pragma once

#include <optional>
#include <string>

#include "config/operation_config.h"
#include "expand/url_glob.h"

namespace tool {

/// What makes one transfer differ from the others of its operation.
struct url_job {
  const url_node* node;
  std::string url;
  optional_text upload_name;
  const url_glob* pattern; ///< What gave the URL, until the next job; null with --globoff.
};

class url_state {
public:
  explicit url_state(const operation_config& config) : config_(config) {}

  /// Leaves `job` empty after the last one. A bad pattern is reported.
  WEXAcode next(std::optional<url_job>& job);

  /// Whether the walk has ended at outputs or uploads for which there is no URL.
  bool has_spare_nodes() const { return node_ < config_.urls.nodes.size(); }

private:
  /// The texts of a pattern, or one text as it stands.
  struct texts {
    optional_text next() { return pattern ? pattern->next() : std::exchange(literal, {}); }

    std::optional<url_glob> pattern;
    optional_text literal;
  };

  bool expand(const optional_text& text, std::optional<texts>& out) const;

  const operation_config& config_;
  std::size_t node_ = 0;
  std::optional<texts> uploads_;
  std::optional<texts> urls_;
  optional_text upload_name_;
};

} // namespace tool
