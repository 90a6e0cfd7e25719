#include "common/OrderedJson.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mosaro::text {
namespace {

using Json = nlohmann::ordered_json;
using Members = Json::object_t::Container;  // the vector under the ordered map, for plain indexing
// The members of an object while it is read. The ordered map's own pairs hold a const key, so a growing
// map copies every member (and all below it) instead of moving it: they are gathered here and moved
// into the map once, at its size, when the object ends.
using Gathered = std::vector<std::pair<std::string, Json>>;

// Below this many members a scan is cheaper than a hash table.
constexpr std::size_t kIndexFrom = 16;

// Finds the members of one object under construction by key, so that each new key costs O(1).
class MemberIndex {
 public:
  // The position of `key` in `members`, or members.size() when it is new.
  std::size_t find(const Gathered& members, const std::string& key) {
    if (members.size() < kIndexFrom) {
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i].first == key) return i;
      }
      return members.size();
    }
    if (!positions_) {
      positions_ = std::make_unique<std::unordered_map<std::string, std::size_t>>();
      positions_->reserve(members.size() * 2);
      for (std::size_t i = 0; i < members.size(); ++i) positions_->emplace(members[i].first, i);
    }
    const auto it = positions_->find(key);
    return it == positions_->end() ? members.size() : it->second;
  }
  void added(const Gathered& members) {
    if (positions_) positions_->emplace(members.back().first, members.size() - 1);
  }

 private:
  std::unique_ptr<std::unordered_map<std::string, std::size_t>> positions_;
};

// One array or object being filled.
struct Open {
  Json* value;
  MemberIndex index;  // objects only
};

// nlohmann's SAX interface, building the value as its DOM parser does except for the member lookup
// and the gathering of members.
class OrderedBuilder {
 public:
  OrderedBuilder(Json& root, int maxDepth) : root_(root), maxDepth_(static_cast<std::size_t>(maxDepth)) {}

  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(Json::number_integer_t v) { return put(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return put(v); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return put(v); }
  bool string(Json::string_t& v) { return put(std::move(v)); }
  bool binary(Json::binary_t&) { throw JsonSyntaxError("binary values are not JSON", false); }

  bool start_object(std::size_t) {
    deeper();
    open_.push_back({place(Json::value_t::object), MemberIndex()});
    // One list of gathered members per depth of objects, used again by the next object there.
    if (objectDepth_ == gathered_.size()) gathered_.emplace_back();
    gathered_[objectDepth_++].clear();
    return true;
  }
  bool key(Json::string_t& key) {
    Gathered& members = gathered_[objectDepth_ - 1];
    MemberIndex& index = open_.back().index;
    const std::size_t at = index.find(members, key);
    if (at < members.size()) {
      member_ = &members[at].second;  // a key met again keeps its place and takes the new value
    } else {
      members.emplace_back(std::move(key), nullptr);
      index.added(members);
      member_ = &members.back().second;
    }
    return true;
  }
  bool end_object() {
    Gathered& members = gathered_[--objectDepth_];
    Members& target = open_.back().value->get_ref<Json::object_t&>();
    target.reserve(members.size());
    for (auto& [name, value] : members) target.emplace_back(std::move(name), std::move(value));
    members.clear();
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    deeper();
    open_.push_back({place(Json::value_t::array), MemberIndex()});
    return true;
  }
  bool end_array() {
    open_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    throw JsonSyntaxError(error.what(), false);
  }

 private:
  void deeper() const {
    if (open_.size() >= maxDepth_) {
      throw JsonSyntaxError("nested deeper than " + std::to_string(maxDepth_) + " levels", true);
    }
  }
  template <class Value>
  bool put(Value&& value) {
    place(std::forward<Value>(value));
    return true;
  }
  // Puts a value where the text is: the root, the end of the open array, or the member just named.
  template <class Value>
  Json* place(Value&& value) {
    if (open_.empty()) {
      root_ = Json(std::forward<Value>(value));
      return &root_;
    }
    Json& parent = *open_.back().value;
    if (parent.is_array()) {
      auto& items = parent.get_ref<Json::array_t&>();
      items.emplace_back(std::forward<Value>(value));
      return &items.back();
    }
    *member_ = Json(std::forward<Value>(value));
    return member_;
  }

  Json& root_;
  std::size_t maxDepth_;
  std::vector<Open> open_;  // the arrays and objects being filled, innermost last
  std::vector<Gathered> gathered_;
  std::size_t objectDepth_ = 0;  // objects among open_
  Json* member_ = nullptr;
};

}  // namespace

Json parseOrderedJson(std::string_view text, int maxDepth) {
  Json root;
  OrderedBuilder builder(root, maxDepth);
  try {
    Json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const Json::exception& error) {
    throw JsonSyntaxError(error.what(), false);
  }
  return root;
}

}  // namespace mosaro::text
