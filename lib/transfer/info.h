// What a transfer has found out, for wexa_easy_info().
#pragma once

#include <ctime>

#include <wexa/info.h>

#include "base/address.h"
#include "base/clock.h"
#include "base/slist.h"
#include "base/text.h"
#include "url/scheme.h"

namespace wexa {

/// The peer's certificates, each as a list of texts.
class certificate_info {
public:
  void add(slist_ptr certificate);
  /// The public view of them, valid until the next change.
  wexa_certinfo* view();

private:
  vector<slist_ptr> owned_;
  vector<wexa_slist*> lists_;
  wexa_certinfo view_{};
};

/// Starts anew with each transfer, but not with each of its requests.
struct transfer_info {
  int response_code = 0;
  int http_version = 0; ///< 10 or 11.
  std::time_t file_time = -1;
  bool condition_unmet = false;
  seconds retry_after{0};
  optional_text content_type;
  optional_text redirect_url; ///< The one that was not followed.
  std::size_t header_size = 0;
  wexa_off_t request_size = 0;
  long connections_made = 0;
  certificate_info certificates;

  // The last connection
  const wexa::scheme* scheme = nullptr;
  ip_quadruple ends;
  int remote_port = 0; ///< The URL's, which connect-to does not change.
};

/// Wipes the record and the phase times.
void info_reset(WEXA& transfer) noexcept;

} // namespace wexa
