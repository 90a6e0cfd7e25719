#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/Reader.h"

namespace mosaro::json {

// The value names of one enumeration, as stored in JSON. Each table is made once with new and never
// destroyed: the saves written when the program ends through exit() run after function statics are gone,
// and would write every name empty.
template <class E>
class EnumTable {
 public:
  EnumTable(std::string_view typeName, std::initializer_list<std::pair<E, std::string_view>> entries)
      : typeName_(typeName), entries_(entries) {}

  std::string_view typeName() const { return typeName_; }

  // The stored name of `value`; empty for a value the table does not list.
  std::string_view name(E value) const {
    for (const auto& [entry, name] : entries_) {
      if (entry == value) return name;
    }
    return {};
  }

  // The text form used in logs: the type name, a point and the value name ("SplitAxis.row").
  std::string describe(E value) const { return std::string(typeName_) + "." + std::string(name(value)); }

  std::optional<E> find(std::string_view name) const {
    for (const auto& [entry, entryName] : entries_) {
      if (entryName == name) return entry;
    }
    return std::nullopt;
  }

  // Strict: absent or null gives `fallback`; a name the table does not know is an error.
  E strict(const Reader& object, std::string_view key, E fallback) const {
    if (!object.has(key)) return fallback;
    return strictValue(object.member(key));
  }
  E strictValue(const Reader& value) const {
    const std::string name = value.asString();
    if (const auto found = find(name)) return *found;
    value.fail("unknown " + std::string(typeName_) + " value \"" + name + "\"");
  }

  // Lenient: absent, null or an unknown name gives `fallback`; a value that is not text is still an error.
  E lenient(const Reader& object, std::string_view key, E fallback) const {
    if (!object.has(key)) return fallback;
    return find(object.member(key).asString()).value_or(fallback);
  }

  // A list of names where unknown names are skipped.
  std::vector<E> skipUnknown(const Reader& object, std::string_view key) const {
    std::vector<E> values;
    for (const Reader& item : object.array(key)) {
      if (const auto found = find(item.asString())) values.push_back(*found);
    }
    return values;
  }

 private:
  std::string_view typeName_;
  std::vector<std::pair<E, std::string_view>> entries_;
};

}  // namespace mosaro::json
