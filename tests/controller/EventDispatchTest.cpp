/*
 * Feeds host events to a running controller as JSON and checks what becomes of its state, its
 * notifications and the calls it makes back to the host. The fixture puts one screen and a build
 * into the fake world and starts the controller, so a test begins with start-up done. `s.raise`
 * hands over an event and the result can be checked right after it; work that takes time needs
 * `s.advance`. Notifications and host calls are cumulative, which is why tests take a count first
 * and compare with it.
 */
#include <gtest/gtest.h>

#include "Scenario.h"
#include "json/Reader.h"

namespace mosaro::testing {
namespace {

class EventDispatch : public ::testing::Test {
 protected:
  EventDispatch() {
    s.oneScreen();
    // Must be set before `start()`. The update cases compare with it: an offered 1.0 equals the
    // running version and so needs its build to tell them apart, while 2.0 needs none.
    s.world.build = BuildInfo{"1.0", "41", true};
    s.start();
  }

  Scenario s;
};

TEST_F(EventDispatch, UpdateEventsSetTheLabelAndEachRebuildsTheTrayOnce) {
  struct Case {
    const char* name;
    Json event;
    std::optional<std::string> label;
  };
  // The cases share one controller and run in order: the last one clears the empty label left by
  // the case before it, so an empty label and no label are told apart.
  const Case cases[] = {
      {"another version shows alone", {{"type", "updateAvailable"}, {"version", "2.0"}, {"build", "50"}}, "2.0"},
      {"the running version shows its build", {{"type", "updateAvailable"}, {"version", "1.0"}, {"build", "42"}},
       "1.0 (42)"},
      {"a missing version is empty", {{"type", "updateAvailable"}}, ""},
      {"seen clears it", {{"type", "updateSeen"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = s.c().notifications();
    s.raise(c.event);
    EXPECT_EQ(s.c().updateLabel, c.label);
    // Exactly one more: a missing notification fails here, and so does a doubled one.
    EXPECT_EQ(s.c().notifications(), before + 1);
  }
}

TEST_F(EventDispatch, PowerAsleepOnlyMarksTheScreensAndTrustWithoutItsMemberIsFalse) {
  const auto reads = s.world.callsOf("mosaro_screens").size();
  s.raise({{"type", "power"}, {"asleep", true}});
  EXPECT_TRUE(s.c().screensUnsettled);
  EXPECT_EQ(s.world.callsOf("mosaro_screens").size(), reads);

  // Trust has to be on beforehand, or the false below would not prove that the event changed it.
  ASSERT_TRUE(s.c().trusted);
  s.raise({{"type", "trust"}});
  EXPECT_FALSE(s.c().trusted);
  EXPECT_EQ(s.world.callsOf("mosaro_screens").size(), reads + 1) << "trust re-reads screens and desktops";
}

TEST_F(EventDispatch, WindowAppAndDisplayEventsReadTheHostAgain) {
  s.world.openWindow(s.window(7, 70, "org.example.Mail", Bounds(0, 25, 600, 400)));
  s.world.running.back().name = "Mail";
  s.settle();
  EXPECT_EQ(s.c().windows.size(), 1u);
  ASSERT_EQ(s.c().runningApps.size(), 1u);
  EXPECT_EQ(s.c().appName("org.example.Mail"), "Mail");

  // The event carries nothing but its type, so the new status can reach the controller only by a
  // fresh read of the host.
  s.world.displayStatus.available = true;
  s.world.displayStatus.anchors = {"M1"};
  s.raise({{"type", "display"}});
  EXPECT_TRUE(s.c().displayStatus.available);
  EXPECT_EQ(s.c().displayStatus.anchors, std::vector<std::string>{"M1"});
}

TEST_F(EventDispatch, AWindowListChangeTellsTheViews) {
  // The editor's window rows and their highlight rings are read from `windows`: a closed window
  // must not stay listed (and ringed) until something else happens to notify.
  s.world.openWindow(s.window(7, 70, "org.example.Mail", Bounds(0, 25, 600, 400)));
  s.world.openWindow(s.window(7, 71, "org.example.Mail", Bounds(620, 25, 600, 400)));
  s.settle();
  ASSERT_EQ(s.c().windows.size(), 2u);

  std::vector<std::size_t> heard;
  // Records the length of the list at the time of the call. A notification sent before the list
  // was updated would record 2.
  const auto subscription = s.c().listen([&] { heard.push_back(s.c().windows.size()); });
  s.world.closeWindow(71);
  s.settle();
  EXPECT_EQ(s.c().windows.size(), 1u);
  ASSERT_FALSE(heard.empty()) << "nobody was told that the window list changed";
  EXPECT_EQ(heard.back(), 1u);
}

TEST_F(EventDispatch, AQuitAppTakesItsWindowsOutOfTheListAtOnce) {
  // The main program stops watching an app that quits, so the app's own window-list change may never
  // come: the termination alone must take its windows out.
  s.world.openWindow(s.window(7, 70, "org.example.Mail", Bounds(0, 25, 600, 400)));
  s.world.openWindow(s.window(8, 80, "org.example.Notes", Bounds(620, 25, 600, 400)));
  s.settle();
  ASSERT_EQ(s.c().windows.size(), 2u);

  std::vector<std::size_t> heard;
  const auto subscription = s.c().listen([&] { heard.push_back(s.c().windows.size()); });
  // Erased directly from the fake world, so the termination raised below is the one event that can
  // make the controller drop the window.
  std::erase_if(s.world.windows, [](const WindowInfo& w) { return w.pid == 7; });
  std::erase_if(s.world.running, [](const AppInfo& a) { return a.pid == 7; });
  s.raise({{"type", "apps"}, {"event", "terminated"}, {"pid", 7}, {"bundle", "org.example.Mail"}});
  ASSERT_EQ(s.c().windows.size(), 1u);
  EXPECT_EQ(s.c().windows[0].wid, 80);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), 1u) << "the views were told while the quit app's windows were still listed";
}

TEST_F(EventDispatch, ToastAnswersRunTheirHandlerOnceAndLiveDoneRunsWhatWaits) {
  std::vector<std::string> answers;
  Toast toast;
  toast.id = "screens";
  toast.timeout = 0;
  s.c().showToast(toast, [&](const std::string& button) { answers.push_back(button); });
  s.settle();
  s.raise({{"type", "toast"}, {"id", "screens"}});
  s.raise({{"type", "toast"}, {"id", "screens"}, {"button", "ok"}});
  EXPECT_EQ(answers, std::vector<std::string>{""}) << "a missing button is empty; a second answer finds no handler";

  int ran = 0;
  s.c().afterLive = [&] { ++ran; };
  s.raise({{"type", "liveDone"}});
  s.raise({{"type", "liveDone"}});
  // The second `liveDone` finds nothing waiting: the callback is used up by its first run.
  EXPECT_EQ(ran, 1);
}

TEST_F(EventDispatch, HiddenFollowsTheHostWithoutTellingItAgain) {
  s.c().togglePanel();
  s.advance(200ms);
  ASSERT_EQ(s.c().windowMode, WindowMode::panel);
  // Counted once the panel is up, so that only a call answering the `hidden` event could raise it.
  const auto modes = s.world.callsOf("mosaro_set_mode").size();
  // Lets time pass so that `hiddenAt` cannot be mistaken for the moment the panel opened.
  s.advance(1s);
  s.raise({{"type", "hidden"}});
  EXPECT_EQ(s.c().windowMode, WindowMode::hidden);
  EXPECT_EQ(s.c().shownView, WindowMode::panel) << "the last view stays built while hidden";
  EXPECT_EQ(s.c().hiddenAt, s.loop.now());
  EXPECT_EQ(s.world.callsOf("mosaro_set_mode").size(), modes);
}

TEST_F(EventDispatch, EventsItDoesNotKnowOrThatAreMalformedChangeNothingAndStopNoLaterEvent) {
  const auto calls = s.world.journal.size();
  const auto notified = s.c().notifications();
  // These are dropped silently, even the object without a type. The three malformed events further
  // down differ: they leave one error line apiece.
  for (const Json& event : {Json{{"type", "measured"}, {"pid", 1}, {"wid", 2}, {"w", 100}}, Json{{"type", "unheard"}},
                            Json{{"type", "hint"}, {"id", "wave"}}, Json{{"no", "type"}}}) {
    s.raise(event);
  }
  EXPECT_EQ(s.world.journal.size(), calls) << "no host call";
  EXPECT_EQ(s.c().notifications(), notified);
  EXPECT_TRUE(s.logLines("app error").empty());

  s.raise({{"type", "trust"}, {"trusted", "yes"}});
  s.raise({{"type", "placed"}, {"windows", {1, 2}}});
  s.raise({"not an object"});
  // The wrong type is refused, not converted, and the earlier value stays.
  EXPECT_TRUE(s.c().trusted);
  const auto errors = s.logLines("app error: ");
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].rfind("app error: trust.trusted: expected a boolean", 0), 0u) << errors[0];
  EXPECT_EQ(errors[1].rfind("app error: windows[0]: expected an object", 0), 0u) << errors[1];
  s.raise({{"type", "trust"}, {"trusted", false}});
  EXPECT_FALSE(s.c().trusted) << "the stream goes on after a bad event";
}

TEST_F(EventDispatch, ReopenOpensTheEditorOnThePresetShown) {
  // The preset is made active by hand, without applying it, so the editor has to take its choice
  // from `activeLayouts`.
  s.c().config.layouts.push_back(Layout::fromJson(json::Reader(Scenario::preset("A", "Alpha", {{"org.a"}}))));
  s.c().activeLayouts.set("S1", "A");
  s.raise({{"type", "reopen"}});
  s.advance(120ms);
  EXPECT_EQ(s.c().windowMode, WindowMode::editor);
  EXPECT_EQ(s.c().takeEditorLayout(), "A");
  EXPECT_EQ(s.world.mode, 2);
}

}  // namespace
}  // namespace mosaro::testing
