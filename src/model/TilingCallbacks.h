#pragma once

#include <functional>
#include <optional>
#include <string>

#include "model/LayoutEnums.h"
#include "model/SizeLimits.h"
#include "model/SizeStep.h"

namespace mosaro {

class ZoneNode;
struct WindowInfo;

// What the tiling model needs to know of the running application. The model never asks for it by
// itself: the controller hands these in, built from its configuration and the host's reports. An empty
// function answers as "nothing known".

// The minimum window size learned for an application, or nothing when none is known (taken as 0 × 0).
using AppMinimumFn = std::function<std::optional<MinSize>(const std::string& bundle)>;

// The smallest size a zone may be given, width and height in points.
using ZoneMinimumFn = std::function<MinSize(const ZoneNode& zone)>;

// The size step a zone's window resizes in along the axis whose seams move (`row`: its width,
// `column`: its height), or nothing.
using ZoneStepFn = std::function<std::optional<SizeStep>(const ZoneNode& zone, SplitAxis axis)>;

// The telling piece of a window's title, which tells several windows of one application apart.
using TitlePieceFn = std::function<std::string(const WindowInfo& window)>;

}  // namespace mosaro
