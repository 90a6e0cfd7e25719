/*
 * Checks the key and modifier tables, process start times, the autostart entry, sleep detection
 * and desktop ids by what they return; no test here opens a display. Functions that only compute
 * are fed tables of cases. The process test reads the running test program itself, and the
 * autostart tests change environment variables and the working folder, which the whole process
 * shares.
 */
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/x11/Autostart.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Services.h"
#include "platform/x11/KeyTable.h"
#include "platform/x11/ProcessInfo.h"
#include "support/ChildProcess.h"
#include "support/ScopedVariable.h"

namespace mosaro::platform::x11 {
namespace {

namespace fs = std::filesystem;

// Each row is checked in both directions: the Mac code must give the keysym and evdev position,
// and the keysym must lead back to the same Mac code. Two Mac codes sharing a keysym could not
// both pass the way back.
TEST(MacKeyTable, MapsKeyCodesToSymbolsAndPositions) {
  struct Case {
    std::uint16_t mac;
    std::uint32_t keysym;
    std::uint16_t evdev;
  } cases[] = {
      {0x00, XK_a, 30},        {0x06, XK_z, 44},      {0x12, XK_1, 2},         {0x1D, XK_0, 11},
      {0x24, XK_Return, 28},   {0x31, XK_space, 57},  {0x35, XK_Escape, 1},    {0x7A, XK_F1, 59},
      {0x6F, XK_F12, 88},      {0x5C, XK_KP_9, 73},   {0x7B, XK_Left, 105},    {0x7E, XK_Up, 103},
      {0x75, XK_Delete, 111},  {0x32, XK_grave, 41},
  };
  for (const auto& c : cases) {
    const auto key = keyForMacCode(c.mac);
    // Fatal, because the next lines read through the optional.
    ASSERT_TRUE(key) << c.mac;
    EXPECT_EQ(key->keysym, c.keysym) << c.mac;
    EXPECT_EQ(key->evdev, c.evdev) << c.mac;
    EXPECT_EQ(macCodeForKeysym(c.keysym), c.mac);
  }
  EXPECT_EQ(macCodeForKeysym(XK_A), 0x00) << "capital letters are the same key";
  EXPECT_FALSE(keyForMacCode(0x0A));  // the ISO section key has no US symbol
  EXPECT_FALSE(keyForMacCode(0xFFFF));
  EXPECT_FALSE(macCodeForKeysym(XK_Cyrillic_a));
}

// The mapping goes by position on the keyboard's modifier row as users expect it: command and
// mod4, option and mod1. Bits outside the known modifiers must drop out in both directions, such
// as 0x100 from the Mac side and mod2 from the X side.
TEST(MacModifiers, CommandIsSuperAndOptionIsAlt) {
  EXPECT_EQ(xModifiersFromMac(macflags::command), xmods::mod4);
  EXPECT_EQ(xModifiersFromMac(macflags::option | macflags::shift), xmods::mod1 | xmods::shift);
  EXPECT_EQ(xModifiersFromMac(macflags::control | 0x100), xmods::control) << "other bits are ignored";
  EXPECT_EQ(macFlagsFromX(xmods::mod4 | xmods::control), macflags::command | macflags::control);
  EXPECT_EQ(macFlagsFromX(xmods::mod2), 0u) << "Num Lock is no modifier";
  // No listed modifier key may carry a flag that the conversion drops.
  for (const auto& m : modifierKeys()) EXPECT_NE(xModifiersFromMac(m.flag), 0) << m.keysym;
}

TEST(ProcessStart, ReadsTheStartFieldPastAnAwkwardCommandName) {
  // The command name itself holds ") (", so fields can only be counted from the last closing
  // parenthesis. The state S is field 3, which makes 12345 field 22, the start in clock ticks; at
  // 100 ticks a second that is 123.45 seconds after boot.
  const std::string stat =
      "4242 (my ) (odd name) S 1 4242 4242 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 1 0 12345 1000 50 18446744073709551615";
  EXPECT_DOUBLE_EQ(*startSecondsAfterBoot(stat, 100), 123.45);
  // A line cut before the start field, one without parentheses and a tick rate of zero give no
  // value, not a wrong time or a division by zero.
  EXPECT_FALSE(startSecondsAfterBoot("4242 (cut) S 1 2", 100));
  EXPECT_FALSE(startSecondsAfterBoot("no parenthesis", 100));
  EXPECT_FALSE(startSecondsAfterBoot(stat, 0));
}

TEST(ProcessStart, ReadsThisProcess) {
  const auto me = readProcess(getpid());
  ASSERT_TRUE(me);
  // This ties the test to the name of its binary: renaming the test target fails it.
  EXPECT_EQ(me->name, "x11_unit_tests");
  EXPECT_EQ(fs::path(me->executable).filename(), "x11_unit_tests");
  ASSERT_TRUE(me->started);
  // One second of slack ahead allows for rounding in the computed start. The lower bound means the
  // test program must have started within the last hour.
  EXPECT_LE(*me->started, std::chrono::system_clock::now() + std::chrono::seconds(1));
  EXPECT_GT(*me->started, std::chrono::system_clock::now() - std::chrono::hours(1));
  EXPECT_FALSE(readProcess(0));
  EXPECT_FALSE(readProcess(getpid(), "/nonexistent"));
}

// Two layers of escaping apply, since a desktop entry unescapes the string value first and the
// quoted argument after it. A quote in the path is therefore written as two backslashes and the
// quote, and one backslash becomes four. A percent sign is doubled because a single one starts a
// field code, and a line break has no valid form, so there is no argument at all.
TEST(AutostartEntry, QuotesTheProgramPath) {
  struct Case {
    const char* path;
    std::optional<std::string> argument;
  } cases[] = {
      {"/usr/bin/Mosaro", "\"/usr/bin/Mosaro\""},
      {"/opt/My Apps/Mosaro", "\"/opt/My Apps/Mosaro\""},
      {"/tmp/a\"b", "\"/tmp/a\\\\\"b\""},
      {"/tmp/$HOME`x`", "\"/tmp/\\\\$HOME\\\\`x\\\\`\""},
      {"/tmp/back\\slash", "\"/tmp/back\\\\\\\\slash\""},
      {"/tmp/100%", "\"/tmp/100%%\""},
      {"/tmp/new\nline", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(execArgument(c.path), c.argument) << c.path;
}

// The entry goes where the desktop looks for it, in the same home the data folder uses: never under "/"
// or the working folder because HOME is unset or relative.
TEST(AutostartEntry, LivesInTheUsersConfigFolder) {
  // The account's home folder is the expected fallback when HOME is unset or empty, so the test
  // computes it instead of assuming a path.
  const passwd* account = getpwuid(getuid());
  ASSERT_TRUE(account && account->pw_dir);
  const std::string accountConfig = std::string(account->pw_dir) + "/.config";
  struct Case {
    const char* what;
    const char* home;
    const char* configHome;
    std::string expected;
  };
  // An absolute XDG_CONFIG_HOME wins and a relative one is passed over. An unset or empty HOME
  // falls back to the account, but a relative HOME gives an empty result, which the second half of
  // the test feeds to Autostart.
  const Case cases[] = {
      {"config home", "/home/a", "/cfg", "/cfg"},
      {"home", "/home/a", nullptr, "/home/a/.config"},
      {"relative config home", "/home/a", "cfg", "/home/a/.config"},
      {"no home", nullptr, nullptr, accountConfig},
      {"empty home", "", "", accountConfig},
      {"relative home", "home/a", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mosaro::testing::ScopedVariable home("HOME", c.home);
    mosaro::testing::ScopedVariable config("XDG_CONFIG_HOME", c.configHome);
    EXPECT_EQ(Autostart::userConfigHome(), c.expected);
  }

  testing::TempDir dir;
  const fs::path before = fs::current_path();
  // Working from an empty folder makes a stray write under a relative path show up in the check at
  // the end.
  fs::current_path(dir.path());
  Autostart nowhere("", "app.mosaro.Mosaro");
  std::string error;
  EXPECT_FALSE(nowhere.setEnabled(true, "/usr/bin/Mosaro", "Mosaro", &error));
  EXPECT_EQ(error, "no home folder to keep the autostart entry in");
  EXPECT_FALSE(nowhere.enabled());
  // Restored before the temporary folder goes away, so later tests do not run in a removed folder.
  fs::current_path(before);
  EXPECT_TRUE(fs::is_empty(dir.path())) << "nothing written in the working folder";
}

TEST(AutostartEntry, WritesReadsAndRemovesTheEntry) {
  testing::TempDir dir;
  Autostart item(dir.path(), "app.mosaro.Mosaro");
  EXPECT_FALSE(item.enabled());
  std::string error;
  ASSERT_TRUE(item.setEnabled(true, "/opt/My Apps/Mosaro", "Mosaro", &error)) << error;
  EXPECT_TRUE(item.enabled());
  EXPECT_EQ(item.path(), dir.path() + "/autostart/app.mosaro.Mosaro.desktop");
  std::ifstream in(item.path());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Exec=\"/opt/My Apps/Mosaro\"\n"), std::string::npos) << text;
  // No temporary file may stay beside the finished entry.
  EXPECT_FALSE(fs::exists(item.path() + ".tmp"));

  // The unnamed stream closes at the end of this statement, so the added line is on disk before
  // enabled() reads the file again.
  std::ofstream(item.path(), std::ios::app) << "Hidden=true\n";
  EXPECT_FALSE(item.enabled()) << "a desktop's own switch-off counts";

  // Removal needs neither program path nor name.
  ASSERT_TRUE(item.setEnabled(false, "", "", &error)) << error;
  EXPECT_FALSE(fs::exists(item.path()));
  EXPECT_TRUE(item.setEnabled(false, "", "")) << "removing twice is no failure";
  EXPECT_FALSE(item.setEnabled(true, "/bad\npath", "Mosaro", &error));
  EXPECT_FALSE(error.empty());
}

// The arguments are the time that passed on each clock. The monotonic clock stands still during
// suspend while the boot clock goes on, so their difference is the time asleep. A lead of 300 ms
// still counts as awake and one of 2.1 s as a sleep; the limit lies somewhere between.
TEST(SleepWatch, TellsASleepByTheBootClockRunningAhead) {
  using namespace std::chrono;
  struct Case {
    nanoseconds monotonic, boottime;
    bool slept;
  } cases[] = {{seconds(5), seconds(5), false},
               {seconds(5), seconds(5) + milliseconds(300), false},
               {seconds(5), seconds(65), true},
               {seconds(5), seconds(7) + milliseconds(100), true}};
  for (const auto& c : cases)
    EXPECT_EQ(sleptBetween(c.monotonic, c.boottime), c.slept) << c.boottime.count();
}

// Desktop numbers count from 0 but their keys from 1, so desktop 3 ends in desktop-4. The colon
// and the at sign in a display name become underscores.
TEST(DesktopKeys, NameDisplayAndDesktopWithoutTheSeparatorsOfOtherKeys) {
  EXPECT_EQ(desktopKey("34E93723-6856-1297-E00B-087E31AC8971", 0), "34E93723-6856-1297-E00B-087E31AC8971/desktop-1");
  EXPECT_EQ(desktopKey("odd:name@x", 3), "odd_name_x/desktop-4");
  // A space id must give back its desktop whichever monitor it was made for.
  for (std::size_t monitor : {0u, 1u, 7u})
    for (std::uint32_t desktop : {0u, 1u, 31u})
      EXPECT_EQ(desktopOfSpaceId(static_cast<std::uint64_t>(spaceIdOf(monitor, desktop))), desktop);
  EXPECT_NE(spaceIdOf(0, 1), spaceIdOf(1, 1));
  // Zero means no space, so the id of the first desktop on the first monitor has to differ from
  // zero.
  EXPECT_FALSE(desktopOfSpaceId(0));
}

}  // namespace
}  // namespace mosaro::platform::x11
