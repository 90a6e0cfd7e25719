/*
 * Paints the pictures of the onboarding pages in two ways. The looping ones hand a scene function
 * to a LoopArt child, which calls it with the loop time, while the outer widget only sets sizes
 * and, for presets and gestures, paints a bezel behind the child. The two stills paint themselves,
 * reading palette, fonts and texts afresh at each paint, so a changed state or language needs only
 * update(). Pictures that can shrink keep their design size and derive one scale from it. The
 * loops are Qt children of their pictures and are deleted with them.
 */
#include "ui/onboarding/OnboardingArt.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

#include "strings/AccountTexts.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/Glyph.h"
#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/TextFit.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Typography.h"
#include "ui/onboarding/ArtColors.h"
#include "ui/onboarding/ArtShapes.h"
#include "ui/onboarding/ArtScenes.h"
#include "ui/onboarding/LoopArt.h"

namespace mosaro::ui {
namespace {

using kit::Palette;
using kit::Role;

// The still phases: each story's most telling moment.
constexpr double kWelcomePhase = 0.45;
constexpr double kRecordPhase = 0.4;
// With a period of 6000 ms this is the frame 4200 ms into the story.
constexpr double kPresetPhase = 0.7;
constexpr double kGesturePhase = 0.45;

const QString kProgramName = QStringLiteral("Mosaro");

// The access picture's card: a path row and three app rows.
constexpr double kCardWidth = 420;
constexpr double kPathRow = 32;
constexpr double kAppRow = 40;
constexpr double kRowPadding = 14;
constexpr double kCardHeight = kPathRow + 3 * kAppRow;

// The menu picture.
constexpr double kMenuWidth = 480;
constexpr double kMenuBarHeight = 30;
constexpr double kMenuCardTop = 42;
constexpr double kMenuCardWidth = 236;
// With this gap the card spans x = 94 to 330 (480 - 150 - 236 = 94), whatever the width of the
// clock text.
constexpr double kMenuCardRightGap = 150;
constexpr double kMenuPictureHeight = 46;

// Rounded up, so that a text box of this height is never lower than the font's own line.
double lineHeight(const QFont& font) { return std::ceil(QFontMetricsF(font).height()); }

// Adds up the same steps that MenuBarArt::paintEvent takes down the card: 10 of padding, the name,
// 7, the picture, 7, the note, 10. A change to one needs the same change in the other. With
// 16-high lines it is 80 + 2 × 16 = 112.
double menuCardHeight() {
  return 10 + lineHeight(kit::kitFont(13, kit::Weight::semibold)) + 7 + kMenuPictureHeight + 7 +
         lineHeight(kit::kitFont(13)) + 10;
}

// The line fills the unit just above `y`, so a line at a row's bottom lies inside that row and the
// fill of the next row, which starts at `y`, does not cover it.
void paintLine(QPainter& painter, double y, double left, double right) {
  painter.fillRect(QRectF(left, y - 1, right - left, 1), Palette::current()[Role::border]);
}

// Another program's window as the window manager lists it: a small window, its title greyed, and the
// size Mosaro reads of it.
void paintOtherWindowRow(QPainter& painter, const QRectF& row, const QString& size) {
  const Palette& palette = Palette::current();
  const double middle = row.center().y();
  const QRectF window(row.left() + kRowPadding, middle - 8, 22, 16);
  kit::paintRoundedBox(painter, window, 3, palette[Role::track]);
  painter.fillRect(QRectF(window.left(), window.top(), window.width(), 4), palette[Role::borderStrong]);
  kit::paintRoundedBox(painter, QRectF(row.left() + kRowPadding + 32, middle - 3.5, 90, 7), 4, palette[Role::track]);
  const QFont font = kit::kitFont(11);
  painter.setFont(font);
  painter.setPen(palette[Role::textTertiary]);
  painter.drawText(row.adjusted(0, 0, -kRowPadding, 0), Qt::AlignRight | Qt::AlignVCenter, size);
}

// The scale at which a picture of `own` width fits in `width`: never larger than its own size.
double fittingScale(double own, int width) { return std::clamp(width / own, 0.25, 1.0); }

// Rounds to whole pixels: 170 × 100 at a scale of 100 / 170 becomes 100 × 59.
QSize scaled(QSizeF size, double scale) { return (size * scale).toSize(); }

}  // namespace

WelcomeArt::WelcomeArt(QWidget* parent)
    : QWidget(parent), loop_(new LoopArt(art::paintWelcomeScene, kWelcomePhase, 6000, this)) {
  // The size comes first because the loop's geometry is taken from rect(). No layout does this, so
  // both steps are repeated whenever the size changes.
  setFixedSize(560, 196);
  loop_->setGeometry(rect());
}

void WelcomeArt::fitWidth(int width) {
  // A width of 420 gives 0.75 and a picture of 420 × 147. Above 560 it stays at full size, and
  // below 140 it stops shrinking at 140 × 49, the lower bound of 0.25.
  const double scale = fittingScale(560, width);
  setFixedSize(scaled({560, 196}, scale));
  loop_->setGeometry(rect());
  loop_->setScale(scale);
}

AccessArt::AccessArt(bool granted, QWidget* parent) : QWidget(parent), granted_(granted) {
  // The card is 32 + 3 × 40 = 152 high; the 4 more leave a strip under it where its soft shadow
  // can show.
  setFixedSize(static_cast<int>(kCardWidth), static_cast<int>(kCardHeight) + 4);
}

void AccessArt::setGranted(bool granted) {
  if (granted_ == granted) return;
  granted_ = granted;
  update();
}

void AccessArt::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The texts are looked up while painting, so a repaint is enough to show the new language.
  if (event->type() == QEvent::LanguageChange) update();
}

// Works from back to front: shadow and card, then the rows cut to the card's shape, and the border
// last, so that no row fill or dividing line lies over it.
void AccessArt::paintEvent(QPaintEvent*) {
  const Palette& palette = Palette::current();
  const AccountTexts& texts = accountTexts();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF card(0, 0, kCardWidth, kCardHeight);
  if (!kit::Theme::dark()) kit::paintSoftShadow(painter, card, 12, QColor(0, 0, 0, 31), 2, 1);
  kit::paintRoundedBox(painter, card, 12, palette[Role::sunken]);

  painter.save();
  QPainterPath shape;
  shape.addRoundedRect(card, 12, 12);
  // Holds until restore(): rows and lines are plain rectangles, and the clip keeps them within the
  // rounded corners.
  painter.setClipPath(shape);

  // Where the facts come from: the window manager's list of windows, its last step in bold.
  const QFont pathFont = kit::kitFont(11);
  const QFont lastFont = kit::kitFont(11, kit::Weight::semibold);
  const QString lead = QString::fromStdString(texts.privacyAndSecurity()) + QStringLiteral(" › ");
  const QString last = QString::fromStdString(texts.accessibility());
  const QRectF pathRow(0, 0, kCardWidth, kPathRow);
  // The two parts of the path differ in weight and are drawn separately, so the lead is measured
  // in its own font to find where the last step begins.
  const double leadWidth = QFontMetricsF(pathFont).horizontalAdvance(lead);
  const QRectF leadRect = pathRow.adjusted(kRowPadding, 0, -kRowPadding, 0);
  painter.setFont(pathFont);
  painter.setPen(palette[Role::textSecondary]);
  painter.drawText(leadRect, Qt::AlignLeft | Qt::AlignVCenter, lead);
  painter.setFont(lastFont);
  painter.setPen(palette[Role::text]);
  // The row leaves 420 - 2 × 14 = 392 for both parts: a lead of 150 leaves 242 for the last step.
  // A lead longer than 392 would make this width negative, hence the floor of 0 given to elided().
  const QRectF lastRect = leadRect.adjusted(leadWidth, 0, 0, 0);
  painter.drawText(lastRect, Qt::AlignLeft | Qt::AlignVCenter,
                   kit::elided(QFontMetricsF(lastFont), last, std::max(0.0, lastRect.width()), this));
  paintLine(painter, pathRow.bottom(), 0, kCardWidth);

  const QRectF first(0, kPathRow, kCardWidth, kAppRow);
  paintOtherWindowRow(painter, first, QStringLiteral("1280 × 800"));
  paintLine(painter, first.bottom(), 0, kCardWidth);

  // The program itself reads that list: ticked once it may, pointed out until then.
  const QRectF own = first.translated(0, kAppRow);
  painter.fillRect(own, palette[Role::accentSoft]);
  const double middle = own.center().y();
  art::paintMiniMark(painter, QPointF(kRowPadding, middle - art::kMiniMarkSize / 2));
  painter.setFont(kit::kitFont(13, kit::Weight::semibold));
  painter.setPen(palette[Role::text]);
  painter.drawText(own.adjusted(kRowPadding + art::kMiniMarkSize + 10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   kProgramName);
  // Spans x = 386 to 406, the row's padding kept at its right. Both states use this box, so the
  // mark does not move when access is granted.
  const QRectF mark(own.right() - kRowPadding - 20, middle - 10, 20, 20);
  if (granted_) {
    kit::paintRoundedBox(painter, mark, 10, palette[Role::success]);
    kit::paintGlyph(painter, kit::Glyph::check, mark.topLeft() + QPointF(3, 3), 14, palette[Role::onAccent]);
  } else {
    // An empty ring stands for the missing tick, and a second outline 5 outside it, 30 × 30,
    // points it out. It ends at x = 411, still inside the clip.
    kit::paintRoundedBox(painter, mark, 10, QColor(), palette[Role::textTertiary], 1.5);
    kit::paintRoundedBox(painter, mark.adjusted(-5, -5, 5, 5), 8, QColor(), palette[Role::accent], 2);
  }
  // Drawn after the accent fill, which covers this row to its bottom and would hide the line.
  paintLine(painter, own.bottom(), 0, kCardWidth);

  paintOtherWindowRow(painter, own.translated(0, kAppRow), QStringLiteral("960 × 1080"));
  painter.restore();
  kit::paintRoundedBox(painter, card, 12, QColor(), palette[Role::border], 1);
}

RecordArt::RecordArt(QWidget* parent)
    : QWidget(parent), loop_(new LoopArt(art::paintRecordScene, kRecordPhase, 6000, this)) {
  setFixedSize(400, 132);
  loop_->setGeometry(rect());
}

// The builder captures `this` and reads mode_ at each frame, so a new mode reaches the story
// without replacing the loop.
PresetArt::PresetArt(PresetMode mode, QWidget* parent)
    : QWidget(parent),
      mode_(mode),
      loop_(new LoopArt([this](QPainter& painter, double t) { art::paintPresetScene(painter, mode_, t); }, kPresetPhase,
                        6000, this)) {
  setFixedSize(340, 134);
  // Inset by 5 on all sides (340 - 10 = 330, 134 - 10 = 124), which leaves the bezel's rim
  // uncovered.
  loop_->setGeometry(5, 5, 330, 124);
}

void PresetArt::setMode(PresetMode mode) {
  // Setting the same mode again must not throw a playing story back to its phase.
  if (mode_ == mode) return;
  // Stored before the restart, so that frames drawn from then on already show the new mode.
  mode_ = mode;
  loop_->restart();
}

// Qt paints a parent before its children, so the bezel lies under the loop's picture.
void PresetArt::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  art::paintBezel(painter, rect(), 10);
}

// The gesture is captured by value: unlike a preset's mode it has no setter, so the story cannot
// change later.
GestureArt::GestureArt(Gesture gesture, QWidget* parent)
    : QWidget(parent),
      gesture_(gesture),
      loop_(new LoopArt([gesture](QPainter& painter, double t) { art::paintGestureScene(painter, gesture, t); },
                        kGesturePhase, 6000, this)) {
  setFixedSize(170, 100);
  loop_->setGeometry(5, 5, 160, 90);
}

void GestureArt::fitWidth(int width) {
  const double scale = fittingScale(170, width);
  setFixedSize(scaled({170, 100}, scale));
  loop_->setGeometry(QRect(QPoint(5, 5), scaled({160, 90}, scale)));
  loop_->setScale(scale);
}

void GestureArt::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  art::paintBezel(painter, rect(), 8);
}

MenuBarArt::MenuBarArt(QString clock, QWidget* parent) : QWidget(parent), clock_(std::move(clock)) {
  // The open menu reaches a little below the box with the interface font's line heights.
  own_ = QSize(static_cast<int>(kMenuWidth), static_cast<int>(std::max(150.0, kMenuCardTop + menuCardHeight() + 2)));
  setFixedSize(own_);
}

// Scales from own_, which stays as the constructor set it, so repeated calls do not add up. The
// tighter side wins: an own size of 480 × 150 fitted into 240 × 150 gives 0.5 and 1, hence 240 ×
// 75. The default height is so large that its scale is clamped to 1 and only the width counts.
void MenuBarArt::fitWidth(int width, int height) {
  scale_ = std::min(fittingScale(own_.width(), width), fittingScale(own_.height(), height));
  setFixedSize(scaled(own_, scale_));
  update();
}

void MenuBarArt::setClock(const QString& clock) {
  if (clock_ == clock) return;
  clock_ = clock;
  update();
}

void MenuBarArt::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) update();
}

void MenuBarArt::paintEvent(QPaintEvent*) {
  const Palette& palette = Palette::current();
  const ArtColors& colors = ArtColors::from();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // From here on all positions and font sizes are those of the full-size picture; the painter
  // shrinks them together.
  painter.scale(scale_, scale_);

  // The menu bar, its items laid from the right end leftwards.
  const QRectF bar(0, 0, kMenuWidth, kMenuBarHeight);
  kit::paintRoundedBox(painter, bar, 8, colors.menuBar, palette[Role::border], 1);
  constexpr double kSpacing = 16;
  // The right edge of the next item. After an item is drawn, its width and the spacing are taken
  // off, so the order of the calls is the order from right to left.
  double right = bar.right() - 14;
  const QFont clockFont = kit::kitFont(13, kit::Weight::medium);
  const double clockWidth = QFontMetricsF(clockFont).horizontalAdvance(clock_);
  painter.setFont(clockFont);
  painter.setPen(palette[Role::text]);
  painter.drawText(QRectF(right - clockWidth, bar.top(), clockWidth + 1, bar.height()),
                   Qt::AlignRight | Qt::AlignVCenter, clock_);
  right -= clockWidth + kSpacing;
  const QColor grey = kit::withOpacity(palette[Role::textTertiary], 0.6);
  // Moves `right` through the reference capture. With a clock 60 wide, `right` goes from 466 to
  // 390; block(14) fills 376 to 390, block(18) fills 342 to 360, and the icon takes 304 to 326.
  const auto block = [&](double width) {
    kit::paintRoundedBox(painter, QRectF(right - width, bar.center().y() - 6, width, 12), 3, grey);
    right -= width + kSpacing;
  };
  block(14);
  block(18);
  const QRectF icon(right - 22, bar.center().y() - 11, 22, 22);
  kit::paintRoundedBox(painter, icon, 6, palette[Role::accentSoft], palette[Role::accent], 2);
  art::paintTrayMark(painter, icon.topLeft() + QPointF(3, 3), palette[Role::text]);
  right -= icon.width() + kSpacing;
  block(16);
  block(14);

  // The menu open under the icon.
  const QRectF card(kMenuWidth - kMenuCardRightGap - kMenuCardWidth, kMenuCardTop, kMenuCardWidth, menuCardHeight());
  kit::paintSoftShadow(painter, card, 12, QColor(0, 0, 0, 36), 28, 12);
  kit::paintRoundedBox(painter, card, 12, palette[Role::surface], palette[Role::border], 1);
  const QRectF inner = card.adjusted(12, 10, -12, -10);
  // Runs down the card; its steps must match menuCardHeight(), or the note no longer ends at the
  // bottom padding.
  double y = inner.top();
  const QFont nameFont = kit::kitFont(13, kit::Weight::semibold);
  painter.setFont(nameFont);
  painter.setPen(palette[Role::text]);
  painter.drawText(QRectF(inner.left(), y, inner.width(), lineHeight(nameFont)), Qt::AlignLeft | Qt::AlignVCenter,
                   kProgramName);
  y += lineHeight(nameFont) + 7;
  const QRectF preset(inner.left(), y, inner.width(), kMenuPictureHeight);
  kit::paintRoundedBox(painter, preset, 5, palette[Role::bezel]);
  const QRectF tiles = preset.adjusted(3, 3, -3, -3);
  // Three tiles in the ratio 1 : 2 : 1 with two gaps of 2. The inner width is 236 - 24 - 6 = 206,
  // so a unit is (206 - 4) / 4 = 50.5 and the tiles are 50.5, 101 and 50.5 wide.
  const double unit = (tiles.width() - 4) / 4;
  kit::paintRoundedBox(painter, QRectF(tiles.left(), tiles.top(), unit, tiles.height()), 2, colors.code);
  kit::paintRoundedBox(painter, QRectF(tiles.left() + unit + 2, tiles.top(), 2 * unit, tiles.height()), 2, colors.chat);
  kit::paintRoundedBox(painter, QRectF(tiles.right() - unit, tiles.top(), unit, tiles.height()), 2, colors.browser);
  y += kMenuPictureHeight + 7;
  const QFont noteFont = kit::kitFont(13);
  painter.setFont(noteFont);
  painter.setPen(palette[Role::textSecondary]);
  const QString note = QString::fromStdString(accountTexts().menuPicture());
  painter.drawText(QRectF(inner.left(), y, inner.width(), lineHeight(noteFont)), Qt::AlignLeft | Qt::AlignVCenter,
                   kit::elided(QFontMetricsF(noteFont), note, inner.width(), this));
}

}  // namespace mosaro::ui
