// One part: its settings, and its bytes.
#include <tuple>

#include "mime/mime.h"

using wexa::mime_status;

void wexa_mimepart::set_content(wexa::mime_content_ptr content) noexcept {
  content_ = std::move(content);
  reading_ = {};
}

void wexa_mimepart::set_custom_headers(wexa_slist* headers, bool take_ownership) noexcept {
  if (owned_headers_.get() == headers)
    std::ignore = owned_headers_.release();
  owned_headers_.reset(take_ownership ? headers : nullptr);
  custom_headers_ = headers;
}

wexa_off_t wexa_mimepart::total_bytes() const {
  const auto content_size = content_ ? content_->size() : 0;
  return wexa::mime_add_sizes(std::ssize(head),
                              encoder ? encoder->size(content_size) : content_size);
}

mime_status wexa_mimepart::read(wexa::mime_fill& fill) {
  if (reading_.last_status != mime_status::more)
    return reading_.last_status;
  if (!fill.put(head, reading_.head_offset))
    return mime_status::more;
  const auto status = read_content(fill);
  if (status != mime_status::more && status != mime_status::pause)
    reading_ = {.last_status = status};
  return status;
}

mime_status wexa_mimepart::read_content(wexa::mime_fill& fill) {
  if (!content_)
    return mime_status::end;
  if (!encoder || !encoder->encode)
    return content_->read(fill);
  if (!reading_.encoded)
    reading_.encoded = wexa::make_owned<wexa::encoded_stream>(*encoder);
  return reading_.encoded->read(*content_, fill);
}

bool wexa_mimepart::restart() {
  reading_ = {};
  return !content_ || content_->restart();
}

void wexa_mimepart::resume() {
  if (content_)
    content_->resume();
}

WEXAcode wexa::mime_duplicate_part(wexa_mimepart& copy, const wexa_mimepart& source,
                                   random_source random) {
  copy.set_custom_headers(slist_duplicate(source.custom_headers()).release(), true);
  copy.encoder = source.encoder;
  copy.content_type = source.content_type;
  copy.name = source.name;
  copy.filename = source.filename;
  return source.content() ? source.content()->copy_to(copy, random) : WEXAE_OK;
}
