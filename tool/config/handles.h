// Owners for what the library's public calls hand out, and typed ways to ask it things.
#pragma once

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include <wexa/wexa.h>

#include "wexax/handles.h"

namespace tool {

using easy_handle = wexax::c_ptr<WEXA, wexa_easy_cleanup>;
using multi_handle = wexax::c_ptr<WEXAM, wexa_multi_destroy>;
using share_handle = wexax::c_ptr<WEXASH, wexa_share_destroy>;
using mime_handle = wexax::c_ptr<wexa_mime, wexa_mime_free>;
using library_text = wexax::c_ptr<char, wexa_memory_free>;

/// A setting that may be absent, which to the library is not the same as empty.
using optional_text = std::optional<std::string>;

inline const char* c_str(const optional_text& text) {
  return text ? text->c_str() : nullptr;
}

/// Passes on what the library allocated. Its lack of memory becomes std::bad_alloc, like our own.
template <class T>
T* allocated(T* object) {
  if (!object)
    throw std::bad_alloc();
  return object;
}

/// A `wexa_slist` that appends in constant time.
class string_list {
public:
  class iterator {
  public:
    explicit iterator(const wexa_slist* node) : node_(node) {}
    const char* operator*() const { return node_->data; }
    void operator++() { node_ = node_->next; }
    bool operator==(const iterator&) const = default;

  private:
    const wexa_slist* node_;
  };

  string_list() = default;
  /// Takes over a list that the library handed out.
  explicit string_list(wexa_slist* list) : head_(list), tail_(list) {}

  void append(std::string_view text);

  /// Null while the list is empty.
  wexa_slist* get() const { return head_.get(); }
  /// Gives the list up to another owner.
  wexa_slist* release() { return head_.release(); }
  bool empty() const { return !head_; }
  iterator begin() const { return iterator(get()); }
  iterator end() const { return iterator(nullptr); }

private:
  wexax::c_ptr<wexa_slist, wexa_slist_free_all> head_;
  wexa_slist* tail_ = nullptr;
};

/// A URL taken apart. The flags are WEXAUF_ bits.
class url_handle {
public:
  url_handle() : url_(allocated(wexa_url_create())) {}

  /// A null text clears the part.
  WEXAUcode set(WEXAUpart part, const char* text, unsigned flags = 0) {
    return wexa_url_part_set(url_.get(), part, text, flags);
  }
  /// Leaves `text` alone on failure.
  WEXAUcode get(WEXAUpart part, std::string& text, unsigned flags = 0) const;
  /// The part, or nothing for whatever reason.
  optional_text part(WEXAUpart part, unsigned flags = 0) const;

private:
  wexax::c_ptr<WEXAU, wexa_url_destroy> url_;
};

/// One fact of a transfer. `T` must be the type of the id's class.
template <class T>
std::optional<T> transfer_info(WEXA* handle, WEXAinfo id) {
  T value{};
  return wexa_easy_info(handle, id, &value) ? std::nullopt : std::optional<T>(value);
}

/// Percent-encodes all but letters, digits and "-._~".
std::string url_encode(std::string_view bytes);

/// An environment variable; an empty one counts as unset.
optional_text environment(const char* name);

} // namespace tool
