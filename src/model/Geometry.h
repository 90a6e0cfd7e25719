#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "model/Bounds.h"
#include "model/ScreenInfo.h"

namespace mosaro {

// The screen whose frame overlaps `rect` most (the earlier one on a tie); when none overlaps, the
// main screen, else the first. Absent only for an empty list.
std::optional<ScreenInfo> screenFor(const Bounds& rect, const std::vector<ScreenInfo>& screens);

// A stable colour slot 0 to 4 for an application, the same on every run: the UTF-16 code units of the
// bundle id folded as h = (h * 31 + unit) & 0x7FFFFFFF, modulo 5.
int appTintIndex(std::string_view bundle);

}  // namespace mosaro
