/*
 * Computes window frames, panel heights and strip actions from plain values, keeping no state
 * between calls. Screen rectangles have y growing upwards, so "below" means a smaller y, while the
 * strip functions count down from the content's top. Frames the user left behind travel as text:
 * rectText() and placeTexts() write them, and editorFrame() reads the rectangle back, shifts it
 * with its display and checks it before use. Where a tray icon or a stored frame gives no usable
 * place, centeredFrame() supplies the answer.
 */
#include "Shell/WindowGeometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace mosaro::shell::window {
namespace {

constexpr double kScreenMargin = 40;  // the centred frame leaves 20 points each side
constexpr double kPanelInset = 8;     // from the visible frame's sides
constexpr double kPanelGap = 6;       // between the icon and the panel
// Larger numbers are no place on any screen.
constexpr double kAbsurd = 1e6;

constexpr double kEditorStrip = 52, kDialogStrip = 40;
constexpr double kButtonsWidth = 84;

// The first screen in list order that contains the point wins; null when it lies on none.
const Screen* screenUnder(const std::vector<Screen>& screens, Point point) {
  for (const Screen& s : screens) {
    if (s.frame.contains(point)) return &s;
  }
  return nullptr;
}

// The width of the two rectangles' intersection; 0 when they do not meet.
double overlapWidth(const Rect& a, const Rect& b) {
  // The height only decides whether they meet at all; rectangles that merely touch give 0.
  const double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
  const double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
  return w > 0 && h > 0 ? w : 0;
}

// Skips blanks, then takes `c`.
bool take(std::string_view& text, char c) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// Takes a number off the front of `text`. from_chars ignores the locale, so the decimal sign is
// always a point, but it accepts "inf" and "nan", hence the finite check.
bool number(std::string_view& text, double& out) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  const char* end = text.data() + text.size();
  const auto [next, error] = std::from_chars(text.data(), end, out, std::chars_format::general);
  if (error != std::errc() || !std::isfinite(out)) return false;
  text.remove_prefix(static_cast<std::size_t>(next - text.data()));
  return true;
}

// to_chars writes the shortest text that reads back as the same double, so storing and parsing a
// frame does not make it drift.
std::string numberText(double v) {
  if (v == 0) v = 0;  // no "-0"
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// The panel's left edge right of the icon, or else left of it (the side with more room first), 6 points
// from it and 8 inside the visible frame; nothing when it fits on neither side.
std::optional<double> besideIcon(const Rect& icon, const Rect& v) {
  // With an icon from 10 to 34 and a visible frame starting at 48, the gap alone would give 40,
  // under the side panel; the inset raises it to 56.
  const double right = std::max(icon.maxX() + kPanelGap, v.minX() + kPanelInset);
  const double left = std::min(icon.minX() - kPanelGap - kPanelWidth, v.maxX() - kPanelInset - kPanelWidth);
  const bool rightFits = right + kPanelWidth <= v.maxX() - kPanelInset;
  const bool leftFits = left >= v.minX() + kPanelInset;
  if (rightFits && (!leftFits || v.maxX() - icon.maxX() >= icon.minX() - v.minX())) return right;
  if (leftFits) return left;
  return std::nullopt;
}

}  // namespace

Rect centeredFrame(const std::vector<Screen>& screens, Point pointer, Size wanted) {
  if (screens.empty()) return Rect::make(0, 0, wanted.width, wanted.height);
  const Screen* screen = screenUnder(screens, pointer);
  const Rect v = (screen ? *screen : screens.front()).visibleFrame.standardized();
  // On a visible frame of 1440 by 900 at the origin, 1200 by 780 fits within 1400 by 860 and lands
  // at (120, 60). A frame smaller than the margin gives 0, not a negative size.
  const double w = std::max(0.0, std::min(wanted.width, v.width() - kScreenMargin));
  const double h = std::max(0.0, std::min(wanted.height, v.height() - kScreenMargin));
  return Rect::make(v.midX() - w / 2, v.midY() - h / 2, w, h);
}

Rect panelFrame(const std::vector<Screen>& screens, const std::optional<Rect>& tray, Point pointer, double height) {
  if (!tray || !tray->isFinite()) return centeredFrame(screens, pointer, {kPanelWidth, height});
  const Rect icon = tray->standardized();
  const Screen* screen = screenUnder(screens, {icon.midX(), icon.midY()});
  if (!screen) return centeredFrame(screens, pointer, {kPanelWidth, height});
  const Rect v = screen->visibleFrame.standardized();

  // Centred on the icon, then pushed inside the sides: an icon centred at 1430 on a frame 1440
  // wide asks for 1250 and gets 1440 - 360 - 8 = 1072.
  double x = icon.midX() - kPanelWidth / 2;
  if (x <= v.minX() + kPanelInset) x = v.minX() + kPanelInset;
  x = std::min(x, v.maxX() - kPanelWidth - kPanelInset);

  // Both are bottom edges. An icon whose lower edge is at 876 puts a panel 500 high at 370.
  const double below = icon.minY() - height - kPanelGap;
  const double above = icon.maxY() + kPanelGap;
  if (below >= v.minY()) return Rect::make(x, below, kPanelWidth, height);
  if (above + height <= v.maxY()) return Rect::make(x, above, kPanelWidth, height);
  // Neither fits: inside the visible frame, at most as tall as it (the content scrolls), where that
  // leaves the icon free (beside a side panel, or under a bar the frame leaves out).
  const Rect inside = Rect::make(x, v.minY(), kPanelWidth, std::min(height, v.height()));
  if (overlapWidth(inside, icon) <= 0) return inside;
  // An icon on a side panel or a tray standing free: beside it, level with it, at its full height.
  const Rect f = screen->frame.standardized();
  // Only an icon more than 8 points clear of the screen's top and bottom edges counts as standing
  // on a side panel. The full frame is used here, since the visible one leaves bars out.
  if (icon.maxY() < f.maxY() - kPanelInset && icon.minY() > f.minY() + kPanelInset) {
    if (const auto besideX = besideIcon(icon, v)) {
      // The height was already limited to the visible frame's, which keeps the clamp's lower bound
      // from passing its upper one.
      const double y = std::clamp(icon.midY() - inside.height() / 2, v.minY(), v.maxY() - inside.height());
      return Rect::make(*besideX, y, kPanelWidth, inside.height());
    }
  }
  const double roomBelow = icon.minY() - kPanelGap - v.minY();
  const double roomAbove = v.maxY() - above;
  // With less than the minimum height on either side, covering the icon is preferred to a panel
  // too short to use.
  if (std::max(roomBelow, roomAbove) < kMinPanelHeight) return inside;
  // Over the icon it would hide it: shorter, on the side of the icon with more room.
  if (roomBelow >= roomAbove) return Rect::make(x, v.minY(), kPanelWidth, roomBelow);
  return Rect::make(x, above, kPanelWidth, roomAbove);
}

// Compares areas, not widths; on a tie the earlier screen stays, because only a larger area
// replaces it.
std::optional<ScreenPlace> placeOf(const std::vector<Screen>& screens, const Rect& frame) {
  const Rect f = frame.standardized();
  const Screen* best = nullptr;
  double most = 0;
  for (const Screen& screen : screens) {
    const Rect s = screen.frame.standardized();
    const double w = std::min(f.maxX(), s.maxX()) - std::max(f.minX(), s.minX());
    const double h = std::min(f.maxY(), s.maxY()) - std::max(f.minY(), s.minY());
    if (w > 0 && h > 0 && w * h > most) {
      most = w * h;
      best = &screen;
    }
  }
  if (!best || !best->uuid || best->uuid->empty()) return std::nullopt;
  return ScreenPlace{*best->uuid, best->frame};
}

std::vector<std::string> placeTexts(const ScreenPlace& place) { return {place.uuid, rectText(place.frame)}; }

// Refuses an empty uuid, as placeOf() never yields one, and a far-off origin, which would throw
// the editor's shift out.
std::optional<ScreenPlace> parsePlaceTexts(const std::vector<std::string>& texts) {
  if (texts.size() != 2 || texts[0].empty()) return std::nullopt;
  const auto frame = parseRectText(texts[1]);
  if (!frame || std::abs(frame->origin.x) > kAbsurd || std::abs(frame->origin.y) > kAbsurd) return std::nullopt;
  return ScreenPlace{texts[0], *frame};
}

// The steps depend on their order: the shift comes before the range and visibility checks, so
// these judge the place where the window will really open.
Rect editorFrame(const std::vector<Screen>& screens, const std::optional<std::string>& stored, Point pointer,
                 const std::optional<ScreenPlace>& storedOn) {
  const Rect fallback = centeredFrame(screens, pointer, kEditorDefault);
  if (!stored) return fallback;
  auto parsed = parseRectText(*stored);
  if (!parsed) return fallback;
  Rect& r = *parsed;
  if (storedOn) {
    // Its own display, wherever the main screen's corner now puts it.
    const auto same = std::find_if(screens.begin(), screens.end(), [&](const Screen& s) { return s.uuid == storedOn->uuid; });
    if (same != screens.end()) {
      // A display stored at x 1440 that now starts at 0 moves a window from 1500 to 60. If the
      // display is gone, the stored coordinates are tried as they are.
      r.origin.x += same->frame.origin.x - storedOn->frame.origin.x;
      r.origin.y += same->frame.origin.y - storedOn->frame.origin.y;
    }
  }
  // This also drops negative sizes, so the rectangle is in standard form for the overlap test
  // below.
  if (r.size.width < kEditorMinimum.width || r.size.height < kEditorMinimum.height) return fallback;
  if (std::abs(r.origin.x) > kAbsurd || std::abs(r.origin.y) > kAbsurd || r.size.width > kAbsurd ||
      r.size.height > kAbsurd) {
    return fallback;
  }
  for (const Screen& screen : screens) {
    const Rect v = screen.visibleFrame.standardized();
    // Exactly half is not enough. The first screen in list order that passes is taken.
    if (overlapWidth(r, v) <= r.width() / 2) continue;
    const double w = std::min(v.width(), r.width());
    const double h = std::min(v.height(), r.height());
    // Pulls the frame in without resizing it where it fits: 1200 wide at x 700 on a frame from 0
    // to 1440 shows 740, more than half, and moves to 240.
    const double x = std::min(std::max(r.minX(), v.minX()), v.maxX() - w);
    const double y = std::min(std::max(r.minY(), v.minY()), v.maxY() - h);
    return Rect::make(x, y, w, h);
  }
  return fallback;
}

std::string rectText(const Rect& rect) {
  return "{{" + numberText(rect.origin.x) + ", " + numberText(rect.origin.y) + "}, {" + numberText(rect.size.width) +
         ", " + numberText(rect.size.height) + "}}";
}

// Each step eats its part from the front of `text`, so the chain must keep the order of the
// written form; the first mismatch stops it and the half-filled rectangle is dropped.
std::optional<Rect> parseRectText(std::string_view text) {
  Rect r;
  if (!take(text, '{') || !take(text, '{') || !number(text, r.origin.x) || !take(text, ',') ||
      !number(text, r.origin.y) || !take(text, '}') || !take(text, ',') || !take(text, '{') ||
      !number(text, r.size.width) || !take(text, ',') || !number(text, r.size.height) || !take(text, '}') ||
      !take(text, '}')) {
    return std::nullopt;
  }
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // Anything left over, even after a complete rectangle, makes the text invalid.
  if (!text.empty()) return std::nullopt;
  return r;
}

std::optional<double> nextPanelHeight(double current, double asked) {
  // NaN would pass through both the clamp and the comparison below. Infinity is fine: it clamps to
  // the maximum.
  if (std::isnan(asked)) return std::nullopt;
  const double height = std::clamp(asked, kMinPanelHeight, kMaxPanelHeight);
  // Compared after clamping, so asking for 150 at a height of 200 changes nothing.
  if (std::abs(height - current) <= 0.5) return std::nullopt;
  return height;
}

// The range is checked before the cast, so no value outside the enum gets through.
Mode modeOf(int number) { return number >= 1 && number <= 3 ? static_cast<Mode>(number) : Mode::hidden; }

StripAction stripAction(Mode mode, double x, double top, const std::vector<Rect>& controls, int clickCount,
                        const std::optional<std::string>& doubleClickSetting) {
  if (mode != Mode::editor && mode != Mode::dialog) return StripAction::pass;
  const double strip = mode == Mode::editor ? kEditorStrip : kDialogStrip;
  if (!(top < strip && x > kButtonsWidth)) return StripAction::pass;
  // Controls are tested before the click count, so a double click on one never zooms the window.
  for (const Rect& control : controls) {
    if (control.standardized().contains({x, top})) return StripAction::pass;
  }
  // Just the second click counts; a third one drags again, as does a double click in the dialog.
  // An unset preference zooms.
  if (clickCount == 2 && mode == Mode::editor) {
    if (doubleClickSetting == "Minimize") return StripAction::minimize;
    if (doubleClickSetting == "None") return StripAction::nothing;
    return StripAction::zoom;
  }
  return StripAction::drag;
}

std::optional<std::vector<Rect>> windowButtonFrames(Mode mode, Size buttonSize, double spacing) {
  if (mode != Mode::editor && mode != Mode::dialog) return std::nullopt;
  const bool editor = mode == Mode::editor;
  const double strip = editor ? kEditorStrip : kDialogStrip;
  const double lift = editor ? 2 : 0;
  const double left = editor ? 18 : 14;
  // Buttons 14 high sit at 19 - 2 = 17 in the editor and at 13 in the dialog. Spaced by 20, the
  // editor's start at 18, 38 and 58 and end at 72, within the 84 points that stripAction() leaves
  // to them.
  const double top = std::round((strip - buttonSize.height) / 2) - lift;
  std::vector<Rect> frames;
  for (int i = 0; i < 3; ++i) {
    frames.push_back(Rect::make(left + i * spacing, top, buttonSize.width, buttonSize.height));
  }
  return frames;
}

}  // namespace mosaro::shell::window
