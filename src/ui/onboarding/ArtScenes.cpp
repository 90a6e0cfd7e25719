/*
 * Paints the onboarding pictures for a time t, where 0 to 1 is one round of the story. Tables of
 * {time, value} keys hold positions, sizes and opacities; the scene functions read them at t and
 * pass the results to the shared tile, target, window and pointer painters. Nothing is kept
 * between calls, so a picture depends only on t, its mode or gesture, and the theme in force.
 * Within a scene the order of calls is the stacking order. The tables of one story share their
 * times, so a change to one usually needs the same change in the others.
 */
#include "ui/onboarding/ArtScenes.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>

#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/Typography.h"
#include "ui/onboarding/ArtColors.h"
#include "ui/onboarding/ArtShapes.h"
#include "ui/onboarding/Keyframes.h"

namespace mosaro::ui::art {
namespace {

using kit::Palette;
using kit::Role;

// ---- The stories' timelines: one table per picture, keyed by what moves. ----

struct WindowKeys {
  // These four have no default. A story that leaves out one of the three below gets a single key
  // at time 0: no turn, scale 1 or full visibility for the whole round.
  Keyframes left, top, width, height;
  Keyframes rotate{{0, 0}};
  Keyframes scale{{0, 1}};
  Keyframes visibility{{0, 1}};
};

// x and y are in the scene's coordinates, and the scale works around that point. The tables use
// 0.86 while the pointer carries a window.
struct PointerKeys {
  Keyframes x, y, visibility, scale;
};

// A value that holds `from`, moves to `to` between `leave` and `arrive`, holds there until 0.92 and jumps
// back at 0.93 while its window is out of sight.
Keyframes glide(double from, double to, double leave = 0.2, double arrive = 0.56) {
  // glide(46, 188) gives 46 up to 0.2, 188 from 0.56 to 0.92 and 46 again from 0.93. `leave` and
  // `arrive` have to lie in that order between 0 and 0.92, or the keys are no longer ascending.
  return {{0, from}, {leave, from}, {arrive, to}, {0.92, to}, {0.93, from}};
}

// A window that fades out after its story and is back, unseen, for the next round.
const Keyframes kFadeAndReturn{{0, 1}, {0.84, 1}, {0.92, 0}, {0.93, 0}, {1, 1}};

// rightTop and rightHeight belong to one tile whose bottom edge stays at 171: 29 + 142 before it
// shrinks, 130 + 41 after. Change both together and at the same times.
struct WelcomeStory {
  Keyframes target;
  Keyframes rightTop, rightHeight;
  WindowKeys window;
  PointerKeys pointer;
};

// The window comes to rest at 276, 29 with size 89 x 97, which is the target box 276 to 365 by 29
// to 126 in paintWelcomeScene(). While it is carried the pointer stays 38 right of and 4 below its
// corner: 420 and 382 at 0.2, 315 and 277 at 0.48.
const WelcomeStory kWelcome{
    .target = {{0, 0}, {0.34, 0}, {0.42, 1}, {0.52, 1}, {0.6, 0}},
    .rightTop = {{0, 29}, {0.36, 29}, {0.5, 130}, {0.86, 130}, {0.93, 29}},
    .rightHeight = {{0, 142}, {0.36, 142}, {0.5, 41}, {0.86, 41}, {0.93, 142}},
    .window =
        {
            .left = {{0, 382}, {0.2, 382}, {0.48, 277}, {0.56, 276}, {0.92, 276}, {0.93, 382}},
            .top = {{0, 0}, {0.2, 0}, {0.48, 39}, {0.56, 29}, {0.92, 29}, {0.93, 0}},
            .width = {{0, 88}, {0.2, 88}, {0.48, 88}, {0.56, 89}, {0.92, 89}, {0.93, 88}},
            .height = {{0, 70}, {0.2, 70}, {0.48, 70}, {0.56, 97}, {0.92, 97}, {0.93, 70}},
            .rotate = {{0, 4}, {0.2, 4}, {0.26, 0}, {0.92, 0}, {0.93, 4}},
            .scale = {{0, 1}, {0.2, 1}, {0.26, 1.04}, {0.48, 1.04}, {0.56, 1}},
            .visibility = kFadeAndReturn,
        },
    .pointer =
        {
            .x = {{0, 452}, {0.16, 420}, {0.2, 420}, {0.48, 315}, {0.54, 315}, {0.68, 338}},
            .y = {{0, 160}, {0.16, 4}, {0.2, 4}, {0.48, 43}, {0.54, 43}, {0.68, 92}},
            .visibility = {{0, 0}, {0.06, 1}, {0.68, 1}, {0.78, 0}},
            .scale = {{0, 1}, {0.16, 1}, {0.2, 0.86}, {0.48, 0.86}, {0.54, 1}},
        },
};

struct RecordStory {
  Keyframes target;
  WindowKeys window;
};

// The window ends at 188, 68 with size 187 x 59, so it fills the target box 188 to 375 by 68 to
// 127 in paintRecordScene().
const RecordStory kRecord{
    .target = {{0, 0}, {0.26, 0}, {0.36, 1}, {0.52, 1}, {0.6, 0}},
    .window =
        {
            .left = glide(46, 188),
            .top = glide(22, 68),
            .width = glide(120, 187),
            .height = glide(64, 59),
            .scale = {{0, 1}, {0.2, 1}, {0.3, 1.04}, {0.56, 1}},
            .visibility = kFadeAndReturn,
        },
};

// The preset picture's windows at rest and where each mode's preset puts them (left, top, right, bottom).
struct PresetWindow {
  // A pointer to the member, not a colour: the table is built once, while the colour set is chosen
  // by theme at each paint.
  QColor ArtColors::*fill;
  QRectF rest, smart, template_;
};

// Takes the four edges, unlike QRectF's own numbers, which are left, top, width and height:
// box(15, 29, 111, 105) is 96 wide and 76 high.
QRectF box(double left, double top, double right, double bottom) {
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Both end layouts fill the 330 x 124 desk with gaps of 4, such as 90 to 94 and 66 to 70 in the
// smart one. At rest the windows overlap, and later entries lie on top.
const std::array<PresetWindow, 4> kPresetWindows{{
    {&ArtColors::code, box(12, 8, 130, 74), box(0, 0, 90, 66), box(0, 0, 107, 124)},
    {&ArtColors::chat, box(80, 28, 208, 100), box(94, 0, 243, 124), box(111, 0, 218, 124)},
    {&ArtColors::browser, box(190, 6, 290, 70), box(247, 0, 330, 124), box(222, 0, 330, 76)},
    {&ArtColors::terminal, box(34, 80, 134, 118), box(0, 70, 90, 124), box(222, 80, 330, 124)},
}};

// The split a user draws: outlines that appear one after another between their own two times.
struct DrawnOutline {
  QRectF rect;
  double appear, shown;
};

// Each outline starts 0.02 after the one before is fully shown. Together they cover the desk with
// gaps of 4.
const std::array<DrawnOutline, 3> kDrawnOutlines{{
    {box(0, 0, 107, 124), 0.26, 0.38},
    {box(111, 0, 330, 60), 0.4, 0.52},
    {box(111, 64, 330, 124), 0.54, 0.66},
}};

// The windows are painted over the outlines, so they fade to 0.16 while the split is drawn. They
// return by 1 to match the start of the next round.
const Keyframes kDrawDim{{0, 1}, {0.2, 1}, {0.32, 0.16}, {0.84, 0.16}, {0.92, 0}, {0.93, 0}, {1, 1}};

struct OptionDragStory {
  Keyframes target;
  WindowKeys window;
  Keyframes cap;
  PointerKeys pointer;
};

// The window lands on 82, 0 with size 78 x 90, the target box of this gesture. The pointer is 26
// right of and 2 below its corner both at 0.18 and at 0.5. The key cap is fully shown from 0.2 to
// 0.52 and gone once the window has landed.
const OptionDragStory kOptionDrag{
    .target = {{0, 0}, {0.28, 0}, {0.36, 1}, {0.52, 1}, {0.6, 0}},
    .window =
        {
            .left = {{0, 30}, {0.18, 30}, {0.5, 88}, {0.58, 82}, {0.92, 82}, {0.93, 30}},
            .top = {{0, 22}, {0.18, 22}, {0.5, 12}, {0.58, 0}, {0.92, 0}, {0.93, 22}},
            .width = {{0, 64}, {0.18, 64}, {0.5, 64}, {0.58, 78}, {0.92, 78}, {0.93, 64}},
            .height = {{0, 44}, {0.18, 44}, {0.5, 44}, {0.58, 90}, {0.92, 90}, {0.93, 44}},
            .scale = {{0, 1}, {0.18, 1}, {0.22, 1.04}, {0.5, 1.04}, {0.58, 1}},
            .visibility = kFadeAndReturn,
        },
    .cap = {{0, 0}, {0.14, 0}, {0.2, 1}, {0.52, 1}, {0.58, 0}},
    .pointer =
        {
            .x = {{0, 70}, {0.16, 56}, {0.2, 56}, {0.5, 114}, {0.56, 114}, {0.7, 132}},
            .y = {{0, 84}, {0.16, 24}, {0.2, 24}, {0.5, 14}, {0.56, 14}, {0.7, 60}},
            .visibility = {{0, 0}, {0.08, 1}, {0.7, 1}, {0.78, 0}},
            .scale = {{0, 1}, {0.16, 1}, {0.2, 0.86}, {0.5, 0.86}, {0.56, 1}},
        },
};

// Ends on its first value, so the divider does not jump when the round starts again.
const Keyframes kSeam{{0, 78}, {0.1, 78}, {0.4, 108}, {0.55, 108}, {0.85, 78}};

struct StackStory {
  Keyframes tabBar, ring;
  WindowKeys window;
  PointerKeys pointer;
};

// Here the window does not come to rest in view: it fades out between 0.5 and 0.56 while the tab
// bar comes in from 0.54 to 0.6, as if it had become a tab. The ring fades out over the same time
// as the bar appears.
const StackStory kStack{
    .tabBar = {{0, 0}, {0.54, 0}, {0.6, 1}, {0.88, 1}, {0.94, 0}},
    .ring = {{0, 0}, {0.38, 0}, {0.42, 1}, {0.54, 1}, {0.6, 0}},
    .window =
        {
            .left = {{0, 20}, {0.18, 20}, {0.5, 92}, {0.56, 96}, {0.92, 96}, {0.93, 20}},
            .top = {{0, 48}, {0.18, 48}, {0.5, 26}, {0.56, 30}, {0.92, 30}, {0.93, 48}},
            .width = {{0, 56}},
            .height = {{0, 36}},
            .scale = {{0, 1}, {0.18, 1}, {0.22, 1.04}, {0.5, 1.04}, {0.56, 0.9}, {0.92, 0.9}, {0.93, 1}},
            .visibility = {{0, 1}, {0.5, 1}, {0.56, 0}, {0.93, 0}, {1, 1}},
        },
    .pointer =
        {
            .x = {{0, 60}, {0.16, 46}, {0.2, 46}, {0.5, 118}, {0.56, 118}, {0.7, 136}},
            .y = {{0, 90}, {0.16, 50}, {0.2, 50}, {0.5, 28}, {0.56, 28}, {0.7, 70}},
            .visibility = {{0, 0}, {0.08, 1}, {0.7, 1}, {0.78, 0}},
            .scale = {{0, 1}, {0.16, 1}, {0.2, 0.86}, {0.5, 0.86}, {0.56, 1}},
        },
};

// ---- Painting a timeline at t. ----

QRectF windowRect(const WindowKeys& keys, double t) {
  return QRectF(frames(keys.left, t), frames(keys.top, t), frames(keys.width, t), frames(keys.height, t));
}

// `look` is a copy: its turn and scale are overwritten from the keys, while bar, shadow and radius
// stay as the caller gave them.
void paintKeyedWindow(QPainter& painter, const WindowKeys& keys, double t, const QColor& fill, WindowLook look) {
  look.rotate = frames(keys.rotate, t);
  look.scale = frames(keys.scale, t);
  paintWindow(painter, windowRect(keys, t), fill, frames(keys.visibility, t), look);
}

void paintKeyedPointer(QPainter& painter, const PointerKeys& keys, double t, double width, const Beside& beside = {}) {
  paintScenePointer(painter, frames(keys.x, t), frames(keys.y, t), frames(keys.visibility, t), beside,
                    frames(keys.scale, t), width);
}

// The "Alt" key cap beside the pointer of the option drag.
void paintOptionCap(QPainter& painter, double opacity) {
  paintFaded(painter, opacity, QRectF(0, 0, 80, 40), [](QPainter& p) {
    const Palette& palette = Palette::current();
    const QFont font = kit::kitFont(11, kit::Weight::bold);
    const QString label = QStringLiteral("Alt");
    // Leaves 4 on each side of the text but never gets narrower than the cap is high: a text 8
    // wide gives 18, one 20 wide gives 28.
    const double width = std::max(18.0, QFontMetricsF(font).horizontalAdvance(label) + 8);
    const QRectF cap(2, 10, width, 18);
    kit::paintRoundedBox(p, cap, 5, palette[Role::keyCap], palette[Role::keyCapBorder], 1);
    p.setFont(font);
    p.setPen(palette[Role::text]);
    p.drawText(cap, Qt::AlignCenter, label);
  });
}

}  // namespace

void paintTile(QPainter& painter, const QRectF& rect, const QColor& color, double radius) {
  kit::paintRoundedBox(painter, rect, radius, color);
}

void paintTarget(QPainter& painter, const QRectF& rect, double visibility, double radius, double scale) {
  paintFaded(painter, visibility, rect.adjusted(-2, -2, 2, 2), [&](QPainter& p) {
    const Palette& palette = Palette::current();
    p.save();
    const QPointF centre = rect.center();
    // Painter transforms apply to points in reverse order, so the box is moved to the origin,
    // scaled and moved back, and its centre stays put. At 0.94 an outline 107 wide shrinks by 3.21
    // on each side.
    p.translate(centre);
    p.scale(scale, scale);
    p.translate(-centre);
    paintDashedBox(p, rect, palette[Role::accent], palette[Role::accentSoft], radius);
    p.restore();
  });
}

void paintWindow(QPainter& painter, const QRectF& rect, const QColor& fill, double visibility, const WindowLook& look) {
  // The area reaches 48 past the window on each side because shadow, turn and scale draw outside
  // `rect`.
  paintFaded(painter, visibility, rect.adjusted(-48, -48, 48, 48), [&](QPainter& p) {
    const Palette& palette = Palette::current();
    p.save();
    const QPointF centre = rect.center();
    p.translate(centre);
    p.rotate(look.rotate);
    p.scale(look.scale, look.scale);
    p.translate(-centre);
    if (look.lifted) {
      kit::paintSoftShadow(p, rect, look.radius, QColor(0, 0, 0, 46), 24, 10);
    } else {
      kit::paintSoftShadow(p, rect, look.radius, QColor(0, 0, 0, 31), 6, 2);
    }
    kit::paintRoundedBox(p, rect, look.radius, fill);
    // The inner save limits the clip to the title strip, which needs the rounded corners; the
    // border after it is drawn unclipped by this shape. Intersecting keeps a clip set by the
    // caller, such as the desk of the preset picture.
    p.save();
    QPainterPath shape;
    shape.addRoundedRect(rect, look.radius, look.radius);
    p.setClipPath(shape, Qt::IntersectClip);
    // A window lower than its bar is covered in full, not overdrawn.
    p.fillRect(QRectF(rect.left(), rect.top(), rect.width(), std::min(look.bar, rect.height())),
               kit::withOpacity(palette[Role::surface], 0.8));
    p.restore();
    kit::paintRoundedBox(p, rect, look.radius, QColor(), palette[Role::artBorder], 1);
    p.restore();
  });
}

void paintScenePointer(QPainter& painter, double x, double y, double visibility, const Beside& beside, double scale,
                       double width) {
  // The pointer's height is 24/18 of its width: 24 at width 18, about 18.7 at width 14. The rest
  // of the area leaves room for what `beside` paints.
  paintFaded(painter, visibility, QRectF(x - 8, y - 8, width + 96, width * 24 / 18 + 48), [&](QPainter& p) {
    p.save();
    p.translate(x, y);
    p.scale(scale, scale);
    paintPointer(p, QPointF(0, 0), width);
    if (beside) {
      // `beside` paints with its origin at the pointer's right edge and inherits the pointer's
      // scale and fade, so the key cap shrinks and vanishes along with it.
      p.translate(width, 0);
      beside(p);
    }
    p.restore();
  });
}

void paintWelcomeScene(QPainter& painter, double t) {
  const ArtColors& colors = ArtColors::from();
  const WelcomeStory& s = kWelcome;
  painter.save();
  // The story's coordinates start 90 to the right of the picture's edge. The window starts at 382,
  // outside the bezel, which ends at 370.
  painter.translate(90, 0);
  paintBezel(painter, QRectF(10, 24, 360, 152), 10);
  paintTile(painter, box(15, 29, 111, 105), colors.code);
  paintTile(painter, box(15, 109, 111, 171), colors.teal);
  paintTile(painter, box(115, 29, 272, 171), colors.chat);
  paintTile(painter, QRectF(276, frames(s.rightTop, t), 89, frames(s.rightHeight, t)), colors.terminal);
  paintTarget(painter, box(276, 29, 365, 126), frames(s.target, t));
  // The deep shadow gives way to the flat one as the window settles, and comes back after 0.93,
  // when the window is at its start again and still unseen.
  paintKeyedWindow(painter, s.window, t, colors.browser, {.bar = 12, .lifted = t < 0.52 || t > 0.93, .radius = 6});
  paintKeyedPointer(painter, s.pointer, t, 18);
  painter.restore();
}

void paintRecordScene(QPainter& painter, double t) {
  const ArtColors& colors = ArtColors::from();
  const RecordStory& s = kRecord;
  paintBezel(painter, QRectF(20, 0, 360, 132), 10);
  paintTile(painter, box(25, 5, 184, 127), colors.chat);
  paintTile(painter, box(188, 5, 375, 64), colors.code);
  paintTarget(painter, box(188, 68, 375, 127), frames(s.target, t));
  paintKeyedWindow(painter, s.window, t, colors.browser, {.bar = 11, .lifted = t < 0.5 || t > 0.93, .radius = 6});
}

void paintPresetScene(QPainter& painter, PresetMode mode, double t) {
  const ArtColors& colors = ArtColors::from();
  painter.save();
  QPainterPath desk;
  desk.addRoundedRect(QRectF(0, 0, 330, 124), 5, 5);
  // Cuts whatever is painted next at the desk's rounded corners, where the end layouts put
  // square-placed windows right against the edges.
  painter.setClipPath(desk, Qt::IntersectClip);
  painter.fillPath(desk, colors.desk);
  const WindowLook resting{.bar = 6, .lifted = false, .radius = 4};
  if (mode == PresetMode::draw) {
    for (const DrawnOutline& outline : kDrawnOutlines) {
      // Opacity and size grow over the outline's own time: the first one goes from 0 to 1 and from
      // 0.94 to 1 between 0.26 and 0.38. `shown` has to stay below 0.84, where all outlines begin
      // to fade.
      const Keyframes visibility{{0, 0}, {outline.appear, 0}, {outline.shown, 1}, {0.84, 1}, {0.92, 0}};
      const Keyframes scale{{0, 0.94}, {outline.appear, 0.94}, {outline.shown, 1}};
      paintTarget(painter, outline.rect, frames(visibility, t), 5, frames(scale, t));
    }
    for (const PresetWindow& window : kPresetWindows) {
      paintWindow(painter, window.rest, colors.*window.fill, frames(kDrawDim, t), resting);
    }
  } else {
    for (const PresetWindow& window : kPresetWindows) {
      const QRectF& end = mode == PresetMode::smart ? window.smart : window.template_;
      // Left, top, width and height glide over the same times, so the window moves and resizes as
      // one. In smart mode the first window goes from left 12 and width 118 to left 0 and width
      // 90.
      const QRectF rect(
          frames(glide(window.rest.left(), end.left()), t), frames(glide(window.rest.top(), end.top()), t),
          frames(glide(window.rest.width(), end.width()), t), frames(glide(window.rest.height(), end.height()), t));
      paintWindow(painter, rect, colors.*window.fill, frames(kFadeAndReturn, t), resting);
    }
  }
  painter.restore();
}

void paintGestureScene(QPainter& painter, Gesture gesture, double t) {
  const ArtColors& colors = ArtColors::from();
  const Palette& palette = Palette::current();
  constexpr double kRadius = 4;
  switch (gesture) {
    case Gesture::optionDrag: {
      const OptionDragStory& s = kOptionDrag;
      paintTile(painter, box(0, 0, 78, 90), colors.chat, kRadius);
      paintTarget(painter, box(82, 0, 160, 90), frames(s.target, t), kRadius);
      paintKeyedWindow(painter, s.window, t, colors.browser, {.lifted = t < 0.54 || t > 0.93, .radius = kRadius});
      const double cap = frames(s.cap, t);
      paintKeyedPointer(painter, s.pointer, t, 14, [cap](QPainter& p) { paintOptionCap(p, cap); });
      break;
    }
    case Gesture::divider: {
      const double seam = frames(kSeam, t);
      // `seam` is the right edge of the left tile, and the other tile starts 4 further on: at 78
      // they are 0 to 78 and 82 to 160, at 108 they are 0 to 108 and 112 to 160.
      paintTile(painter, box(0, 0, seam, 90), colors.code, kRadius);
      paintTile(painter, box(seam + 4, 0, 160, 90), colors.chat, kRadius);
      // Six wide from seam - 1, so it is centred on the gap of 4. The larger box in the bezel
      // colour below sets it off from both tiles.
      const QRectF handle(seam - 1, 30, 6, 30);
      kit::paintRoundedBox(painter, handle.adjusted(-2, -2, 2, 2), 5, palette[Role::bezel]);
      kit::paintRoundedBox(painter, handle, 3, palette[Role::accent]);
      paintScenePointer(painter, seam - 6, 62, 1, {}, 1, 14);
      break;
    }
    case Gesture::stack: {
      const StackStory& s = kStack;
      paintTile(painter, box(0, 0, 78, 90), colors.chat, kRadius);
      const QRectF zone(82, 0, 78, 90);
      painter.save();
      QPainterPath shape;
      shape.addRoundedRect(zone, kRadius, kRadius);
      // Gives the square tab bar the tile's round corners. The clip must end before the ring,
      // which is painted with an area 2 larger than the tile.
      painter.setClipPath(shape, Qt::IntersectClip);
      painter.fillPath(shape, colors.code);
      paintFaded(painter, frames(s.tabBar, t), zone, [&](QPainter& p) {
        const QRectF bar(zone.left(), zone.top(), zone.width(), 14);
        p.fillRect(bar, palette[Role::surface]);
        const QRectF inner = bar.adjusted(2, 2, -2, -2);
        // Two equal tabs with 2 between them: the bar is 78 wide, 74 inside its margins, so each
        // tab gets 36.
        const double tab = (inner.width() - 2) / 2;
        kit::paintRoundedBox(p, QRectF(inner.left(), inner.top(), tab, inner.height()), 2, colors.code);
        kit::paintRoundedBox(p, QRectF(inner.left() + tab + 2, inner.top(), tab, inner.height()), 2, colors.browser);
      });
      painter.restore();
      paintFaded(painter, frames(s.ring, t), zone.adjusted(-2, -2, 2, 2),
                 [&](QPainter& p) { kit::paintRoundedBox(p, zone, kRadius, QColor(), palette[Role::accent], 2); });
      // Lifted throughout, since the window is invisible from 0.56 until after it has jumped back
      // and so never shows at rest.
      paintKeyedWindow(painter, s.window, t, colors.browser, {.lifted = true, .radius = kRadius});
      paintKeyedPointer(painter, s.pointer, t, 14);
      break;
    }
  }
}

}  // namespace mosaro::ui::art
