#include "config/operation_config.h"

#include "config/messages.h"

namespace tool {
namespace {

std::string_view describe(request_kind kind) {
  constexpr std::string_view descriptions[] = {
      "",
      "GET (-G, --get)",
      "HEAD (-I, --head)",
      "multipart formpost (-F, --form)",
      "POST (-d, --data)",
      "PUT (-T, --upload-file)",
  };
  return descriptions[static_cast<int>(kind)];
}

} // namespace

bool set_request_kind(operation_config& config, request_kind kind) {
  if (config.http_request != request_kind::unset && config.http_request != kind) {
    tool_warning(config.global,
                 "You can only select one HTTP request method! You asked for both %s and %s.",
                 describe(kind), describe(config.http_request));
    return false;
  }
  config.http_request = kind;
  return true;
}

} // namespace tool
