// Pictures of the toast kinds and a hint in both appearances, into the build's screenshots folder for
// review.
#include <gtest/gtest.h>

#include <QPainter>

#include "Overlays/PanelPalette.h"
#include "Overlays/Toasts/Hints.h"
#include "Overlays/Toasts/PanelToasts.h"
#include "PanelTestSupport.h"
#include "common/Concat.h"

namespace mosaro::host::testing {
namespace {

class ScreenshotsTest : public PanelTest {
 protected:
  // The last round leaves the shared appearance dark, which later tests in the same process would
  // inherit.
  ~ScreenshotsTest() override { HostAppearance::set(Appearance::light); }
};

// One card with text alone, one with icon, buttons and tick box, and one with options and a
// picture, so that together they show the different parts a card can have.
std::vector<ToastCard> kinds() {
  ToastCard plain;
  plain.text = "Windows were arranged on Desktop 2.";
  ToastCard question;
  question.icon = "display";
  question.title = "Turn the laptop screen off?";
  question.text = "An external display is connected. Mosaro can keep the built-in screen dark while it is.";
  question.buttons = {{"yes", "Turn off"}, {"no", "Keep on"}};
  question.check = CardControl{"always", "Always for this display"};
  ToastCard choice;
  choice.icon = "arranged";
  choice.title = "Choose a preset";
  // Tiles are given as fractions of the picture, and the number after each chooses its tint. The
  // flag at the end marks the option as chosen.
  choice.options = {{"a", "Two columns", "Editor and browser", {{platform::Rect::make(0, 0, 0.5, 1), 0}, {platform::Rect::make(0.5, 0, 0.5, 1), 2}}, true},
                    {"b", "Three columns", "", {{platform::Rect::make(0, 0, 0.33, 1), 1}, {platform::Rect::make(0.33, 0, 0.34, 1), 3}, {platform::Rect::make(0.67, 0, 0.33, 1), 4}}, false}};
  // Index 9 lies beyond the five tints, so the last tile takes the group fill.
  choice.picture = {{platform::Rect::make(0, 0, 0.6, 1), 1}, {platform::Rect::make(0.6, 0, 0.4, 0.5), 3}, {platform::Rect::make(0.6, 0.5, 0.4, 0.5), 9}};
  choice.buttons = {{"apply", "Apply"}, {"edit", "Edit"}, {"later", "Later"}};
  return {plain, question, choice};
}

TEST_F(ScreenshotsTest, ToastKindsAndAHintInBothAppearances) {
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    // Set before the toasts and the hint are made, and both are made anew in each round, so no
    // panel carries over from the other appearance.
    HostAppearance::set(appearance);
    const bool dark = appearance == Appearance::dark;
    PanelToasts toasts(platform, nullptr);
    const auto cards = kinds();
    for (std::size_t i = 0; i < cards.size(); ++i) toasts.show(text::concat("k", std::to_string(i)), cards[i], std::nullopt, i == 0 ? 6 : 0);
    // Lets the cards finish appearing, as a grab in mid-animation would not show their final look.
    advance(2);
    Hints hints;
    hints.show(platform, "hint", "Hold {key} while you drag a window and it snaps into a tile.", std::string("⌥"), "Tip 1 of 3",
               "Got it", {200, 120});
    advance(0.2);

    QImage shot(760, 620, QImage::Format_ARGB32_Premultiplied);
    // Differs from the card colour by far more than the slack of 3 in the check below: 0xD9
    // against 0xFF in light, 0x30 against 0x1B in dark. Missing the card would therefore fail.
    shot.fill(dark ? QColor(0x30, 0x33, 0x3A) : QColor(0xD9, 0xDE, 0xE6));
    QPainter painter(&shot);
    double y = 20;
    for (std::size_t i = 0; i < cards.size(); ++i) {
      const QImage card = toasts.panel(text::concat("k", std::to_string(i)))->grab().toImage();
      painter.drawImage(QPointF(20, y), card);
      // The next card starts 12 below this one, whatever its height.
      y += card.height() + 12;
    }
    painter.drawImage(QPointF(400, 20), hints.panel()->grab().toImage());
    // The painter must let go of the image before it is saved and its pixels are read.
    painter.end();
    keepScreenshot(shot, dark ? "toasts-dark.png" : "toasts-light.png");

    // Coarse: the plain toast's face is the card colour.
    EXPECT_TRUE(near(shot.pixelColor(20 + 170, 20 + 3), PanelPalette::card().resolve(appearance), 3));
    // Walks over a copy of the order, so that hiding a toast cannot change the list under the
    // loop.
    for (const auto& id : std::vector<std::string>(toasts.order())) toasts.hide(id, false);
    hints.hide();
    advance(1);
  }
}

}  // namespace
}  // namespace mosaro::host::testing
