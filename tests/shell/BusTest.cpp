// The shell's services on a private message bus of the test's own (dbus-daemon, nothing activated on it):
// showing a file through a stand-in file manager, or its folder without one, and the session's end told by
// a stand-in logind taking the program's one quit path.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "../host/HostFixture.h"
#include "Engine/MosaroInterface.h"
#include "Shell/AppDelegate.h"
#include "Shell/SessionEnd.h"
#include "Shell/ShellInterface.h"
#include "support/ChildProcess.h"

namespace mosaro::shell {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string busAddress;

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs Qt's events until `done` holds or the bound passes.
bool until(const std::function<bool()>& done, std::chrono::milliseconds bound = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);  // the bus answers on its own threads
  }
  return true;
}

// A file manager that records what it was asked to show.
class FileManager final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  std::vector<QStringList> shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 public Q_SLOTS:
  void ShowItems(const QStringList& uris, const QString&) {
    std::lock_guard lock(mutex_);
    shown_.push_back(uris);
  }

 private:
  std::mutex mutex_;
  std::vector<QStringList> shown_;
};

// The file manager answers on a thread of its own: the program's call blocks its main thread.
class FileManagerThread final : public QThread {
 public:
  FileManager* manager = nullptr;
  std::atomic<bool> ready = false;

  ~FileManagerThread() override {
    quit();
    wait();
  }

 protected:
  void run() override {
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(busAddress), QStringLiteral("fm"));
    FileManager own;
    manager = &own;
    bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &own, QDBusConnection::ExportAllSlots);
    bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
    ready = true;
    exec();
    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    manager = nullptr;
    QDBusConnection::disconnectFromBus(QStringLiteral("fm"));
  }
};

class RevealTest : public host::testing::HostTest {
 protected:
  RevealTest() {
    // A stand-in xdg-open on the path records the folder it was asked to open.
    fs::create_directories(temp.path() + "/bin");
    const std::string opener = temp.path() + "/bin/xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << temp.path() << "/opened'\n";
    fs::permissions(opener, fs::perms::owner_all);
    path_ = std::getenv("PATH");
    setenv("PATH", (temp.path() + "/bin:" + path_).c_str(), 1);
    fs::create_directories(temp.path() + "/docs");
    std::ofstream(temp.path() + "/docs/notes 1.txt") << "notes";
  }
  ~RevealTest() override { setenv("PATH", path_.c_str(), 1); }

  std::string opened() { return fileText(temp.path() + "/opened"); }

  std::string path_;
};

TEST_F(RevealTest, AFileManagerShowsTheFileAndWithoutOneItsFolderOpens) {
  const std::string file = temp.path() + "/docs/notes 1.txt";
  mosaro_reveal_in_finder(file.c_str());
  loop->runPending();
  ASSERT_TRUE(until([&] { return !opened().empty(); })) << "no file manager on the bus: the folder opens";
  EXPECT_EQ(opened(), temp.path() + "/docs\n");

  FileManagerThread thread;
  thread.start();
  ASSERT_TRUE(until([&] { return thread.ready.load(); }));
  mosaro_reveal_in_finder(file.c_str());
  loop->runPending();
  ASSERT_TRUE(until([&] { return !thread.manager->shown().empty(); }));
  EXPECT_EQ(thread.manager->shown(), (std::vector<QStringList>{{"file://" + QString::fromStdString(temp.path()) +
                                                                 "/docs/notes%201.txt"}}));
  EXPECT_EQ(opened(), temp.path() + "/docs\n") << "the folder opened only the first time";

  mosaro_reveal_in_finder(nullptr);
  loop->runPending();
  EXPECT_EQ(thread.manager->shown().size(), 1u) << "nothing to show";
}

class SessionEndTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const QString& name : names) QDBusConnection::disconnectFromBus(name);
  }
  QDBusConnection connect(const char* name) {
    names.push_back(QString::fromUtf8(name));
    return QDBusConnection::connectToBus(QString::fromStdString(busAddress), names.back());
  }
  static void say(QDBusConnection& from, const QString& member, const QVariantList& arguments) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"), member);
    signal.setArguments(arguments);
    ASSERT_TRUE(from.send(signal));
  }
  std::vector<QString> names;
};

TEST_F(SessionEndTest, TheSessionsEndFromLogindTakesTheOneQuitPath) {
  QDBusConnection logind = connect("logind");
  ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
  QDBusConnection impostor = connect("impostor");
  QDBusConnection program = connect("program");

  int loopEnds = 0;
  AppDelegate delegate(nullptr, [&] { ++loopEnds; });
  const auto watch = SessionEnd::watch(program, QStringLiteral("c7"), [&] { delegate.terminate(); });
  ASSERT_TRUE(watch);
  const QVariant path = QVariant::fromValue(QDBusObjectPath("/org/freedesktop/login1/session/c7"));

  // Signals that do not end this session, then one that does; a round trip after each lets it arrive.
  struct Case {
    const char* name;
    QDBusConnection* from;
    QString member;
    QVariantList arguments;
    int ends;
  };
  const std::vector<Case> cases = {
      {"another session removed", &logind, "SessionRemoved", {QStringLiteral("c8"), path}, 0},
      {"a shutdown called off", &logind, "PrepareForShutdown", {false}, 0},
      {"not from logind", &impostor, "SessionRemoved", {QStringLiteral("c7"), path}, 0},
      {"this session removed", &logind, "SessionRemoved", {QStringLiteral("c7"), path}, 1},
      {"shutting down", &logind, "PrepareForShutdown", {true}, 2},
  };
  const QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
  program.call(ping);  // the program's rules and its view of logind's owner are in place
  for (const Case& c : cases) {
    say(*c.from, c.member, c.arguments);
    // Round trips from the sender and to the program: the signal has reached the program's side by then.
    c.from->call(ping);
    program.call(ping);
    ASSERT_TRUE(until([&] { return loopEnds >= c.ends; })) << c.name;
    QCoreApplication::processEvents();
    EXPECT_EQ(loopEnds, c.ends) << c.name;
    EXPECT_EQ(delegate.terminateRequested(), c.ends > 0) << c.name;
  }
}

}  // namespace
}  // namespace mosaro::shell

// One private bus for the whole program, made before Qt connects to any.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Qt first: where it cannot start, no bus is left behind.
  QApplication app(argc, argv);
  mosaro::testing::TempDir dir;
  const std::string config = dir.path() + "/bus.conf";
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  mosaro::shell::busAddress = "unix:path=" + dir.path() + "/bus";
  mosaro::testing::ChildProcess daemon({"/usr/bin/dbus-daemon", "--config-file=" + config,
                                        "--nofork", "--nopidfile", "--address=" + mosaro::shell::busAddress,
                                        "--print-address=2"});
  if (!daemon.waitForError("unix:", std::chrono::seconds(10))) {
    std::fprintf(stderr, "dbus-daemon did not start: %s\n", daemon.errorOutput().c_str());
    return 1;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", mosaro::shell::busAddress.c_str(), 1);
  return RUN_ALL_TESTS();
}

#include "BusTest.moc"
