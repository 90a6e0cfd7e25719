#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mosaro {

// A map from text keys that keeps its entries in insertion order, as stored JSON objects do. Setting an
// existing key replaces its value in place. Most maps hold a handful of applications and are searched
// in order; a larger one keeps a hash index of positions beside, so that filling it stays linear.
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

  bool contains(std::string_view key) const { return position(key) < entries_.size(); }

  // The value of `key`, or null.
  const V* find(std::string_view key) const {
    const std::size_t at = position(key);
    return at < entries_.size() ? &entries_[at].second : nullptr;
  }
  V* find(std::string_view key) {
    const std::size_t at = position(key);
    return at < entries_.size() ? &entries_[at].second : nullptr;
  }

  void set(std::string key, V value) {
    if (V* existing = find(key)) {
      *existing = std::move(value);
      return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
    if (!index_.empty()) {
      index_.emplace(entries_.back().first, entries_.size() - 1);
    } else if (entries_.size() > kScanned) {
      reindex(0);
    }
  }

  // True when the key was there.
  bool erase(std::string_view key) {
    const std::size_t at = position(key);
    if (at == entries_.size()) return false;
    if (!index_.empty()) index_.erase(index_.find(key));
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    if (entries_.size() <= kScanned) {
      index_.clear();
    } else {
      reindex(at);
    }
    return true;
  }

  void clear() {
    entries_.clear();
    index_.clear();
  }

  bool operator==(const OrderedMap& other) const { return entries_ == other.entries_; }

 private:
  static constexpr std::size_t kScanned = 8;  // up to this many entries a scan beats hashing

  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };

  // The position of `key`; size() when absent.
  std::size_t position(std::string_view key) const {
    if (index_.empty()) {
      const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
      return static_cast<std::size_t>(it - entries_.begin());
    }
    const auto it = index_.find(key);
    return it == index_.end() ? entries_.size() : it->second;
  }

  // Sets the positions of the entries from `from` on.
  void reindex(std::size_t from) {
    for (std::size_t i = from; i < entries_.size(); ++i) index_.insert_or_assign(entries_[i].first, i);
  }

  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> index_;  // empty while scanned
};

}  // namespace mosaro
