/*
 * Pins the exact JSON text that overlay and toast records turn into. Each test fills records by
 * hand, runs them through toJson and the compact dump, and compares the result with a literal
 * string. Because nothing is parsed back, member order, left-out members and the form of numbers
 * all count: a reordered member fails even though it means the same.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "json/Json.h"
#include "native/DesktopOverlay.h"
#include "native/Toast.h"

namespace mosaro {
namespace {

std::string written(const json::Json& value) { return json::dumpCompact(value); }

TEST(RecordsSentTest, OverlaysWriteOnlyTheMembersThatSaySomething) {
  DesktopOverlay knob;
  knob.id = "knob-0";
  knob.kind = "knob";
  knob.frame = Bounds(710, 440, 20, 20);

  // The later overlays are copies, so the frame set on the knob reaches every row and only the
  // members set below differ.
  DesktopOverlay divider = knob;
  divider.id = "div-1";
  divider.kind = "divider";
  divider.axis = "x";
  divider.windows = {101, 202};

  DesktopOverlay stack = knob;
  stack.id = "stack-2";
  stack.kind = "stack";
  stack.axis = "y";
  stack.apps = {{"com.example.mail", 2, true}, {"com.example.notes", 1, false}};
  stack.windows = {12, 7};
  stack.windowApps = {{12, "com.example.mail"}, {7, "com.example.notes"}};
  stack.inside = true;

  // Differs from `stack` in this one member, which shows that a false `inside` is left out and not
  // written as false.
  DesktopOverlay outside = stack;
  outside.inside = false;

  const struct {
    const char* name;
    DesktopOverlay overlay;
    const char* json;
  } rows[] = {
      {"knob", knob, R"({"id":"knob-0","kind":"knob","frame":{"x":710.0,"y":440.0,"w":20.0,"h":20.0},"windows":[]})"},
      {"divider", divider,
       R"({"id":"div-1","kind":"divider","frame":{"x":710.0,"y":440.0,"w":20.0,"h":20.0},"axis":"x","windows":[101,202]})"},
      {"stack inside", stack,
       R"({"id":"stack-2","kind":"stack","frame":{"x":710.0,"y":440.0,"w":20.0,"h":20.0},"axis":"y",)"
       R"("apps":[{"bundle":"com.example.mail","count":2,"front":true},{"bundle":"com.example.notes","count":1,"front":false}],)"
       R"("windows":[12,7],"windowApps":{"12":"com.example.mail","7":"com.example.notes"},"inside":true})"},
      {"stack outside", outside,
       R"({"id":"stack-2","kind":"stack","frame":{"x":710.0,"y":440.0,"w":20.0,"h":20.0},"axis":"y",)"
       R"("apps":[{"bundle":"com.example.mail","count":2,"front":true},{"bundle":"com.example.notes","count":1,"front":false}],)"
       R"("windows":[12,7],"windowApps":{"12":"com.example.mail","7":"com.example.notes"}})"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(written(row.overlay.toJson()), row.json);
  }
}

TEST(RecordsSentTest, ToastsAlwaysCarryTextButtonsClosableAndAFloatingTimeout) {
  Toast bare;
  bare.id = "t1";
  bare.closable = false;
  // Set from a whole number but expected as 8.0, so a reader sees a floating value whatever was
  // assigned.
  bare.timeout = 8;
  EXPECT_EQ(written(bare.toJson()), R"({"id":"t1","text":"","buttons":[],"closable":false,"timeout":8.0})");

  ToastOption option;
  option.id = "grid";
  option.title = "Grid";
  // The second tile has no tint and its object ends after `h`. A tint of 0, as in `picture` below,
  // is a value and is written.
  option.tiles = {ToastTile{Bounds(0, 0, 0.5, 1), 2}, ToastTile{Bounds(0.5, 0, 0.5, 1), std::nullopt}};
  ToastOption plain;
  plain.id = "none";
  plain.title = "Keep";
  plain.subtitle = "as it is";

  Toast full;
  full.id = "choose";
  full.title = "New display";
  full.text = "Pick a preset";
  full.icon = "display";
  full.buttons = {{"ok", "Apply"}, {"later", "Later"}};
  full.options = {option, plain};
  full.picture = {ToastTile{Bounds(0, 0, 1, 1), 0}};
  full.check = ToastControl{"remember", "Remember"};
  // Zero is written as 0.0, not left out. `closable` is not set on this toast, so the true in the
  // expected text is the default.
  full.timeout = 0;
  EXPECT_EQ(written(full.toJson()),
            R"({"id":"choose","title":"New display","text":"Pick a preset","icon":"display",)"
            R"("buttons":[{"id":"ok","title":"Apply"},{"id":"later","title":"Later"}],)"
            R"("options":[{"id":"grid","title":"Grid","tiles":[{"x":0.0,"y":0.0,"w":0.5,"h":1.0,"tint":2},)"
            R"({"x":0.5,"y":0.0,"w":0.5,"h":1.0}],"selected":false},)"
            R"({"id":"none","title":"Keep","subtitle":"as it is","tiles":[],"selected":false}],)"
            R"("picture":[{"x":0.0,"y":0.0,"w":1.0,"h":1.0,"tint":0}],"check":{"id":"remember","title":"Remember"},)"
            R"("closable":true,"timeout":0.0})");
}

}  // namespace
}  // namespace mosaro
