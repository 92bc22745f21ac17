#include "engine/options.h"

#include "mime/mime.h"
#include "vtls/tls.h"

namespace wexa {

WEXAcode dupset(WEXA& copy, const WEXA& source) {
  copy.set = source.set;
  copy.state.url = source.state.url;
  copy.state.referer = source.state.referer;
  copy.state.pending_resolve = source.set.resolve;
  if (source.mime_post) {
    copy.mime_post = make_owned<wexa_mimepart>();
    const auto random = [](std::span<char> bytes) { return tls_random_bytes(bytes); };
    if (const auto code = mime_duplicate_part(*copy.mime_post, *source.mime_post, random))
      return code;
  }
  const auto& engine = copy.set.tls.crypto_engine;
  return engine ? tls_engine_set(copy, engine->c_str()) : WEXAE_OK;
}

void reset_to_defaults(WEXA& transfer) {
  transfer.set = {};
  // The readers may point into the settings that have just gone.
  transfer.req.rewind_scheduled = false;
  req_reset(transfer);
  transfer.mime_post.reset();

  auto& state = transfer.state;
  state.url.reset();
  state.referer.reset();
  state.pending_resolve = nullptr;
  state.retries = 0;
  state.tls_verify_result = 0;
  transfer.progress = {};
  info_reset(transfer);
}

} // namespace wexa
