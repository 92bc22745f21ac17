// The public calls that build a MIME tree.
#include "mime/mime.h"

#include <algorithm>

#include "vtls/tls.h"

namespace {

template <class Change>
WEXAcode change_part(wexa_mimepart* part, Change change) {
  if (!part)
    return WEXAE_BAD_ARGUMENT;
  return wexa::catch_out_of_memory(WEXAE_OUT_OF_MEMORY, change);
}

WEXAcode set_text(wexa_mimepart* part, wexa::optional_text wexa_mimepart::*member,
                  const char* text) {
  return change_part(part, [&] {
    part->*member = wexa::copy_text(text);
    return WEXAE_OK;
  });
}

/// The old content goes first, and `fill` only runs when new content was `given`.
template <class Fill>
WEXAcode replace_content(wexa_mimepart* part, bool given, Fill fill) {
  return change_part(part, [&] {
    part->set_content(nullptr);
    return given ? fill() : WEXAE_OK;
  });
}

std::string_view last_component(std::string_view path) {
  path = wexax::trim_back(path, [](char c) { return c == '/'; });
  return path.substr(path.rfind('/') + 1);
}

} // namespace

wexa_mime* wexa_mime_init(WEXA* /*transfer*/) {
  return wexa::catch_out_of_memory(nullptr, [] {
    const auto random = [](std::span<char> buffer) { return wexa::tls_random_bytes(buffer); };
    std::unique_ptr<wexa_mime> mime;
    return wexa::mime_create(mime, random) ? nullptr : mime.release();
  });
}

void wexa_mime_free(wexa_mime* mime) {
  delete mime;
}

wexa_mimepart* wexa_mime_addpart(wexa_mime* mime) {
  return wexa::catch_out_of_memory(nullptr, [&] { return mime ? &mime->add_part() : nullptr; });
}

WEXAcode wexa_mime_name(wexa_mimepart* part, const char* name) {
  return set_text(part, &wexa_mimepart::name, name);
}

WEXAcode wexa_mime_filename(wexa_mimepart* part, const char* filename) {
  return set_text(part, &wexa_mimepart::filename, filename);
}

/// The type goes into the part's head as it is, where a line end would start a line of its own.
/// Refused, it is unset.
WEXAcode wexa_mime_type(wexa_mimepart* part, const char* type) {
  const bool refused = type && wexa::has_line_end(type);
  const auto code = set_text(part, &wexa_mimepart::content_type, refused ? nullptr : type);
  return refused ? WEXAE_BAD_ARGUMENT : code;
}

WEXAcode wexa_mime_encoder(wexa_mimepart* part, const char* name) {
  return change_part(part, [&] {
    part->encoder = name ? wexa::mime_encoder_find(name) : nullptr;
    return name && !part->encoder ? WEXAE_BAD_ARGUMENT : WEXAE_OK;
  });
}

/// Each line goes into the part's head as it is. A list with a line end in one is refused and
/// unset, which frees it when the part was to own it.
WEXAcode wexa_mime_headers(wexa_mimepart* part, wexa_slist* headers, int take_ownership) {
  return change_part(part, [&] {
    part->set_custom_headers(headers, take_ownership != 0);
    if (std::ranges::none_of(wexa::slist_view(headers), wexa::has_line_end))
      return WEXAE_OK;
    part->set_custom_headers(nullptr, false);
    return WEXAE_BAD_ARGUMENT;
  });
}

WEXAcode wexa_mime_data(wexa_mimepart* part, const char* bytes, size_t length) {
  return replace_content(part, bytes != nullptr, [&] {
    const auto view =
        length == WEXA_ZERO_TERMINATED ? std::string_view(bytes) : std::string_view(bytes, length);
    if (view.size() > wexa::string().max_size())
      return WEXAE_OUT_OF_MEMORY;
    part->set_content(wexa::mime_data_content(view));
    return WEXAE_OK;
  });
}

WEXAcode wexa_mime_filedata(wexa_mimepart* part, const char* path) {
  return replace_content(part, path != nullptr, [&] {
    auto content = wexa::mime_file_content(path);
    if (!content)
      return WEXAE_READ_FAILED;
    part->filename = last_component(path);
    part->set_content(std::move(content));
    return WEXAE_OK;
  });
}

WEXAcode wexa_mime_data_cb(wexa_mimepart* part, wexa_off_t size, wexa_read_callback read,
                           wexa_seek_callback seek, void (*release)(void* data), void* data) {
  // The data is ours from here on: what the part does not take is released as the call returns.
  wexa::mime_callbacks callbacks(read, seek, release, data);
  return replace_content(part, read != nullptr, [&] {
    part->set_content(wexa::mime_callback_content(size, std::move(callbacks)));
    return WEXAE_OK;
  });
}

WEXAcode wexa_mime_subparts(wexa_mimepart* part, wexa_mime* subparts) {
  return change_part(part, [&] { return wexa::mime_set_subparts(*part, subparts, true); });
}
