#include "base/slist.h"

#include "base/text.h"

namespace wexa {

void slist_deleter::operator()(wexa_slist* list) const noexcept {
  while (list) {
    wexa_free(list->data);
    wexa_free(std::exchange(list, list->next));
  }
}

void slist_append(slist_ptr& list, std::string_view text) {
  slist_ptr node(new (allocate(1, sizeof(wexa_slist))) wexa_slist{});
  node->data = dup_text(text);
  if (!node->data)
    throw std::bad_alloc();
  list.reset(slist_join(list.release(), std::move(node)));
}

slist_ptr slist_duplicate(slist_view list) {
  slist_ptr copy;
  for (const auto text : list)
    slist_append(copy, text);
  return copy;
}

wexa_slist* slist_join(wexa_slist* list, slist_ptr tail) noexcept {
  auto** end = &list;
  while (*end)
    end = &(*end)->next;
  *end = tail.release();
  return list;
}

} // namespace wexa
