#pragma once

#include <cstdint>

namespace mosaro {

// What the application window shows. The index crosses the C interface, so the order is fixed.
enum class WindowMode : std::int32_t { hidden = 0, panel = 1, editor = 2, dialog = 3 };

inline std::int32_t windowModeIndex(WindowMode mode) { return static_cast<std::int32_t>(mode); }

}  // namespace mosaro
