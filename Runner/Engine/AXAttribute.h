#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Accessibility.h"

namespace mosaro::host {

// Typed copies of one attribute of an element: nothing when the copy fails, gives no value, or gives a
// value of another kind. Points and sizes must be points and sizes; a Boolean may also come as the
// integer 0 or 1 and an integer as a whole floating-point number. Texts are made valid UTF-8 and cut to
// a sane length.
template <class T>
std::optional<T> attribute(platform::Accessibility& ax, const platform::AXElement& element, std::string_view name);

extern template std::optional<std::vector<platform::AXElement>> attribute(platform::Accessibility&,
                                                                          const platform::AXElement&,
                                                                          std::string_view);
extern template std::optional<platform::Point> attribute(platform::Accessibility&, const platform::AXElement&,
                                                         std::string_view);
extern template std::optional<platform::Size> attribute(platform::Accessibility&, const platform::AXElement&,
                                                        std::string_view);
extern template std::optional<std::string> attribute(platform::Accessibility&, const platform::AXElement&,
                                                     std::string_view);
extern template std::optional<bool> attribute(platform::Accessibility&, const platform::AXElement&,
                                              std::string_view);
extern template std::optional<platform::AXElement> attribute(platform::Accessibility&, const platform::AXElement&,
                                                             std::string_view);
extern template std::optional<std::int64_t> attribute(platform::Accessibility&, const platform::AXElement&,
                                                      std::string_view);

// The application's "AXWindows" list; empty when it cannot be read.
std::vector<platform::AXElement> windowElements(platform::Accessibility& ax, const platform::AXElement& app);

// The window number of a window element; nothing when it cannot be read or is 0.
std::optional<std::uint32_t> windowNumberOf(platform::Accessibility& ax, const platform::AXElement& element);

// An application element with the 0.3 s messaging time-out, so that no call waits longer on a slow
// application.
platform::AXElement applicationElement(platform::Accessibility& ax, std::int32_t pid);

inline constexpr double kMessagingTimeout = 0.3;

}  // namespace mosaro::host
