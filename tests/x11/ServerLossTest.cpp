// The real program on an X server that goes away under it, or that lacks what Qt needs to show windows.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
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
    EXPECT_TRUE(untilNoProcessWith("HOME=" + home.path(), 30s))
        << "its watchdog (and any program that one started again) outlives the X server\n"
        << contentOf(home.path() + "/Library/Application Support/Mosaro/native.log");
  }
}

// Waits until `path` holds `text`, looking again whenever the program writes to its error output and
// otherwise every 20 ms.
bool untilFileHolds(ChildProcess& program, const std::string& path, const std::string& text,
                    std::chrono::milliseconds timeout = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (contentOf(path).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    program.waitForError("\x01never\x01", 20ms);
  }
  return true;
}

// A setting and the state changed by a command are saved after their short delays. When the X server
// goes away within those delays, Qt ends the program at once: what was waiting is still written.
TEST(ServerLoss, ChangesStillWaitingToBeSavedAreWrittenWhenTheServerGoes) {
  TempDir home;
  const std::string folder = home.path() + "/Library/Application Support/Mosaro";
  std::filesystem::create_directories(folder);
  // One preset, bound to no desktop: turning it on binds the current desktop (a setting) and makes it
  // active (the state).
  const nlohmann::json zone = {{"type", "zone"}, {"id", "z"}, {"weight", 1.0}, {"apps", {"org.example.Alpha"}}};
  const nlohmann::json config = {{"layouts", {{{"id", "P"}, {"name", "Work"}, {"root", zone}}}}};
  std::ofstream(folder + "/config.json") << config.dump(2);
  std::ofstream(folder + "/account.json") << R"({"onboarding":"done"})";

  auto server = std::make_unique<XServer>();
  Process::Options talking;
  talking.talk = true;
  auto client = server->start({MOSARO_X11_CLIENT}, talking);
  client->send("window\tgtk=org.example.Alpha\ttitle=alpha\tgeometry=300x200+40+60");
  ASSERT_TRUE(client->expect("window ", 10s));

  std::vector<std::string> env = server->env();
  env.emplace_back("HOME=" + home.path());
  env.emplace_back("XDG_RUNTIME_DIR=" + home.path());
  env.emplace_back("MOSARO_PLATFORM=");
  env.emplace_back("QT_QPA_PLATFORM=xcb");
  ChildProcess program({MOSARO_BINARY}, env);
  ASSERT_TRUE(program.waitForError("Mosaro: controller started", 30s)) << program.errorOutput();
  // The host writes the command script in its own start, whose last step logs the memory.
  ASSERT_TRUE(untilFileHolds(program, folder + "/native.log", "memory: ")) << contentOf(folder + "/native.log");

  ChildProcess command({"/bin/sh", folder + "/mosaro", "layout", "1"}, env);
  ASSERT_EQ(command.wait(30s), 0) << command.errorOutput();
  // The link reaches the library a moment after it is logged, far within the 300-400 ms the saves wait.
  ASSERT_TRUE(untilFileHolds(program, folder + "/native.log", "link accepted: layout/1"))
      << contentOf(folder + "/native.log");
  server.reset();
  client.reset();

  // Our own connection may notice first and quit normally, which saves too; when Qt's ends the program
  // (status 1), the exit flush writes what waits.
  const auto status = program.wait(20s);
  ASSERT_TRUE(status) << "still running without its X server";
  if (*status != 0) {
    EXPECT_NE(contentOf(folder + "/native.log").find("ending without a normal quit; writing what is pending"),
              std::string::npos)
        << contentOf(folder + "/native.log");
  }
  EXPECT_TRUE(untilNoProcessWith("HOME=" + home.path(), 30s))
      << "its watchdog (and any program that one started again) outlives the X server\n"
      << contentOf(folder + "/native.log");
  const auto saved = nlohmann::json::parse(contentOf(folder + "/config.json"), nullptr, false);
  ASSERT_TRUE(saved.is_object()) << contentOf(folder + "/config.json");
  ASSERT_EQ(saved["desktopSets"].size(), 1u) << saved.dump();
  EXPECT_EQ(saved["desktopSets"].front()["set"], "P");
  const auto state = nlohmann::json::parse(contentOf(folder + "/state.json"), nullptr, false);
  ASSERT_TRUE(state.is_object()) << contentOf(folder + "/state.json");
  ASSERT_EQ(state["active"].size(), 1u) << state.dump();
  EXPECT_EQ(state["active"].front(), "P");
}

// A session ending behind a stopped X server: SIGTERM saves everything, and the program ends soon after,
// without waiting for the server to close its windows.
TEST(ServerLoss, ATermSignalEndsTheProgramWhileItsXServerIsStopped) {
  TempDir home;
  const std::string folder = home.path() + "/Library/Application Support/Mosaro";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/account.json") << R"({"onboarding":"done"})";
  auto server = std::make_unique<XServer>();
  std::vector<std::string> env = server->env();
  env.emplace_back("HOME=" + home.path());
  env.emplace_back("XDG_RUNTIME_DIR=" + home.path());
  env.emplace_back("MOSARO_PLATFORM=");
  env.emplace_back("QT_QPA_PLATFORM=xcb");
  ChildProcess program({MOSARO_BINARY}, env);
  ASSERT_TRUE(program.waitForError("Mosaro: controller started", 30s)) << program.errorOutput();
  ASSERT_TRUE(untilFileHolds(program, folder + "/native.log", "memory: ")) << contentOf(folder + "/native.log");

  ASSERT_EQ(::kill(server->serverPid(), SIGSTOP), 0);
  const auto resume = [&] { ::kill(server->serverPid(), SIGCONT); };
  program.signal(SIGTERM);
  // About a second once everything is saved; the bound leaves room for a loaded machine.
  const auto status = program.wait(15s);
  resume();
  ASSERT_TRUE(status) << "still waiting for the stopped server\n" << contentOf(folder + "/native.log");
  EXPECT_EQ(*status, 0);
  const std::string log = contentOf(folder + "/native.log");
  EXPECT_NE(log.find("the X server does not answer; ending without closing the windows"), std::string::npos) << log;
  server.reset();
  EXPECT_TRUE(untilNoProcessWith("HOME=" + home.path(), 30s)) << contentOf(folder + "/native.log");
}

// Qt's X platform aborts the program without XFIXES, with a hint to reinstall it, and maps windows it
// cannot draw at 8-bit colour, empty and still taking clicks. The program says what the server lacks:
// chosen by hand, the X backend ends with status 1; guessed from DISPLAY, the program gives way to the
// simulated desktop as it does when no server answers, and quits normally.
TEST(ServerLoss, AServerWhereQtCannotShowWindowsIsToldInsteadOfUsed) {
  struct Server {
    std::vector<std::string> arguments;
    std::string lacks;  // after "the X server :N "
  };
  for (const Server& kind : {Server{{"-extension", "XFIXES"}, "has no XFIXES extension, which Qt needs to show windows"},
                             Server{{"-screen", "0", "1024x768x8"}, "runs at 8-bit colour, where Qt cannot draw windows"}}) {
    SCOPED_TRACE(kind.lacks);
    XServer server({.windowManager = false, .arguments = kind.arguments});
    const std::string lacks = "the X server " + server.display() + " " + kind.lacks;
    struct Row {
      const char* platform;
      std::string said;
    };
    for (const Row& row : {Row{"x11", "Mosaro: cannot run on x11: " + lacks + "\n"},
                           Row{"", "Mosaro: " + lacks + "; running on the simulated desktop instead\n"}}) {
      SCOPED_TRACE(row.platform);
      TempDir home;
      std::vector<std::string> env = server.env();
      env.emplace_back("HOME=" + home.path());
      env.emplace_back("XDG_RUNTIME_DIR=" + home.path());
      env.emplace_back(std::string("MOSARO_PLATFORM=") + row.platform);
      env.emplace_back("QT_QPA_PLATFORM=");
      ChildProcess program({MOSARO_BINARY}, env);
      if (*row.platform) {
        EXPECT_EQ(program.wait(30s), 1) << program.errorOutput();
      } else {
        ASSERT_TRUE(program.waitForError("library started", 30s)) << program.errorOutput();
        program.signal(SIGTERM);
        EXPECT_EQ(program.wait(30s), 0) << program.errorOutput();
      }
      EXPECT_NE(program.errorOutput().find(row.said), std::string::npos) << program.errorOutput();
      EXPECT_TRUE(untilNoProcessWith("HOME=" + home.path(), 30s));
    }
  }
}

// Without RandR there are no display modes and the laptop screen cannot be switched: the program runs on,
// and its log says why once.
TEST(ServerWithout, RandRTheProgramSaysOnceWhyDisplaysHaveNoModes) {
  TempDir home;
  const std::string folder = home.path() + "/Library/Application Support/Mosaro";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/account.json") << R"({"onboarding":"done"})";
  XServer server({.arguments = {"-extension", "RANDR"}});
  std::vector<std::string> env = server.env();
  env.emplace_back("HOME=" + home.path());
  env.emplace_back("XDG_RUNTIME_DIR=" + home.path());
  env.emplace_back("MOSARO_PLATFORM=");
  env.emplace_back("QT_QPA_PLATFORM=xcb");
  ChildProcess program({MOSARO_BINARY}, env);
  ASSERT_TRUE(program.waitForError("Mosaro: running on x11", 30s)) << program.errorOutput();
  const std::string line = "displays: no modes and no switching: the X server has no RandR extension 1.2 or later\n";
  ASSERT_TRUE(untilFileHolds(program, folder + "/native.log", "memory: ")) << contentOf(folder + "/native.log");
  const std::string log = contentOf(folder + "/native.log");
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line), log.rfind(line)) << "said once\n" << log;
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait(30s), 0) << program.errorOutput();
  EXPECT_TRUE(untilNoProcessWith("HOME=" + home.path(), 30s));
}

}  // namespace
}  // namespace mosaro::testing
