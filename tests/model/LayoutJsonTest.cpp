/*
 * Verifies that a Layout and its tree of zones and splits survive the trip through JSON, and that
 * bad input is reported with its exact path. Reading is lenient about absent, null and some legacy
 * members but strict about wrong types, while writing keeps a fixed member order and leaves out
 * optional members at their defaults. The tests compare whole strings, so a change of order, of
 * number format or of a default breaks them. Further cases cover generated ids, the depth limit,
 * repair of ill-formed text, snapshots for saving and writing during process exit.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "ModelTestSupport.h"
#include "common/Utf8.h"
#include "json/Ids.h"
#include "model/ConfigSnapshot.h"
#include "model/Layout.h"

namespace mosaro {
namespace {

using testing::decodeErrorOf;

// Reads without a path prefix; a decode error passes through to the caller. Tests that check error
// paths build the reader themselves.
Layout read(const std::string& text) {
  const json::Json value = json::parse(text);
  return Layout::fromJson(json::Reader(value));
}

// Written again from an exit handler; plain pointers, which outlive every destructor.
const Layout* presetAtExit = nullptr;
// An exit handler takes no arguments and the lambda for it can't capture, so the handler gets its
// data through these two globals. They are set in the child process before it exits.
const std::string* textAtExit = nullptr;

// The program writes the saves still pending when it ends through exit() (its X server gone), after the
// function statics first used during the run are destroyed: the value names must still be written.
TEST(LayoutJsonDeathTest, APresetWrittenAtExitKeepsItsValueNames) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, where the names are first used below
  // Exit handlers and the destructors of function statics run in reverse order of registration.
  // The handler is registered before the first read and write, so statics created by those are
  // already destroyed when it runs. It writes the preset once more and leaves through _exit, with
  // 0 if the text is the same and 3 if not.
  EXPECT_EXIT(
      {
        std::atexit([] {
          // Whatever was freed before this handler runs is handed out again and wiped, as the exit
          // of a busy program does to it.
          for (std::size_t size = 16; size <= 512; size += 8) {
            // The blocks are kept and not freed, so that each call yields different memory: 63
            // sizes with eight blocks each. Text that still pointed into freed memory would then
            // read as zeros.
            for (int i = 0; i < 8; ++i) std::memset(std::malloc(size), 0, size);
          }
          ::_exit(json::dumpCompact(presetAtExit->toJson()) == *textAtExit ? 0 : 3);
        });
        textAtExit = new std::string(
            R"({"id":"m1","name":"Work","root":{"type":"split","id":"s1","weight":1.0,"axis":"column","children":[)"
            R"({"type":"zone","id":"z1","weight":1.0,"apps":[],"stackSide":"left"},)"
            R"({"type":"zone","id":"z2","weight":1.0,"apps":[]}]},"display":"builtin",)"
            R"("auto":"externalConnected","collapseEmpty":true,"gap":8.0,"autoName":false})");
        presetAtExit = new Layout(read(*textAtExit));
        std::exit(json::dumpCompact(presetAtExit->toJson()) == *textAtExit ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(LayoutJson, StoredPresetsComeBackByteForByte) {
  const std::string presets[] = {
      // Every optional member present, nested splits, places and titles in their own order.
      R"({"id":"m1abc0","name":"Work","root":{"type":"split","id":"s1","weight":1.0,"axis":"row","children":[)"
      R"({"type":"zone","id":"z1","weight":2.0,"apps":["com.example.editor","com.example.term"],"stack":false,)"
      R"("stackSide":"left","stackPos":0.25,"stackIn":true,"places":{"com.example.term":[0.0,0.5,1.0,1.0],)"
      R"("com.example.editor":[0.1,0.0,0.9,0.5]},"titles":{"com.example.term":"build","com.example.editor":"notes"}},)"
      R"({"type":"split","id":"s2","weight":1.0,"axis":"column","children":[{"type":"zone","id":"z2","weight":1.0,)"
      R"("apps":[]},{"type":"zone","id":"z3","weight":0.5,"apps":["com.example.mail"]}]}]},"display":"external",)"
      R"("auto":"externalConnected","collapseEmpty":false,"gap":12.5,"desktop":"space-3","saveEdits":true,)"
      R"("edgeFollow":false,"autoName":true,"unusedSince":"2026-01-15T10:20:30.123456"})",
      // Defaults only: optional members absent, 8.0 kept as 8.0.
      R"({"id":"a","name":"Плитки · Почта","root":{"type":"zone","id":"z","weight":1.0,"apps":[]},)"
      R"("display":"main","auto":"never","collapseEmpty":true,"gap":8.0,"autoName":false})",
      R"({"id":"b","name":"Laptop","root":{"type":"zone","id":"z","weight":1.0,"apps":["x"]},)"
      R"("display":"builtin","auto":"builtinOnly","collapseEmpty":true,"gap":0.0,"autoName":false,)"
      R"("unusedSince":"2026-01-15T10:20:30.120"})",
  };
  // In the first preset, places and titles list their two applications in opposite orders, neither
  // of which may be sorted on the way. The fraction of a second keeps its length, three digits or
  // six.
  for (const std::string& text : presets) {
    const Layout layout = read(text);
    EXPECT_EQ(json::dumpCompact(layout.toJson()), text);
    // The indented form the configuration file uses survives as well.
    const std::string indented = json::dumpIndented(json::parse(text));
    // The indented text is read back and written again, so both forms must lead to the same
    // layout.
    EXPECT_EQ(json::dumpIndented(read(indented).toJson()), indented);
    // A save writes a snapshot on its own thread: the same bytes, and no node shared with the original.
    Layout copy = snapshotOf(layout);
    EXPECT_EQ(json::dumpCompact(copy.toJson()), text);
    // Changes a list, a map and the weight of the root in the copy. If any node were shared, the
    // original would no longer give the stored text in the check below. In the presets with a
    // single zone, front and back are the same node.
    copy.zones().front()->apps.push_back("com.example.other");
    copy.zones().back()->titles.set("com.example.other", "x");
    copy.root->weight = 3;
    EXPECT_EQ(json::dumpCompact(layout.toJson()), text);
  }
}

TEST(LayoutJson, OnlyARootReadsWithEveryDefault) {
  // With a fixed clock the start of the generated id is known in advance. Passing nullptr
  // afterwards removes the fixed clock, which would otherwise affect the tests that follow.
  json::setIdClock([] { return std::int64_t{1700000000000000}; });
  const Layout layout = read(R"({"root": {"type": "zone", "id": "z"}})");
  json::setIdClock(nullptr);
  EXPECT_EQ(layout.name, "Плитки");
  // Only the prefix is compared, as the time is followed by a part that keeps ids apart.
  EXPECT_TRUE(layout.id.starts_with(json::base36(1700000000000000)));
  EXPECT_EQ(layout.display, DisplayTarget::main);
  EXPECT_EQ(layout.autoApply, AutoApply::never);
  EXPECT_TRUE(layout.collapseEmpty);
  EXPECT_EQ(layout.gap, 8.0);
  EXPECT_FALSE(layout.saveEdits);
  EXPECT_TRUE(layout.edgeFollow);
  // The name was absent and took the default, which counts as an automatic one; that is why
  // autoName is on.
  EXPECT_TRUE(layout.autoName);
  EXPECT_FALSE(layout.desktop.has_value());
  EXPECT_FALSE(layout.unusedSince.has_value());
  EXPECT_TRUE(layout.pins.empty());
  const ZoneNode& zone = *layout.root->asZone();
  EXPECT_EQ(zone.weight, 1.0);
  EXPECT_TRUE(zone.stack);
  EXPECT_EQ(zone.stackSide, StackSide::automatic);
  EXPECT_EQ(zone.stackPosition, 0.5);
  EXPECT_FALSE(zone.stackInside);
  // Null members read like absent ones.
  const Layout nulls = read(R"({"name": null, "gap": null, "collapseEmpty": null, "display": null,
                                "root": {"id": "z", "apps": null, "stack": null, "weight": null}})");
  EXPECT_EQ(nulls.name, "Плитки");
  EXPECT_EQ(nulls.gap, 8.0);
  EXPECT_TRUE(nulls.collapseEmpty);
  // The node has no type member and is read as a zone, so asZone is valid here.
  EXPECT_TRUE(nulls.root->asZone()->stack);
}

TEST(LayoutJson, NewIdsFollowTheClockAndNeverRepeat) {
  // 36 * 36 is written 100 in base 36, which makes the time prefix easy to recognise. Both ids are
  // made at the same instant, so what tells them apart can't be the clock.
  json::setIdClock([] { return std::int64_t{36 * 36}; });
  const std::string first = newNodeId();
  const std::string second = newNodeId();
  json::setIdClock(nullptr);
  EXPECT_TRUE(first.starts_with("100"));
  EXPECT_TRUE(second.starts_with("100"));
  EXPECT_NE(first, second);
  EXPECT_NE(ZoneNode().id, ZoneNode().id);
}

TEST(LayoutJson, OldAutomaticNamesSetAutoNameUnlessItIsStored) {
  struct Case {
    const char* json;
    bool autoName;
  } cases[] = {
      {R"({"root": {}})", true},
      {R"({"name": "Плитки", "root": {}})", true},
      {R"({"name": "Плитки · Почта, Заметки", "root": {}})", true},
      {R"({"name": "Плитки · ", "root": {}})", true},
      {R"({"name": "Плитки · a\nb", "root": {}})", false},
      {R"({"name": "Новые плитки", "root": {}})", true},
      {R"({"name": "Новые плитки 12", "root": {}})", true},
      {R"({"name": "Новые плитки a", "root": {}})", false},
      {R"({"name": "Новые плитки ", "root": {}})", false},
      {R"({"name": "Новые плитки ١٢", "root": {}})", false},
      {R"({"name": "плитки", "root": {}})", false},
      {R"({"name": "Плитки2", "root": {}})", false},
      {R"({"name": "Work", "root": {}})", false},
      {R"({"name": "Work", "autoName": true, "root": {}})", true},
      {R"({"name": "Плитки", "autoName": false, "root": {}})", false},
  };
  // Without a stored autoName the name decides. It counts as automatic when it is the default word
  // alone, that word with the dot separator and one line of anything, or the "new" form with an
  // optional number in ASCII digits. A line break, other digits, a trailing space without a number
  // or a lower-case first letter make it a name of the user's own. A stored autoName overrides the
  // name in both directions.
  for (const auto& c : cases) EXPECT_EQ(read(c.json).autoName, c.autoName) << c.json;
}

TEST(LayoutJson, ZonesWriteOnlyWhatDiffersFromTheDefaults) {
  struct Case {
    const char* name;
    ZoneFields fields;
    const char* json;
  } cases[] = {
      {"defaults", {.id = "z"}, R"({"type":"zone","id":"z","weight":1.0,"apps":[]})"},
      {"position", {.id = "z", .stackPosition = 0.25}, R"({"type":"zone","id":"z","weight":1.0,"apps":[],"stackPos":0.25})"},
      {"side", {.id = "z", .stackSide = StackSide::top}, R"({"type":"zone","id":"z","weight":1.0,"apps":[],"stackSide":"top"})"},
      {"no stacking", {.id = "z", .weight = 3, .stack = false}, R"({"type":"zone","id":"z","weight":3.0,"apps":[],"stack":false})"},
  };
  // Type, id, weight and apps are written even at their defaults; stack, stackSide and stackPos
  // appear only when changed. The id is given in each row because a generated one could not be
  // compared.
  for (const auto& c : cases) EXPECT_EQ(json::dumpCompact(ZoneNode(c.fields).toJson()), c.json) << c.name;
}

TEST(LayoutJson, LegacyAndLenientZoneMembers) {
  struct Case {
    const char* json;
    double position;
    StackSide side;
  } cases[] = {
      {R"({"stackAlign": "end"})", 1.0, StackSide::automatic},
      {R"({"stackAlign": "start"})", 0.0, StackSide::automatic},
      {R"({"stackAlign": "middle"})", 0.5, StackSide::automatic},
      {R"({"stackAlign": "end", "stackPos": 0.3})", 0.3, StackSide::automatic},
      {R"({"stackPos": 1})", 1.0, StackSide::automatic},
      {R"({"stackSide": "diagonal"})", 0.5, StackSide::automatic},
      {R"({"stackSide": 4})", 0.5, StackSide::automatic},
      {R"({"stackSide": "right"})", 0.5, StackSide::right},
  };
  // The older stackAlign maps start, middle and end to 0, 0.5 and 1, and stackPos wins when both
  // are present. An unknown stackSide, even of a wrong type, falls back to automatic, whereas an
  // unknown display or axis is an error.
  for (const auto& c : cases) {
    const json::Json value = json::parse(c.json);
    const ZonePtr zone = ZoneNode::fromJson(json::Reader(value));
    EXPECT_EQ(zone->stackPosition, c.position) << c.json;
    EXPECT_EQ(zone->stackSide, c.side) << c.json;
  }
}

// Only the exact text "split" makes a split. Case matters, and another type is read as a zone
// without complaint, its children ignored.
TEST(LayoutJson, NodeTypeOtherThanSplitReadsAsAZone) {
  for (const char* json : {R"({"type": "zone"})", R"({"type": "Split"})", R"({"type": 3})", R"({})",
                           R"({"type": "column", "children": [{}]})"}) {
    const json::Json value = json::parse(json);
    EXPECT_TRUE(LayoutNode::fromJson(json::Reader(value))->isZone()) << json;
  }
  const json::Json split = json::parse(R"({"type": "split", "children": [{"type": "split"}, {}]})");
  const NodePtr node = LayoutNode::fromJson(json::Reader(split));
  ASSERT_TRUE(node->isSplit());
  // A split without an axis becomes a row.
  EXPECT_EQ(node->asSplit()->axis, SplitAxis::row);
  EXPECT_TRUE(node->asSplit()->children[0]->isSplit());
  // A split without children is accepted when reading, so code that walks a tree must cope with an
  // empty one.
  EXPECT_TRUE(node->asSplit()->children[0]->asSplit()->children.empty());
}

TEST(LayoutJson, IntegerGapIsWrittenAsADouble) {
  // Weight and gap are held as doubles, so the whole numbers 10 and 2 come back as 10.0 and 2.0
  // after one save.
  const Layout layout = read(R"({"id": "p", "name": "n", "gap": 10, "root": {"id": "z", "weight": 2}})");
  EXPECT_EQ(layout.gap, 10.0);
  EXPECT_EQ(json::dumpCompact(layout.toJson()),
            R"({"id":"p","name":"n","root":{"type":"zone","id":"z","weight":2.0,"apps":[]},"display":"main",)"
            R"("auto":"never","collapseEmpty":true,"gap":10.0,"autoName":false})");
}

// Text that can't be read as a date counts as absent, and so does a day that the calendar lacks,
// such as 30 February. A value that is not text at all is still an error, as the test below shows.
TEST(LayoutJson, UnusedSinceThatIsNoDateReadsAsAbsent) {
  for (const char* json : {R"({"root": {}, "unusedSince": "soon"})", R"({"root": {}, "unusedSince": ""})",
                           R"({"root": {}, "unusedSince": "2026-02-30T10:00:00.000"})"}) {
    EXPECT_FALSE(read(json).unusedSince.has_value()) << json;
  }
  EXPECT_TRUE(read(R"({"root": {}, "unusedSince": "2026-02-03T10:00:00Z"})").unusedSince.has_value());
}

// Each step into the tree adds to the path: a dot and the name for a member, brackets for an array
// index. That holds for the maps in a zone as well, where the application's name becomes part of
// the path.
TEST(LayoutJson, EveryDecodeErrorNamesItsPath) {
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"name": "x"})", "layouts[2].root: missing"},
      {R"({"root": null})", "layouts[2].root: missing"},
      {R"({"root": [1]})", "layouts[2].root: expected an object"},
      {R"({"root": {}, "name": 3})", "layouts[2].name: expected a string"},
      {R"({"root": {}, "id": 3})", "layouts[2].id: expected a string"},
      {R"({"root": {}, "display": "left"})", "layouts[2].display: unknown DisplayTarget value \"left\""},
      {R"({"root": {}, "auto": "always"})", "layouts[2].auto: unknown AutoApply value \"always\""},
      {R"({"root": {}, "auto": 3})", "layouts[2].auto: expected a string"},
      {R"({"root": {}, "gap": "8"})", "layouts[2].gap: expected a number"},
      {R"({"root": {}, "collapseEmpty": 0})", "layouts[2].collapseEmpty: expected a boolean"},
      {R"({"root": {}, "desktop": 4})", "layouts[2].desktop: expected a string"},
      {R"({"root": {}, "autoName": "yes"})", "layouts[2].autoName: expected a boolean"},
      {R"({"root": {}, "unusedSince": 5})", "layouts[2].unusedSince: expected a string"},
      {R"({"root": {"type": "split", "axis": "diagonal"}})",
       "layouts[2].root.axis: unknown SplitAxis value \"diagonal\""},
      {R"({"root": {"type": "split", "children": {}}})", "layouts[2].root.children: expected an array"},
      {R"({"root": {"type": "split", "children": [{}, 5]}})", "layouts[2].root.children[1]: expected an object"},
      {R"({"root": {"type": "split", "children": [{"weight": "1"}]}})",
       "layouts[2].root.children[0].weight: expected a number"},
      {R"({"root": {"apps": ["a", 5]}})", "layouts[2].root.apps[1]: expected a string"},
      {R"({"root": {"apps": "a"}})", "layouts[2].root.apps: expected an array"},
      {R"({"root": {"stack": "yes"}})", "layouts[2].root.stack: expected a boolean"},
      {R"({"root": {"stackIn": 1}})", "layouts[2].root.stackIn: expected a boolean"},
      {R"({"root": {"stackPos": "0.5"}})", "layouts[2].root.stackPos: expected a number"},
      {R"({"root": {"places": {"a": [0, 0, 1]}}})", "layouts[2].root.places.a: expected four numbers"},
      {R"({"root": {"places": {"a": [0, 0, 1, "1"]}}})", "layouts[2].root.places.a[3]: expected a number"},
      {R"({"root": {"places": {"a": {}}}})", "layouts[2].root.places.a: expected an array"},
      {R"({"root": {"places": []}})", "layouts[2].root.places: expected an object"},
      {R"({"root": {"titles": {"a": 1}}})", "layouts[2].root.titles.a: expected a string"},
      {R"({"root": {"id": 12}})", "layouts[2].root.id: expected a string"},
  };
  for (const auto& c : cases) {
    const json::Json value = json::parse(c.json);
    // The prefix stands for the place of the layout in the list that holds it, and the messages
    // must start with it.
    EXPECT_EQ(decodeErrorOf([&] { Layout::fromJson(json::Reader(value, "layouts[2]")); }), c.error) << c.json;
  }
}

// A root split with `depth` levels of nodes in all, the deepest a zone.
std::string nested(int depth) {
  std::string text;
  // Wraps the innermost zone in depth - 1 splits: nested(1) is a bare zone as the root, and
  // nested(2) is a split with one child.
  for (int i = 1; i < depth; ++i) text += R"({"type":"split","children":[)";
  text += "{}";
  for (int i = 1; i < depth; ++i) text += "]}";
  return R"({"root":)" + text + "}";
}

TEST(LayoutJson, TreesDeeperThanTheCapAreRefusedLikeAnyBadValue) {
  // The limit is inclusive: a tree of exactly 64 levels still reads.
  const Layout deepest = read(nested(LayoutNode::kMaxDepth));
  EXPECT_TRUE(deepest.root->isSplit());
  const json::Json tooDeep = json::parse(nested(LayoutNode::kMaxDepth + 1));
  std::string path = "layouts[0].root";
  // The root is level 1, so the node at level 65 is 64 steps down, and the error must name that
  // node rather than the root.
  for (int i = 1; i <= LayoutNode::kMaxDepth; ++i) path += ".children[0]";
  EXPECT_EQ(decodeErrorOf([&] { Layout::fromJson(json::Reader(tooDeep, "layouts[0]")); }),
            path + ": nested deeper than 64 levels");
  // Far deeper than any stack could take, yet still a plain decode error.
  const json::Json huge = json::parse(nested(200));
  // Any refusal will do here, so the test compares with the text that stands for success.
  EXPECT_NE(decodeErrorOf([&] { Layout::fromJson(json::Reader(huge)); }), "no error");
}

TEST(LayoutJson, IllFormedTextIsRepairedSoTheStoredFormStaysValid) {
  json::Json value = json::parse(R"({"root": {"apps": []}})");
  // The broken bytes are put straight into the value instead of being parsed from text. E2
  // announces a longer sequence that the following byte does not continue.
  value["name"] = std::string("Work \xE2\x28");
  value["root"]["apps"].push_back(std::string("com.\xFF"));
  value["root"]["titles"] = json::Json::object();
  value["root"]["titles"][std::string("com.\xFF")] = std::string("t\xC0");
  const Layout layout = Layout::fromJson(json::Reader(value));
  EXPECT_TRUE(text::isValidUtf8(layout.name));
  EXPECT_EQ(layout.root->asZone()->apps, std::vector<std::string>{"com.\uFFFD"});
  // The application is listed in apps and used as a key in titles. Both must be repaired to the
  // same text, or the title could no longer be found under the application's new name.
  EXPECT_EQ(layout.root->asZone()->titleFor("com.\uFFFD"), "t\uFFFD");
  const std::string saved = json::dumpCompact(layout.toJson());
  EXPECT_TRUE(text::isValidUtf8(saved));
}

TEST(LayoutJson, PinsAreNeverWritten) {
  Layout layout = read(R"({"id": "p", "name": "n", "root": {"id": "z"}})");
  // A pin ties the key of one live window to a zone id. The test searches the output for the key
  // and also reads the result back, so neither the text nor the decoded layout may hold a trace of
  // it.
  layout.pins["12:34"] = "z";
  const json::Json out = layout.toJson();
  EXPECT_EQ(json::dumpCompact(out).find("12:34"), std::string::npos);
  EXPECT_TRUE(Layout::fromJson(json::Reader(out)).pins.empty());
}

TEST(LayoutJson, NonFiniteWeightsAreNeverWritten) {
  // JSON has no number for infinity. The write must fail with an exception instead of storing a
  // value that could not be read back as the same weight.
  Layout layout("n", ZoneNode::make({.weight = std::numeric_limits<double>::infinity()}));
  EXPECT_THROW(json::dumpCompact(layout.toJson()), json::EncodeError);
}

}  // namespace
}  // namespace mosaro
