// The URL handle: a URL in parts. The flags are the WEXAUF_ bits.
#pragma once

#include <optional>
#include <string_view>

#include <wexa/url.h>

#include "base/text.h"

struct WEXAU : wexa::allocated {
  WEXAUcode get(WEXAUpart part, wexa::string& text, unsigned flags = 0) const;
  /// A failure leaves the URL as it was.
  WEXAUcode set(WEXAUpart part, std::string_view text, unsigned flags = 0);
  WEXAUcode clear(WEXAUpart part);

  /// The port that was given, else the scheme's; nothing when the scheme is unknown too.
  std::optional<int> port_or_default() const;

  // The parts as they stand in the URL: still encoded, and without their separators.
  wexa::optional_text scheme;
  wexa::optional_text user;
  wexa::optional_text password;
  wexa::optional_text options;
  wexa::optional_text host; ///< An IPv6 literal has its brackets.
  wexa::optional_text zoneid;
  wexa::optional_text port;
  wexa::optional_text path;
  wexa::optional_text query;
  wexa::optional_text fragment;
  bool empty_fragment = false; ///< The URL ended with "#".
  bool scheme_guessed = false;
};

namespace wexa {

/// The scheme that `text` starts with, if any. A caller that would `guess` a missing scheme takes
/// "host:80" for a host and its port.
std::optional<std::string_view> leading_scheme(std::string_view text, bool guess);

/// The URL as a verbose line may show it: a password in it reads "****". The rest stays as given,
/// and text that is no URL is split as the parser would split it.
string url_hiding_password(std::string_view url);

/// The transfer's failure for a URL that was refused.
WEXAcode to_transfer_code(WEXAUcode code);

} // namespace wexa
