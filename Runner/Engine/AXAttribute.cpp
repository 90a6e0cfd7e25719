/*
 * Reads attributes of accessibility elements and converts them to the C++ type the caller asks
 * for. attribute() copies the value into a variant and hands it to the convert() for that type, so
 * a failed copy and an unsuitable value both come out as nothing. The helpers below it build on
 * this for window lists, and add window numbers and application elements with a time limit.
 */
#include "Engine/AXAttribute.h"

#include <cmath>

#include "Engine/HostJson.h"

namespace mosaro::host {
namespace {

using platform::AXValue;

// Used for types without a specialization below, such as elements and lists of elements: the
// variant must hold exactly T. The specializations have to stand before the instantiations of
// attribute() that use them.
template <class T>
std::optional<T> convert(const AXValue& value) {
  if (const T* exact = std::get_if<T>(&value)) return *exact;
  return std::nullopt;
}

template <>
std::optional<bool> convert(const AXValue& value) {
  if (const bool* b = std::get_if<bool>(&value)) return *b;
  // Integers other than 0 and 1 are refused rather than read as true: 1 gives true, 2 gives
  // nothing.
  if (const std::int64_t* i = std::get_if<std::int64_t>(&value); i && (*i == 0 || *i == 1)) return *i == 1;
  return std::nullopt;
}

template <>
std::optional<std::int64_t> convert(const AXValue& value) {
  if (const std::int64_t* i = std::get_if<std::int64_t>(&value)) return *i;
  // Only whole numbers are taken: 3.0 gives 3, 3.5 gives nothing. The bound lies below 2^63, about
  // 9.22e18, because casting a double outside the range of the integer is undefined.
  if (const double* d = std::get_if<double>(&value);
      d && std::isfinite(*d) && std::trunc(*d) == *d && std::abs(*d) < 9.0e18) {
    return static_cast<std::int64_t>(*d);
  }
  return std::nullopt;
}

template <>
std::optional<std::string> convert(const AXValue& value) {
  if (const std::string* s = std::get_if<std::string>(&value)) return platformText(*s);
  return std::nullopt;
}

template <>
std::optional<platform::Point> convert(const AXValue& value) {
  const platform::Point* p = std::get_if<platform::Point>(&value);
  // One coordinate that is infinite or NaN discards the whole point, so callers can calculate with
  // the result unchecked.
  if (!p || !std::isfinite(p->x) || !std::isfinite(p->y)) return std::nullopt;
  return *p;
}

template <>
std::optional<platform::Size> convert(const AXValue& value) {
  const platform::Size* s = std::get_if<platform::Size>(&value);
  if (!s || !std::isfinite(s->width) || !std::isfinite(s->height)) return std::nullopt;
  return *s;
}

}  // namespace

template <class T>
std::optional<T> attribute(platform::Accessibility& ax, const platform::AXElement& element, std::string_view name) {
  AXValue value;
  if (ax.copyAttributeValue(element, name, value) != platform::AXError::success) return std::nullopt;
  return convert<T>(value);
}

// The template's body is visible only in this source file, so other files can use just the types
// instantiated here. A new type needs a line here and its `extern template` in the header.
template std::optional<std::vector<platform::AXElement>> attribute(platform::Accessibility&,
                                                                   const platform::AXElement&, std::string_view);
template std::optional<platform::Point> attribute(platform::Accessibility&, const platform::AXElement&,
                                                  std::string_view);
template std::optional<platform::Size> attribute(platform::Accessibility&, const platform::AXElement&,
                                                 std::string_view);
template std::optional<std::string> attribute(platform::Accessibility&, const platform::AXElement&,
                                              std::string_view);
template std::optional<bool> attribute(platform::Accessibility&, const platform::AXElement&, std::string_view);
template std::optional<platform::AXElement> attribute(platform::Accessibility&, const platform::AXElement&,
                                                      std::string_view);
template std::optional<std::int64_t> attribute(platform::Accessibility&, const platform::AXElement&,
                                               std::string_view);

std::vector<platform::AXElement> windowElements(platform::Accessibility& ax, const platform::AXElement& app) {
  return attribute<std::vector<platform::AXElement>>(ax, app, "AXWindows").value_or(std::vector<platform::AXElement>{});
}

std::optional<std::uint32_t> windowNumberOf(platform::Accessibility& ax, const platform::AXElement& element) {
  std::uint32_t wid = 0;
  // A call that succeeds but leaves the number at 0 counts as a failure, so 0 can stand for "no
  // window" elsewhere.
  if (ax.windowNumber(element, wid) != platform::AXError::success || wid == 0) return std::nullopt;
  return wid;
}

platform::AXElement applicationElement(platform::Accessibility& ax, std::int32_t pid) {
  platform::AXElement element = ax.createApplication(pid);
  ax.setMessagingTimeout(element, kMessagingTimeout);
  return element;
}

}  // namespace mosaro::host
