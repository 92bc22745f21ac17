// The public string list, as a range and with an owner.
#pragma once

#include <iterator>
#include <memory>
#include <string_view>
#include <utility>

#include <wexa/types.h>

namespace wexa {

/// Walks the texts of a list that somebody else owns. Each is followed by a NUL.
class slist_view {
public:
  struct iterator {
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;

    std::string_view operator*() const { return node->data ? node->data : ""; }
    iterator& operator++() { return *this = {node->next}; }
    iterator operator++(int) { return std::exchange(*this, {node->next}); }
    bool operator==(const iterator&) const = default;

    const wexa_slist* node = nullptr;
  };

  slist_view(const wexa_slist* first) : first_(first) {}

  iterator begin() const { return {first_}; }
  iterator end() const { return {}; }

private:
  const wexa_slist* first_;
};

struct slist_deleter {
  void operator()(wexa_slist* list) const noexcept;
};

using slist_ptr = std::unique_ptr<wexa_slist, slist_deleter>;

void slist_append(slist_ptr& list, std::string_view text);
slist_ptr slist_duplicate(slist_view list);

/// Links `tail` behind the last node of `list`, and gives the first node of the whole.
wexa_slist* slist_join(wexa_slist* list, slist_ptr tail) noexcept;

} // namespace wexa
