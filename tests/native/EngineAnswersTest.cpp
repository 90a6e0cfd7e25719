/*
 * Checks how the engine turns the host's JSON answers into records, and what it does with a
 * missing, null or malformed answer. A test places an answer in the fake host under a function's
 * name, calls the matching engine method, and compares the result or expects a DecodeError. A list
 * may be missing, while single answers differ: some become an empty result and others must exist.
 * The shared fixture checks after each test that the host's buffers were released, including those
 * whose decoding failed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "BridgeFixture.h"

namespace mosaro::testing {
namespace {

using EngineAnswersTest = BridgeTest;

// The second record leaves out its title, application, bundle and focus, and has a fractional x,
// so one answer covers both a full record and the defaults.
constexpr const char* kTwoWindows =
    R"([{"pid":10,"wid":101,"bundle":"com.example.mail","app":"Mail","title":"Inbox",)"
    R"("frame":{"x":0,"y":25,"w":720,"h":875},"focused":true},)"
    R"({"pid":11,"wid":202,"frame":{"x":720.5,"y":25,"w":720,"h":875},"minimized":true}])";

TEST_F(EngineAnswersTest, WindowsAreDecodedInTheHostsOrder) {
  host.answer("mosaro_windows", kTwoWindows);
  const std::vector<WindowInfo> windows = engine->windows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].key(), "10:101");
  EXPECT_EQ(windows[0].bundle, "com.example.mail");
  EXPECT_EQ(windows[0].title, "Inbox");
  EXPECT_TRUE(windows[0].focused);
  EXPECT_EQ(windows[1].key(), "11:202");
  EXPECT_EQ(windows[1].frame, Bounds(720.5, 25, 720, 875));
  EXPECT_TRUE(windows[1].minimized);
  // A text missing from the record is decoded as empty and is not an error.
  EXPECT_EQ(windows[1].app, "");
}

// Every query that answers a list, with the size of the list decoded from a one-element answer.
struct ListQuery {
  const char* function;
  // Returns just the size, so that queries with different record types fit into one table.
  std::function<std::size_t(Engine&)> ask;
  const char* oneElement;
};

// The shape test below covers a list query only if it has a row here. The element must be one the
// query accepts; it need not be complete, as the desktop with nothing but a key shows.
const ListQuery kListQueries[] = {
    {"mosaro_windows", [](Engine& e) { return e.windows().size(); },
     R"([{"pid":1,"wid":2,"frame":{"x":0,"y":0,"w":1,"h":1}}])"},
    {"mosaro_screens", [](Engine& e) { return e.screens().size(); },
     R"([{"id":1,"uuid":"U","frame":{"x":0,"y":0,"w":9,"h":9},"visible":{"x":0,"y":1,"w":9,"h":8},"scale":2}])"},
    {"mosaro_desktops", [](Engine& e) { return e.desktops().size(); }, R"([{"key":"space-3"}])"},
    {"mosaro_running_apps", [](Engine& e) { return e.runningApps().size(); },
     R"([{"bundle":"b","name":"B","pid":4,"path":"/x"}])"},
    {"mosaro_installed_apps", [](Engine& e) { return e.installedApps().size(); }, R"([{"bundle":"b","path":"/x"}])"},
    {"mosaro_windows_elsewhere", [](Engine& e) { return e.windowsElsewhere().size(); },
     R"([{"pid":1,"wid":2,"frame":{"x":0,"y":0,"w":1,"h":1},"desktop":"space-9"}])"},
    {"mosaro_display_modes", [](Engine& e) { return e.displayModes(1).size(); }, R"([{"id":3,"w":1440,"h":900}])"},
    {"mosaro_system_languages", [](Engine& e) { return e.systemLanguages().size(); }, R"(["ru-RU"])"},
};

TEST_F(EngineAnswersTest, AListQueryAnsweredByNullGivesAnEmptyListAndAnyOtherShapeFails) {
  for (const ListQuery& query : kListQueries) {
    SCOPED_TRACE(query.function);
    // No answer at all and the JSON text null are two different cases, and both must give an empty
    // list.
    host.answer(query.function, std::nullopt);
    EXPECT_EQ(query.ask(*engine), 0u);
    host.answer(query.function, "null");
    EXPECT_EQ(query.ask(*engine), 0u);
    host.answer(query.function, "[]");
    EXPECT_EQ(query.ask(*engine), 0u);
    host.answer(query.function, query.oneElement);
    EXPECT_EQ(query.ask(*engine), 1u);
    // Three kinds of damage follow: a record where a list belongs, an element of the wrong type,
    // and text that is not complete JSON. Callers see the same exception type for all three.
    host.answer(query.function, "{}");
    EXPECT_THROW(query.ask(*engine), json::DecodeError);
    host.answer(query.function, "[1]");
    EXPECT_THROW(query.ask(*engine), json::DecodeError);
    host.answer(query.function, "[{");
    EXPECT_THROW(query.ask(*engine), json::DecodeError);
  }
}

TEST_F(EngineAnswersTest, ADecodingErrorNamesWhereTheAnswerIsWrongAfterTheBufferWasReleased) {
  // In the second record the pid is written 1.0. Its value is whole, but it is not written as an
  // integer, and that is enough to reject it.
  host.answer("mosaro_windows", R"([{"pid":1,"wid":2,"frame":{"x":0,"y":0,"w":1,"h":1}},{"pid":1.0,"wid":3}])");
  try {
    engine->windows();
    FAIL() << "a fractional pid must fail";
  } catch (const json::DecodeError& error) {
    // The path counts elements from zero, so the second record is windows[1].
    EXPECT_EQ(error.path(), "windows[1].pid");
  }
  // Checked while the engine still exists, which shows that the buffer was released as the
  // exception passed and not when the engine was destroyed.
  EXPECT_EQ(host.liveBuffers(), 0u);
}

TEST_F(EngineAnswersTest, RecordsOfTheOtherListsKeepWhatTheHostSaid) {
  host.answer("mosaro_windows_elsewhere",
              R"([{"pid":1,"wid":2,"frame":{"x":0,"y":0,"w":1,"h":1},"desktop":"space-9"},)"
              R"({"pid":1,"wid":3,"frame":{"x":0,"y":0,"w":1,"h":1},"desktop":null}])");
  const auto elsewhere = engine->windowsElsewhere();
  ASSERT_EQ(elsewhere.size(), 2u);
  EXPECT_EQ(elsewhere[0].first, "space-9");
  EXPECT_EQ(elsewhere[0].second.key(), "1:2");
  // A window whose desktop is null stays in the list, with an empty key.
  EXPECT_EQ(elsewhere[1].first, "");

  host.answer("mosaro_display_modes", R"([{"id":3,"w":1440,"h":900,"pw":2880,"ph":1800,"hz":60.0,"current":true}])");
  // The display number is above 2^31 and has to reach the host unchanged, as the list of calls at
  // the end confirms.
  const auto modes = engine->displayModes(4'000'000'001);
  ASSERT_EQ(modes.size(), 1u);
  // The mode has 2880 pixels for 1440 points, twice as many, and its key ends in "hi"; the rate of
  // 60.0 is written without decimals.
  EXPECT_EQ(modes[0].choiceKey(), "1440×900@60hi");
  EXPECT_TRUE(modes[0].current);

  host.answer("mosaro_installed_apps", R"([{"bundle":"com.example.notes","name":"Notes","path":"/opt/notes"}])");
  const auto apps = engine->installedApps();
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(apps[0].name, "Notes");
  // An application that has no pid in the answer keeps it unset, so it cannot be mistaken for
  // process 0.
  EXPECT_FALSE(apps[0].pid.has_value());

  host.answer("mosaro_system_languages", R"(["ru-RU","en"])");
  EXPECT_EQ(engine->systemLanguages(), (std::vector<std::string>{"ru-RU", "en"}));

  EXPECT_EQ(host.takeCalls(), (std::vector<HostCall>{{"mosaro_windows_elsewhere", {}},
                                                     {"mosaro_display_modes", {"4000000001"}},
                                                     {"mosaro_installed_apps", {}},
                                                     {"mosaro_system_languages", {}}}));
}

TEST_F(EngineAnswersTest, SingleAnswersFollowTheirOwnRuleForNull) {
  host.answer("mosaro_focused_window", std::nullopt);
  // Having no focused window is a normal state, so null gives no value here, while an answer of
  // another shape still fails.
  EXPECT_FALSE(engine->focusedWindow());
  host.answer("mosaro_focused_window", "null");
  EXPECT_FALSE(engine->focusedWindow());
  host.answer("mosaro_focused_window", R"({"pid":5,"wid":6,"frame":{"x":0,"y":0,"w":1,"h":1}})");
  EXPECT_EQ(engine->focusedWindow()->key(), "5:6");
  host.answer("mosaro_focused_window", "[]");
  EXPECT_THROW(engine->focusedWindow(), json::DecodeError);

  for (const char* missing : {"", "null", "[]", "true"}) {
    SCOPED_TRACE(missing);
    // The row without text is sent as no answer at all; the other rows are sent as they stand. The
    // display status has no empty form, so all of them must fail.
    host.answer("mosaro_display_status", *missing ? std::optional<std::string>(missing) : std::nullopt);
    EXPECT_THROW(engine->displayStatus(), json::DecodeError);
  }
  host.answer("mosaro_display_status", R"({"policy":1,"externalOnline":true,"error":"refused:-50"})");
  const DisplayStatus status = engine->displayStatus();
  // The answer does not mention builtinOnline, so this value is the record's default, which is
  // true.
  EXPECT_TRUE(status.builtinOnline);
  EXPECT_TRUE(status.externalOnline);
  EXPECT_EQ(status.error, "refused:-50");

  for (const char* none : {"", "null"}) {
    host.answer("mosaro_app_info", *none ? std::optional<std::string>(none) : std::nullopt);
    // Unlike the display status, missing build information is accepted and gives empty texts with
    // updates off.
    const BuildInfo build = engine->buildInfo();
    EXPECT_EQ(build.version, "");
    EXPECT_EQ(build.build, "");
    EXPECT_FALSE(build.updates);
  }
  host.answer("mosaro_app_info", R"({"version":"2.1","build":"310","updates":true})");
  EXPECT_EQ(engine->buildInfo().build, "310");
  // Valid JSON, but a bare text where a record is expected.
  host.answer("mosaro_app_info", R"("2.1")");
  EXPECT_THROW(engine->buildInfo(), json::DecodeError);
}

TEST_F(EngineAnswersTest, DiagnosticAnswersComeBackUnchangedAndMustExist) {
  const std::string inspection = R"({"pid":7,"windows":[{"title":"A","role":"AXWindow"}],"menus":[]})";
  host.answer("mosaro_inspect", inspection);
  // Diagnostics are not decoded into a record of their own. The parsed JSON is passed on whole, so
  // it is compared as JSON.
  EXPECT_EQ(engine->inspect(7), json::Json::parse(inspection));
  host.answer("mosaro_bench_frames", R"({"steps":3,"ms":[1.5,2,3]})");
  EXPECT_EQ(engine->benchFrames(7, 3)["ms"][0], 1.5);
  host.answer("mosaro_inspect", std::nullopt);
  EXPECT_THROW(engine->inspect(7), json::DecodeError);
  host.answer("mosaro_bench_frames", std::nullopt);
  EXPECT_THROW(engine->benchFrames(7, 3), json::DecodeError);
  EXPECT_EQ(host.takeCalls(), (std::vector<HostCall>{{"mosaro_inspect", {"7"}},
                                                     {"mosaro_bench_frames", {"7", "3"}},
                                                     {"mosaro_inspect", {"7"}},
                                                     {"mosaro_bench_frames", {"7", "3"}}}));
}

TEST_F(EngineAnswersTest, SizeLimitsAreMappedByWindowNumberSkippingNamesThatAreNoNumbers) {
  // "abc" is no number and "7x" is one only in part, so both names are skipped. The third value of
  // window 202 is ignored, and window 303, which was asked for but not answered, is simply absent
  // from the map.
  host.answer("mosaro_window_minimums", R"({"101":[300,200],"abc":[1,2],"202":[400.5,250,9],"7x":[1,1]})");
  const auto minimums = engine->windowMinimums({101, 202, 303});
  EXPECT_EQ(minimums, (std::map<std::int64_t, MinSize>{{101, MinSize(300, 200)}, {202, MinSize(400.5, 250)}}));

  host.answer("mosaro_window_maximums", R"({"101":[0,900]})");
  // A limit of 0 is kept as the host gave it and does not drop the entry.
  EXPECT_EQ(engine->windowMaximums({101}), (std::map<std::int64_t, MaxSize>{{101, MaxSize(0, 900)}}));
  host.answer("mosaro_window_maximums", std::nullopt);
  EXPECT_TRUE(engine->windowMaximums({101}).empty());
  host.answer("mosaro_window_maximums", "null");
  EXPECT_TRUE(engine->windowMaximums({}).empty());

  // Leniency ends with the names: under a valid number, a value that is not a pair of numbers
  // fails the whole answer, and so does a list in place of the record.
  for (const char* wrong : {R"({"101":300})", R"({"101":[300]})", R"({"101":["300",2]})", "[]"}) {
    SCOPED_TRACE(wrong);
    host.answer("mosaro_window_minimums", wrong);
    EXPECT_THROW(engine->windowMinimums({101}), json::DecodeError);
  }
  // The calls are counted from the start of the test, so index 2, not checked here, is the second
  // request for the maximums of window 101.
  EXPECT_EQ(host.calls()[0], (HostCall{"mosaro_window_minimums", {"[101,202,303]"}}));
  EXPECT_EQ(host.calls()[1], (HostCall{"mosaro_window_maximums", {"[101]"}}));
  EXPECT_EQ(host.calls()[3], (HostCall{"mosaro_window_maximums", {"[]"}}));
}

TEST_F(EngineAnswersTest, AnIconIsCopiedByItsLengthAndNullGivesNoneWithoutReadingTheLength) {
  // The buffer holds six bytes but the stated length is four, so the last two must not appear in
  // the icon.
  host.answerIcon(std::string("\x89PNG\r\n", 6), 4);
  const auto icon = engine->appIcon("com.example.mail");
  ASSERT_TRUE(icon);
  EXPECT_EQ(*icon, (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));

  host.answerIcon(std::nullopt, 0);
  EXPECT_FALSE(engine->appIcon("com.example.none"));

  // A negative length is reported as a decoding error and never used as a size.
  host.answerIcon(std::string("abc"), -1);
  EXPECT_THROW(engine->appIcon("com.example.bad"), json::DecodeError);

  // The tests pass only a bundle name; the engine adds the second argument, 64, by itself.
  EXPECT_EQ(host.takeCalls(), (std::vector<HostCall>{{"mosaro_app_icon", {"com.example.mail", "64"}},
                                                     {"mosaro_app_icon", {"com.example.none", "64"}},
                                                     {"mosaro_app_icon", {"com.example.bad", "64"}}}));
}

}  // namespace
}  // namespace mosaro::testing
