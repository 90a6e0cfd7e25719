#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <unordered_set>
#include <utility>
#include <vector>

namespace mosaro {

// A set that keeps its values in insertion order, as stored JSON arrays do. Most sets hold a handful of
// applications and are searched in order; a larger one keeps a hash set beside, so that filling it stays
// linear.
template <class T>
class OrderedSet {
 public:
  OrderedSet() = default;
  OrderedSet(std::initializer_list<T> values) {
    for (const T& value : values) insert(value);
  }

  // Room for `count` values, so that filling the set from a known list rehashes nothing.
  void reserve(std::size_t count) {
    values_.reserve(count);
    if (count > kScanned) index_.reserve(count);
  }

  bool empty() const { return values_.empty(); }
  std::size_t size() const { return values_.size(); }
  auto begin() const { return values_.begin(); }
  auto end() const { return values_.end(); }

  bool contains(const T& value) const {
    if (index_.empty()) return std::find(values_.begin(), values_.end(), value) != values_.end();
    return index_.contains(value);
  }
  // Adds at the end; false when the value was there already.
  bool insert(T value) {
    if (!index_.empty()) {
      if (!index_.insert(value).second) return false;  // one lookup for the test and the entry
    } else if (contains(value)) {
      return false;
    } else if (values_.size() == kScanned) {
      index_.insert(values_.begin(), values_.end());
      index_.insert(value);
    }
    values_.push_back(std::move(value));
    return true;
  }
  // True when the value was there.
  bool erase(const T& value) {
    if (std::erase(values_, value) == 0) return false;
    if (values_.size() <= kScanned) {
      index_.clear();
    } else {
      index_.erase(value);
    }
    return true;
  }
  void clear() {
    values_.clear();
    index_.clear();
  }

  bool operator==(const OrderedSet& other) const { return values_ == other.values_; }

 private:
  static constexpr std::size_t kScanned = 8;  // up to this many values a scan beats hashing

  std::vector<T> values_;
  std::unordered_set<T> index_;  // empty while scanned
};

}  // namespace mosaro
