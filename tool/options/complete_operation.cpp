#include "options/complete_operation.h"

#include "config/terminal.h"
#include "wexax/format.h"
#include "wexax/scan.h"

namespace tool {
namespace {

bool has_header(const string_list& headers, std::string_view name) {
  for (std::string_view header : headers)
    if (wexax::equal_ignoring_case(wexax::take_until(header, ":;"), name) && !header.empty())
      return true;
  return false;
}

void add_json_headers(string_list& headers) {
  for (const std::string_view name : {"Content-Type", "Accept"})
    if (!has_header(headers, name))
      headers.append(wexax::format("%s: application/json", name));
}

/// `login` is "user[;options][:password]".
void ask_for_password(optional_text& login, std::string_view kind, std::string_view place) {
  if (!login || wexax::contains(*login, ':') || login->starts_with(';'))
    return;
  const std::string_view user = wexax::split_at_first(*login, ';').before;
  *login +=
      ':' + read_password(wexax::format("Enter %s password for user '%s'%s:", kind, user, place));
}

} // namespace

void complete_operations(global_config& global) {
  std::size_t number = 0;
  for (operation_config& config : global.operations) {
    const std::string place =
        global.operations.size() > 1 ? wexax::format(" on URL #%zu", ++number) : "";
    if (config.json_used)
      add_json_headers(config.headers);
    if (!config.oauth2_bearer)
      ask_for_password(config.user, "host", place);
    ask_for_password(config.proxy_user, "proxy", place);
    if (!config.user_agent)
      config.user_agent = "wexa/" WEXA_VERSION;
  }
}

} // namespace tool
