#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "GuardRoadKit.h"
#include "XServer.h"
#include "support/ChildProcess.h"

namespace mosaro::guard {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A home with an empty log, and an X server whose display the watchdog is given.
class GuardOnX11 : public ::testing::Test {
 protected:
  GuardOnX11() {
    fs::create_directories(data);
    std::ofstream(data + "/native.log");
    env = {"HOME=" + home.path()};
    for (const std::string& entry : server->env()) {
      if (entry.rfind("HOME=", 0) != 0) env.push_back(entry);
    }
    env.emplace_back("MOSARO_PLATFORM=x11");
  }

  std::string logText() const {
    std::ifstream in(data + "/native.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  mosaro::testing::TempDir home;
  const std::string data = home.path() + "/Library/Application Support/Mosaro";
  std::unique_ptr<mosaro::testing::XServer> server =
      std::make_unique<mosaro::testing::XServer>(mosaro::testing::XServer::Options{640, 480, false});
  std::vector<std::string> env;
};

// On X11 the watchdog's session is the X session: when its server goes, it goes too.
TEST_F(GuardOnX11, LeavesWithStatusZeroWhenItsXServerGoesAway) {
  testing::DirectGuard guard({MOSARO_GUARD, std::to_string(::getpid()), home.path()}, testing::environmentWith(env));
  guard.send(".");
  ASSERT_TRUE(testing::waitUntil([&] { return logText().find("guard: watching Mosaro") != std::string::npos; }, 10s));
  EXPECT_EQ(logText().find("cannot reach the displays"), std::string::npos) << logText();
  const auto threads = std::distance(fs::directory_iterator("/proc/" + std::to_string(guard.pid()) + "/task"),
                                     fs::directory_iterator());
  EXPECT_EQ(threads, 1) << "one thread reads its input and the X connection";

  server.reset();
  EXPECT_EQ(guard.wait(10s), 0) << logText();
  EXPECT_NE(logText().find("guard: the X session ended"), std::string::npos) << logText();
}

// Started when its X server is already gone (its program ended with the session), the watchdog has no
// screen to keep lit and no session to start the program in again: it leaves once the program is gone,
// instead of outliving its session or starting the program on whatever server took the display's name.
TEST_F(GuardOnX11, WithoutItsXServerItLeavesWithoutStartingTheProgramAgain) {
  server.reset();
  // Another test's server may take its number at once: the watchdog is given a socket no server has.
  for (std::string& entry : env)
    if (entry.rfind("DISPLAY=", 0) == 0) entry = "DISPLAY=/nonexistent/mosaro-x11:0";
  testing::DirectGuard guard({MOSARO_GUARD, std::to_string(::getpid()), home.path()}, testing::environmentWith(env));
  guard.closeInput();
  EXPECT_EQ(guard.wait(10s), 0) << logText();
  const std::string text = logText();
  for (const char* line : {"guard: cannot reach the displays", "guard: Mosaro is gone without quitting",
                           "guard: nothing left to watch without the displays"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("guard: starting Mosaro again"), std::string::npos) << text;
}

}  // namespace
}  // namespace mosaro::guard
