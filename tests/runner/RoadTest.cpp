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
