/*
 * Drives the controller through hidden, panel and editor and compares its state with the mode
 * numbers it sends the host. A Scenario supplies one simulated screen, a clock that moves when a
 * test advances it, and a journal of host calls. The controller's own mode can change well before
 * the host is told, so tests check both windowMode and the journal. The last tests cover the
 * editor's one-time requests, the order of host calls and the life of toast handlers.
 */
#include <gtest/gtest.h>

#include "Scenario.h"
#include "json/Reader.h"

namespace mosaro::testing {
namespace {

class WindowModes : public ::testing::Test {
 protected:
  WindowModes() {
    s.oneScreen();
    s.start();
  }

  // Picks the first argument of each journaled mosaro_set_mode call, oldest first. In these tests
  // "0" goes with hidden, "1" with panel and "2" with editor.
  std::vector<std::string> modesSent() const {
    std::vector<std::string> out;
    for (const JournalEntry& entry : s.world.callsOf("mosaro_set_mode")) out.push_back(entry.call.args.at(0));
    return out;
  }

  Scenario s;
};

TEST_F(WindowModes, AClickSoonAfterThePanelWasHiddenDoesNotOpenItAgain) {
  s.c().togglePanel();
  s.advance(120ms);
  EXPECT_EQ(s.c().windowMode, WindowMode::panel);
  s.raise({{"type", "hidden"}});  // the panel lost the user's attention: the same click that follows
  // The toggle 299 ms after the notice is swallowed; the next one, 120 ms later, opens the panel.
  s.advance(299ms);
  s.c().togglePanel();
  s.advance(120ms);
  EXPECT_EQ(s.c().windowMode, WindowMode::hidden);
  s.c().togglePanel();
  s.advance(120ms);
  EXPECT_EQ(s.c().windowMode, WindowMode::panel);
  s.c().togglePanel();
  EXPECT_EQ(s.c().windowMode, WindowMode::hidden);
  // Two openings and one closing: the host's own "hidden" notice is not answered with a "0".
  EXPECT_EQ(modesSent(), (std::vector<std::string>{"1", "1", "0"}));
}

TEST_F(WindowModes, TheHostShowsTheWindowOnlyOnceTheViewIsDrawnOrAfter120Ms) {
  s.world.windows = {s.window(5, 50, "org.example.Notes", Bounds(10, 40, 500, 400))};
  s.world.windows[0].focused = true;
  Task drawn;
  // Keeps the controller's callback instead of running it, so the test decides when the view
  // counts as drawn.
  s.c().waitForFrame = [&](Task done) { drawn = std::move(done); };

  s.c()._show(WindowMode::panel);
  EXPECT_EQ(s.c().windowMode, WindowMode::panel);
  ASSERT_TRUE(s.c().panelFocus);
  EXPECT_EQ(s.c().panelFocus->wid, 50);
  EXPECT_EQ(s.c().windows.size(), 1u);
  s.settle();
  EXPECT_TRUE(modesSent().empty()) << "the view is not drawn yet";
  drawn();
  EXPECT_EQ(modesSent(), std::vector<std::string>{"1"});
  // Goes past the 120 ms limit that started with the first show, to prove that drawn() has settled
  // it.
  s.advance(200ms);
  EXPECT_EQ(modesSent().size(), 1u) << "the time-out does not show it twice";

  s.c()._show(WindowMode::editor);  // this time the view never reports
  s.advance(119ms);
  EXPECT_EQ(modesSent().size(), 1u);
  s.advance(1ms);
  EXPECT_EQ(modesSent(), (std::vector<std::string>{"1", "2"}));
}

TEST_F(WindowModes, TheEditorKeepsItsPresetUnlessAnotherIsAskedFor) {
  for (const char* id : {"A", "B"}) {
    s.c().config.layouts.push_back(Layout::fromJson(json::Reader(Scenario::preset(id, id, {{"org.a"}}))));
  }
  s.c().activeLayouts.set("S1", "A");
  s.c().openEditor("settings");
  // Taking the page also clears it, so the second take finds nothing; the layout request below
  // works the same way.
  EXPECT_EQ(s.c().takeEditorPage(), "settings");
  EXPECT_EQ(s.c().takeEditorPage(), std::nullopt);
  EXPECT_EQ(s.c().editorLayout, "A") << "the preset active on the main screen";
  s.c().openEditor();
  EXPECT_EQ(s.c().editorLayout, "A");
  s.c().openEditor(std::nullopt, "B");
  EXPECT_EQ(s.c().takeEditorLayout(), "B");
  EXPECT_EQ(s.c().takeEditorLayout(), std::nullopt);
  s.settle();
  EXPECT_EQ(s.c().shownView, WindowMode::editor);
}

TEST_F(WindowModes, CheckingForUpdatesFromThePanelHidesItFirst) {
  s.c().togglePanel();
  s.advance(120ms);
  s.c().checkForUpdates();
  EXPECT_EQ(s.c().windowMode, WindowMode::hidden);
  const auto& journal = s.world.journal;
  // Stops the test here on a short journal, since size() - 2 is unsigned and would wrap round.
  ASSERT_GE(journal.size(), 2u);
  EXPECT_EQ(journal[journal.size() - 2].call, (HostCall{"mosaro_set_mode", {"0"}}));
  EXPECT_EQ(journal.back().call.function, "mosaro_check_for_updates");
}

TEST_F(WindowModes, ALaterToastOfTheSameIdReplacesTheHandlerAndATimeOutAnswersEmpty) {
  std::vector<std::string> answers;
  Toast toast;
  toast.id = "link";
  toast.timeout = 6;
  s.c().showToast(toast, [&](const std::string& button) { answers.push_back("first " + button); });
  s.advance(1s);
  s.c().showToast(toast, [&](const std::string& button) { answers.push_back("second " + button); });
  // At 6 s the first toast's time would be up, but it was replaced at 1 s; the second one runs
  // from 1 s to 7 s.
  s.advance(5s);
  EXPECT_TRUE(answers.empty()) << "the replaced toast does not time out";
  s.advance(1s);
  // The text ends in a blank because a time-out passes an empty button name.
  EXPECT_EQ(answers, std::vector<std::string>{"second "});
  EXPECT_FALSE(s.c().toastHandlers.contains("link"));

  Toast quiet;
  quiet.id = "keepsSize";
  s.c().showToast(quiet);
  s.world.pressToast("keepsSize", "");
  s.settle();
  EXPECT_FALSE(s.c().toastHandlers.contains("keepsSize")) << "a toast without a handler registers none";
}

}  // namespace
}  // namespace mosaro::testing
