#include "transfers/url_edits.h"

#include "config/messages.h"
#include "expand/ipfs.h"
#include "wexax/scan.h"

namespace tool {
namespace {

constexpr std::string_view default_file_name = "wexa_response";

WEXAcode url_error_to_result(WEXAUcode code) {
  switch (code) {
  case WEXAUE_OK:
    return WEXAE_OK;
  case WEXAUE_BAD_HANDLE:
    return WEXAE_BAD_ARGUMENT;
  case WEXAUE_UNSUPPORTED_SCHEME:
    return WEXAE_UNSUPPORTED_PROTOCOL;
  case WEXAUE_OUT_OF_MEMORY:
    return WEXAE_OUT_OF_MEMORY;
  case WEXAUE_NO_IDN:
    return WEXAE_NOT_BUILT_IN;
  default:
    return WEXAE_BAD_URL;
  }
}

/// An edit must not settle what the options leave to the library: the dots and the scheme.
unsigned edit_flags(const operation_config& config) {
  return WEXAUF_GUESS_SCHEME | (config.path_as_is ? WEXAUF_KEEP_DOTS : 0) |
         (config.proto_default ? WEXAUF_NO_GUESSED_SCHEME : 0);
}

WEXAcode read_path(url_handle& parsed, const std::string& url, unsigned flags, std::string& path) {
  const WEXAUcode code = parsed.set(WEXAUP_URL, url.c_str(), flags);
  return url_error_to_result(code ? code : parsed.get(WEXAUP_PATH, path));
}

/// Changes one part and writes the whole URL back.
WEXAcode edit(url_handle& parsed, WEXAUpart part, const std::string& text, unsigned flags,
              std::string& url) {
  const WEXAUcode code = parsed.set(part, text.c_str(), flags);
  return url_error_to_result(code ? code : parsed.get(WEXAUP_URL, url, flags));
}

std::string_view last_segment(std::string_view path) {
  return path.substr(path.find_last_of("/\\") + 1);
}

} // namespace

WEXAcode file_name_from_url(const operation_config& config, const std::string& url,
                            std::string& name) {
  url_handle parsed;
  std::string path;
  if (const WEXAcode code = read_path(parsed, url, WEXAUF_GUESS_SCHEME, path))
    return code;
  if (!path.empty() && last_segment(path).empty())
    path.pop_back();
  name = last_segment(path);
  if (name.empty()) {
    name = default_file_name;
    tool_warning(config.global, "No remote file name, uses \"%s\"", name);
  }
  return WEXAE_OK;
}

WEXAcode append_upload_name(const operation_config& config, std::string& url,
                            std::string_view upload_file) {
  const unsigned flags = edit_flags(config) | WEXAUF_ANY_SCHEME;
  url_handle parsed;
  std::string path;
  if (const WEXAcode code = read_path(parsed, url, flags, path))
    return code;
  if (!path.ends_with('/') || parsed.part(WEXAUP_QUERY))
    return WEXAE_OK;
  return edit(parsed, WEXAUP_PATH, path + url_encode(last_segment(upload_file)), flags, url);
}

WEXAcode append_query(operation_config& config, std::string& url, const std::string& query) {
  const unsigned flags = edit_flags(config);
  url_handle parsed;
  if (const WEXAcode code = url_error_to_result(parsed.set(WEXAUP_URL, url.c_str(), flags))) {
    tool_error(config.global, "(%d) Could not parse the URL, failed to set query", code);
    config.error_already_shown = true;
    return code;
  }
  return edit(parsed, WEXAUP_QUERY, query, flags | WEXAUF_APPEND_QUERY, url);
}

WEXAcode scheme_of_url(operation_config& config, std::string& url, std::string& scheme) {
  const unsigned flags = edit_flags(config) | WEXAUF_ANY_SCHEME;
  url_handle parsed;
  if (parsed.set(WEXAUP_URL, url.c_str(), flags))
    return WEXAE_OK;
  scheme = wexax::ascii_lower_copy<std::string>(
      parsed.part(WEXAUP_SCHEME, flags).value_or(config.proto_default.value_or("")));
  if (scheme != "ipfs" && scheme != "ipns")
    return WEXAE_OK;
  const WEXAcode code = ipfs_rewrite(config.global, config.ipfs_gateway, parsed, scheme, url);
  if (code)
    config.error_already_shown = true;
  return code;
}

} // namespace tool
