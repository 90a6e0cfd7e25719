#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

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

// The process listening at the instance socket in the runtime folder of `home`; 0 without one.
pid_t instancePid(const TempDir& home) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(home.path() + "/run", error)) {
    const std::string path = entry.path().string();
    if (path.ends_with(".lock")) continue;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool found = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    ::close(fd);
    if (found) return peer.pid;
  }
  return 0;
}

// Ends every process of `home`: what the test started there, a program a command script started on its
// own (detached, and perhaps not yet listening at its socket) and its watchdog. SIGTERM, then SIGKILL after
// 30 s; answers whether all ended on SIGTERM.
bool endProcessesOf(const TempDir& home) {
  const std::string entry = "HOME=" + home.path();
  for (const pid_t pid : processesWith(entry)) ::kill(pid, SIGTERM);
  if (untilNoProcessWith(entry, 30s)) return true;
  for (const pid_t pid : processesWith(entry)) ::kill(pid, SIGKILL);
  return false;
}

// A started instance is detached from the test (its own session, a child of init): a test that stops
// early must still end it, or it runs on after the suite.
struct StartedInstanceReaper {
  const TempDir& home;
  ~StartedInstanceReaper() { endProcessesOf(home); }
};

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

TEST(ProgramRoad, TheCommandScriptDrivesTheRunningProgramOrStartsIt) {
  TempDir home;
  const std::string script = home.path() + "/Library/Application Support/Mosaro/mosaro";
  auto env = offscreenEnv(home);
  ChildProcess first({MOSARO_BINARY}, env);
  ASSERT_TRUE(first.waitForError("library started", 30s)) << first.errorOutput();
  // The host writes the script in its own start, after the library's: its last step logs the memory.
  ASSERT_TRUE(logShows(home, first, "memory: ")) << nativeLog(home);
  ChildProcess call({"/bin/sh", script, "layout", "1"}, env);
  EXPECT_EQ(call.wait(30s), 0) << call.errorOutput();
  EXPECT_TRUE(logShows(home, first, "link accepted: layout/1")) << nativeLog(home);
  first.signal(SIGTERM);
  ASSERT_EQ(first.wait(30s), 0);

  // Nothing runs now: the script starts the program, which takes the link with the previous key.
  const StartedInstanceReaper reaper{home};
  ChildProcess start({"/bin/sh", script, "clear"}, env);
  EXPECT_EQ(start.wait(30s), 0) << start.errorOutput();
  EXPECT_TRUE(logShows(home, start, "link accepted: clear")) << nativeLog(home);
  // The started instance is detached from us: it listens at the socket, and ends on SIGTERM.
  ASSERT_GT(instancePid(home), 0);
  EXPECT_TRUE(endProcessesOf(home));
}

// A clean-up that removes the runtime folder with the socket in it leaves the program reachable: the
// folder comes back, and the command script's link reaches the running program instead of starting
// another one.
TEST(ProgramRoad, TheCommandScriptReachesTheProgramAfterItsRuntimeFolderWasRemoved) {
  TempDir home;
  const std::string script = home.path() + "/Library/Application Support/Mosaro/mosaro";
  auto env = offscreenEnv(home);
  const StartedInstanceReaper reaper{home};
  ChildProcess first({MOSARO_BINARY}, env);
  ASSERT_TRUE(first.waitForError("library started", 30s)) << first.errorOutput();
  ASSERT_TRUE(logShows(home, first, "memory: ")) << nativeLog(home);
  fs::remove_all(home.path() + "/run");
  ASSERT_TRUE(logShows(home, first, "instance: the socket was deleted: listening at ")) << nativeLog(home);
  EXPECT_EQ(fs::status(home.path() + "/run").permissions(), fs::perms::owner_all);
  ChildProcess call({"/bin/sh", script, "layout", "1"}, env);
  EXPECT_EQ(call.wait(30s), 0) << call.errorOutput();
  EXPECT_TRUE(logShows(home, first, "link accepted: layout/1")) << nativeLog(home);
  EXPECT_EQ(instancePid(home), first.pid());
  first.signal(SIGTERM);
  EXPECT_EQ(first.wait(30s), 0) << first.errorOutput();
}

std::string wchanOf(pid_t pid) { return fileText("/proc/" + std::to_string(pid) + "/wchan"); }

// A link handed over just as the program is told to quit is carried out before it ends, or not taken:
// then the script starts the program again, which carries it out. A script that ended well has not lost
// its link.
TEST(ProgramRoad, ALinkHandedOverJustBeforeSigtermIsCarriedOut) {
  TempDir home;
  const std::string folder = home.path() + "/Library/Application Support/Mosaro";
  fs::create_directories(folder);
  std::ofstream(folder + "/config.json") << R"({"layouts": [{"id": "A", "name": "Work",
      "root": {"type": "zone", "id": "z", "apps": []}}]})";
  std::ofstream(folder + "/account.json") << R"({"onboarding":"done"})";
  const auto env = offscreenEnv(home);
  ChildProcess first({MOSARO_BINARY}, env);
  ASSERT_TRUE(first.waitForError("Mosaro: controller started", 30s)) << first.errorOutput();
  ASSERT_TRUE(logShows(home, first, "memory: ")) << nativeLog(home);

  // Held still, the program has the hand-over and the signal waiting at once when it runs on.
  const StartedInstanceReaper reaper{home};
  ::kill(first.pid(), SIGSTOP);
  ChildProcess call({"/bin/sh", folder + "/mosaro", "layout", "1"}, env);
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (wchanOf(call.pid()).find("unix_stream") == std::string::npos) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the start never waited for the program's answer";
    call.waitForError("\x01never\x01", 5ms);
  }
  ::kill(first.pid(), SIGTERM);
  ::kill(first.pid(), SIGCONT);
  EXPECT_EQ(first.wait(30s), 0) << first.errorOutput();
  ASSERT_EQ(call.wait(30s), 0) << call.errorOutput();

  // Carried out by the first program before it ended, or by the one the script started.
  const auto active = [&] {
    const auto state = nlohmann::json::parse(fileText(folder + "/state.json"), nullptr, false);
    return state.is_object() && state["active"].is_object() && state["active"].size() == 1 &&
           state["active"].front() == "A";
  };
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (!active() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(active()) << fileText(folder + "/state.json") << "\n" << nativeLog(home);
  EXPECT_NE(nativeLog(home).find("link accepted: layout/1"), std::string::npos) << nativeLog(home);
  if (instancePid(home) > 0) {
    EXPECT_NE(nativeLog(home).find("link dropped: the program is quitting: layout/1"), std::string::npos)
        << nativeLog(home);
  }
}

TEST(ProgramRoad, AQuitTellsTheWatchdogThenEndsItsInput) {
  TempDir home, install;
  for (const char* folder : {"/bin", "/lib", "/libexec"}) fs::create_directories(install.path() + folder);
  fs::copy_file(MOSARO_BINARY, install.path() + "/bin/Mosaro");
  fs::copy_file(fs::path(MOSARO_BINARY).parent_path().parent_path() / "lib/libMosaroApp.so",
                install.path() + "/lib/libMosaroApp.so");
  const std::string heard = home.path() + "/heard";
  std::ofstream(install.path() + "/libexec/MosaroGuard")
      << "#!/bin/sh\necho \"$2\" > '" << home.path() << "/args'\ncat > '" << heard << ".part'\nmv '" << heard
      << ".part' '" << heard << "'\n";
  fs::permissions(install.path() + "/libexec/MosaroGuard", fs::perms::owner_all);

  ChildProcess mosaro({install.path() + "/bin/Mosaro"}, offscreenEnv(home));
  ASSERT_TRUE(mosaro.waitForError("library started", 30s)) << mosaro.errorOutput();
  mosaro.signal(SIGTERM);
  EXPECT_EQ(mosaro.wait(30s), 0);
  // The stand-in ends with the end of its input and only then shows what it heard.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!fs::exists(heard) && std::chrono::steady_clock::now() < deadline) mosaro.waitForError("\x01", 20ms);
  const std::string bytes = fileText(heard);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), 'q');
  EXPECT_EQ(bytes.find_first_not_of('.'), bytes.size() - 1) << bytes;
  EXPECT_EQ(fileText(home.path() + "/args"), install.path() + "\n");
}

// A display number that no X server on this machine holds.
std::string unusedDisplay() {
  for (int n = 900;; ++n) {
    const std::string number = std::to_string(n);
    if (!fs::exists("/tmp/.X" + number + "-lock") && !fs::exists("/tmp/.X11-unix/X" + number)) return ":" + number;
  }
}

// A DISPLAY that no server answers (a stale one in a shell) is told in the program's words, where Qt's
// X platform would abort the program with a hint to reinstall it. Qt's platform is left to its default.
TEST(ProgramRoad, AnXServerThatDoesNotAnswerIsToldAndAGuessedOneGivesWayToTheSimulatedDesktop) {
  const std::string display = unusedDisplay();
  {
    TempDir home;
    auto env = offscreenEnv(home);
    env.insert(env.end(), {"QT_QPA_PLATFORM=", "DISPLAY=" + display, "MOSARO_PLATFORM=x11"});
    ChildProcess mosaro({MOSARO_BINARY}, env);
    EXPECT_EQ(mosaro.wait(30s), 1) << mosaro.errorOutput();
    EXPECT_NE(mosaro.errorOutput().find("Mosaro: cannot run on x11: cannot connect to the X server " + display + "\n"),
              std::string::npos)
        << mosaro.errorOutput();
  }
  {
    TempDir home;
    auto env = offscreenEnv(home);
    env.insert(env.end(), {"QT_QPA_PLATFORM=", "DISPLAY=" + display});
    ChildProcess mosaro({MOSARO_BINARY}, env);
    ASSERT_TRUE(mosaro.waitForError("library started", 30s)) << mosaro.errorOutput();
    EXPECT_NE(mosaro.errorOutput().find("Mosaro: cannot connect to the X server " + display +
                                       "; running on the simulated desktop instead"),
              std::string::npos)
        << mosaro.errorOutput();
    mosaro.signal(SIGTERM);
    EXPECT_EQ(mosaro.wait(30s), 0) << mosaro.errorOutput();
  }
  {
    // A misspelled backend is told before Qt could reach for the stale server and abort.
    TempDir home;
    auto env = offscreenEnv(home);
    env.insert(env.end(), {"QT_QPA_PLATFORM=", "DISPLAY=" + display, "MOSARO_PLATFORM=x1l"});
    ChildProcess mosaro({MOSARO_BINARY}, env);
    EXPECT_EQ(mosaro.wait(30s), 1) << mosaro.errorOutput();
    EXPECT_NE(mosaro.errorOutput().find("Mosaro: MOSARO_PLATFORM must be x11 or sim, not x1l\n"), std::string::npos)
        << mosaro.errorOutput();
  }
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
