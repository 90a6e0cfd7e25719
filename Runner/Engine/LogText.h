#pragma once

#include <string>

#include "platform/Geometry.h"

// Numbers and rectangles as the host writes them into log lines and diagnostics.
namespace mosaro::host {

// The shortest text that reads back as the same number: 80, 80.5, -0.25; "nan" and "inf" as such.
std::string numberText(double value);

// "(x, y, width, height)".
std::string rectText(const platform::Rect& rect);

}  // namespace mosaro::host
