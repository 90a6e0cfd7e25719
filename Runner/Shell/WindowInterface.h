#pragma once

// The main window's part of the host's C interface.
#include "Engine/MosaroInterface.h"

#ifdef __cplusplus
#include <vector>

#include "platform/Geometry.h"

namespace mosaro::shell {
// The toolbar controls' JSON: an array of objects whose every member is a number, a missing x, y, w or h
// counting as 0. Anything else (NULL, not JSON, another shape, one member of another type) gives none.
std::vector<platform::Rect> toolbarControlsOf(const char* json);
}  // namespace mosaro::shell

extern "C" {
#endif

MOSARO_EXPORT void mosaro_set_mode(int32_t mode);
MOSARO_EXPORT void mosaro_set_panel_height(double height);
MOSARO_EXPORT void mosaro_set_dialog_size(double width, double height);
MOSARO_EXPORT void mosaro_set_toolbar_controls(const char* json);
MOSARO_EXPORT void mosaro_set_appearance(int32_t appearance);

#ifdef __cplusplus
}
#endif
