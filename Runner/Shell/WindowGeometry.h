#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Screens.h"

// Where the main window goes in each of its modes, and how its top strip answers a press. Pure: screens,
// pointer and tray rectangle come in, rectangles in the screens' bottom-left points go out.
namespace mosaro::shell::window {

using platform::Point;
using platform::Rect;
using platform::Screen;
using platform::Size;

inline constexpr double kPanelWidth = 360;
inline constexpr double kMinPanelHeight = 200;
inline constexpr double kMaxPanelHeight = 760;
inline constexpr Size kEditorMinimum{820, 560};
inline constexpr Size kEditorDefault{1200, 780};

// `wanted` centred on the visible frame of the screen under the pointer (else the main screen), at most
// that frame less 40 points each way. Without screens: `wanted` at the origin.
Rect centeredFrame(const std::vector<Screen>& screens, Point pointer, Size wanted);

// The panel of `height` under the tray icon: 6 points below it and 8 points inside the visible frame's
// sides. Where it does not fit below the icon (a tray at the bottom, or low on a side panel) its bottom
// edge goes 6 points above the icon; where neither fits it is kept inside the visible frame, beside an
// icon that is not at the screen's top or bottom edge, else made shorter (its content scrolls) when taller
// than that frame or where it would cover the icon. Without a tray icon on a screen it is centred.
Rect panelFrame(const std::vector<Screen>& screens, const std::optional<Rect>& tray, Point pointer, double height);

// The screen a frame was stored on: its display and where that screen's frame was then. Places count
// from the main screen's corner, which moves when the main screen changes; the screen's old frame tells
// how far.
struct ScreenPlace {
  std::string uuid;
  Rect frame;
  bool operator==(const ScreenPlace&) const = default;
};
// The screen whose frame holds most of `frame`; none when it lies on none, or that screen has no uuid.
std::optional<ScreenPlace> placeOf(const std::vector<Screen>& screens, const Rect& frame);
// Stored as the uuid and the rectangle text of its frame; anything else reads as none.
std::vector<std::string> placeTexts(const ScreenPlace& place);
std::optional<ScreenPlace> parsePlaceTexts(const std::vector<std::string>& texts);

// The editor's frame from its stored text: moved as far as the screen it was stored on (`storedOn`) has
// moved, when that display is still connected; then kept where it lies more than half (by width) on a
// visible frame, pulled inside that frame and shrunk to it. Too small, unreadable, absurd or on no
// screen: the default size centred.
Rect editorFrame(const std::vector<Screen>& screens, const std::optional<std::string>& stored, Point pointer,
                 const std::optional<ScreenPlace>& storedOn = std::nullopt);

// "{{x, y}, {w, h}}", numbers in their shortest form.
std::string rectText(const Rect& rect);
// Exactly that form (blanks between the parts optional), finite numbers only; nothing otherwise.
std::optional<Rect> parseRectText(std::string_view text);

// The height to take when the library asks for `asked` while the panel is `current` high: clamped to
// 200...760; nothing when it is not a number or within half a point of `current`.
std::optional<double> nextPanelHeight(double current, double asked);

// --- The top strip of the editor and the dialog.

enum class Mode { hidden = 0, panel = 1, editor = 2, dialog = 3 };
// Numbers other than 0 to 3 mean hidden.
Mode modeOf(int number);

// What a left press in the window does.
enum class StripAction {
  pass,      // the interface gets it
  drag,      // the window follows the pointer
  zoom,      // maximized, or back from it
  minimize,
  nothing,   // a double click the user's setting ignores
};

// The press at `x` from the left and `top` from the top of the content. Only the editor's and the
// dialog's strips (52 and 40 points high, without the buttons' 84 points) act, never inside a toolbar
// control. `doubleClickSetting` is "AppleActionOnDoubleClick": "Minimize", "None", else zoom.
StripAction stripAction(Mode mode, double x, double top, const std::vector<Rect>& controls, int clickCount,
                        const std::optional<std::string>& doubleClickSetting);

// The close, minimize and zoom buttons' places, top-left in the content, for buttons of `buttonSize`
// `spacing` apart; nothing outside the editor and the dialog.
std::optional<std::vector<Rect>> windowButtonFrames(Mode mode, Size buttonSize, double spacing);

}  // namespace mosaro::shell::window
