#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <thread>

#include "Shell/InstanceServer.h"
#include "Shell/SingleInstance.h"
#include "support/ChildProcess.h"

namespace mosaro::shell {
namespace {

using namespace std::chrono_literals;
using mosaro::testing::TempDir;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// Sets an environment variable for the test's life.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Runs Qt's loop until `done` holds or `timeout` passes.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
  QDeadlineTimer deadline(timeout);
  QTimer tick;  // wakes the loop so that the deadline is seen
  tick.start(20);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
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

class InstanceTest : public ::testing::Test {
 protected:
  InstanceTest() { fs::permissions(runtime.path(), fs::perms::owner_all, fs::perm_options::replace); }

  // Claims the data folder; when this process listens, a server collects what later starts hand over.
  InstanceClaim::Outcome claim(const std::string& message = "reopen\n") {
    auto c = InstanceClaim::claim(dataFolder, message);
    if (c.outcome() == InstanceClaim::Outcome::listening) {
      socket = c.socketPath();
      server = std::make_unique<InstanceServer>(c.releaseListener(), socket,
                                                [this](const std::string& m) { messages.push_back(m); });
    }
    return c.outcome();
  }

  // A later start of the same data folder, as another process would make it.
  InstanceClaim::Outcome laterStart(const std::string& message) {
    InstanceClaim::Outcome outcome{};
    std::thread start([&] { outcome = InstanceClaim::claim(dataFolder, message).outcome(); });
    start.join();
    return outcome;
  }

  TempDir runtime;
  ScopedEnv runtimeVariable{"XDG_RUNTIME_DIR", runtime.path().c_str()};
  std::string dataFolder = "/home/someone/Library/Application Support/Mosaro";
  std::string socket;
  std::unique_ptr<InstanceServer> server;
  Strings messages;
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
  ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
  ScopedEnv tmp("TMPDIR", temp.path().c_str());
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
}

TEST(LaunchArguments, LinksAreTheArgumentsWithAUrlScheme) {
  const char* argv[] = {"Mosaro", "-platform", "offscreen", "mosaro://layout/1?t=1", "--open", "file:/x", "plain"};
  EXPECT_EQ(linkArguments(7, const_cast<char**>(argv)), (Strings{"mosaro://layout/1?t=1", "file:/x"}));
  EXPECT_EQ(handOverMessage({}), "reopen\n");
}

}  // namespace
}  // namespace mosaro::shell
