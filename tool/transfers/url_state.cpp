#include "transfers/url_state.h"

#include "config/global_config.h"

namespace tool {

WEXAcode url_state::next(std::optional<url_job>& job) {
  while (node_ < config_.urls.urls_given) {
    const url_node& node = config_.urls.nodes[node_];
    if (optional_text url = urls_ ? urls_->next() : std::nullopt) {
      job = {&node, std::move(*url), node.infile ? upload_name_ : std::nullopt,
             urls_->pattern ? &*urls_->pattern : nullptr};
      break;
    }
    if (!uploads_ && !expand(node.infile, uploads_))
      return WEXAE_BAD_URL;
    upload_name_ = uploads_->next();
    if (!upload_name_) {
      uploads_.reset();
      ++node_;
    } else if (!expand(node.url, urls_)) {
      return WEXAE_BAD_URL;
    }
  }
  return WEXAE_OK;
}

/// An absent text gives one empty text, so that a node without an upload has its one pass.
bool url_state::expand(const optional_text& text, std::optional<texts>& out) const {
  if (!text || config_.globoff) {
    out = texts{.literal = text.value_or("")};
    return true;
  }
  const global_config& global = config_.global;
  out = texts{.pattern = glob_expand(*text, global.shows_errors() ? global.tool_stderr : nullptr)};
  return out->pattern.has_value();
}

} // namespace tool
