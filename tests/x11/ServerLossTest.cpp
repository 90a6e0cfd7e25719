// The real program on an X server that goes away under it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "XServer.h"
#include "support/ChildProcess.h"

namespace mosaro::testing {
namespace {

using namespace std::chrono_literals;

std::string contentOf(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Offscreen, only the backend's own connection can notice: it must end the program the normal way. On
// the X server, Qt's connection may notice first and end the program itself; either way it ends.
TEST(ServerLoss, TheProgramEndsWhenItsXServerGoesAway) {
  struct Row {
    const char* qtPlatform;
    bool onlyOurs;
  };
  for (const Row& row : {Row{"offscreen", true}, Row{"xcb", false}}) {
    SCOPED_TRACE(row.qtPlatform);
    TempDir home;
    auto server = std::make_unique<XServer>();
    std::vector<std::string> env = server->env();
    env.emplace_back("HOME=" + home.path());
    env.emplace_back("XDG_RUNTIME_DIR=" + home.path());
    env.emplace_back("MOSARO_PLATFORM=");
    env.emplace_back(std::string("QT_QPA_PLATFORM=") + row.qtPlatform);
    ChildProcess program({MOSARO_BINARY}, env);
    ASSERT_TRUE(program.waitForError("Mosaro: running on x11", 30s)) << program.errorOutput();
    ASSERT_TRUE(program.waitForError("library started", 30s)) << program.errorOutput();

    server.reset();
    const auto status = program.wait(20s);
    ASSERT_TRUE(status) << "still running without its X server";
    const std::string log = contentOf(home.path() + "/Library/Application Support/Mosaro/native.log");
    if (row.onlyOurs) {
      EXPECT_EQ(*status, 0) << "the normal quit";
      EXPECT_NE(log.find("+0000 X server connection lost\n"), std::string::npos) << log;
    } else {
      EXPECT_TRUE(*status == 0 || *status == 1) << *status;
    }
  }
}

}  // namespace
}  // namespace mosaro::testing
