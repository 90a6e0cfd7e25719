#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "support/ChildProcess.h"

namespace mosaro::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<std::string> offscreenEnv(const TempDir& home) {
  fs::create_directories(home.path() + "/run");
  fs::permissions(home.path() + "/run", fs::perms::owner_all);
  return {"HOME=" + home.path(), "QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + home.path() + "/run",
          "DISPLAY="};
}

TEST(ProgramRoad, LoadsLibraryWhichBindsTheHostAndEndsCleanlyOnSigterm) {
  TempDir home;
  ChildProcess mosaro({MOSARO_BINARY}, offscreenEnv(home));
  ASSERT_TRUE(mosaro.waitForError("library started, host bound (main thread: yes)", 30s)) << mosaro.errorOutput();
  mosaro.signal(SIGTERM);
  EXPECT_EQ(mosaro.wait(30s), 0) << mosaro.errorOutput();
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
