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

// Below this many members a scan is cheaper than a hash table.
constexpr std::size_t kIndexFrom = 16;

// Finds the members of one object under construction by key, so that each new key costs O(1).
class MemberIndex {
 public:
  // The position of `key` in `members`, or members.size() when it is new.
  std::size_t find(const Members& members, const std::string& key) {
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
  void added(const Members& members) {
    if (positions_) positions_->emplace(members.back().first, members.size() - 1);
  }

 private:
  std::unique_ptr<std::unordered_map<std::string, std::size_t>> positions_;
};

// nlohmann's SAX interface, building the value as its DOM parser does except for the member lookup.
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
    open_.push_back(place(Json::value_t::object));
    indexes_.emplace_back();
    return true;
  }
  bool key(Json::string_t& key) {
    Members& members = open_.back()->get_ref<Json::object_t&>();
    MemberIndex& index = indexes_.back();
    const std::size_t at = index.find(members, key);
    if (at < members.size()) {
      member_ = &members[at].second;  // a key met again keeps its place and takes the new value
    } else {
      // The vector's own append: ordered_map's emplace would scan every member again.
      members.emplace_back(std::move(key), nullptr);
      index.added(members);
      member_ = &members.back().second;
    }
    return true;
  }
  bool end_object() {
    open_.pop_back();
    indexes_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    deeper();
    open_.push_back(place(Json::value_t::array));
    indexes_.emplace_back();
    return true;
  }
  bool end_array() {
    open_.pop_back();
    indexes_.pop_back();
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
    Json& parent = *open_.back();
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
  std::vector<Json*> open_;  // the arrays and objects being filled, innermost last
  std::vector<MemberIndex> indexes_;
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
