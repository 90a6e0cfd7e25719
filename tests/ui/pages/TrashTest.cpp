/*
 * Tests the trash page: how deleted layouts are listed, how long each has left, and what its
 * buttons do. One table test checks the day count as a plain function. The others put entries
 * straight into the config, then show the page and work its buttons, and check the controller, the
 * stored file and the keyboard focus. Entries are dated back from the scenario's simulated clock,
 * so the days shown do not depend on the real date.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QTest>

#include "PagesTesting.h"
#include "controller/MosaroController.h"
#include "json/Reader.h"
#include "model/TrashedSet.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/TextLabel.h"
#include "ui/pages/TrashView.h"

namespace mosaro::ui::test {
namespace {

using namespace std::chrono;

// A moment in March 2026 in UTC, at midnight unless an hour is given.
json::Timestamp at(int day, int hour = 0) {
  return json::toTimestamp(system_clock::time_point(sys_days(year(2026) / 3 / day)) + hours(hour));
}

// The time left of seven days is rounded up to days and kept between 1 and 7. Deleted 5 days and a
// minute ago, 47 hours and 59 minutes remain, which gives 2. An entry past its week still gives 1,
// and one dated in the future gives 7 and not 10.
TEST(TrashDays, CountsWholeDaysLeftOfTheWeek) {
  struct Case {
    const char* name;
    json::Timestamp deleted;
    json::Timestamp now;
    int days;
  };
  const json::Timestamp now = at(10, 12);
  for (const Case& c : std::vector<Case>{
           {"a moment ago", now - seconds(5), now, 7},
           {"just now", now, now, 7},
           {"one day ago", now - days(1), now, 6},
           {"5 days ago: 48 hours left", now - days(5), now, 2},
           {"5 days and a minute ago: 47 whole hours left", now - days(5) - minutes(1), now, 2},
           {"6 days and 1 hour ago: 23 hours left", now - days(6) - hours(1), now, 1},
           {"6 days and 23 hours ago", now - days(6) - hours(23), now, 1},
           {"the week is over", now - days(7), now, 1},
           {"long over", now - days(30), now, 1},
           {"in the future (a clock set back)", now + days(3), now, 7},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trashDaysLeft(c.deleted, c.now), c.days);
  }
}

class Trash : public PageFixture {
 protected:
  void SetUp() override {
    // One layout is kept from the start, so a restored one has something to be placed after.
    start({Scenario::preset("K", "Kept", {{"org.mail"}})});
    s.loop.scheduler().setWallTime(system_clock::time_point(sys_days(year(2026) / 3 / 10)) + hours(12));
  }
  // Adds an entry directly to the config and notifies nobody, so call it before the page is shown.
  void trash(const std::string& id, const std::string& name, json::Timestamp when) {
    Layout preset = Layout::fromJson(json::Reader(Scenario::preset(id, name, {{"org.notes"}, {"org.mail"}})));
    s.c().config.trash.push_back(TrashedSet{std::move(preset), when});
  }
  // Reads the simulated wall clock set in SetUp, not the computer's.
  json::Timestamp now() { return json::toTimestamp(s.loop.wallNow()); }
};

TEST_F(Trash, ListsNewestFirstWithTheDaysLeft) {
  // The entries go in neither newest nor oldest first, so the expected order can only come from
  // sorting by deletion time.
  trash("A", "Older", now() - days(5));
  trash("B", "Newest", now() - minutes(3));
  trash("C", "Oldest", now() - days(6) - hours(1));
  auto* view = show<TrashView>({800, 600});
  std::vector<std::string> names, days;
  for (const char* id : {"A", "B", "C"}) ASSERT_NE(view->row(id), nullptr) << id;
  for (TrashRow* row : below<TrashRow>(view)) {
    names.push_back(row->name()->text().toStdString());
    days.push_back(row->days()->text().toStdString());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Newest", "Older", "Oldest"}));
  EXPECT_EQ(days, (std::vector<std::string>{"Deleted in 7 days", "Deleted in 2 days", "Deleted in 1 day"}));
  EXPECT_FALSE(view->emptyText()->isVisible());
  // The column keeps to its greatest width on a wide page.
  view->resize(1200, 600);
  pump(s);
  // The rows' parent is the column; at 1200 the page is wider than the column may grow.
  EXPECT_EQ(view->row("A")->parentWidget()->width(), TrashView::kMaxWidth);
}

TEST_F(Trash, RestoreAndDeleteGoThroughTheController) {
  trash("A", "Alpha", now() - days(1));
  trash("B", "Beta", now() - days(2));
  auto* view = show<TrashView>({800, 600});
  // Kept to show that removing one row leaves the other's widget in place.
  TrashRow* beta = view->row("B");
  click(s, view->row("A")->restoreButton());
  EXPECT_NE(s.c().layoutById("A"), nullptr);
  // A restored layout goes to the end of the list, behind the one that was kept.
  EXPECT_EQ(s.c().config.layouts.back().id, "A");
  EXPECT_EQ(view->row("A"), nullptr);
  // The other row is the same widget as before.
  EXPECT_EQ(view->row("B"), beta);

  click(s, view->row("B")->deleteButton());
  EXPECT_TRUE(s.c().config.trash.empty());
  EXPECT_EQ(s.c().layoutById("B"), nullptr);
  // Lets the delayed save happen before the file is read.
  s.advance(1s);
  const Json stored = s.readJson("config.json");
  // An empty trash may be stored as an empty list or left out altogether.
  EXPECT_TRUE(!stored.contains("trash") || stored.at("trash").empty());
  // The kept layout and the restored one; the one deleted for good must not return.
  EXPECT_EQ(stored.at("layouts").size(), 2u);
}

// A row goes with the button that had the keyboard focus: the same button of the row after it takes the
// focus, else of the row before, and the page when the trash is empty.
TEST_F(Trash, TheFocusStaysInTheListAsRowsGo) {
  trash("A", "Alpha", now() - days(1));
  trash("B", "Beta", now() - days(2));
  trash("C", "Gamma", now() - days(3));
  auto* view = show<TrashView>({800, 600});
  // Qt reports a focus widget only for the active window, so the checks need this one to be
  // active.
  if (QApplication::activeWindow() != window.get()) QApplication::setActiveWindow(window.get());
  const auto press = [&](QWidget* button) {
    // The key is sent to the button directly and would work without focus, so the focus is checked
    // first. For the last press this also proves that the focus moved there by itself.
    ASSERT_TRUE(button->hasFocus());
    QTest::keyClick(button, Qt::Key_Space);
    pump(s);
  };
  view->row("A")->restoreButton()->setFocus(Qt::TabFocusReason);
  press(view->row("A")->restoreButton());
  ASSERT_EQ(view->row("A"), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), view->row("B")->restoreButton()) << "the row after";
  // C is the last row, so no row follows it and the focus has to go back to B, again on the delete
  // button.
  view->row("C")->deleteButton()->setFocus(Qt::TabFocusReason);
  press(view->row("C")->deleteButton());
  ASSERT_EQ(view->row("C"), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), view->row("B")->deleteButton()) << "the row before, the same button";
  press(view->row("B")->deleteButton());
  ASSERT_EQ(view->row("B"), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), view->scrollArea()) << "the page";
}

TEST_F(Trash, EmptyTrashSaysSoBetweenTheNotes) {
  auto* view = show<TrashView>({800, 600});
  // Compares every label at once, so both their order and the absence of any other text are
  // checked.
  EXPECT_EQ(labels(view), (std::vector<std::string>{texts().trashNote(), texts().trashEmpty(), texts().trashRailNote()}));
}

}  // namespace
}  // namespace mosaro::ui::test
