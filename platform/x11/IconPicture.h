#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mosaro::platform::x11 {

// The picture in `imageFile` (PNG or XPM; SVG only where an SVG reader is installed), scaled to fit a
// `size` x `size` RGBA picture with its proportions kept and centred on a clear background, as PNG.
// Nothing when the file cannot be read or `size` is not 1 to 1024.
std::optional<std::vector<std::uint8_t>> iconPicturePNG(const std::string& imageFile, int size);

}  // namespace mosaro::platform::x11
