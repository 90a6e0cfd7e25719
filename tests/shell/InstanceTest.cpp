#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "Engine/NativeLog.h"
#include "Shell/InstanceServer.h"
#include "Shell/SingleInstance.h"
#include "support/ChildProcess.h"
#include "support/QtLoop.h"
#include "support/ScopedVariable.h"

namespace mosaro::shell {
namespace {

using namespace std::chrono_literals;
using mosaro::testing::ScopedVariable;
using mosaro::testing::TempDir;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// Runs Qt's loop until `done` holds or `timeout` passes.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
  return mosaro::testing::runQtUntil(done, timeout);
}

int connectTo(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends the host's log lines into `folder` for the test's life.
class LogInto {
 public:
  explicit LogInto(const std::string& folder) { host::NativeLog::shared().useFolder(folder); }
  ~LogInto() { host::NativeLog::shared().useFolder(std::nullopt); }
};

class InstanceTest : public ::testing::Test {
 protected:
  InstanceTest() { fs::permissions(runtime.path(), fs::perms::owner_all, fs::perm_options::replace); }

  // Claims the data folder; when this process listens, a server collects what later starts hand over.
  InstanceClaim::Outcome claim(const std::string& message = "reopen\n") {
    auto c = InstanceClaim::claim(dataFolder, message);
    if (c.outcome() == InstanceClaim::Outcome::listening) {
      socket = c.socketPath();
      server = std::make_unique<InstanceServer>(
          c.releaseListener(), socket,
          [this](const std::string& m) {
            messages.push_back(m);
            return taking;
          },
          nullptr, serverDisplay);
    }
    return c.outcome();
  }

  // A later start of the same data folder, as another process would make it. This loop runs meanwhile:
  // the start waits for the instance's answer.
  InstanceClaim::Outcome laterStart(const std::string& message) { return laterStartAt(dataFolder, message); }
  // The same for a start that names the data folder by `folder`.
  InstanceClaim::Outcome laterStartAt(const std::string& folder, const std::string& message) {
    InstanceClaim::Outcome outcome{};
    std::atomic<bool> done = false;
    std::thread start([&] {
      outcome = InstanceClaim::claim(folder, message).outcome();
      done = true;
    });
    pumpUntil([&] { return done.load(); });
    start.join();
    return outcome;
  }

  // `work` on another thread while this loop runs, as another process's start would.
  template <typename Work>
  auto elsewhere(Work work) {
    decltype(work()) result{};
    std::atomic<bool> done = false;
    std::thread start([&] {
      result = work();
      done = true;
    });
    pumpUntil([&] { return done.load(); });
    start.join();
    return result;
  }

  // handOver() from another thread while this loop runs.
  bool handedOver(const std::string& message) {
    bool taken = false;
    std::atomic<bool> done = false;
    std::thread start([&] {
      taken = handOver(socket, message);
      done = true;
    });
    pumpUntil([&] { return done.load(); });
    start.join();
    return taken;
  }

  // The host's log lines written so far, without their times.
  Strings logLines() const {
    std::ifstream in(logFolder.path() + "/native.log");
    Strings out;
    for (std::string line; std::getline(in, line);) out.push_back(line.substr(26));
    return out;
  }

  TempDir runtime;
  ScopedVariable runtimeVariable{"XDG_RUNTIME_DIR", runtime.path().c_str()};
  TempDir home;
  // Not there until a start makes it, as on a first start.
  std::string dataFolder = home.path() + "/Library/Application Support/Mosaro";
  std::string socket;
  std::unique_ptr<InstanceServer> server;
  Strings messages;
  bool taking = true;  // what the server answers
  std::string serverDisplay;  // the X display the server says it runs on
  TempDir logFolder;
  LogInto log{logFolder.path()};
};

TEST_F(InstanceTest, TheSocketIsNamedAfterTheDataFolderInTheRuntimeFolder) {
  std::string error;
  const auto place = instancePlace(dataFolder, error);
  ASSERT_TRUE(place) << error;
  const std::string name = fs::path(place->socket).filename();
  EXPECT_EQ(fs::path(place->socket).parent_path(), runtime.path());
  EXPECT_EQ(name.size(), 7u + 16u);
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 7), std::string::npos);
  EXPECT_EQ(place->lock, place->socket + ".lock");
  EXPECT_EQ(instancePlace(dataFolder, error)->socket, place->socket);
  EXPECT_NE(instancePlace(dataFolder + "2", error)->socket, place->socket);
}

TEST_F(InstanceTest, WithoutARuntimeFolderOnlyAPrivateTemporaryFolderServes) {
  TempDir temp;
  ScopedVariable noRuntime("XDG_RUNTIME_DIR", nullptr);
  ScopedVariable tmp("TMPDIR", temp.path().c_str());
  const std::string folder = temp.path() + "/mosaro-" + std::to_string(::getuid());
  std::string error;
  const auto place = instancePlace(dataFolder, error);
  ASSERT_TRUE(place) << error;
  EXPECT_EQ(fs::path(place->socket).parent_path(), folder);
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);

  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_FALSE(instancePlace(dataFolder, error));
  EXPECT_NE(error.find("not a folder of this user's alone"), std::string::npos);
  EXPECT_EQ(InstanceClaim::claim(dataFolder, "reopen\n").outcome(), InstanceClaim::Outcome::alone);

  fs::remove(folder);
  TempDir elsewhere;
  fs::permissions(elsewhere.path(), fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directory_symlink(elsewhere.path(), folder);
  EXPECT_FALSE(instancePlace(dataFolder, error));
}

TEST_F(InstanceTest, ARuntimeFolderThatCannotHoldTheSocketGivesWayToThePrivateTemporaryFolder) {
  TempDir temp;
  ScopedVariable tmp("TMPDIR", temp.path().c_str());
  const std::string privateFolder = temp.path() + "/mosaro-" + std::to_string(::getuid());
  const std::string aFile = temp.path() + "/a-file";
  std::ofstream(aFile) << "not a folder";
  struct Case {
    const char* what;
    std::string runtime;
  };
  for (const Case& c : {Case{"missing", runtime.path() + "/gone/run"}, Case{"a file", aFile},
                        Case{"relative", "run"}, Case{"empty", ""}}) {
    SCOPED_TRACE(c.what);
    ScopedVariable odd("XDG_RUNTIME_DIR", c.runtime.c_str());
    ASSERT_EQ(claim(), InstanceClaim::Outcome::listening);
    EXPECT_EQ(fs::path(socket).parent_path(), privateFolder);
    // Every later start with the same environment reaches it, so no second program shares the folder.
    EXPECT_EQ(laterStart("reopen\n"), InstanceClaim::Outcome::handedOver);
    EXPECT_TRUE(pumpUntil([&] { return messages.size() == 1; }));
    server.reset();
    messages.clear();
  }
}

TEST_F(InstanceTest, AHomeReachedThroughALinkIsTheSameInstance) {
  const std::string linkedHome = runtime.path() + "/linked-home";
  fs::create_directory_symlink(home.path(), linkedHome);
  const std::string throughLink = linkedHome + "/Library/Application Support/Mosaro";

  // The first start comes through the link, before the data folder exists.
  {
    auto first = InstanceClaim::claim(throughLink, "reopen\n");
    ASSERT_EQ(first.outcome(), InstanceClaim::Outcome::listening);
    socket = first.socketPath();
    server = std::make_unique<InstanceServer>(first.releaseListener(), socket, [this](const std::string& m) {
      messages.push_back(m);
      return true;
    });
  }
  EXPECT_EQ(laterStart("reopen\n"), InstanceClaim::Outcome::handedOver);
  EXPECT_EQ(laterStartAt(throughLink, "mosaro://panel?t=1\n"), InstanceClaim::Outcome::handedOver);
  ASSERT_TRUE(pumpUntil([&] { return messages.size() == 2; }));
  EXPECT_EQ(messages, (Strings{"reopen\n", "mosaro://panel?t=1\n"}));

  std::string error;
  EXPECT_EQ(instancePlace(throughLink, error)->socket, instancePlace(dataFolder, error)->socket);
}

TEST_F(InstanceTest, LaterStartsHandOverTheirMessagesInOrder) {
  ASSERT_EQ(claim(), InstanceClaim::Outcome::listening);
  EXPECT_EQ(fs::status(socket).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(laterStart("reopen\n"), InstanceClaim::Outcome::handedOver);
  ASSERT_TRUE(pumpUntil([&] { return messages.size() == 1; }));
  ASSERT_EQ(laterStart(handOverMessage({"mosaro://a?t=1", "mosaro://b\n?t=2"})), InstanceClaim::Outcome::handedOver);
  ASSERT_TRUE(pumpUntil([&] { return messages.size() == 2; }));
  EXPECT_EQ(messages, (Strings{"reopen\n", "mosaro://a?t=1\nmosaro://b ?t=2\n"}));
}

TEST_F(InstanceTest, TheSocketOfAKilledInstanceIsTakenOver) {
  std::string error;
  const auto place = instancePlace(dataFolder, error);
  ASSERT_TRUE(place);
  {
    // Bound and never unlinked: what a killed instance leaves.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, place->socket.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  ASSERT_EQ(claim(), InstanceClaim::Outcome::listening);
  ASSERT_EQ(laterStart("reopen\n"), InstanceClaim::Outcome::handedOver);
  EXPECT_TRUE(pumpUntil([&] { return messages.size() == 1; }));
}

TEST_F(InstanceTest, AStartWithAnotherRuntimeFolderFindsTheInstanceThroughTheDataFolder) {
  ASSERT_EQ(claim(), InstanceClaim::Outcome::listening);

  // A shell without the session's runtime folder (cron, ssh) looks for the socket elsewhere.
  TempDir otherRuntime;
  fs::permissions(otherRuntime.path(), fs::perms::owner_all, fs::perm_options::replace);
  ScopedVariable elsewhere{"XDG_RUNTIME_DIR", otherRuntime.path().c_str()};
  EXPECT_EQ(laterStart("reopen\n"), InstanceClaim::Outcome::handedOver);
  int opened = -1;
  std::atomic<bool> done = false;
  std::thread start([&] {
    opened = openInInstance(dataFolder, "mosaro://panel?t=1", "/bin/false");
    done = true;
  });
  pumpUntil([&] { return done.load(); });
  start.join();
  EXPECT_EQ(opened, 0);
  ASSERT_TRUE(pumpUntil([&] { return messages.size() == 2; }));
  EXPECT_EQ(messages, (Strings{"reopen\n", "mosaro://panel?t=1\n"}));
  EXPECT_TRUE(fs::is_empty(otherRuntime.path()));

  // Once it is gone, the start is the instance in its own runtime folder.
  server.reset();
  EXPECT_EQ(claim(), InstanceClaim::Outcome::listening);
  EXPECT_EQ(fs::path(socket).parent_path(), otherRuntime.path());
}

TEST_F(InstanceTest, ADataFolderCopiedFromAnotherHomeStartsItsOwnInstance) {
  ASSERT_EQ(claim(), InstanceClaim::Outcome::listening);

  // The copy keeps the note of the first folder's socket, which a start from the copy must not follow.
  TempDir otherHome;
  const std::string copy = otherHome.path() + "/Mosaro";
  fs::copy(dataFolder, copy, fs::copy_options::recursive);
  ASSERT_TRUE(fs::exists(copy + "/instance-socket"));
  std::optional<InstanceClaim> own;
  std::atomic<bool> done = false;
  std::thread start([&] {
    own = InstanceClaim::claim(copy, "mosaro://panel?t=1\n");
    done = true;
  });
  pumpUntil([&] { return done.load(); });
  start.join();
  EXPECT_EQ(own->outcome(), InstanceClaim::Outcome::listening);
  EXPECT_NE(own->socketPath(), socket);
  EXPECT_TRUE(messages.empty());
}

TEST_F(InstanceTest, TheInstanceRemovesItsSocketButNotOneThatReplacedIt) {
  ASSERT_EQ(claim(), InstanceClaim::Outcome::listening);
  server.reset();
  EXPECT_FALSE(fs::exists(socket));
  EXPECT_EQ(claim(), InstanceClaim::Outcome::listening);
  auto first = std::move(server);
  fs::remove(socket);
  EXPECT_EQ(claim(), InstanceClaim::Outcome::listening);
  first.reset();
  EXPECT_TRUE(fs::exists(socket));
}

// A socket deleted under the running instance (its folder cleaned up) is made again, so the next start
// hands over to it instead of running a second program on the same data folder.
TEST_F(InstanceTest, ASocketDeletedUnderTheInstanceIsMadeAgain) {
  ASSERT_EQ(claim(), InstanceClaim::Outcome::listening);
  fs::remove(socket);
  ASSERT_TRUE(pumpUntil([&] { return fs::exists(socket); }));
  EXPECT_EQ(fs::status(socket).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(laterStart("reopen\n"), InstanceClaim::Outcome::handedOver);
  ASSERT_TRUE(pumpUntil([&] { return messages.size() == 1; }));
  const Strings lines = logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "instance: the socket was deleted: listening at " + socket + " again"),
            lines.end());
  server.reset();
  EXPECT_FALSE(fs::exists(socket)) << "the socket made again is removed at the end too";
}

// The socket's whole folder cleaned away (a runtime folder emptied by hand or by a clean-up job) is made
// again with the rights it had, and the socket in it, so later starts still reach the instance; a second
// clean-up is heard as well as the first.
TEST_F(InstanceTest, ASocketFolderDeletedUnderTheInstanceIsMadeAgainWithItsRights) {
  const auto rights = fs::perms::owner_all | fs::perms::group_exec;
  fs::permissions(runtime.path(), rights, fs::perm_options::replace);
  ASSERT_EQ(claim(), InstanceClaim::Outcome::listening);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(runtime.path());
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(socket); }));
    EXPECT_EQ(fs::status(runtime.path()).permissions(), rights);
    EXPECT_EQ(fs::status(socket).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(laterStart("reopen\n"), InstanceClaim::Outcome::handedOver);
    ASSERT_TRUE(pumpUntil([&] { return messages.size() == static_cast<std::size_t>(round); }));
  }
  const Strings lines = logLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "instance: the socket's folder was deleted: made " + runtime.path() + " again"),
            2);
  server.reset();
  EXPECT_FALSE(fs::exists(socket));
}

TEST_F(InstanceTest, OversizedAndSilentPeersAreDroppedWithoutHoldingUpOthers) {
  ASSERT_EQ(claim(), InstanceClaim::Outcome::listening);
  const int big = connectTo(socket);
  const std::string flood(InstanceServer::kMaxMessage + 1, 'x');
  std::thread flooding([&] {
    ::send(big, flood.data(), flood.size(), MSG_NOSIGNAL);
    ::shutdown(big, SHUT_WR);
  });
  const int silent = connectTo(socket);
  ASSERT_GE(silent, 0);
  ASSERT_EQ(laterStart("reopen\n"), InstanceClaim::Outcome::handedOver);
  ASSERT_TRUE(pumpUntil([&] { return !messages.empty(); }));
  flooding.join();
  EXPECT_EQ(messages, Strings{"reopen\n"});

  // The silent peer is let go once its time is up.
  char byte;
  bool closed = false;
  ASSERT_TRUE(pumpUntil([&] {
    closed = ::recv(silent, &byte, 1, MSG_DONTWAIT) == 0;
    return closed;
  }));
  ::close(silent);
  ::close(big);
  EXPECT_EQ(messages.size(), 1u);
  const Strings lines = logLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("instance: dropped a start that sent more than 64 KiB (process ")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("instance: dropped a start that sent nothing whole within 2000 ms (process "))
      << lines[1];
}

// A start whose links are too long for the instance (a huge argument to the command script) is turned
// away, at the instance's own socket and at the one the data folder names; it never takes the running
// instance's place, which would run a second program on the same data folder.
TEST_F(InstanceTest, AStartTooLongForTheRunningInstanceEndsWithoutTakingItsPlace) {
  ASSERT_EQ(claim(), InstanceClaim::Outcome::listening);
  const std::string huge = handOverMessage({"mosaro://layout/" + std::string(InstanceServer::kMaxMessage, 'a')});
  EXPECT_EQ(laterStart(huge), InstanceClaim::Outcome::turnedAway);
  int opened = -1;
  {
    std::atomic<bool> done = false;
    std::thread start([&] {
      opened = openInInstance(dataFolder, huge.substr(0, huge.size() - 1), "/bin/false");
      done = true;
    });
    pumpUntil([&] { return done.load(); });
    start.join();
  }
  EXPECT_EQ(opened, 1);
  TempDir otherRuntime;
  fs::permissions(otherRuntime.path(), fs::perms::owner_all, fs::perm_options::replace);
  {
    ScopedVariable elsewhere{"XDG_RUNTIME_DIR", otherRuntime.path().c_str()};
    EXPECT_EQ(laterStart(huge), InstanceClaim::Outcome::turnedAway);
    std::string error;
    const auto there = instancePlace(dataFolder, error);
    ASSERT_TRUE(there);
    EXPECT_FALSE(fs::exists(there->socket)) << "no second instance listens there";
  }
  ASSERT_EQ(laterStart("reopen\n"), InstanceClaim::Outcome::handedOver) << "still the instance";
  ASSERT_TRUE(pumpUntil([&] { return !messages.empty() && messages.back() == "reopen\n"; }));
  for (const std::string& message : messages) EXPECT_LE(message.size(), InstanceServer::kMaxMessage);
}

TEST_F(InstanceTest, AMessageSentBeforeItsStartIsAcceptedIsTakenInTheSameTurn) {
  ASSERT_EQ(claim(), InstanceClaim::Outcome::listening);
  const int fd = connectTo(socket);
  ASSERT_GE(fd, 0);
  const std::string message = "mosaro://a?t=1\n";
  ASSERT_EQ(::send(fd, message.data(), message.size(), MSG_NOSIGNAL), static_cast<ssize_t>(message.size()));
  ::shutdown(fd, SHUT_WR);
  QCoreApplication::processEvents();  // one turn of the loop
  EXPECT_EQ(messages, Strings{message});
  char answer = 0;
  EXPECT_EQ(::recv(fd, &answer, 1, MSG_DONTWAIT), 1);
  ::close(fd);
}

// A start learns whether its message was taken: the instance answers once it has it, and a quitting
// one lets the start go unanswered, so that the start runs the program itself rather than lose it.
TEST_F(InstanceTest, AStartHearsWhetherItsMessageWasTaken) {
  ASSERT_EQ(claim(), InstanceClaim::Outcome::listening);
  EXPECT_TRUE(handedOver("mosaro://a?t=1\n"));
  taking = false;
  EXPECT_FALSE(handedOver("mosaro://b?t=1\n"));
  EXPECT_EQ(messages, (Strings{"mosaro://a?t=1\n", "mosaro://b?t=1\n"}));
  EXPECT_FALSE(handOver(runtime.path() + "/nobody", "reopen\n")) << "no one listens there";
}

// At the quit the loop runs no more: starts that are whole by then are handed on (and may be refused),
// those still being written are dropped, each told by its closed connection.
TEST_F(InstanceTest, TheLastTurnHandsOnWholeStartsAndDropsTheRest) {
  ASSERT_EQ(claim(), InstanceClaim::Outcome::listening);
  taking = false;
  const int whole = connectTo(socket);
  const int partial = connectTo(socket);
  ASSERT_GE(whole, 0);
  ASSERT_GE(partial, 0);
  ASSERT_EQ(::send(whole, "mosaro://late?t=1\n", 18, MSG_NOSIGNAL), 18);
  ::shutdown(whole, SHUT_WR);
  ASSERT_EQ(::send(partial, "mosaro://cut", 12, MSG_NOSIGNAL), 12);
  server->finish();
  EXPECT_EQ(messages, Strings{"mosaro://late?t=1\n"});
  for (int fd : {whole, partial}) {
    char byte = 0;
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0) << "closed without an answer";
    ::close(fd);
  }
  const Strings lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("instance: dropped a start cut short by the quit")) << lines[0];
  EXPECT_LT(connectTo(socket), 0) << "no longer listening";
}

// Only this user's starts are heard; another user's is turned away and leaves a line.
TEST_F(InstanceTest, AStartOfAnotherUserIsTurnedAwayAndLogged) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to become another user";
  ASSERT_EQ(claim(), InstanceClaim::Outcome::listening);
  ::chmod(runtime.path().c_str(), 0755);
  ::chmod(socket.c_str(), 0666);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const int fd = connectTo(socket);
    if (fd < 0) ::_exit(3);
    ::send(fd, "reopen\n", 7, MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    char byte = 0;
    ::_exit(::recv(fd, &byte, 1, 0) == 1 ? 4 : 0);  // closed or reset, never answered
  }
  int status = -1;
  ASSERT_TRUE(pumpUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(messages.empty());
  const Strings lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "instance: turned away a start of user 65534 (process " + std::to_string(child) + ")");
}

// One home on two X servers: a plain start on the other server is refused before it hands anything over,
// since the window it asks for would open where its user is not; a link is carried out and noted.
TEST_F(InstanceTest, AStartOnAnotherDisplayIsToldWhereTheInstanceRuns) {
  EXPECT_EQ(elsewhere([&] { return refusalOnOtherDisplay(dataFolder, ":195"); }), "") << "none runs yet";
  serverDisplay = ":95";
  ASSERT_EQ(claim(), InstanceClaim::Outcome::listening);
  struct Case {
    const char* own;
    bool refused;
  };
  for (const Case& c : {Case{":195", true}, Case{":195.0", true}, Case{":95", false}, Case{":95.1", false},
                        Case{"", false}}) {
    SCOPED_TRACE(c.own);
    const std::string refusal = elsewhere([&] { return refusalOnOtherDisplay(dataFolder, c.own); });
    if (c.refused) {
      EXPECT_EQ(refusal, "Mosaro already runs for this home folder on display :95; quit it there to run it on :195");
    } else {
      EXPECT_EQ(refusal, "");
    }
  }
  for (const std::string& m : messages) EXPECT_EQ(m, "") << "asking hands nothing over";

  ScopedVariable otherDisplay("DISPLAY", ":195.0");
  messages.clear();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(elsewhere([&] { return openInInstance(dataFolder, "mosaro://panel?t=1", "/bin/false"); }), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Mosaro: carried out by the Mosaro that runs on display :95, not on :195\n");
  EXPECT_EQ(messages, Strings{"mosaro://panel?t=1\n"});

  std::string display = "stale";
  EXPECT_TRUE(elsewhere([&] { return handOver(socket, "reopen\n", &display); }));
  EXPECT_EQ(display, ":95");
}

TEST_F(InstanceTest, AnInstanceThatNamesNoDisplayRefusesNoStart) {
  ASSERT_EQ(claim(), InstanceClaim::Outcome::listening);
  EXPECT_EQ(elsewhere([&] { return runningInstanceDisplay(dataFolder); }), std::optional<std::string>(""));
  EXPECT_EQ(elsewhere([&] { return refusalOnOtherDisplay(dataFolder, ":195"); }), "");
  EXPECT_EQ(noteOnOtherDisplay("", ":195"), "");
}

TEST(LaunchArguments, LinksAreTheArgumentsWithAUrlScheme) {
  const char* argv[] = {"Mosaro", "-platform", "offscreen", "mosaro://layout/1?t=1", "--open", "file:/x", "plain"};
  EXPECT_EQ(linkArguments(7, const_cast<char**>(argv)), (Strings{"mosaro://layout/1?t=1", "file:/x"}));
  EXPECT_EQ(handOverMessage({}), "reopen\n");
}

}  // namespace
}  // namespace mosaro::shell
