#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/Json.h"

namespace mosaro::json {

// Reads one JSON value together with its path, for decoders that must name what is wrong.
// Absent members and JSON null read as the default; a value of the wrong type throws DecodeError
// ("layouts[2].root.children[0].weight: expected a number").
class Reader {
 public:
  // `value` must outlive the reader and every reader made from it.
  explicit Reader(const Json& value, std::string path = {});

  const Json& value() const { return *value_; }
  const std::string& path() const { return path_; }
  bool isNull() const;
  bool isObject() const;
  bool isArray() const;

  // True when the object has the member and it is not null.
  bool has(std::string_view key) const;

  std::string string(std::string_view key, std::string fallback = {}) const;
  bool boolean(std::string_view key, bool fallback = false) const;
  double number(std::string_view key, double fallback = 0.0) const;
  template <std::integral T>
  T integer(std::string_view key, T fallback = 0) const {
    const Json* value = present(key);
    if (!value) return fallback;
    return static_cast<T>(integerOf(*value, key, static_cast<long double>(std::numeric_limits<T>::min()),
                                    static_cast<long double>(std::numeric_limits<T>::max())));
  }

  std::optional<std::string> optionalString(std::string_view key) const;
  std::optional<bool> optionalBoolean(std::string_view key) const;
  std::optional<double> optionalNumber(std::string_view key) const;
  template <std::integral T>
  std::optional<T> optionalInteger(std::string_view key) const {
    const Json* value = present(key);
    if (!value) return std::nullopt;
    return static_cast<T>(integerOf(*value, key, static_cast<long double>(std::numeric_limits<T>::min()),
                                    static_cast<long double>(std::numeric_limits<T>::max())));
  }

  // The member as a reader; absent or null gives a reader over null (every read of it gives defaults).
  Reader member(std::string_view key) const;
  // The member, which must be an object when present; absent or null gives nothing.
  std::optional<Reader> object(std::string_view key) const;
  // The items of an array member; absent or null gives none.
  std::vector<Reader> array(std::string_view key) const;
  // The members of an object member in their order; absent or null gives none.
  std::vector<std::pair<std::string, Reader>> entries(std::string_view key) const;

  // The value itself, which must have the type asked for.
  std::string asString() const;
  bool asBoolean() const;
  double asNumber() const;
  template <std::integral T>
  T asInteger() const {
    const std::int64_t value = asInteger64(static_cast<long double>(std::numeric_limits<T>::min()),
                                           static_cast<long double>(std::numeric_limits<T>::max()));
    return static_cast<T>(value);
  }
  std::vector<Reader> asArray() const;
  std::vector<std::pair<std::string, Reader>> asEntries() const;
  // Throws unless the value is an object.
  void requireObject() const;

  // Throws DecodeError with this reader's path.
  [[noreturn]] void fail(const std::string& message) const;

 private:
  std::int64_t asInteger64(long double min, long double max) const;
  // The member's value when the object has it and it is not null. Scalars are read through it without
  // a reader of their own: the path is only made for an error.
  const Json* present(std::string_view key) const;
  std::int64_t integerOf(const Json& value, std::string_view key, long double min, long double max) const;
  std::string stringOf(const Json& value, std::string_view key) const;
  bool booleanOf(const Json& value, std::string_view key) const;
  double numberOf(const Json& value, std::string_view key) const;
  std::string childPath(std::string_view key) const;

  const Json* value_;
  std::string path_;
};

}  // namespace mosaro::json
