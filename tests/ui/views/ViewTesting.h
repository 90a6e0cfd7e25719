#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Scenario.h"
#include "strings/Language.h"
#include "ui/kit/Accessible.h"

namespace mosaro::ui::test {

using mosaro::testing::Json;
using mosaro::testing::Scenario;
using namespace std::chrono_literals;

// Runs Qt's events and the library's loop in turn until neither has work left, deferred deletions
// included.
void pump(Scenario& s);

// Switches the interface to `language` as the library's root does: the setting, the texts, the change
// event to `window`, then the loop until it is quiet.
void switchLanguage(Scenario& s, QWidget* window, AppLanguage language);

// The accessible name of a kit widget; empty for other widgets.
QString accessibleName(const QWidget* widget);

// The widgets of type W below `root` (by dynamic_cast: our views' classes carry no meta object), the
// hidden ones left out unless asked for, in reading order: top to bottom, then left to right.
template <class W>
std::vector<W*> below(QWidget* root, bool hiddenToo = false) {
  std::vector<W*> found;
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    if (auto* typed = dynamic_cast<W*>(widget); typed && (hiddenToo || widget->isVisibleTo(root))) found.push_back(typed);
  }
  std::stable_sort(found.begin(), found.end(), [root](W* a, W* b) {
    const QPoint pa = a->mapTo(root, QPoint(0, 0)), pb = b->mapTo(root, QPoint(0, 0));
    return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
  });
  return found;
}

// The visible widgets of type W below `root` whose accessible name is `name`.
template <class W = QWidget>
std::vector<W*> named(QWidget* root, const QString& name) {
  std::vector<W*> found;
  for (W* widget : below<W>(root)) {
    if (accessibleName(widget) == name) found.push_back(widget);
  }
  return found;
}

// The one visible widget below `root` named `name`; fails the test when there is not exactly one.
template <class W = QWidget>
W* one(QWidget* root, const QString& name) {
  const std::vector<W*> found = named<W>(root, name);
  EXPECT_EQ(found.size(), 1u) << "widgets named " << name.toStdString();
  return found.empty() ? nullptr : found.front();
}

// The visible widgets below `root` that Tab can reach and that tell assistive technologies no name, each as
// its type and its place in `root`.
std::vector<std::string> namelessStops(QWidget* root);

// What a screen reader hears wrong in the window below `root`, one line each: a control (a node that takes
// the focus, offers an action or has a control's role) with no name; any node named like a piece of code (an
// object name, a camelCase word); two controls of one role, name and description under one named row,
// card or section, which cannot be told apart; and a
// name in the other language: Cyrillic in English, or in Russian a Latin word that is not one of
// `ownWords`, the words of the window's data (preset and application names, keys, "Mosaro").
std::vector<std::string> readerFaults(QWidget* root, Language language, const std::set<QString>& ownWords = {});

// The points of two pictures of one size that differ plainly (by more than 40 in some colour channel): how
// much of a control a focus ring changes.
int plainlyChanged(const QImage& before, const QImage& after);

// Whether the kit widget takes taps (or, for other widgets, is enabled).
bool tappable(const QWidget* widget);

// A left click in the middle of the widget through the window system, then pump().
void click(Scenario& s, QWidget* widget);
// Moves the pointer over the widget through the window system.
void hover(QWidget* widget);

// Every widget below `root`.
std::set<const QObject*> widgetsBelow(const QWidget* root);

// Writes the widget's picture to the screenshot folder as `name`.png.
void saveScreenshot(QWidget* widget, const std::string& name);

// Draws `root` whole and lists every text of it that was cut, faded or clipped for lack of room, one line
// each: the text, the points it needs and has, and the widgets that drew it.
std::vector<std::string> cutTexts(QWidget* root);

// The calls of a host function so far.
std::vector<mosaro::testing::JournalEntry> calls(const Scenario& s, const std::string& function);

// A fixture with the scenario harness on one 1440 x 900 main screen and a top-level window for a view.
// The window goes before the scenario, so the view never outlives the controller.
class ViewFixture : public ::testing::Test {
 protected:
  ViewFixture();
  ~ViewFixture() override;

  // Writes config.json with the presets and starts the controller.
  void start(const std::vector<Json>& presets = {}, Json extra = Json::object());
  // Makes the view in the window, shows the window at `size` and pumps.
  template <class V>
  V* show(QSize size) {
    auto* view = new V(s.c(), window.get());
    window->resize(size);
    view->resize(size);
    showWindow();
    pump(s);
    return view;
  }
  void showWindow();

  Scenario s;
  std::unique_ptr<QWidget> window;
};

// The library's view of a second screen: an external monitor beside the main screen.
ScreenInfo externalScreen(std::int64_t id = 2, const std::string& uuid = "S2", const std::string& name = "Studio");
ScreenInfo builtinScreen(std::int64_t id = 3, const std::string& uuid = "B1", const std::string& name = "Built-in");

}  // namespace mosaro::ui::test
