/*
 * Tests the keyboard shortcuts from the single key up to the full map. Keys translates mac key
 * codes to printed names and physical keys to codes, Hotkey joins a code with modifier bits, and
 * HotkeyMap gives ids to the hotkeys of each group after applying HotkeyOverrides to the defaults.
 * Expected values are mostly written as plain numbers, so a changed code or bit shows up here.
 * Some key names depend on the process-wide language, which one of the tests switches.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "json/Reader.h"
#include "model/Hotkey.h"
#include "model/HotkeyMap.h"
#include "model/Keys.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

// These bits are also the stored format: command is 256, and control with option is 6144, so the
// 6400 used in the tests below is all three together.
constexpr int kCmd = Hotkey::kCommand;
constexpr int kShift = Hotkey::kShift;
constexpr int kOpt = Hotkey::kOption;
constexpr int kCtrl = Hotkey::kControl;
constexpr int kCtrlOpt = kCtrl | kOpt;

// Codes follow the mac numbering of key positions, not the alphabet or the digits: 1 is 18 and 0
// is 29. They can't be computed from one another.
constexpr int kKeyA = 0, kKeyC = 8, kKeyG = 5, kKeyM = 46, kDigit0 = 29, kDigit1 = 18, kDigit3 = 20, kF5 = 96;
constexpr int kLeft = 123, kRight = 124;

// Keeps the order of the bindings, so that the tests can compare order as well as content.
std::vector<int> idsOf(const std::vector<HotkeyBinding>& bindings) {
  std::vector<int> ids;
  for (const auto& binding : bindings) ids.push_back(binding.id);
  return ids;
}

TEST(HotkeyMap, DefaultsRegisterEveryGroupInOrder) {
  const HotkeyMap map;
  // The order is that of the groups, not of the ids: 1 comes after 5 and 13 before 12. takenBy
  // depends on the group order too, as a test below shows.
  EXPECT_EQ(idsOf(map.all()), (std::vector<int>{100, 101, 102, 103, 104, 105, 106, 107, 108, 91, 2, 3, 4, 5, 1, 6,
                                                7, 8, 9, 10, 11, 13, 12, 90}));
  EXPECT_EQ(map.byId(100), Hotkey(kDigit1, kCtrlOpt));
  EXPECT_EQ(map.byId(108), Hotkey(25, kCtrlOpt));
  EXPECT_EQ(map.byId(200), std::nullopt);
  EXPECT_EQ(map.autoArrange(), Hotkey(kKeyA, kCtrlOpt | kCmd));
  EXPECT_EQ(map.builtinDisplay(), Hotkey(2, 6400));
  EXPECT_EQ(map.byId(12), Hotkey(51, 6144));
  EXPECT_EQ(map.byId(13), Hotkey(kRight, 6400));
}

TEST(HotkeyMap, QuickActionsUseIdsOneToThirteenInTheirOrder) {
  const HotkeyMap map;
  for (QuickAction action : allQuickActions()) {
    SCOPED_TRACE(describe(action));
    // hotkeyId and quickActionOfHotkey must undo each other, because a pressed hotkey is
    // identified by its number.
    EXPECT_EQ(quickActionOfHotkey(hotkeyId(action)), action);
    EXPECT_EQ(map.byId(hotkeyId(action)), defaultHotkey(action));
  }
  EXPECT_EQ(hotkeyId(QuickAction::maximize), 1);
  EXPECT_EQ(hotkeyId(QuickAction::nextDisplay), 13);
  EXPECT_EQ(defaultHotkey(QuickAction::leftHalf), Hotkey(kLeft, kCtrlOpt));
  EXPECT_EQ(defaultHotkey(QuickAction::restore), Hotkey(51, kCtrlOpt));
  EXPECT_EQ(defaultHotkey(QuickAction::nextDisplay), Hotkey(kRight, kCtrlOpt | kCmd));
  // 0 and 14 lie just outside the range of the quick actions; 90, 91 and 100 are ids in use by
  // other groups.
  for (int id : {0, 14, 90, 91, 100}) EXPECT_EQ(quickActionOfHotkey(id), std::nullopt) << id;
}

TEST(HotkeyMap, OverridesMoveOneKeyGroupsWholeAndMultiKeyGroupsOnlyByModifiers) {
  const HotkeyMap map(HotkeyOverrides{
      {HotkeyGroup::leftRight, Hotkey(kKeyG, kCmd | kShift)},
      {HotkeyGroup::maximize, Hotkey(kKeyM, kCtrl | kCmd)},
      {HotkeyGroup::layouts, Hotkey(kKeyA, kOpt)},
  });
  // The group has two keys, so the G of its override is ignored: both arrows stay and take over
  // the modifiers.
  EXPECT_EQ(map.of(HotkeyGroup::leftRight),
            (std::vector<HotkeyBinding>{{2, Hotkey(kLeft, kCmd | kShift)}, {3, Hotkey(kRight, kCmd | kShift)}}));
  // A group with one key takes key and modifiers alike. 0x1100 is control, 0x1000, plus command,
  // 0x100.
  EXPECT_EQ(map.of(HotkeyGroup::maximize), (std::vector<HotkeyBinding>{{1, Hotkey(kKeyM, 0x1100)}}));
  EXPECT_EQ(map.byId(100), Hotkey(kDigit1, kOpt));
  // The fifth layout keeps its own digit key, code 23. The A of the override plays no part.
  EXPECT_EQ(map.byId(104), Hotkey(23, kOpt));
  // Groups without an entry keep their defaults.
  EXPECT_EQ(map.of(HotkeyGroup::center), defaults(HotkeyGroup::center));
}

TEST(HotkeyMap, GroupSwitchedOffHasNoKeysAnywhere) {
  // An entry holding nullopt switches a group off, which differs from having no entry: that would
  // keep the defaults.
  const HotkeyMap map(HotkeyOverrides{{HotkeyGroup::center, std::nullopt}, {HotkeyGroup::thirds, std::nullopt}});
  EXPECT_TRUE(map.of(HotkeyGroup::center).empty());
  EXPECT_EQ(map.byId(11), std::nullopt);
  EXPECT_EQ(map.byId(7), std::nullopt);
  EXPECT_TRUE(map.caps(HotkeyGroup::center).empty());
  for (const HotkeyBinding& binding : map.all()) EXPECT_NE(binding.id, 11);
  // The default key of the group that is off counts as free for others.
  EXPECT_EQ(map.takenBy(HotkeyGroup::maximize, {Hotkey(kKeyC, kCtrlOpt)}), std::nullopt);
}

TEST(HotkeyMap, TakenByNamesTheFirstOtherGroupWithTheSameKey) {
  const HotkeyMap map;
  struct Row {
    const char* name;
    HotkeyGroup group;
    std::vector<Hotkey> hotkeys;
    std::optional<HotkeyGroup> expected;
  };
  const std::vector<Row> rows = {
      {"centre key for maximize", HotkeyGroup::maximize, {Hotkey(kKeyC, kCtrlOpt)}, HotkeyGroup::center},
      {"own key is not a conflict", HotkeyGroup::center, {Hotkey(kKeyC, kCtrlOpt)}, std::nullopt},
      {"other modifiers are free", HotkeyGroup::maximize, {Hotkey(kKeyC, kCtrl)}, std::nullopt},
      {"any of several keys", HotkeyGroup::topBottom, {Hotkey(kKeyM, kCmd), Hotkey(kRight, kCtrlOpt)},
       HotkeyGroup::leftRight},
      {"first group in order wins", HotkeyGroup::maximize, {Hotkey(2, 6400), Hotkey(kDigit1, kCtrlOpt)},
       HotkeyGroup::layouts},
  };
  // A conflict needs the same key and the same modifiers, and the asking group's own keys are
  // skipped. In the last row the layouts key is listed second but still decides the answer, since
  // groups are searched in map order and not in the order of the given hotkeys.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(map.takenBy(row.group, row.hotkeys), row.expected);
  }
}

TEST(HotkeyMap, CapsNameTheModifiersAsALinuxKeyboardDoesAndThenTheKeys) {
  const HotkeyMap map;
  // The nine layout keys are shown as a range in a second cap of their own, while the other groups
  // checked here put modifiers and keys into one.
  EXPECT_EQ(map.caps(HotkeyGroup::layouts), (std::vector<std::string>{"Ctrl+Alt", "1…9"}));
  EXPECT_EQ(map.caps(HotkeyGroup::leftRight), (std::vector<std::string>{"Ctrl+Alt+← →"}));
  EXPECT_EQ(map.caps(HotkeyGroup::topBottom), (std::vector<std::string>{"Ctrl+Alt+↑ ↓"}));
  EXPECT_EQ(map.caps(HotkeyGroup::thirds), (std::vector<std::string>{"Ctrl+Alt+D F G"}));
  EXPECT_EQ(map.caps(HotkeyGroup::twoThirds), (std::vector<std::string>{"Ctrl+Alt+E T"}));
  // The name of this key depends on the language, so the expected text is taken from the same
  // source and holds whichever language is set.
  EXPECT_EQ(map.caps(HotkeyGroup::maximize), (std::vector<std::string>{"Ctrl+Alt+" + texts().returnKey()}));
  EXPECT_EQ(map.caps(HotkeyGroup::restore), (std::vector<std::string>{"Ctrl+Alt+Backspace"}));
  EXPECT_EQ(map.caps(HotkeyGroup::nextDisplay), (std::vector<std::string>{"Ctrl+Alt+Super+→"}));
  EXPECT_EQ(map.caps(HotkeyGroup::smartPreset), (std::vector<std::string>{"Ctrl+Alt+Super+A"}));

  const HotkeyMap moved(HotkeyOverrides{{HotkeyGroup::layouts, Hotkey(0, kCmd | kShift)},
                                        {HotkeyGroup::center, Hotkey(kF5, 0)}});
  EXPECT_EQ(moved.caps(HotkeyGroup::layouts), (std::vector<std::string>{"Shift+Super", "1…9"}));
  EXPECT_EQ(moved.caps(HotkeyGroup::center), (std::vector<std::string>{"F5"})) << "no modifier, no lone plus";
}

TEST(HotkeyOverrides, KeepFirstInsertionOrderAndReplaceInPlace) {
  HotkeyOverrides overrides;
  overrides.set(HotkeyGroup::restore, std::nullopt);
  overrides.set(HotkeyGroup::layouts, Hotkey(kKeyA, kCmd));
  // A second set for the same group replaces the value where it stands: restore stays first and
  // the size stays 2.
  overrides.set(HotkeyGroup::restore, Hotkey(kKeyM, kCmd));
  ASSERT_EQ(overrides.size(), 2u);
  EXPECT_EQ(overrides.begin()->first, HotkeyGroup::restore);
  EXPECT_EQ(overrides.begin()->second, Hotkey(kKeyM, kCmd));
  EXPECT_TRUE(overrides.erase(HotkeyGroup::restore));
  EXPECT_FALSE(overrides.erase(HotkeyGroup::restore));
  // find returns a pointer, and null means that the group has no entry. An entry that switches the
  // group off is still an entry.
  EXPECT_EQ(overrides.find(HotkeyGroup::restore), nullptr);
}

// Shift alone is not enough, since shift with a letter or the space bar is ordinary typing.
// Function keys type nothing and may stand alone.
TEST(Hotkey, UsableNeedsCommandOptionOrControlOrAFunctionKey) {
  struct Row {
    const char* name;
    Hotkey hotkey;
    bool usable;
  };
  const std::vector<Row> rows = {
      {"shift+A", Hotkey(kKeyA, kShift), false}, {"A alone", Hotkey(kKeyA, 0), false},
      {"F5 alone", Hotkey(kF5, 0), true},        {"option+A", Hotkey(kKeyA, kOpt), true},
      {"command+A", Hotkey(kKeyA, kCmd), true},  {"control+A", Hotkey(kKeyA, kCtrl), true},
      {"F20 alone", Hotkey(90, 0), true},        {"shift+Space", Hotkey(49, kShift), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.hotkey.usable(), row.usable);
  }
}

// The order of the label is fixed and does not depend on how the bits were combined. Without
// modifiers the label is empty and the text has no leading plus.
TEST(Hotkey, ModifiersAndTextComeInTheFixedOrderOfALinuxKeyboard) {
  struct Row {
    Hotkey hotkey;
    const char* modifiers;
    const char* text;
  };
  const Row rows[] = {
      {Hotkey(kKeyA, kCmd | kShift | kOpt | kCtrl), "Ctrl+Alt+Shift+Super", "Ctrl+Alt+Shift+Super+A"},
      {Hotkey(kKeyA, 6400), "Ctrl+Alt+Super", "Ctrl+Alt+Super+A"},
      {Hotkey(kKeyA, kShift | kCmd), "Shift+Super", "Shift+Super+A"},
      {Hotkey(kDigit1, kCtrlOpt), "Ctrl+Alt", "Ctrl+Alt+1"},
      {Hotkey(51, kCtrlOpt), "Ctrl+Alt", "Ctrl+Alt+Backspace"},
      {Hotkey(kF5, 0), "", "F5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(row.hotkey.modifierLabel(), row.modifiers);
    EXPECT_EQ(row.hotkey.text(), row.text);
  }
}

TEST(Hotkey, MenuShortcutOnlyForDigitsOneToNine) {
  // The modifier names here are the mac ones, in the order ctrl, opt, shift, cmd, unlike the Ctrl,
  // Alt, Shift and Super of the visible labels.
  EXPECT_EQ(Hotkey(kDigit3, kCtrlOpt).menuShortcut(), json::Json::parse(R"({"key":"3","mods":["ctrl","opt"]})"));
  EXPECT_EQ(Hotkey(25, kCmd | kShift | kCtrl | kOpt).menuShortcut(),
            json::Json::parse(R"({"key":"9","mods":["ctrl","opt","shift","cmd"]})"));
  // An empty object stands for "no shortcut". Zero is a digit, but no layout uses it.
  EXPECT_EQ(Hotkey(kDigit0, kCtrlOpt).menuShortcut(), json::Json::object());
  EXPECT_EQ(Hotkey(kKeyA, kCtrlOpt).menuShortcut(), json::Json::object());
}

TEST(Hotkey, JsonHasKeyThenModsAndBothAreRequiredIntegers) {
  EXPECT_EQ(Hotkey(kKeyC, kCtrlOpt).toJson().dump(), R"({"key":8,"mods":6144})");
  const json::Json good = json::Json::parse(R"({"mods":256,"key":46})");
  EXPECT_EQ(Hotkey::fromJson(json::Reader(good)), Hotkey(kKeyM, kCmd));
  // A fraction is refused rather than cut to an integer, and so are digits given as text and an
  // array in place of the object.
  for (const char* bad : {R"({"key":8})", R"({"key":8,"mods":1.5})", R"({"key":"8","mods":0})", "[8,0]"}) {
    SCOPED_TRACE(bad);
    const json::Json value = json::Json::parse(bad);
    EXPECT_THROW(Hotkey::fromJson(json::Reader(value, "hotkeys.center")), json::DecodeError);
  }
}

TEST(Keys, NamesEveryKindOfKey) {
  struct Row {
    int code;
    std::string cap;
  };
  const std::vector<Row> rows = {
      {18, "1"},  {25, "9"},   {29, "0"},  {0, "A"},    {6, "Z"},   {46, "M"},   {122, "F1"}, {90, "F20"},
      {36, texts().returnKey()}, {48, "Tab"}, {51, "Backspace"}, {117, "Delete"}, {115, "Home"}, {119, "End"},
      {116, "Page Up"}, {121, "Page Down"},
      {123, "←"}, {124, "→"},  {125, "↓"}, {126, "↑"},  {24, "="},  {27, "-"},   {30, "]"},   {33, "["},
      {39, "'"},  {41, ";"},   {42, "\\"}, {43, ","},   {44, "/"},  {47, "."},   {50, "`"},   {53, "Esc"},
      {200, "?"}, {-1, "?"},
  };
  // A code without a name gives "?" instead of failing, negative codes included.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(Keys::name(row.code), row.cap);
  }
}

// The language is shared by the whole process and is not put back at the end, so tests that run
// later must not assume English names.
TEST(Keys, SpaceAndReturnFollowTheCurrentLanguage) {
  useLanguage(Language::english);
  EXPECT_EQ(Keys::name(49), "Space");
  EXPECT_EQ(Keys::name(36), "Return");
  useLanguage(Language::russian);
  EXPECT_EQ(Keys::name(49), "Пробел");
  EXPECT_EQ(Keys::name(36), "Ввод");
  // Keys whose Russian name is the one printed on them stay so.
  EXPECT_EQ(Keys::name(51), "Backspace");
  EXPECT_EQ(HotkeyMap(HotkeyOverrides{}).caps(HotkeyGroup::maximize), std::vector<std::string>{"Ctrl+Alt+Ввод"});
}

// The codes form no range: F1 is 122, F12 is 111 and F20 is 90, while End, Delete and Home at 119,
// 117 and 115 lie between them. A comparison with two limits would let those through.
TEST(Keys, FunctionKeysAreF1ToF20) {
  EXPECT_TRUE(Keys::isFunction(122));
  EXPECT_TRUE(Keys::isFunction(90));
  EXPECT_FALSE(Keys::isFunction(0));
  EXPECT_FALSE(Keys::isFunction(49));
}

TEST(Keys, PhysicalKeysMapToMacCodes) {
  using K = PhysicalKey;
  struct Row {
    const char* name;
    PhysicalKey key;
    std::optional<int> code;
  };
  const std::vector<Row> rows = {
      {"A", K::keyA, 0},          {"S", K::keyS, 1},           {"Z", K::keyZ, 6},
      {"1", K::digit1, 18},       {"5", K::digit5, 23},        {"0", K::digit0, 29},
      {"F1", K::f1, 122},         {"F12", K::f12, 111},        {"F13", K::f13, 105},
      {"F20", K::f20, 90},        {"enter", K::enter, 36},     {"backspace", K::backspace, 51},
      {"delete", K::forwardDelete, 117}, {"space", K::space, 49}, {"backquote", K::backquote, 50},
      {"up", K::arrowUp, 126},
      {"escape", K::escape, std::nullopt},  {"keypad 5", K::numpad5, std::nullopt},
      {"F21", K::f21, std::nullopt},
  };
  // Escape gives no code although code 53 has the name "Esc", and neither do keypad digits or keys
  // past F20. A caller has to handle the empty result.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(macKeyCode(row.key), row.code);
  }
}

TEST(Keys, LinuxKeyCodesGiveThePhysicalKey) {
  // Codes as the kernel numbers them (an X11 key code minus 8); the key under a Russian "Ф" is still A.
  EXPECT_EQ(physicalKeyFromEvdev(30), PhysicalKey::keyA);
  EXPECT_EQ(physicalKeyFromEvdev(16), PhysicalKey::keyQ);
  EXPECT_EQ(physicalKeyFromEvdev(50), PhysicalKey::keyM);
  EXPECT_EQ(physicalKeyFromEvdev(2), PhysicalKey::digit1);
  EXPECT_EQ(physicalKeyFromEvdev(11), PhysicalKey::digit0);
  EXPECT_EQ(physicalKeyFromEvdev(88), PhysicalKey::f12);
  EXPECT_EQ(physicalKeyFromEvdev(190), PhysicalKey::f20);
  EXPECT_EQ(physicalKeyFromEvdev(105), PhysicalKey::arrowLeft);
  EXPECT_EQ(physicalKeyFromEvdev(1), PhysicalKey::escape);
  EXPECT_EQ(physicalKeyFromEvdev(29), std::nullopt);  // left control
  // Every letter of the three rows reaches its own mac code.
  std::vector<int> codes;
  // Ten, nine and seven codes, one run for each row of letters, 26 in all.
  for (int evdev : {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48,
                    49, 50}) {
    const auto key = physicalKeyFromEvdev(evdev);
    ASSERT_TRUE(key) << evdev;
    // A letter without a mac code is entered as -1, which would sort to the front and fail the
    // last check.
    codes.push_back(macKeyCode(*key).value_or(-1));
  }
  // adjacent_find compares neighbours only, so duplicates show up only after sorting.
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());
  // Zero is the real code of A, so it must not be mistaken for "no key".
  EXPECT_EQ(codes.front(), 0);
}

}  // namespace
}  // namespace mosaro
