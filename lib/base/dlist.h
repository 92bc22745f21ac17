// A doubly linked list whose nodes live inside the elements, so that it never allocates.
#pragma once

#include <cstddef>
#include <utility>

namespace wexa {

template <class T>
class dlist;

/// An element's place in at most one list, which it leaves when it is destroyed.
template <class T>
class dlist_node {
public:
  explicit dlist_node(T& element) : element_(&element) {}
  dlist_node(const dlist_node&) = delete;
  dlist_node& operator=(const dlist_node&) = delete;
  ~dlist_node() { remove(); }

  /// The list that it is in, or null.
  dlist<T>* list() const { return list_; }

  void remove() noexcept {
    if (!list_)
      return;
    (previous_ ? previous_->next_ : list_->head_) = next_;
    (next_ ? next_->previous_ : list_->tail_) = previous_;
    --list_->size_;
    list_ = nullptr;
    previous_ = next_ = nullptr;
  }

private:
  friend class dlist<T>;

  T* element_;
  dlist<T>* list_ = nullptr;
  dlist_node* previous_ = nullptr;
  dlist_node* next_ = nullptr;
};

/// Does not own its elements.
template <class T>
class dlist {
public:
  /// Looks one ahead, so a loop may remove or destroy the element that it stands on (but no other).
  class iterator {
  public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    explicit iterator(dlist_node<T>* node) : node_(node), next_(node ? node->next_ : nullptr) {}

    T& operator*() const { return *node_->element_; }
    iterator& operator++() { return *this = iterator(next_); }
    iterator operator++(int) { return std::exchange(*this, iterator(next_)); }
    bool operator==(const iterator& other) const { return node_ == other.node_; }

  private:
    dlist_node<T>* node_ = nullptr;
    dlist_node<T>* next_ = nullptr;
  };

  dlist() = default;
  dlist(const dlist&) = delete;
  dlist& operator=(const dlist&) = delete;
  ~dlist() {
    while (tail_)
      tail_->remove();
  }

  /// Moves the node here from whichever list it was in.
  void append(dlist_node<T>& node) noexcept {
    node.remove();
    node.list_ = this;
    node.previous_ = tail_;
    (tail_ ? tail_->next_ : head_) = &node;
    tail_ = &node;
    ++size_;
  }

  /// Moves the node here, in front of `position`, which is in this list.
  void insert_before(dlist_node<T>& position, dlist_node<T>& node) noexcept {
    node.remove();
    node.list_ = this;
    node.previous_ = position.previous_;
    node.next_ = &position;
    (position.previous_ ? position.previous_->next_ : head_) = &node;
    position.previous_ = &node;
    ++size_;
  }

  /// The first element, or null.
  T* head() const { return head_ ? head_->element_ : nullptr; }
  /// The last element, or null.
  T* tail() const { return tail_ ? tail_->element_ : nullptr; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  iterator begin() const { return iterator(head_); }
  iterator end() const { return {}; }

private:
  friend class dlist_node<T>;

  dlist_node<T>* head_ = nullptr;
  dlist_node<T>* tail_ = nullptr;
  std::size_t size_ = 0;
};

} // namespace wexa
