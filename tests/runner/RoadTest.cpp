#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/ChildProcess.h"

namespace mosaro::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<std::string> offscreenEnv(const TempDir& home) {
  fs::create_directories(home.path() + "/run");
  fs::permissions(home.path() + "/run", fs::perms::owner_all);
  return {"HOME=" + home.path(), "QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + home.path() + "/run",
          "DISPLAY=", "LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG=en_US.UTF-8"};
}

TEST(ProgramRoad, LoadsLibraryWhichBindsTheHostAndEndsCleanlyOnSigterm) {
  TempDir home;
  ChildProcess mosaro({MOSARO_BINARY}, offscreenEnv(home));
  ASSERT_TRUE(mosaro.waitForError("library started, host bound (main thread: yes)", 30s)) << mosaro.errorOutput();
  mosaro.signal(SIGTERM);
  EXPECT_EQ(mosaro.wait(30s), 0) << mosaro.errorOutput();
}

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The controller runs in the real program: it names an automatic preset whose name is stale and saves
// it; the save still pending when SIGTERM comes is written before the program ends.
TEST(ProgramRoad, RunsItsControllerAndWritesWhatIsPendingWhenEndedBySigterm) {
  TempDir home;
  const std::string folder = home.path() + "/Library/Application Support/Mosaro";
  fs::create_directories(folder);
  std::ofstream(folder + "/config.json") << R"({"layouts": [{"id": "A", "name": "stale", "autoName": true,
      "root": {"type": "zone", "id": "z", "apps": []}}]})";
  ChildProcess mosaro({MOSARO_BINARY}, offscreenEnv(home));
  ASSERT_TRUE(mosaro.waitForError("Mosaro: controller started", 30s)) << mosaro.errorOutput();
  mosaro.signal(SIGTERM);
  EXPECT_EQ(mosaro.wait(30s), 0) << mosaro.errorOutput();

  const auto config = nlohmann::json::parse(fileText(folder + "/config.json"), nullptr, false);
  ASSERT_TRUE(config.is_object()) << fileText(folder + "/config.json");
  EXPECT_EQ(config["layouts"][0]["name"], "New Preset") << "the session's language is English";
  const std::string log = fileText(folder + "/native.log");
  EXPECT_EQ(log.find("app error"), std::string::npos) << log;
}

std::string nativeLog(const TempDir& home) {
  return fileText(home.path() + "/Library/Application Support/Mosaro/native.log");
}

// Waits for the native log to hold `text`, looking again whenever the program writes to its error
// output and otherwise every 20 ms, up to 30 s.
bool logShows(const TempDir& home, ChildProcess& program, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (nativeLog(home).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    program.waitForError("\x01never\x01", 20ms);
  }
  return true;
}

TEST(ProgramRoad, ASecondStartInTheSameHomeHandsItsLinkToTheFirstAndEndsAtOnce) {
  TempDir home;
  ChildProcess first({MOSARO_BINARY}, offscreenEnv(home));
  ASSERT_TRUE(first.waitForError("library started", 30s)) << first.errorOutput();

  ChildProcess second({MOSARO_BINARY, "mosaro://layout/%31?t=1.00"}, offscreenEnv(home));
  EXPECT_EQ(second.wait(10s), 0) << second.errorOutput();
  EXPECT_EQ(second.errorOutput().find("running on"), std::string::npos) << second.errorOutput();
  EXPECT_TRUE(logShows(home, first, "link rejected (no fresh signature): layout/1")) << nativeLog(home);

  first.signal(SIGHUP);
  EXPECT_EQ(first.wait(30s), 0) << first.errorOutput();
}

TEST(ProgramRoad, AnotherHomeRunsAnInstanceOfItsOwn) {
  TempDir home, other;
  auto env = offscreenEnv(home);
  ChildProcess first({MOSARO_BINARY}, env);
  ASSERT_TRUE(first.waitForError("library started", 30s)) << first.errorOutput();
  env[0] = "HOME=" + other.path();  // the same runtime folder, another data folder
  ChildProcess second({MOSARO_BINARY}, env);
  EXPECT_TRUE(second.waitForError("library started", 30s)) << second.errorOutput();
  second.signal(SIGTERM);
  first.signal(SIGTERM);
  EXPECT_EQ(second.wait(30s), 0);
  EXPECT_EQ(first.wait(30s), 0);
}

TEST(ProgramRoad, MissingLibraryIsAClearErrorWithStatusOne) {
  TempDir home;
  TempDir install;
  fs::create_directories(install.path() + "/bin");
  fs::copy_file(MOSARO_BINARY, install.path() + "/bin/Mosaro");
  ChildProcess mosaro({install.path() + "/bin/Mosaro"}, offscreenEnv(home));
  EXPECT_EQ(mosaro.wait(30s), 1);
  EXPECT_NE(mosaro.errorOutput().find("cannot load the application library " + install.path() + "/lib/libMosaroApp.so"),
            std::string::npos)
      << mosaro.errorOutput();
}

}  // namespace
}  // namespace mosaro::testing
