/*
 * Turns URL paths and the arguments of quote commands into remote paths. Both URL functions decode
 * first and look at the result, so an escaped character is treated like a plain one. They differ
 * in the login directory: SCP drops the prefix and leaves a relative path, while SFTP puts the
 * known home in its place. ssh_get_pathname() shortens the text it is given, so repeated calls
 * walk through a line word by word.
 */
#include "ssh/paths.h"

#include "url/escape.h"

namespace wexa {
namespace {

constexpr std::string_view home_prefix = "/~/";
constexpr std::size_t max_quote_word = 65535;

constexpr bool separates_words(char c) {
  return contains(" \t\r\n", c);
}

/// `text` starts behind the opening quote.
WEXAcode take_quoted(std::string_view& text, char quote, string& word) {
  // Behind the opening quote, a\"b" c gives the word a"b and leaves the blank and the c. Text that
  // ends before the closing quote fails, as does a backslash before any other character.
  while (!consume(text, quote)) {
    const bool escaped = consume(text, '\\');
    if (text.empty() || (escaped && !contains("\"'\\", text.front())))
      return WEXAE_QUOTE_FAILED;
    word += take(text, 1);
  }
  return WEXAE_OK;
}

void take_plain(std::string_view& text, std::string_view home, string& word) {
  if (consume(text, home_prefix))
    word.append(home).push_back('/');
  word += take_while(text, [](char c) { return !separates_words(c); });
}

} // namespace

WEXAcode scp_request_path(std::string_view url_path, bool upload, string& path) {
  auto decoded = percent_decode(url_path, refuse::nul);
  if (!decoded)
    return WEXAE_BAD_URL;
  path = std::move(*decoded);
  // The name of an upload is sent as the end of a line, and its content follows.
  if (upload && path.find('\n', path.rfind('/') + 1) != path.npos)
    return WEXAE_BAD_URL;
  // "/~/docs/a" becomes "docs/a", while a bare "/~/" stays, as nothing would be left of it. This
  // comes before the test for a dash, so that "/~/-x" ends as "./-x".
  if (path.size() > home_prefix.size() && path.starts_with(home_prefix))
    path.erase(0, home_prefix.size());
  // The path goes on the command line of the server's scp, where this would be an option.
  if (path.starts_with('-'))
    path.insert(0, "./");
  return WEXAE_OK;
}

WEXAcode sftp_request_path(std::string_view url_path, std::string_view home, string& path) {
  const auto decoded = percent_decode(url_path, refuse::nul);
  if (!decoded)
    return WEXAE_BAD_URL;
  std::string_view rest = *decoded;
  if (rest == "/~") {
    path = home;
  } else if (consume(rest, home_prefix)) {
    // "/~/docs" becomes "/home/u/docs" for the home "/home/u", "/docs" for "/", and "docs" when
    // the home is empty.
    path = wexa::format("%s%s%s", home, home.empty() || home.ends_with('/') ? "" : "/", rest);
    if (path.size() >= max_request_path)
      return WEXAE_OUT_OF_MEMORY;
  } else {
    path = rest;
  }
  return WEXAE_OK;
}

WEXAcode ssh_get_pathname(std::string_view& text, std::string_view home, string& word) {
  word.clear();
  text = trim_front(text, separates_words);
  if (text.starts_with('"') || text.starts_with('\'')) {
    const char quote = take(text, 1).front();
    if (const auto code = take_quoted(text, quote, word))
      return code;
  } else {
    take_plain(text, home, word);
  }
  text = trim_front(text, separates_words);
  // Also refuses a pair of quotes with nothing between them, not just missing text.
  if (word.empty())
    return WEXAE_QUOTE_FAILED;
  return word.size() < max_quote_word ? WEXAE_OK : WEXAE_OUT_OF_MEMORY;
}

} // namespace wexa
