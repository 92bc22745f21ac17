#include "engine/pretransfer.h"

#include <cstring>

#include "dns/resolve.h"
#include "transfer/trace.h"

namespace wexa {
namespace {

optional_text starting_url(const settings& set) {
  if (!set.url_handle)
    return set.url;
  string url;
  return set.url_handle->get(WEXAUP_URL, url) ? std::nullopt : optional_text(std::move(url));
}

wexa_off_t upload_size(const settings& set) {
  if (set.method == request_method::put)
    return set.upload_size;
  if (!is_post(set.method))
    return 0;
  if (set.post_size == unknown_size && set.post_data())
    return static_cast<wexa_off_t>(std::strlen(set.post_data()));
  return set.post_size;
}

void copy_request_settings(const settings& set, transfer_state& state) {
  state.ascii = set.transfer_text;
  state.list_only = set.list_only;
  state.method = set.method;
  state.upload_size = upload_size(set);
  state.referer = set.referer;
  state.user = set.user;
  state.password = set.password;
}

void forget_last_transfer(WEXA& transfer) {
  transfer_state& state = transfer.state;
  state.redirects = 0;
  state.retries = 0;
  state.following_redirect = false;
  state.allow_port_option = true;
  state.login_dropped = false;
  state.lowest_http_version = 0;
  transfer.req.all_header_bytes = 0;
  // Left by a redirect that was never followed. The readers are those of another body.
  transfer.req.rewind_scheduled = false;
  info_reset(transfer);
  progress_reset(transfer);
  progress_start(transfer);
}

} // namespace

WEXAcode pretransfer(WEXA& transfer) {
  const settings& set = transfer.set;
  transfer_state& state = transfer.state;
  state.error_buffer_written = false;
  forget_last_transfer(transfer);

  state.url = starting_url(set);
  if (!state.url)
    return fail(transfer, WEXAE_BAD_URL, "No URL set");
  if (set.post_data() && set.resume_from != 0)
    return fail(transfer, WEXAE_BAD_ARGUMENT, "cannot mix POSTFIELDS with RESUME_FROM");
  copy_request_settings(set, state);

  state.wildcard_active = set.wildcard;
  if (set.wildcard && state.wildcard_step == wildcard_state::clear)
    state.wildcard_step = wildcard_state::init;
  return state.pending_resolve ? load_resolve_list(transfer) : WEXAE_OK;
}

} // namespace wexa
