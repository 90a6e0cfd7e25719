// The toasts and hints the library sends, in both of its languages, laid out as the host draws them: no
// button, tick box, option or key cap may cut its text.
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <cmath>
#include <string>
#include <vector>

#include "Overlays/Toasts/CardLayout.h"
#include "Overlays/Toasts/HintPanel.h"
#include "Overlays/Toasts/KeyCaps.h"
#include "PanelTestSupport.h"
#include "strings/CurrentTexts.h"

namespace mosaro::host::testing {
namespace {

// The advance is fractional, not rounded to whole points, which is why the toast checks below
// allow half a point of slack.
double widthOf(const std::string& text, const QFont& font) {
  return QFontMetricsF(font).horizontalAdvance(QString::fromStdString(text));
}

// Every kind of card the library raises, with the longest values it fills in.
std::vector<std::pair<std::string, ToastCard>> libraryCards(const Texts& t) {
  // Covers the members that the cards share. A tick box and options are added afterwards to the
  // two cards that have them.
  auto card = [](std::string title, std::string text, std::string icon, std::vector<CardControl> buttons) {
    ToastCard c;
    c.title = std::move(title);
    c.text = std::move(text);
    c.icon = std::move(icon);
    c.buttons = std::move(buttons);
    c.closable = true;
    return c;
  };
  // Each name is shown by SCOPED_TRACE when a check fails. A new card has to be added here by hand
  // to be measured, and its sample values should be long ones.
  std::vector<std::pair<std::string, ToastCard>> cards = {
      {"measuring", card(t.measuringWindows(), t.measuringApp("Terminal", 3, 12), "resize", {})},
      {"arranged", card(t.arranged(), t.arrangedNote("Mail and notes", "Mail", true, t.lessThanMinute()), "arranged",
                        {{"keep", t.keepArranged()}, {"undo", t.revertToOld()}})},
      {"usage", card(t.usageAskTitle(), t.usageAskText(), "clock", {{"yes", t.count()}, {"no", t.dontCount()}})},
      {"laptop screen", card(t.connectedTitle("Studio Display"), t.turnOffBuiltInQuestion(), "display",
                             {{"off", t.turnOff()}, {"keep", t.dontTurnOff()}})},
      {"link", card(t.linkNotRun(), t.linkNotRunNote(), "shield", {{"settings", t.howToSetUp()}})},
      {"other mode", card(t.otherModeTitle("Studio Display"), t.otherModeNote("2560 × 1440", "1920 × 1080"), "display",
                          {{"ok", t.ok()}})},
      {"new preset", card(t.newPresetTitle("Mail and notes"), t.newPresetNote(), "check",
                          {{"keep", t.keep()}, {"revert", t.delete_()}})},
      {"keeps size", card(t.windowKeepsSize(), t.windowKeepsSizeNote("Calculator"), "resize", {})},
      {"no other screen", card(t.noOtherScreen(), t.noOtherScreenNote(), "display", {})},
  };
  ToastCard edit = card(t.saveNewTiles(), t.savedInPreset("Mail and notes", true), "arranged",
                        {{"keep", t.keep()}, {"revert", t.revertToOld()}});
  edit.check = CardControl{"always", t.dontAskAgain()};
  cards.emplace_back("edit", edit);
  ToastCard which = card(t.desktopName(2), t.whichPreset(), "desktop",
                         {{"auto", t.smartPreset()}, {"new", t.newPresetName()}, {"none", t.dontArrange()}});
  // The subtitles are the screens' names in the tested language, so their width changes with the
  // language as well. The first option is the selected one.
  which.options = {{"set:A", "Mail and notes", t.mainScreen(), {}, true}, {"set:B", "Writing", t.laptopScreen(), {}, false}};
  cards.emplace_back("which preset", which);
  return cards;
}

// The parameter is the language, so every test below runs once for each language listed in the
// instantiation.
class CardTextsFit : public PanelTest, public ::testing::WithParamInterface<Language> {};

TEST_P(CardTextsFit, ToastsKeepEveryButtonTickBoxAndOptionWhole) {
  const Texts& t = textsFor(GetParam());
  for (const auto& [name, card] : libraryCards(t)) {
    SCOPED_TRACE(name);
    const CardLayout layout = layOutCard(card, true);
    for (const CardLayout::Button& button : layout.buttons) {
      // The layout may place buttons in another order than the card lists them; `index` leads back
      // to the card's own entry.
      const std::string& title = card.buttons[button.index].title;
      // The main button's heavier weight makes the same title wider, so each title is measured in
      // the weight chosen for its kind.
      const QFont font = cardFont(13, button.kind == CardButtonKind::main ? QFont::DemiBold : QFont::Medium);
      // Sixteen points of the frame are not available to the title: a button 100 wide leaves 84,
      // and with the tolerance a title of 84.5 still passes.
      EXPECT_LE(widthOf(title, font), button.frame.width() - 16 + 0.5) << title;
    }
    if (card.check) {
      // An assertion, not an expectation, because the next line dereferences the tick box's frame.
      ASSERT_TRUE(layout.tickBox);
      EXPECT_LE(widthOf(card.check->title, cardFont(13)), layout.tickBox->width() - 23 + 0.5) << card.check->title;
    }
    for (const ToastOption& option : card.options) {
      // Rows are laid out 312 points wide. A row without a subtitle has no subtitle frame, hence
      // the check before it is measured.
      const OptionRowLayout row = layOutOptionRow(option, 312);
      EXPECT_LE(widthOf(option.title, cardFont(13, QFont::Medium)), row.title.width() + 0.5) << option.title;
      if (row.subtitle) {
        EXPECT_LE(widthOf(option.subtitle, cardFont(11)), row.subtitle->width() + 0.5) << option.subtitle;
      }
    }
  }
}

TEST_P(CardTextsFit, TheGestureHintKeepsItsKeyCapCounterAndButtonOnTheCard) {
  const Texts& t = textsFor(GetParam());
  const std::string key = "Alt";
  // The cap's width follows from the width of its text, measured here in the bold font.
  const double cap = KeyCaps::width(widthOf(key, cardFont(11, QFont::Bold)));
  EXPECT_LE(cap, HintPanel::kMessageWidth);
  // The counter and the button share one row of the card's inner width.
  const double counter = widthOf(t.hintCounter(3, 3), cardFont(11));
  // The title's width plus 24 is rounded up to a whole point: a title of 20.4 gives a button of
  // 45. With a counter of 30 and the gap of 8 below, the row needs 83.
  const double button = std::ceil(widthOf(t.ok(), cardFont(13, QFont::Medium)) + 24);
  EXPECT_LE(counter + 8 + button, HintPanel::kMessageWidth);
  // Every message wraps inside the card; none holds a word wider than the card.
  for (const std::string& message : {t.hintDrag(), t.hintDivider(), t.hintStack()}) {
    // Splits at ordinary spaces alone, so words joined by a no-break space are measured as one
    // piece, and punctuation counts with its word.
    for (const QString& word : QString::fromStdString(message).split(QLatin1Char(' '))) {
      EXPECT_LE(QFontMetricsF(cardFont(13)).horizontalAdvance(word), HintPanel::kMessageWidth) << word.toStdString();
    }
  }
}

// The lambda names the runs, so a failure reads as Russian or English and not as an index.
INSTANTIATE_TEST_SUITE_P(BothLanguages, CardTextsFit, ::testing::Values(Language::russian, Language::english),
                         [](const auto& info) { return info.param == Language::russian ? "Russian" : "English"; });

}  // namespace
}  // namespace mosaro::host::testing
