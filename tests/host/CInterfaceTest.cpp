/*
 * Calls the program's C functions as a C caller would, with numbers and text going in and JSON
 * text or plain answers coming out. No handle is passed: the functions find the installed engine
 * themselves, and one test takes it away to see their failure values. Most tests arrange the
 * simulated desktop, call a function and then compare what the desktop recorded, such as raises,
 * activations and posted keys. The threaded tests at the end show which functions wait for the
 * main thread and which run on the caller's own.
 */
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

#include "Engine/CInterfaceSupport.h"
#include "Engine/MosaroInterface.h"
#include "HostFixture.h"

namespace mosaro::host::testing {
namespace {

using namespace std::chrono_literals;
using platform::sim::AXCall;

class CInterfaceTest : public HostTest {
 protected:
  CInterfaceTest() {
    editor = launch("org.example.Editor", "Editor");
    viewer = launch("org.example.Viewer", "Viewer");
    main = open(editor, Rect::make(100, 60, 800, 600), "notes.txt");
    photo = open(viewer, Rect::make(500, 100, 600, 500), "photo.png");
    desktop().setFocusedWindow(editor, main, false);
    desktop().setFocusedWindow(viewer, photo, false);
    loop->runPending();
  }

  int actions(const std::string& name) {
    int count = 0;
    // Adds one for each matching call. The kind is compared too, so an attribute call of the same
    // name would not count.
    for (const auto& call : desktop().calls()) count += call.kind == AXCall::Kind::action && call.name == name;
    return count;
  }

  std::int32_t editor = 0, viewer = 0;
  std::uint32_t main = 0, photo = 0;
};

TEST_F(CInterfaceTest, WindowsAreAJsonArrayOfWindowObjects) {
  // Set by hand in place of a real switch of applications; it decides which window the list marks
  // as focused.
  engine->lastFrontPid = editor;
  desktop().setTitle(photo, "bad \xFF title");
  const auto list = JsonValue::parse(owned(mosaro_windows()));
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), 2u);
  const JsonValue* notes = nullptr;
  const JsonValue* picture = nullptr;
  // Sorts the two windows by id, so the test does not depend on their order. The pointers lead
  // into list and stay null if a window is missing.
  for (const auto& w : list) (w["wid"] == main ? notes : picture) = &w;
  ASSERT_TRUE(notes && picture);
  // Compares the text itself, which fixes the order of the members and the form of the numbers:
  // 100.0, not 100.
  EXPECT_EQ(notes->dump(),
            R"({"pid":)" + std::to_string(editor) + R"(,"wid":)" + std::to_string(main) +
                R"(,"bundle":"org.example.Editor","app":"Editor","title":"notes.txt",)"
                R"("frame":{"x":100.0,"y":60.0,"w":800.0,"h":600.0},"minimized":false,"fullscreen":false,"focused":true})");
  EXPECT_EQ((*picture)["title"], "bad \xEF\xBF\xBD title");
  EXPECT_EQ((*picture)["focused"], false);
}

TEST_F(CInterfaceTest, TheFocusedWindowIsThatOfTheLastFrontApplicationOrNull) {
  // With no last front application the answer is the JSON word null, which is text and not a null
  // pointer.
  EXPECT_EQ(owned(mosaro_focused_window()), "null");
  engine->lastFrontPid = viewer;
  const auto window = JsonValue::parse(owned(mosaro_focused_window()));
  EXPECT_EQ(window["wid"], photo);
  EXPECT_EQ(window["focused"], true);
  // The engine still remembers this pid, so the function has to cope with an application that has
  // ended.
  desktop().terminate(viewer);
  EXPECT_EQ(owned(mosaro_focused_window()), "null");
}

TEST_F(CInterfaceTest, RaisingAndFocusing) {
  EXPECT_TRUE(mosaro_raise(editor, main));
  EXPECT_FALSE(mosaro_raise(editor, photo));
  EXPECT_FALSE(mosaro_raise(0, 0));

  desktop().activate(editor);
  loop->runPending();
  // Drops what the activation above recorded, so the two checks below see only the focusing.
  desktop().clearCalls();
  mosaro_focus_window(editor, main);
  EXPECT_EQ(actions("AXRaise"), 2) << "raised twice";
  EXPECT_TRUE(desktop().activations().empty()) << "already in front: nothing activated";

  // This window's application is not in front, so it is activated as well, and the window becomes
  // its main window.
  mosaro_focus_window(viewer, photo);
  EXPECT_EQ(desktop().frontmostPid(), viewer);
  EXPECT_EQ(desktop().app(viewer)->mainWindow, photo);

  mosaro_focus_window(4242, 1);  // nothing there: nothing happens
  mosaro_activate_app(editor);
  EXPECT_EQ(desktop().frontmostPid(), editor);
  mosaro_activate_app(-1);
}

TEST_F(CInterfaceTest, ActivatingTheLastApplicationNeedsOneStillRunning) {
  mosaro_activate_last_app();
  EXPECT_TRUE(desktop().activations().empty());
  engine->lastFrontPid = viewer;
  mosaro_activate_last_app();
  EXPECT_EQ(desktop().activations(), std::vector<std::int32_t>{viewer});
  desktop().terminate(viewer);
  mosaro_activate_last_app();
  // The remembered application is gone, so the third call adds nothing to the one activation
  // recorded before.
  EXPECT_EQ(desktop().activations().size(), 1u);
}

TEST_F(CInterfaceTest, KeysArePostedDownThenUpWithTheFlagsUnchanged) {
  mosaro_post_key(0x00, 0x100000);
  mosaro_post_key_to_pid(editor, 0x24, 0x20000 | 0x100000);
  // Key codes -1 and 70000 do not fit into 16 bits, and pid 0 names no process, so these three
  // calls post nothing. The two calls before them give a down and an up each, four events in all.
  mosaro_post_key(-1, 0);
  mosaro_post_key(70000, 0);
  mosaro_post_key_to_pid(0, 0x24, 0);
  const auto keys = desktop().postedKeys();
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_TRUE(keys[0].event.down);
  EXPECT_FALSE(keys[1].event.down);
  for (int i : {0, 1}) {
    EXPECT_EQ(keys[i].event.keyCode, 0);
    EXPECT_EQ(keys[i].event.flags, 0x100000u);
    // A key posted without a target carries no pid, unlike the pair sent to the editor.
    EXPECT_FALSE(keys[i].pid);
  }
  EXPECT_EQ(keys[2].pid, editor);
  EXPECT_EQ(keys[3].event.flags, 0x120000u);
}

TEST_F(CInterfaceTest, AppInfoComesFromTheBundle) {
  desktop().setBundleValue(platform::BundleKey::shortVersion, "2.4");
  desktop().setBundleValue(platform::BundleKey::version, "311");
  EXPECT_EQ(owned(mosaro_app_info()), R"({"version":"2.4","build":"311","updates":false})");
  // A missing value becomes an empty string, so the member itself is still there for the reader.
  desktop().setBundleValue(platform::BundleKey::version, std::nullopt);
  EXPECT_EQ(owned(mosaro_app_info()), R"({"version":"2.4","build":"","updates":false})");
}

TEST_F(CInterfaceTest, WithoutAnEngineEveryFunctionAnswersItsFailureValue) {
  engine.reset();
  // From here on the functions find no engine: those that return text answer a null pointer, and
  // the others answer false or do nothing.
  MosaroEngine::uninstall();
  EXPECT_EQ(mosaro_windows(), nullptr);
  EXPECT_EQ(mosaro_focused_window(), nullptr);
  EXPECT_EQ(mosaro_app_info(), nullptr);
  EXPECT_FALSE(mosaro_raise(editor, main));
  mosaro_init(&EventSink::callback);
  mosaro_focus_window(editor, main);
  mosaro_activate_app(editor);
  mosaro_activate_last_app();
  mosaro_post_key(0, 0);
  mosaro_free(nullptr);
  mosaro_live_frames("[[1,2,0,0,100,100]]");
  mosaro_live_end();
  mosaro_set_system_tiling(false);
  // True is the failure value here; the call before, which asked for false, had no engine to act
  // on.
  EXPECT_TRUE(mosaro_system_tiling());
  EXPECT_EQ(mosaro_inspect(editor), nullptr);
  EXPECT_FALSE(mosaro_press_menu_item(editor, "x"));
  // Runs anything the calls might have queued, so late effects would show in the three checks
  // below.
  loop->runPending();
  EXPECT_TRUE(EventSink::take().empty());
  EXPECT_TRUE(desktop().activations().empty());
  EXPECT_TRUE(desktop().postedKeys().empty());
}

TEST_F(CInterfaceTest, AnExceptionInsideAFunctionBecomesItsFailureValueAndALogLine) {
  // The second argument is the value to answer if the function throws; the exception is caught
  // inside and does not reach the C caller.
  const bool answer = cinterface::withEngine("mosaro_test", false, [](MosaroEngine&) -> bool {
    throw std::runtime_error("broken");
  });
  EXPECT_FALSE(answer);
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with("interface: mosaro_test failed: broken"));
}

TEST(JsonArguments, TextThatIsNotWhatIsExpectedReadsAsEmpty) {
  struct Row {
    const char* name;
    const char* text;
    std::string array;
    std::string object;
  };
  // Has to outlive the rows, because one of them keeps a pointer to its characters. 100000 nested
  // brackets are well-formed JSON, yet are rejected for their depth.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const Row rows[] = {
      {"null pointer", nullptr, "[]", "{}"},
      {"unclosed bracket", "[1, 2", "[]", "{}"},
      {"an array", "[1,\"a\"]", "[1,\"a\"]", "{}"},
      {"an object", "{\"a\":true}", "[]", "{\"a\":true}"},
      {"a bare number", "7", "[]", "{}"},
      {"nested too deep", deep.c_str(), "[]", "{}"},
      {"broken text inside", "[\"a\xFF\"]", "[\"a\xEF\xBF\xBD\"]", "{}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Both readers get each text, so valid JSON of the wrong kind is seen to read as empty: an
    // array gives {} as an object.
    EXPECT_EQ(cinterface::readJsonArray(row.text).dump(), row.array);
    EXPECT_EQ(cinterface::readJsonObject(row.text).dump(), row.object);
  }
}

TEST_F(CInterfaceTest, TheMainThreadIsTheLoopsOwner) {
  EXPECT_TRUE(mosaro_is_main_thread());
  // Starts as true, so the false checked below can only have come from the other thread.
  bool elsewhere = true;
  std::thread other([&] { elsewhere = mosaro_is_main_thread(); });
  other.join();
  EXPECT_FALSE(elsewhere);
}

// Class M: called from the library's thread, the work waits for the main thread and runs there.
TEST_F(CInterfaceTest, MainThreadFunctionsCalledElsewhereWaitForTheMainThread) {
  std::atomic<bool> returned = false;
  std::thread library([&] {
    mosaro_activate_app(viewer);
    returned = true;
  });
  // Uses the real clock, since the other thread does not follow virtual time. The deadline ends
  // the wait if no work ever arrives.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (loop->scheduler().pendingTasks() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  ASSERT_EQ(loop->scheduler().pendingTasks(), 1u) << "the work was handed to the main thread";
  EXPECT_FALSE(returned);
  EXPECT_TRUE(desktop().activations().empty()) << "nothing ran before the main thread did";
  // Runs the handed-over work on this thread until the caller has returned. Joining before this
  // would block for good, as the caller waits for work that only this thread can run.
  EXPECT_TRUE(loop->scheduler().pumpUntil([&] { return returned.load(); }, 10s));
  library.join();
  EXPECT_EQ(desktop().activations(), std::vector<std::int32_t>{viewer});
}

// Class C: the window list runs on the caller's thread while the main thread goes on.
TEST_F(CInterfaceTest, CallerThreadFunctionsRunWithoutTheMainThread) {
  engine->lastFrontPid = editor;
  std::string text;
  std::thread library([&] { text = owned(mosaro_windows()); });
  // The loop is not run while this waits, so the join would not end if the window list needed the
  // main thread. It also makes reading text afterwards free of a race.
  library.join();
  EXPECT_EQ(JsonValue::parse(text).size(), 2u);
}

}  // namespace
}  // namespace mosaro::host::testing
