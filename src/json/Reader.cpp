/*
 * Reads typed values out of a parsed JSON tree and reports errors with the path of the value at
 * fault. A reader points into the tree and owns only its path. Scalars asked for by key go through
 * present() and the helpers ending in Of, while member(), object(), array() and entries() make
 * child readers with longer paths. Reads by key treat null like an absent member, but the as...
 * methods refuse null like any other wrong type.
 */
#include "json/Reader.h"

#include <nlohmann/json.hpp>

namespace mosaro::json {
namespace {

// Static because readers keep a pointer to it; a temporary null would be gone before the reader is
// used.
const Json& nullJson() {
  static const Json value;
  return value;
}

// The integer `value` holds within min...max; anything else goes to `fail`, which throws.
template <class Fail>
std::int64_t integerWithin(const Json& value, long double min, long double max, const Fail& fail) {
  // Must come first: the library also counts unsigned numbers as integers, and reading one above
  // the signed 64-bit maximum as int64_t would turn it negative.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (static_cast<long double>(number) > max) fail("out of range");
    // For a uint64_t target a number above the signed maximum turns negative here, and the cast to
    // T in the calling template brings it back.
    return static_cast<std::int64_t>(number);
  }
  // Judges the stored type, not the amount, so 8.0 is refused although it is whole.
  if (!value.is_number_integer()) fail("expected an integer");
  const auto number = value.get<std::int64_t>();
  // With an int8_t target the range is -128 to 127, so -200 is out of range.
  if (static_cast<long double>(number) < min || static_cast<long double>(number) > max) fail("out of range");
  return number;
}

}  // namespace

Reader::Reader(const Json& value, std::string path) : value_(&value), path_(std::move(path)) {}

bool Reader::isNull() const { return value_->is_null(); }
bool Reader::isObject() const { return value_->is_object(); }
bool Reader::isArray() const { return value_->is_array(); }

void Reader::fail(const std::string& message) const { throw DecodeError(path_, message); }

void Reader::requireObject() const {
  if (!value_->is_object()) fail("expected an object");
}

// At the top the key stands alone; below it "root" and "weight" give "root.weight".
std::string Reader::childPath(std::string_view key) const {
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

Reader Reader::member(std::string_view key) const {
  // Null acts as an object without members, so member() calls can be chained through absent
  // levels. The path still grows, and a later error names the full place.
  if (value_->is_null()) return Reader(nullJson(), childPath(key));
  requireObject();
  const auto found = value_->find(key);
  return Reader(found == value_->end() ? nullJson() : *found, childPath(key));
}

// Has three outcomes: null pointer when the member is absent or null, a pointer into the tree when
// it has a value, and a DecodeError when this value is neither an object nor null.
const Json* Reader::present(std::string_view key) const {
  if (value_->is_null()) return nullptr;
  requireObject();
  const auto found = value_->find(key);
  return found == value_->end() || found->is_null() ? nullptr : &*found;
}

bool Reader::has(std::string_view key) const { return present(key) != nullptr; }

std::string Reader::stringOf(const Json& value, std::string_view key) const {
  // The reader is made just to throw, so a successful read never builds a path string.
  if (!value.is_string()) Reader(value, childPath(key)).fail("expected a string");
  return value.get_ref<const std::string&>();
}

bool Reader::booleanOf(const Json& value, std::string_view key) const {
  if (!value.is_boolean()) Reader(value, childPath(key)).fail("expected a boolean");
  return value.get<bool>();
}

double Reader::numberOf(const Json& value, std::string_view key) const {
  if (!value.is_number()) Reader(value, childPath(key)).fail("expected a number");
  return value.get<double>();
}

std::string Reader::string(std::string_view key, std::string fallback) const {
  const Json* value = present(key);
  return value ? stringOf(*value, key) : fallback;
}

bool Reader::boolean(std::string_view key, bool fallback) const {
  const Json* value = present(key);
  return value ? booleanOf(*value, key) : fallback;
}

double Reader::number(std::string_view key, double fallback) const {
  const Json* value = present(key);
  return value ? numberOf(*value, key) : fallback;
}

std::optional<std::string> Reader::optionalString(std::string_view key) const {
  const Json* value = present(key);
  if (!value) return std::nullopt;
  return stringOf(*value, key);
}

std::optional<bool> Reader::optionalBoolean(std::string_view key) const {
  const Json* value = present(key);
  if (!value) return std::nullopt;
  return booleanOf(*value, key);
}

std::optional<double> Reader::optionalNumber(std::string_view key) const {
  const Json* value = present(key);
  if (!value) return std::nullopt;
  return numberOf(*value, key);
}

std::int64_t Reader::integerOf(const Json& value, std::string_view key, long double min, long double max) const {
  // The path is put together inside the lambda, so it costs nothing unless the check fails.
  return integerWithin(value, min, max, [&](const char* message) { Reader(value, childPath(key)).fail(message); });
}

std::optional<Reader> Reader::object(std::string_view key) const {
  // Needed before member(), which would give a reader over null that requireObject() refuses.
  if (!has(key)) return std::nullopt;
  Reader child = member(key);
  child.requireObject();
  return child;
}

std::vector<Reader> Reader::array(std::string_view key) const {
  if (!has(key)) return {};
  return member(key).asArray();
}

std::vector<std::pair<std::string, Reader>> Reader::entries(std::string_view key) const {
  if (!has(key)) return {};
  return member(key).asEntries();
}

std::string Reader::asString() const {
  if (!value_->is_string()) fail("expected a string");
  return value_->get<std::string>();
}

bool Reader::asBoolean() const {
  if (!value_->is_boolean()) fail("expected a boolean");
  return value_->get<bool>();
}

double Reader::asNumber() const {
  if (!value_->is_number()) fail("expected a number");
  return value_->get<double>();
}

std::int64_t Reader::asInteger64(long double min, long double max) const {
  return integerWithin(*value_, min, max, [this](const char* message) { fail(message); });
}

std::vector<Reader> Reader::asArray() const {
  if (!value_->is_array()) fail("expected an array");
  std::vector<Reader> items;
  items.reserve(value_->size());
  std::size_t index = 0;
  // Adds the index without a point: item 2 of "layouts" is "layouts[2]". The readers refer to the
  // items in the tree and copy none of them.
  for (const auto& item : *value_) items.emplace_back(item, path_ + "[" + std::to_string(index++) + "]");
  return items;
}

std::vector<std::pair<std::string, Reader>> Reader::asEntries() const {
  requireObject();
  std::vector<std::pair<std::string, Reader>> items;
  items.reserve(value_->size());
  // The name is returned beside the reader because the reader itself knows it only as part of its
  // path.
  for (const auto& [key, item] : value_->items()) items.emplace_back(key, Reader(item, childPath(key)));
  return items;
}

}  // namespace mosaro::json
