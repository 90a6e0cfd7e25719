/*
 * Checks how a backend is picked and built, and how process memory figures are parsed from status
 * text. The choice is a pure function of two strings, so it runs from a table. Building a platform
 * reads the environment, so those tests change DISPLAY or HOME first and then call makePlatform,
 * which reports a failure through a null result and an error text.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Backends.h"
#include "platform/ProcessMemory.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/sim/VirtualMainLoop.h"
#include "support/ChildProcess.h"
#include "support/ScopedVariable.h"

namespace mosaro::platform {
namespace {

TEST(Backends, ChoiceFollowsTheOverrideThenTheDisplay) {
  struct Row {
    const char* name;
    const char* platform;
    const char* display;
    std::optional<BackendKind> kind;
    bool byUser;
  };
  // A non-empty override decides alone and marks the choice as the user's. Otherwise a non-empty
  // display gives x11, and an empty or unset one gives sim. An override that names no known
  // backend yields no choice, even with a display set.
  const Row rows[] = {
      {"display set", nullptr, ":0", BackendKind::x11, false},
      {"display empty", nullptr, "", BackendKind::sim, false},
      {"display unset", nullptr, nullptr, BackendKind::sim, false},
      {"override sim beats display", "sim", ":0", BackendKind::sim, true},
      {"override x11 without display", "x11", nullptr, BackendKind::x11, true},
      {"empty override is no override", "", ":1", BackendKind::x11, false},
      {"unknown override", "wayland", ":0", std::nullopt, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto choice = chooseBackend(row.platform, row.display);
    ASSERT_EQ(choice.has_value(), row.kind.has_value());
    if (!choice) continue;
    EXPECT_EQ(choice->kind, *row.kind);
    EXPECT_EQ(choice->chosenByUser, row.byUser);
  }
}

TEST(Backends, X11WithoutAServerSaysSoAndSimStartsFurnished) {
  auto loop = std::make_shared<sim::VirtualMainLoop>();
  std::string error;
  // Copied into a string because the setenv below may invalidate the pointer getenv returned.
  const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  setenv("DISPLAY", "/nonexistent/mosaro-x11:0", 1);  // a socket path no server listens on
  EXPECT_EQ(makePlatform(BackendKind::x11, loop, error), nullptr);
  EXPECT_NE(error.find("cannot connect to the X server"), std::string::npos) << error;
  setenv("DISPLAY", display.c_str(), 1);

  error.clear();
  auto platform = makePlatform(BackendKind::sim, loop, error);
  ASSERT_NE(platform, nullptr);
  EXPECT_EQ(platform->name(), "sim");
  EXPECT_EQ(platform->screens().screens().size(), 1u);
  auto windows = platform->windowServer().windowList(WindowListOption::onScreenOnly);
  ASSERT_TRUE(windows);
  EXPECT_FALSE(windows->empty());
}

TEST(Backends, TheSimulationRunAsAProgramSharesItsDefaultsThroughFiles) {
  testing::TempDir home;
  // HOME has to point into the temporary folder before makePlatform and inHome run, so that both
  // settle on the same files there.
  testing::ScopedVariable variable("HOME", home.path().c_str());
  std::string error;
  auto platform = makePlatform(BackendKind::sim, std::make_shared<sim::VirtualMainLoop>(), error);
  ASSERT_NE(platform, nullptr);
  platform->preferences().setValue("app.mosaro.Mosaro", "overlaySpaces", std::string("managed"));
  EXPECT_EQ(defaults::UserDefaults::inHome().textValue("app.mosaro.Mosaro", "overlaySpaces"), "managed");
}

TEST(ProcessMemory, ReadsResidentAndPeakInBytes) {
  const auto memory = parseProcessStatus("Name:\tMosaro\nVmHWM:\t  204800 kB\nVmRSS:\t  102399 kB\n");
  ASSERT_TRUE(memory);
  EXPECT_EQ(memory->current, 102399u * 1024);
  EXPECT_EQ(memory->peak, 204800u * 1024);
  // A VmRSS without digits or a missing VmHWM makes the whole parse fail; no half-filled result
  // comes back.
  EXPECT_FALSE(parseProcessStatus("VmRSS: x kB\nVmHWM: 1 kB\n"));
  EXPECT_FALSE(parseProcessStatus("VmRSS: 1 kB\n"));
  EXPECT_TRUE(readProcessMemory());
}

}  // namespace
}  // namespace mosaro::platform
