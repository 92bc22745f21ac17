// The list behind both the writer chain and the reader chain: each link owns the next.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "base/memory.h"

namespace wexa {

/// Where a link stands, from the connection's end to the program's.
enum class chain_phase { raw, transfer_coding, protocol, content_coding, client };

template <class Link>
class phase_chain;

template <class Link>
class chain_link : public allocated {
public:
  explicit chain_link(chain_phase phase) : phase_(phase) {}
  chain_link(const chain_link&) = delete;
  chain_link& operator=(const chain_link&) = delete;
  virtual ~chain_link() = default;

  chain_phase phase() const { return phase_; }
  Link* next() const { return next_.get(); }

private:
  friend class phase_chain<Link>;

  chain_phase phase_;
  std::unique_ptr<Link> next_;
};

template <class Link>
class phase_chain {
public:
  struct iterator {
    using value_type = Link;
    using difference_type = std::ptrdiff_t;

    Link& operator*() const { return *link; }
    iterator& operator++() { return *this = {link->next()}; }
    iterator operator++(int) { return std::exchange(*this, {link->next()}); }
    bool operator==(const iterator&) const = default;

    Link* link = nullptr;
  };

  iterator begin() const { return {head()}; }
  iterator end() const { return {}; }
  Link* head() const { return head_.get(); }
  bool empty() const { return !head_; }
  void clear() noexcept { head_.reset(); }

  /// Keeps the phases in order. Within one, the link added last comes first.
  void insert(std::unique_ptr<Link> link) noexcept {
    auto* place = &head_;
    while (*place && (*place)->phase() < link->phase())
      place = &(*place)->next_;
    link->next_ = std::move(*place);
    *place = std::move(link);
  }

  /// The first link of a class, or null.
  template <class Kind>
  Kind* find() const {
    for (auto& link : *this)
      if (auto* found = dynamic_cast<Kind*>(&link))
        return found;
    return nullptr;
  }

  std::size_t count(chain_phase phase) const {
    std::size_t links = 0;
    for (const auto& link : *this)
      links += link.phase() == phase;
    return links;
  }

private:
  std::unique_ptr<Link> head_;
};

} // namespace wexa
