// A chained hash table with a fixed number of slots, which costs nothing until it is first used.
#pragma once

#include <concepts>
#include <cstdint>
#include <list>
#include <string_view>
#include <tuple>
#include <utility>

#include "base/memory.h"

namespace wexa {

constexpr std::uint32_t hash_key(std::string_view key) {
  std::uint32_t hash = 5381;
  for (const char byte : key)
    hash = (hash * 33) ^ static_cast<std::uint32_t>(static_cast<signed char>(byte));
  return hash;
}

constexpr std::uint32_t hash_key(std::integral auto key) {
  return static_cast<std::uint32_t>(key);
}

/// Keys are strings or integers; string keys are looked up by string_view. A value never moves.
template <class Key, class Value>
class hash_table {
public:
  explicit hash_table(std::size_t slot_count) : slot_count_(slot_count) {}

  std::size_t size() const { return size_; }

  Value* find(const auto& key) {
    if (size_ != 0) {
      for (auto& entry : slot_of(key))
        if (entry.first == key)
          return &entry.second;
    }
    return nullptr;
  }

  /// Makes a value from `args`, in place of any that the key had.
  template <class... Args>
  Value& add(const auto& key, Args&&... args) {
    slots_.resize(slot_count_);
    slot added;
    added.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                       std::forward_as_tuple(std::forward<Args>(args)...));
    auto& [own_key, value] = added.front();
    erase(own_key);
    auto& target = slot_of(own_key);
    target.splice(target.end(), added);
    ++size_;
    return value;
  }

  /// Tells whether there was such a key.
  bool erase(const auto& key) {
    if (size_ == 0)
      return false;
    const auto erased = slot_of(key).remove_if([&](auto& entry) { return entry.first == key; });
    size_ -= erased;
    return erased != 0;
  }

  void erase_if(std::predicate<Value&> auto matches) {
    for (auto& entries : slots_)
      size_ -= entries.remove_if([&](auto& entry) { return matches(entry.second); });
  }

  void clear() {
    erase_if([](const Value&) { return true; });
  }

  /// The first value that matches, in slot order. `matches` must not change the table.
  Value* find_if(std::predicate<Value&> auto matches) {
    for (auto& entries : slots_)
      for (auto& entry : entries)
        if (matches(entry.second))
          return &entry.second;
    return nullptr;
  }

  void for_each(std::invocable<Value&> auto visit) {
    find_if([&](Value& value) {
      visit(value);
      return false;
    });
  }

private:
  using slot = std::list<std::pair<Key, Value>, allocator<std::pair<Key, Value>>>;

  slot& slot_of(const auto& key) { return slots_[hash_key(key) % slot_count_]; }

  vector<slot> slots_;
  std::size_t slot_count_;
  std::size_t size_ = 0;
};

} // namespace wexa
