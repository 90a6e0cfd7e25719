/*
 * Checks how JSON from the host becomes model records and how the records are written back. The
 * decode helper turns a text into a record through json::Reader, while errorOf does the same under
 * a made-up path and returns the message of the failure. For the record types the tests settle
 * which members are required, what defaults the others take, and which members are read but not
 * kept. Dumps are compared as whole strings, so the order of members and the form of numbers are
 * part of what is fixed here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "ModelTestSupport.h"
#include "common/Utf8.h"
#include "model/AppInfo.h"
#include "model/BuildInfo.h"
#include "model/DesktopInfo.h"
#include "model/DisplayMode.h"
#include "model/DisplayStatus.h"
#include "model/ScreenInfo.h"
#include "model/SizeLimits.h"
#include "model/WindowInfo.h"

namespace mosaro {
namespace {

using testing::decodeErrorOf;

// Reads without a path prefix; for texts that are expected to decode.
template <class Record>
Record decode(const char* text) {
  const json::Json value = json::parse(text);
  return Record::fromJson(json::Reader(value));
}

// The reader starts at the path "windows[3]", as if the record were an element of a larger
// message. Expected errors therefore begin with that prefix, followed by the member that failed.
template <class Record>
std::string errorOf(const char* text) {
  const json::Json value = json::parse(text);
  return decodeErrorOf([&] { Record::fromJson(json::Reader(value, "windows[3]")); });
}

// A null title counts as absent and gives the empty text, and the unknown member "path" is skipped
// without an error. The frame is given in integers but held in doubles, which is why the dump
// shows 25.0 for 25.
TEST(WindowInfo, OnlyIdsAndFrameAreRequired) {
  const auto window = decode<WindowInfo>(R"({"pid": 12, "wid": 345, "frame": {"x": 0, "y": 25, "w": 800, "h": 600},
                                            "title": null, "path": "ignored"})");
  EXPECT_EQ(window.pid, 12);
  EXPECT_EQ(window.wid, 345);
  // The key joins both ids, process first, with a colon.
  EXPECT_EQ(window.key(), "12:345");
  EXPECT_EQ(window.frame, Bounds(0, 25, 800, 600));
  EXPECT_EQ(window.bundle, "");
  EXPECT_EQ(window.app, "");
  EXPECT_EQ(window.title, "");
  EXPECT_FALSE(window.minimized || window.fullscreen || window.focused);
  // The dump writes the empty texts instead of leaving them out.
  EXPECT_EQ(json::dumpCompact(window.toJson()),
            R"({"pid":12,"wid":345,"bundle":"","app":"","title":"","frame":{"x":0.0,"y":25.0,"w":800.0,"h":600.0},)"
            R"("minimized":false,"fullscreen":false,"focused":false})");
}

// Types are not converted: a quoted number, 12.0 for an integer and 1 for a boolean are all
// refused, even where the value would fit. Inside the frame the path grows by one more step, so a
// missing height is reported as windows[3].frame.h.
TEST(WindowInfo, WrongOrMissingMembersFailNamingThePath) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"pid": 1, "wid": 2})", "windows[3].frame: missing"},
      {R"({"pid": "12", "wid": 2, "frame": {"x": 0, "y": 0, "w": 1, "h": 1}})", "windows[3].pid: expected an integer"},
      {R"({"pid": 12.0, "wid": 2, "frame": {"x": 0, "y": 0, "w": 1, "h": 1}})", "windows[3].pid: expected an integer"},
      {R"({"pid": 1, "frame": {"x": 0, "y": 0, "w": 1, "h": 1}})", "windows[3].wid: missing"},
      {R"({"pid": 1, "wid": 2, "frame": {"x": 0, "y": 0, "w": 1, "h": 1}, "minimized": 1})",
       "windows[3].minimized: expected a boolean"},
      {R"({"pid": 1, "wid": 2, "frame": {"x": 0, "y": 0, "w": 1}})", "windows[3].frame.h: missing"},
      {R"({"pid": 1, "wid": 2, "frame": {"x": 0, "y": 0, "w": 1, "h": 1}, "title": 7})",
       "windows[3].title: expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(errorOf<WindowInfo>(c.text), c.error) << c.text;
}

TEST(WindowInfo, OwnJsonFormReadsBackTheSameFields) {
  WindowInfo window;
  // Lies above 2147483647, the largest signed 32-bit value, so a narrower field would not bring it
  // back unchanged.
  window.pid = 4000000000;  // 64-bit in the library
  window.wid = 77;
  window.bundle = "com.example.editor";
  window.app = "Editor";
  window.title = "Отчёт — Editor";
  window.frame = Bounds(10.5, 20, 300, 200);
  // fullscreen stays false while its two neighbours are true, so mixing it up with either of them
  // changes the dump.
  window.minimized = true;
  window.focused = true;
  const json::Json out = window.toJson();
  const WindowInfo back = WindowInfo::fromJson(json::Reader(out));
  // Comparing dumps covers every member that toJson writes without naming them one by one.
  EXPECT_EQ(json::dumpCompact(back.toJson()), json::dumpCompact(out));
}

TEST(WindowInfo, IllFormedTextFromTheHostIsRepaired) {
  json::Json value = json::parse(R"({"pid": 1, "wid": 2, "frame": {"x": 0, "y": 0, "w": 1, "h": 1}})");
  // 0xC3 opens a two-byte sequence, but 0x28 is a plain "(" and cannot continue it. Only the stray
  // lead byte is replaced; the bracket survives. The bad bytes are put into the value directly, so
  // they do not pass through the parser.
  value["title"] = std::string("Bad \xC3\x28 title");
  // 0xFF occurs nowhere in well-formed UTF-8, so this one byte becomes one replacement character.
  value["app"] = std::string("App\xFF");
  const WindowInfo window = WindowInfo::fromJson(json::Reader(value));
  EXPECT_TRUE(text::isValidUtf8(window.title));
  EXPECT_EQ(window.title, "Bad \uFFFD( title");
  EXPECT_EQ(window.app, "App\uFFFD");
  // By default nlohmann::json throws when it dumps ill-formed UTF-8; text repaired while decoding
  // can be written out again.
  EXPECT_NO_THROW(json::dumpCompact(window.toJson()));
}

// The desktop key is returned beside the window, as the first half of a pair, and is not a part of
// the record. A null desktop gives the empty key, not an error.
TEST(WindowInfo, WindowOnAnotherDesktopCarriesItsDesktopKey) {
  const json::Json value =
      json::parse(R"({"pid": 1, "wid": 2, "frame": {"x": 0, "y": 0, "w": 1, "h": 1}, "desktop": "space-7"})");
  const auto [desktop, window] = WindowInfo::fromJsonWithDesktop(json::Reader(value));
  EXPECT_EQ(desktop, "space-7");
  EXPECT_EQ(window.wid, 2);
  const json::Json bare = json::parse(R"({"pid": 1, "wid": 2, "frame": {"x": 0, "y": 0, "w": 1, "h": 1}, "desktop": null})");
  EXPECT_EQ(WindowInfo::fromJsonWithDesktop(json::Reader(bare)).first, "");
}

// "scale" is accepted in the input yet missing from the dump, so decoding and dumping again is not
// lossless for members the record does not know. uuid and visible have no default; leaving one out
// fails the whole record.
TEST(ScreenInfo, DecodesAndDropsUnknownMembers) {
  const auto screen = decode<ScreenInfo>(
      R"({"id": 69733382, "uuid": "U-1", "name": "Studio", "builtin": false, "main": true, "scale": 2.0,
          "frame": {"x": 0, "y": 0, "w": 2560, "h": 1440}, "visible": {"x": 0, "y": 25, "w": 2560, "h": 1415}})");
  EXPECT_EQ(screen.id, 69733382);
  EXPECT_EQ(screen.uuid, "U-1");
  EXPECT_TRUE(screen.main);
  EXPECT_EQ(screen.visible, Bounds(0, 25, 2560, 1415));
  EXPECT_EQ(json::dumpCompact(screen.toJson()),
            R"({"id":69733382,"uuid":"U-1","name":"Studio","builtin":false,"main":true,)"
            R"("frame":{"x":0.0,"y":0.0,"w":2560.0,"h":1440.0},"visible":{"x":0.0,"y":25.0,"w":2560.0,"h":1415.0}})");
  EXPECT_EQ(errorOf<ScreenInfo>(R"({"id": 1, "frame": {"x": 0, "y": 0, "w": 1, "h": 1},
                                    "visible": {"x": 0, "y": 0, "w": 1, "h": 1}})"),
            "windows[3].uuid: missing");
  EXPECT_EQ(errorOf<ScreenInfo>(R"({"id": 1, "uuid": "u", "frame": {"x": 0, "y": 0, "w": 1, "h": 1}})"),
            "windows[3].visible: missing");
}

// Only the key is required. A null display reads like a missing one, while a fractional index is
// refused, not rounded.
TEST(DesktopInfo, OptionalMembersTakeTheirDefaults) {
  const auto desktop = decode<DesktopInfo>(R"({"key": "3F2A", "display": null})");
  EXPECT_EQ(desktop.key, "3F2A");
  EXPECT_EQ(desktop.display, "");
  EXPECT_EQ(desktop.index, 0);
  EXPECT_FALSE(desktop.fullscreen || desktop.current);
  const auto full = decode<DesktopInfo>(R"({"key": "k", "display": "U-1", "index": 2, "current": true})");
  EXPECT_EQ(json::dumpCompact(full.toJson()),
            R"({"key":"k","display":"U-1","index":2,"fullscreen":false,"current":true})");
  EXPECT_EQ(errorOf<DesktopInfo>(R"({"display": "U-1"})"), "windows[3].key: missing");
  EXPECT_EQ(errorOf<DesktopInfo>(R"({"key": "k", "index": 1.5})"), "windows[3].index: expected an integer");
}

// An app without a pid decodes to an empty optional, which is how an app that is not running is
// told apart. The path has no place in the record, but a path of the wrong type still fails the
// decoding.
TEST(AppInfo, InstalledAppHasNoProcessAndPathIsCheckedButDropped) {
  const auto installed = decode<AppInfo>(R"({"bundle": "com.example.mail", "name": "Mail", "path": "/usr/share/x"})");
  EXPECT_EQ(installed.bundle, "com.example.mail");
  EXPECT_EQ(installed.name, "Mail");
  EXPECT_FALSE(installed.pid.has_value());
  const auto running = decode<AppInfo>(R"({"bundle": "b", "pid": 321})");
  // Comparing an optional with a number also checks presence, since an empty optional equals no
  // value.
  EXPECT_EQ(running.pid, 321);
  EXPECT_EQ(errorOf<AppInfo>(R"({"bundle": "b", "path": 5})"), "windows[3].path: expected a string");
  EXPECT_EQ(errorOf<AppInfo>(R"({"bundle": "b", "pid": "321"})"), "windows[3].pid: expected an integer");
}

// Each axis is merged separately: 300 beats 250 in width while 400 beats 200 in height. A NaN in
// the argument loses to the number already held, so one bad value does not spread into the merged
// minimum.
TEST(SizeLimits, MinSizeMergeKeepsTheLargerOfEachAxis) {
  EXPECT_EQ(MinSize(300, 200).merge(MinSize(250, 400)), MinSize(300, 400));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const MinSize merged = MinSize(300, 200).merge(MinSize(nan, 100));
  EXPECT_EQ(merged, MinSize(300, 200));
  // Zero in a MaxSize means no limit on that axis, not a limit of zero.
  EXPECT_TRUE(MaxSize(0, 900).limitsHeight());
  EXPECT_FALSE(MaxSize(0, 900).limitsWidth());
}

TEST(SizeLimits, JsonIsATwoNumberArrayOfDoubles) {
  EXPECT_EQ(json::dumpCompact(MinSize(300, 200).toJson()), "[300.0,200.0]");
  EXPECT_EQ(json::dumpCompact(MaxSize(0, 900).toJson()), "[0.0,900.0]");
  // Elements after the second are ignored, whereas fewer than two are an error.
  const json::Json value = json::parse("[300, 200.5, 7]");
  EXPECT_EQ(MinSize::fromJson(json::Reader(value)), MinSize(300, 200.5));
  EXPECT_EQ(MaxSize::fromJson(json::Reader(value)), MaxSize(300, 200.5));
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"[300]", "minSizes.app: expected two numbers"},
      {R"([300, "200"])", "minSizes.app[1]: expected a number"},
      {R"({"w": 1})", "minSizes.app: expected an array"},
  };
  for (const auto& c : cases) {
    const json::Json in = json::parse(c.text);
    EXPECT_EQ(decodeErrorOf([&] { MinSize::fromJson(json::Reader(in, "minSizes.app")); }), c.error) << c.text;
  }
}

// The key is made of width, height and the refresh rate rounded to a whole number: 59.5 gives 60
// and 59.49 gives 59. The ending "hi" appears when pw is larger than w, as with 2880 against 1440.
// A missing pw takes the value of w, so such a mode gets no ending, and a missing rate counts as
// 0.
TEST(DisplayMode, DefaultsAndChoiceKeys) {
  struct Case {
    const char* text;
    const char* key;
  } cases[] = {
      {R"({"id": 1, "w": 1440, "h": 900, "pw": 2880, "hz": 60})", "1440\u00D7900@60hi"},
      {R"({"id": 1, "w": 1440, "h": 900, "pw": 1440, "hz": 60.0})", "1440\u00D7900@60"},
      {R"({"id": 1, "w": 1440, "h": 900})", "1440\u00D7900@0"},
      {R"({"id": 1, "w": 1920, "h": 1080, "hz": 59.5})", "1920\u00D71080@60"},
      {R"({"id": 1, "w": 1920, "h": 1080, "hz": 59.49})", "1920\u00D71080@59"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode<DisplayMode>(c.text).choiceKey(), c.key) << c.text;
  const auto mode = decode<DisplayMode>(R"({"id": 7, "w": 1440, "h": 900, "current": true, "ph": 1800})");
  EXPECT_EQ(mode.pw, 1440);
  EXPECT_EQ(mode.hz, 0);
  EXPECT_TRUE(mode.current);
  EXPECT_EQ(errorOf<DisplayMode>(R"({"id": 7, "w": 1440})"), "windows[3].h: missing");
  EXPECT_EQ(errorOf<DisplayMode>(R"({"id": 7, "w": 1440.5, "h": 900})"), "windows[3].w: expected an integer");
}

// builtinOnline is the one flag that starts out true. The anchors are decoded but left out of the
// dump, and an absent error is written as null instead of being dropped.
TEST(DisplayStatus, DecodesWithTheBuiltInScreenOnlineByDefault) {
  const auto empty = decode<DisplayStatus>("{}");
  EXPECT_TRUE(empty.builtinOnline);
  EXPECT_FALSE(empty.available || empty.builtinDisabled || empty.externalOnline);
  EXPECT_FALSE(empty.error.has_value());
  EXPECT_TRUE(empty.anchors.empty());
  EXPECT_EQ(json::dumpCompact(empty.toJson()),
            R"({"available":false,"builtinDisabled":false,"builtinOnline":true,"externalOnline":false,"error":null})");
  const auto full = decode<DisplayStatus>(
      R"({"anchors": ["A", "B"], "available": true, "builtinOnline": false, "error": "refused:-50", "policy": 1})");
  EXPECT_EQ(full.anchors, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(full.error, "refused:-50");
  EXPECT_EQ(json::dumpCompact(full.toJson()),
            R"({"available":true,"builtinDisabled":false,"builtinOnline":false,"externalOnline":false,)"
            R"("error":"refused:-50"})");
  EXPECT_EQ(errorOf<DisplayStatus>(R"({"anchors": ["A", 3]})"), "windows[3].anchors[1]: expected a string");
}

TEST(BuildInfo, NullAndEmptyReadAsDefaults) {
  const auto info = decode<BuildInfo>(R"({"version": "1.4", "build": "212", "updates": true})");
  EXPECT_EQ(info.version, "1.4");
  EXPECT_EQ(info.build, "212");
  EXPECT_TRUE(info.updates);
  // A null in place of the whole record is read like an empty object.
  for (const char* text : {"null", "{}"}) {
    const auto none = decode<BuildInfo>(text);
    EXPECT_EQ(none.version, "");
    EXPECT_FALSE(none.updates);
  }
  // Leniency ends at null and absent: a member that is present must have the right type.
  EXPECT_EQ(errorOf<BuildInfo>(R"({"updates": "yes"})"), "windows[3].updates: expected a boolean");
}

}  // namespace
}  // namespace mosaro
