#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "PagesTesting.h"
#include "controller/MosaroController.h"
#include "model/DesktopBinding.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/Badges.h"
#include "ui/kit/InputBox.h"
#include "ui/kit/PresetDrawing.h"
#include "ui/kit/TextLabel.h"
#include "ui/pages/DesktopsView.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui::test {
namespace {

const std::string kFirst = DesktopBinding::keyOf("S1/desktop-1", "S1");
const std::string kSecond = DesktopBinding::keyOf("S1/desktop-2", "S1");

class Desktops : public PageFixture {
 protected:
  void startWith(Json extra = Json::object()) {
    start({Scenario::preset("A", "Alpha", {{"org.mail"}, {"org.notes"}}), Scenario::preset("B", "Beta", {{"org.mail"}})},
          std::move(extra));
  }
  DesktopsView* open(int width = 800, std::optional<std::string> display = std::nullopt) {
    view = new DesktopsView(s.c(), std::move(display), window.get());
    window->resize(width, 700);
    view->resize(width, 700);
    showWindow();
    pump(s);
    return view;
  }
  std::string bindingSet(const std::string& key) {
    const DesktopBinding* binding = s.c().config.desktopSets.find(key);
    if (!binding) return "(no binding)";
    return binding->set.value_or("(no preset)");
  }
  DesktopsView* view = nullptr;
};

TEST_F(Desktops, TabsPutMonitorsBeforeTheBuiltInDisplay) {
  s.twoScreens();
  s.world.screens[0].builtin = true;
  startWith();
  const auto tabs = desktopDisplayTabs(s.c());
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(tabs[0], (std::pair<std::string, std::string>("S2", "Wide")));
  EXPECT_EQ(tabs[1], (std::pair<std::string, std::string>("S1", texts().builtInDisplay())));
  EXPECT_EQ(desktopDisplayGlyph(s.c(), "S1"), kit::Glyph::builtIn);
  EXPECT_EQ(desktopDisplayGlyph(s.c(), "S2"), kit::Glyph::monitor);
  EXPECT_EQ(desktopDisplayGlyph(s.c(), "gone"), kit::Glyph::monitor);

  open(800, "S2");
  std::vector<std::string> shown;
  for (DesktopCard* card : view->cards()) shown.push_back(card->desktop().key);
  EXPECT_EQ(shown, (std::vector<std::string>{"S2/desktop-1", "S2/desktop-2"}));
  view->setDisplay(std::nullopt);
  pump(s);
  EXPECT_EQ(view->cards().size(), 4u);
}

TEST_F(Desktops, OneDisplayHasNoTabs) {
  startWith();
  EXPECT_TRUE(desktopDisplayTabs(s.c()).empty());
}

TEST_F(Desktops, ThreeColumnsFrom600) {
  s.twoScreens();
  startWith();
  open(600);
  EXPECT_EQ(view->grid()->columns(), 3);
  auto cards = view->cards();
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[1]->x() - cards[0]->x(), cards[0]->width() + CardGrid::kGap);
  EXPECT_EQ(cards[2]->y(), cards[0]->y());
  EXPECT_EQ(cards[3]->x(), cards[0]->x());
  EXPECT_EQ(cards[3]->y(), cards[0]->y() + cards[0]->height() + CardGrid::kGap);
  EXPECT_EQ(cards[0]->width(), (view->grid()->width() - 2 * CardGrid::kGap) / 3);
  view->resize(599, 700);
  pump(s);
  EXPECT_EQ(view->grid()->columns(), 2);
  cards = view->cards();
  EXPECT_EQ(cards[2]->x(), cards[0]->x());
  EXPECT_GT(cards[2]->y(), cards[0]->y());
  EXPECT_EQ(cards[0]->width(), (view->grid()->width() - CardGrid::kGap) / 2);
  // Pictures keep the display's proportion and stay at most 120 high.
  const QSize picture = cards[0]->picture()->pictureSize(cards[0]->picture()->width());
  EXPECT_LE(picture.height(), 120);
  EXPECT_NEAR(static_cast<double>(picture.width()) / picture.height(), 1440.0 / 900.0, 0.02);
}

TEST_F(Desktops, BindingValuesAndTheirLabels) {
  startWith({{"desktopSets", {{kSecond, Scenario::binding("A", "S1", 2)}}}});
  const Texts& t = texts();
  open();
  DesktopCard* first = view->card(kFirst);
  DesktopCard* second = view->card(kSecond);
  ASSERT_TRUE(first && second);
  struct Case {
    const char* name;
    DesktopCard* card;
    std::string label;
    bool placeholder;
    const char* picture;  // "drawing", "ask" or "stay"
  };
  auto pictureOf = [](DesktopCard* card) {
    if (card->picture()->drawing()->isVisible()) return "drawing";
    if (card->picture()->askBox()->isVisible()) return "ask";
    return card->picture()->stayBlock()->isVisible() ? "stay" : "nothing";
  };
  auto check = [&](const Case& c) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.card->field()->label(), q(c.label));
    // A screen reader hears the field by its desktop and the choice as its value.
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(c.card->field());
    EXPECT_EQ(field->text(QAccessible::Name), c.card->title()->text());
    EXPECT_EQ(field->text(QAccessible::Value), q(c.label));
    EXPECT_EQ(c.card->field()->placeholder(), c.placeholder);
    EXPECT_EQ(std::string(pictureOf(c.card)), c.picture);
  };
  check({"no binding", first, t.notChosen(), true, "ask"});
  check({"bound to a preset", second, "Alpha", false, "drawing"});
  EXPECT_TRUE(shows(first, t.askOnSwitch()));
  EXPECT_TRUE(first->nowPill()->isVisible());
  EXPECT_FALSE(second->nowPill()->isVisible());
  saveScreenshot(view, "desktops-light");

  // Picking the value already there changes nothing.
  s.advance(1s);
  const int writes = s.writes("config.json");
  click(s, second->field());
  EXPECT_EQ(menuItems(), (std::vector<std::string>{t.notChosen(), t.noPreset(), "Alpha", "Beta"}));
  pick("Alpha");
  s.advance(1s);
  EXPECT_EQ(s.writes("config.json"), writes);

  click(s, first->field());
  pick(t.noPreset());
  EXPECT_EQ(bindingSet(kFirst), "(no preset)");
  check({"bound to no preset", first, t.noPreset(), false, "stay"});
  EXPECT_TRUE(shows(first, t.windowsStay()));

  click(s, first->field());
  pick("Beta");
  EXPECT_EQ(bindingSet(kFirst), "B");
  check({"bound to another preset", first, "Beta", false, "drawing"});

  click(s, first->field());
  pick(t.notChosen());
  EXPECT_EQ(bindingSet(kFirst), "(no binding)");
  check({"binding removed", first, t.notChosen(), true, "ask"});

  // A binding to a preset that is not there (as a stored file can hold) reads as no preset.
  s.c().config.desktopSets.set(kSecond, DesktopBinding{"gone", "S1", 2});
  s.c().notify();
  pump(s);
  EXPECT_EQ(view->card(kSecond), second);
  check({"bound to a deleted preset", second, t.noPreset(), false, "stay"});
}

TEST_F(Desktops, RenameWritesThroughAndKeepsTheFieldAcrossSyncs) {
  startWith();
  const Texts& t = texts();
  open();
  DesktopCard* card = view->card(kFirst);
  EXPECT_EQ(card->title()->text(), q(t.desktopName(1)));
  EXPECT_EQ(card->title()->toolTip(), q(t.rename()));
  click(s, card->title());
  ASSERT_TRUE(card->renaming());
  kit::InputBox* field = card->nameField();
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->lineEdit()->hasFocus());
  QTest::keyClicks(field->lineEdit(), "Mail ");
  pump(s);
  EXPECT_EQ(*s.c().config.desktopNames.find("S1/desktop-1"), "Mail");
  // A sync of the whole page keeps the card, its field, its text and the focus.
  s.c().notify();
  pump(s);
  EXPECT_EQ(view->card(kFirst), card);
  EXPECT_EQ(card->nameField(), field);
  EXPECT_EQ(field->text(), QStringLiteral("Mail "));
  EXPECT_TRUE(field->lineEdit()->hasFocus());
  QTest::keyClick(field->lineEdit(), Qt::Key_Return);
  pump(s);
  EXPECT_FALSE(card->renaming());
  EXPECT_EQ(card->title()->text(), QStringLiteral("Mail"));

  // Blanks remove the name: the numbered default comes back.
  click(s, card->title());
  field->lineEdit()->selectAll();
  QTest::keyClicks(field->lineEdit(), "   ");
  pump(s);
  EXPECT_FALSE(s.c().config.desktopNames.contains("S1/desktop-1"));
  // The field's edit menu is part of the editing: pasting from it renames.
  QGuiApplication::clipboard()->setText(QStringLiteral("Post"));
  QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, QPoint(4, 4), field->lineEdit()->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(field->lineEdit(), &menuAsked);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QAction* paste = nullptr;
  for (QAction* action : menu->actions()) {
    if (action->text().startsWith(q(t.menuPaste()))) paste = action;
  }
  ASSERT_NE(paste, nullptr);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
  pump(s);
  EXPECT_TRUE(card->renaming());
  EXPECT_EQ(*s.c().config.desktopNames.find("S1/desktop-1"), "Post");
  field->lineEdit()->selectAll();
  QTest::keyClicks(field->lineEdit(), "   ");
  pump(s);
  // A press elsewhere ends renaming.
  click(s, view->card(kSecond)->picture());
  EXPECT_FALSE(card->renaming());
  EXPECT_EQ(card->title()->text(), q(t.desktopName(1)));
}

// Renaming from the keyboard: Enter gives the focus back to the title, where Space starts renaming again.
TEST_F(Desktops, EnterEndsRenamingWithTheFocusOnTheTitle) {
  startWith();
  open();
  // The second card: hiding the field would pass the focus on, round to the first card's title.
  DesktopCard* card = view->card(kSecond);
  DesktopTitle* title = card->title();
  title->setFocus(Qt::TabFocusReason);
  QTest::keyClick(title, Qt::Key_Space);
  pump(s);
  ASSERT_TRUE(card->renaming());
  QLineEdit* field = card->nameField()->lineEdit();
  ASSERT_TRUE(field->hasFocus());
  QTest::keyClicks(field, "Mail");
  QTest::keyClick(field, Qt::Key_Return);
  pump(s);
  ASSERT_FALSE(card->renaming());
  EXPECT_EQ(title->text(), QStringLiteral("Mail"));
  EXPECT_TRUE(title->hasFocus());
  EXPECT_TRUE(title->showsFocusRing());
  QTest::keyClick(title, Qt::Key_Space);
  pump(s);
  EXPECT_TRUE(card->renaming());
  EXPECT_TRUE(field->hasFocus());
}

// Renaming ends however the user leaves the field, keeping what was typed (it is saved at every
// keystroke); Escape puts back the name the desktop had. The field opens again on the name kept.
TEST_F(Desktops, LeavingTheNameFieldEndsRenamingAndOnlyEscapeTakesTheNameBack) {
  struct Case {
    const char* how;
    std::function<void(QLineEdit*)> leave;
    bool kept;  // the typed name stays; else the name before comes back
  };
  const std::vector<Case> cases = {
      {"Enter", [](QLineEdit* field) { QTest::keyClick(field, Qt::Key_Return); }, true},
      {"a click elsewhere", [this](QLineEdit*) { click(s, view->card(kSecond)->picture()); }, true},
      {"Tab", [](QLineEdit* field) { QTest::keyClick(field, Qt::Key_Tab); }, true},
      {"the window closing", [this](QLineEdit*) { window->hide(); }, true},
      {"Escape", [](QLineEdit* field) { QTest::keyClick(field, Qt::Key_Escape); }, false},
  };
  startWith({{"desktopNames", {{"S1/desktop-1", "Home"}}}});
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    s.c().renameDesktop("S1/desktop-1", "Home");
    if (!window->isVisible()) showWindow();
    // The offscreen platform does not make a window shown again active; a window system does.
    if (QApplication::activeWindow() != window.get()) QApplication::setActiveWindow(window.get());
    pump(s);
    DesktopCard* card = view->card(kFirst);
    click(s, card->title());
    ASSERT_TRUE(card->renaming());
    QLineEdit* field = card->nameField()->lineEdit();
    ASSERT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), QStringLiteral("Home"));
    field->selectAll();
    QTest::keyClicks(field, "Desk ");
    pump(s);
    c.leave(field);
    pump(s);
    EXPECT_FALSE(card->renaming());
    EXPECT_FALSE(card->nameField()->isVisible());
    const std::string name = c.kept ? "Desk" : "Home";
    EXPECT_EQ(*s.c().config.desktopNames.find("S1/desktop-1"), name);
    EXPECT_EQ(card->title()->text(), q(name));
  }
  // Blanks removed the name; opening the field again shows the name kept, empty, with its hint.
  DesktopCard* card = view->card(kFirst);
  click(s, card->title());
  card->nameField()->lineEdit()->selectAll();
  QTest::keyClicks(card->nameField()->lineEdit(), "   ");
  QTest::keyClick(card->nameField()->lineEdit(), Qt::Key_Return);
  pump(s);
  EXPECT_FALSE(s.c().config.desktopNames.contains("S1/desktop-1"));
  click(s, card->title());
  EXPECT_EQ(card->nameField()->text(), QString());
}

// The Return that ended renaming, pressed again on the title the focus came back to, opens nothing: a
// double Enter must not open the field again. Space, or Return after any other key, still does.
TEST_F(Desktops, ReturnPressedAgainAfterRenamingOpensNothing) {
  struct Case {
    const char* keys;
    std::vector<Qt::Key> then;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"Return", {Qt::Key_Return}, false},
      {"Return twice more", {Qt::Key_Return, Qt::Key_Return}, false},
      {"keypad Enter", {Qt::Key_Enter}, false},
      {"Space", {Qt::Key_Space}, true},
      {"another key, then Return", {Qt::Key_Left, Qt::Key_Return}, true},
  };
  startWith();
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    DesktopCard* card = view->card(kSecond);
    DesktopTitle* title = card->title();
    title->setFocus(Qt::TabFocusReason);
    QTest::keyClick(title, Qt::Key_Space);
    pump(s);
    ASSERT_TRUE(card->renaming());
    QLineEdit* field = card->nameField()->lineEdit();
    field->selectAll();
    QTest::keyClicks(field, "Mail");
    QTest::keyClick(field, Qt::Key_Return);
    pump(s);
    ASSERT_FALSE(card->renaming());
    ASSERT_TRUE(title->hasFocus());
    for (Qt::Key key : c.then) QTest::keyClick(title, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    pump(s);
    EXPECT_EQ(card->renaming(), c.opens);
    card->endRename();
    pump(s);
  }
}

TEST_F(Desktops, NamesWithLineBreaksStayOnTheirOneLine) {
  // Names written into the settings by hand may hold line breaks; each is drawn as a blank, so that the
  // title and the menu field keep one line and overprint nothing.
  start({Scenario::preset("A", "Alpha\nBeta", {{"org.mail"}})},
        {{"desktopNames", {{"S1/desktop-1", "Mail\nHome"}}},
         {"desktopSets", {{kFirst, Scenario::binding("A", "S1", 1)}}}});
  open();
  DesktopCard* card = view->card(kFirst);
  ASSERT_NE(card, nullptr);
  const QImage title = card->title()->grab().toImage();
  const QImage field = card->field()->grab().toImage();
  card->title()->setText(QStringLiteral("Mail Home"));
  card->field()->setContent(QStringLiteral("Alpha Beta"), false);
  EXPECT_EQ(title, card->title()->grab().toImage());
  EXPECT_EQ(field, card->field()->grab().toImage());
}

TEST_F(Desktops, BindingsOfDisplaysNotConnectedAreNotesOnly) {
  startWith({{"desktopSets",
              {{DesktopBinding::keyOf("X/desktop-1", "S9"), Scenario::binding("B", "S9", 1)},
               {DesktopBinding::keyOf("X/desktop-2", "S9"), Scenario::binding(nullptr, "S9", 2)}}},
             {"knownDisplays", {{"S9", {{"name", "Studio"}, {"builtin", false}, {"w", 2560}, {"h", 1440}}}}}});
  const Texts& t = texts();
  open();
  EXPECT_EQ(view->cards().size(), 2u);
  const auto notes = view->elsewhereNotes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]->text()->text(),
            q(t.elsewhere("Studio", t.goneDesktop() + " — Beta, " + t.goneDesktop() + " — " + t.noPresetLower())));
  EXPECT_TRUE(shows(view, t.addDesktopNote()));
}

TEST_F(Desktops, NoDesktopsReported) {
  s.world.desktops.clear();
  startWith();
  open();
  EXPECT_TRUE(view->cards().empty());
  EXPECT_TRUE(view->emptyText()->isVisible());
  EXPECT_EQ(view->emptyText()->text(), q(texts().noDesktops()));
}

// Where a card's parts stand: what must not move when only the card's state changes.
struct CardFrame {
  int height;
  int pictureY;
  int pictureHeight;
  int fieldY;
  bool operator==(const CardFrame&) const = default;
};

void PrintTo(const CardFrame& f, std::ostream* out) {
  *out << "{height " << f.height << ", picture " << f.pictureY << "+" << f.pictureHeight << ", field " << f.fieldY
       << "}";
}

TEST_F(Desktops, ACardKeepsItsHeightAndPlacesInEveryState) {
  startWith();
  // A page where the picture is under its cap and one where it is capped; the first card is the current
  // desktop's, with its pill, the second is not.
  for (int width : {420, 800}) {
    SCOPED_TRACE(width);
    if (!view) {
      open(width);
    } else {
      view->resize(width, 700);
      pump(s);
    }
    for (const std::string& key : {kFirst, kSecond}) {
      SCOPED_TRACE(key);
      DesktopCard* card = view->card(key);
      ASSERT_TRUE(card);
      const DesktopInfo desktop = card->desktop();
      auto frame = [&] {
        pump(s);
        DesktopPicture* picture = card->picture();
        // The picture gets the whole height its width asks for, never squeezed by the rows around it.
        EXPECT_EQ(picture->height(), picture->pictureSize(picture->width()).height());
        return CardFrame{card->height(), picture->y(), picture->height(), card->field()->y()};
      };
      s.c().forgetDesktopSet(desktop);
      const CardFrame notChosen = frame();
      const std::vector<std::pair<const char*, std::function<void()>>> states{
          {"no preset", [&] { s.c().setDesktopSet(desktop, std::nullopt); }},
          {"a preset", [&] { s.c().setDesktopSet(desktop, std::string("A")); }},
          {"renaming", [&] { click(s, card->title()); }},
          {"renamed", [&] { QTest::keyClick(card->nameField()->lineEdit(), Qt::Key_Return); }},
          {"not chosen again", [&] { s.c().forgetDesktopSet(desktop); }},
      };
      for (const auto& [name, enter] : states) {
        SCOPED_TRACE(name);
        enter();
        EXPECT_EQ(frame(), notChosen);
      }
      EXPECT_FALSE(card->nameField()->isVisible());
    }
  }
}

}  // namespace
}  // namespace mosaro::ui::test
