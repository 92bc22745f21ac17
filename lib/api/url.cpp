#include "url/url.h"

#include <wexa/url.h>

#include "url/escape.h"
#include "wexax/number.h"

using namespace wexa;

namespace {

/// The `length` bytes at `text`, or with 0 those up to the NUL.
std::optional<std::string_view> counted_text(const char* text, int length) {
  if (!text || length < 0)
    return std::nullopt;
  return length == 0 ? std::string_view(text) : std::string_view(text, length);
}

} // namespace

WEXAU* wexa_url_create() {
  return catch_out_of_memory(nullptr, [] { return make_owned<WEXAU>().release(); });
}

WEXAU* wexa_url_clone(const WEXAU* url) {
  if (!url)
    return nullptr;
  return catch_out_of_memory(nullptr, [&] {
    auto copy = make_owned<WEXAU>(*url);
    copy->scheme_guessed = false;
    return copy.release();
  });
}

void wexa_url_destroy(WEXAU* url) {
  delete url;
}

WEXAUcode wexa_url_part_get(const WEXAU* url, WEXAUpart part, char** text, unsigned int flags) {
  if (text)
    *text = nullptr;
  if (!url)
    return WEXAUE_BAD_HANDLE;
  if (!text)
    return WEXAUE_BAD_POINTER;
  return catch_out_of_memory(WEXAUE_OUT_OF_MEMORY, [&] {
    string value;
    if (const auto code = url->get(part, value, flags))
      return code;
    *text = dup_text(value);
    return *text ? WEXAUE_OK : WEXAUE_OUT_OF_MEMORY;
  });
}

WEXAUcode wexa_url_part_set(WEXAU* url, WEXAUpart part, const char* text, unsigned int flags) {
  if (!url)
    return WEXAUE_BAD_HANDLE;
  return catch_out_of_memory(WEXAUE_OUT_OF_MEMORY,
                             [&] { return text ? url->set(part, text, flags) : url->clear(part); });
}

char* wexa_easy_urlencode(WEXA* /*transfer*/, const char* text, int length) {
  return wexa_urlencode(text, length);
}

char* wexa_urlencode(const char* text, int length) {
  const auto bytes = counted_text(text, length);
  return catch_out_of_memory(nullptr,
                             [&] { return bytes ? dup_text(percent_encode(*bytes)) : nullptr; });
}

char* wexa_easy_urldecode(WEXA* /*transfer*/, const char* text, int length, int* decoded_length) {
  const auto bytes = counted_text(text, length);
  if (!bytes)
    return nullptr;
  return catch_out_of_memory(nullptr, [&]() -> char* {
    const auto decoded = percent_decode(*bytes, refuse::nothing);
    if (decoded_length) {
      const auto size = narrow<int>(decoded->size());
      if (!size)
        return nullptr;
      *decoded_length = *size;
    }
    return dup_text(*decoded);
  });
}

char* wexa_urldecode(const char* text, int length) {
  return wexa_easy_urldecode(nullptr, text, length, nullptr);
}
