#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace mosaro {

// A small set that keeps its values in insertion order, as stored JSON arrays do. Lookups are linear:
// these sets hold a handful of applications.
template <class T>
class OrderedSet {
 public:
  OrderedSet() = default;
  OrderedSet(std::initializer_list<T> values) {
    for (const T& value : values) insert(value);
  }

  bool empty() const { return values_.empty(); }
  std::size_t size() const { return values_.size(); }
  auto begin() const { return values_.begin(); }
  auto end() const { return values_.end(); }

  bool contains(const T& value) const { return std::find(values_.begin(), values_.end(), value) != values_.end(); }
  // Adds at the end; false when the value was there already.
  bool insert(T value) {
    if (contains(value)) return false;
    values_.push_back(std::move(value));
    return true;
  }
  // True when the value was there.
  bool erase(const T& value) { return std::erase(values_, value) > 0; }
  void clear() { values_.clear(); }

  bool operator==(const OrderedSet&) const = default;

 private:
  std::vector<T> values_;
};

}  // namespace mosaro
