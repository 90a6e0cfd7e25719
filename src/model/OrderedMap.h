#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mosaro {

// A small map from text keys that keeps its entries in insertion order, as stored JSON objects do.
// Setting an existing key replaces its value in place. Lookups are linear: these maps hold a handful
// of applications.
template <class V>
class OrderedMap {
 public:
  using Entry = std::pair<std::string, V>;

  OrderedMap() = default;
  OrderedMap(std::initializer_list<Entry> entries) {
    for (const Entry& entry : entries) set(entry.first, entry.second);
  }

  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // The value of `key`, or null.
  const V* find(std::string_view key) const {
    const auto it = position(key);
    return it == entries_.end() ? nullptr : &it->second;
  }
  V* find(std::string_view key) {
    const auto it = position(key);
    return it == entries_.end() ? nullptr : &const_cast<Entry&>(*it).second;
  }

  void set(std::string key, V value) {
    if (V* existing = find(key)) {
      *existing = std::move(value);
    } else {
      entries_.emplace_back(std::move(key), std::move(value));
    }
  }

  // True when the key was there.
  bool erase(std::string_view key) {
    const auto it = position(key);
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
  }

  void clear() { entries_.clear(); }

  bool operator==(const OrderedMap&) const = default;

 private:
  typename std::vector<Entry>::const_iterator position(std::string_view key) const {
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.first == key; });
  }

  std::vector<Entry> entries_;
};

}  // namespace mosaro
