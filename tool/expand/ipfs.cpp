#include "expand/ipfs.h"

#include <array>

#include "config/input_files.h"
#include "config/messages.h"
#include "wexax/scan.h"

namespace tool {
namespace {

constexpr std::size_t gateway_line_cap = 10000;

std::string ensure_trailing_slash(std::string text) {
  if (!text.empty() && !text.ends_with('/'))
    text += '/';
  return text;
}

optional_text ipfs_directory() {
  if (const auto path = environment("IPFS_PATH"))
    return ensure_trailing_slash(*path);
  const auto home = environment("HOME");
  return home ? optional_text(*home + "/.ipfs/") : std::nullopt;
}

optional_text ipfs_gateway_discover(const global_config& global) {
  if (auto gateway = environment("IPFS_GATEWAY"))
    return gateway;
  const auto directory = ipfs_directory();
  const stream file = directory ? open_input(global, *directory + "gateway") : stream();
  if (!file)
    return std::nullopt;
  std::array<char, gateway_line_cap> block;
  std::string_view content(block.data(), std::fread(block.data(), 1, block.size(), file.get()));
  const auto line = wexax::take_until(content, "\r\n");
  return line.empty() || line.size() == block.size() ? std::nullopt : optional_text(line);
}

WEXAcode find_gateway(const global_config& global, const optional_text& given,
                      url_handle& gateway) {
  const auto text = given ? given : ipfs_gateway_discover(global);
  if (!text)
    return WEXAE_FILE_UNREADABLE;
  if (gateway.set(WEXAUP_URL, ensure_trailing_slash(*text).c_str(),
                  given ? WEXAUF_GUESS_SCHEME : 0))
    return given ? WEXAE_BAD_ARGUMENT : WEXAE_BAD_URL;
  return gateway.part(WEXAUP_QUERY) ? WEXAE_BAD_URL : WEXAE_OK;
}

/// `root` is where the content lies below the gateway's own path, such as "ipfs/CID".
bool move_to_gateway(url_handle& url, const url_handle& gateway, const std::string& root) {
  const auto scheme = gateway.part(WEXAUP_SCHEME, WEXAUF_DECODE);
  const auto host = gateway.part(WEXAUP_HOST, WEXAUF_DECODE);
  const auto port = gateway.part(WEXAUP_PORT, WEXAUF_DECODE);
  const auto base = gateway.part(WEXAUP_PATH, WEXAUF_DECODE);
  const auto path = url.part(WEXAUP_PATH, WEXAUF_DECODE);
  if (!scheme || !host || !base || !path)
    return false;
  const auto content_path = root + (*path == "/" ? "" : *path);
  if (wexax::contains(content_path + '/', "/../")) // once decoded, "%2e%2e" would climb out
    return false;
  const auto new_path = ensure_trailing_slash(*base) + content_path;
  const auto set = [&](WEXAUpart part, const optional_text& text) {
    return url.set(part, c_str(text), WEXAUF_ENCODE) == WEXAUE_OK;
  };
  return set(WEXAUP_SCHEME, scheme) && set(WEXAUP_HOST, host) && set(WEXAUP_PORT, port) &&
         set(WEXAUP_PATH, new_path);
}

WEXAcode rewrite(const global_config& global, const optional_text& given, url_handle& url,
                 std::string_view protocol, std::string& url_text) {
  const auto content_id = url.part(WEXAUP_HOST, WEXAUF_DECODE);
  if (!content_id)
    return WEXAE_BAD_URL;
  url_handle gateway;
  if (const WEXAcode code = find_gateway(global, given, gateway))
    return code;
  if (!move_to_gateway(url, gateway, wexax::format("%s/%s", protocol, *content_id)))
    return WEXAE_BAD_URL;
  return url.get(WEXAUP_URL, url_text, WEXAUF_ENCODE) ? WEXAE_BAD_URL : WEXAE_OK;
}

} // namespace

WEXAcode ipfs_rewrite(const global_config& global, const optional_text& gateway, url_handle& url,
                      std::string_view protocol, std::string& url_text) {
  const WEXAcode code = rewrite(global, gateway, url, protocol, url_text);
  if (code == WEXAE_FILE_UNREADABLE)
    tool_usage_hint(global.tool_stderr, "IPFS automatic gateway detection failed");
  else if (code == WEXAE_BAD_ARGUMENT)
    tool_usage_hint(global.tool_stderr, "--ipfs-gateway was given a malformed URL");
  else if (code)
    tool_usage_hint(global.tool_stderr, "malformed target URL");
  return code;
}

} // namespace tool
