// A chained hash table, which costs nothing until it is first used. Its number of slots is fixed,
// or grows with what it holds.
#pragma once

#include <algorithm>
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

enum class table_growth { fixed, with_size };

/// Keys are strings or integers; string keys are looked up by string_view. A value never moves.
/// A table that grows with its size keeps at most two values in a slot on average; slot order
/// changes when it grows.
template <class Key, class Value>
class hash_table {
public:
  explicit hash_table(std::size_t slot_count, table_growth growth = table_growth::fixed)
      : slot_count_(slot_count), grows_(growth == table_growth::with_size) {}

  std::size_t size() const { return size_; }
  std::size_t slot_count() const { return slot_count_; }

  const Value* find(const auto& key) const {
    if (size_ != 0) {
      for (const auto& entry : slots_[hash_key(key) % slot_count_])
        if (entry.first == key)
          return &entry.second;
    }
    return nullptr;
  }
  Value* find(const auto& key) { return const_cast<Value*>(std::as_const(*this).find(key)); }

  /// Makes a value from `args`, in place of any that the key had.
  template <class... Args>
  Value& add(const auto& key, Args&&... args) {
    return emplace(key, std::forward<Args>(args)...).second;
  }

  /// add(), which also gives the table's own copy of the key: it lives as long as the value.
  template <class... Args>
  std::pair<const Key&, Value&> emplace(const auto& key, Args&&... args) {
    if (grows_ && size_ >= slot_count_ * max_load)
      regroup(slot_count_ * 2 + 1);
    slots_.resize(slot_count_);
    slot added;
    added.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                       std::forward_as_tuple(std::forward<Args>(args)...));
    auto& [own_key, value] = added.front();
    erase(own_key);
    auto& target = slot_of(own_key);
    target.splice(target.end(), added);
    ++size_;
    return {own_key, value};
  }

  /// Tells whether there was such a key. `key` may be the table's own copy.
  bool erase(const auto& key) {
    if (size_ == 0)
      return false;
    auto& entries = slot_of(key);
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](auto& entry) { return entry.first == key; });
    if (found == entries.end())
      return false;
    entries.erase(found);
    --size_;
    return true;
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

  static constexpr std::size_t max_load = 2;

  slot& slot_of(const auto& key) { return slots_[hash_key(key) % slot_count_]; }

  /// Moves the nodes, not the values, into `count` slots. If that memory is not to be had, the
  /// table stays as it was.
  void regroup(std::size_t count) {
    vector<slot> regrouped(count);
    for (auto& entries : slots_)
      while (!entries.empty()) {
        auto& target = regrouped[hash_key(entries.front().first) % count];
        target.splice(target.end(), entries, entries.begin());
      }
    slots_.swap(regrouped);
    slot_count_ = count;
  }

  vector<slot> slots_;
  std::size_t slot_count_;
  bool grows_;
  std::size_t size_ = 0;
};

} // namespace wexa
