#include "config/handles.h"

#include "wexax/scan.h"

namespace tool {

void string_list::append(std::string_view text) {
  wexa_slist* node =
      allocated(wexa_slist_append(head_ ? tail_ : nullptr, std::string(text).c_str()));
  if (!head_)
    head_.reset(node);
  while (node->next)
    node = node->next;
  tail_ = node;
}

WEXAUcode url_handle::get(WEXAUpart part, std::string& text, unsigned flags) const {
  char* copy = nullptr;
  const WEXAUcode code = wexa_url_part_get(url_.get(), part, &copy, flags);
  if (const library_text owner(copy); owner)
    text = copy;
  return code;
}

optional_text url_handle::part(WEXAUpart part, unsigned flags) const {
  std::string text;
  return get(part, text, flags) ? std::nullopt : optional_text(std::move(text));
}

std::string url_encode(std::string_view bytes) {
  // The library limits the length of what it encodes in one call.
  constexpr std::size_t piece_size = 1 << 20;
  std::string text;
  while (!bytes.empty()) {
    const auto piece = wexax::take(bytes, piece_size);
    const library_text encoded(
        allocated(wexa_easy_urlencode(nullptr, piece.data(), static_cast<int>(piece.size()))));
    text += encoded.get();
  }
  return text;
}

optional_text environment(const char* name) {
  const library_text value(wexa_env_get(name));
  return value ? optional_text(value.get()) : std::nullopt;
}

} // namespace tool
