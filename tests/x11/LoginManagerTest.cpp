// Sleep and wake told by logind, on a private message bus with a stand-in for logind.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include <chrono>
#include <vector>

#include "Process.h"
#include "support/ChildProcess.h"
#include "platform/x11/LoginManager.h"

namespace mosaro::platform::x11 {
namespace {

using namespace std::chrono_literals;

// Hands out the process's one Qt application. If one exists already, app stays null and that
// instance is returned; otherwise one is made on the first call and kept until the process ends.
QCoreApplication& application() {
  // QCoreApplication keeps references to argc and argv, so they must live as long as it does;
  // hence the statics.
  static int argc = 1;
  static char name[] = "login_manager_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
  return app ? *app : *QCoreApplication::instance();
}

class LoginManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    address = "unix:path=" + dir.path() + "/bus";
    daemon = std::make_unique<mosaro::testing::ChildProcess>(std::vector<std::string>{
        testing::findProgram("dbus-daemon"), "--session", "--nofork", "--nopidfile", "--address=" + address, "--print-address=2"});
    // The daemon prints its address to stderr (descriptor 2) once it listens, so a connection made
    // after this line finds the socket.
    ASSERT_TRUE(daemon->waitForError("unix:", 10s)) << daemon->errorOutput();
  }

  void TearDown() override {
    // Qt keeps connections by name for the whole process: left in place, "watcher" would give the
    // next test the connection to this test's bus.
    for (const QString& name : names) QDBusConnection::disconnectFromBus(name);
  }

  QDBusConnection connect(const char* name) {
    names.push_back(QString::fromUtf8(name));
    return QDBusConnection::connectToBus(QString::fromStdString(address), names.back());
  }

  // ASSERT_TRUE needs a function returning void, and a failure here leaves only this helper, not
  // the test that called it.
  static void sayPrepareForSleep(QDBusConnection& from, bool sleeping) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    ASSERT_TRUE(from.send(signal));
  }

  // Runs Qt's events until `done` holds or the bound passes.
  static bool until(const std::function<bool()>& done, std::chrono::milliseconds bound = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // The condition is looked at before the clock, so one that comes true during the last round of
    // events still counts.
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }

  // Members are destroyed in reverse order, so the daemon goes before the directory that holds its
  // socket.
  mosaro::testing::TempDir dir;
  std::string address;
  std::unique_ptr<mosaro::testing::ChildProcess> daemon;
  std::vector<QString> names;
};

TEST_F(LoginManagerTest, HearsSleepAndWakeFromTheOwnerOfLogindsNameOnly) {
  QDBusConnection logind = connect("logind");
  ASSERT_TRUE(logind.isConnected());
  ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
  QDBusConnection impostor = connect("impostor");
  ASSERT_TRUE(impostor.isConnected());

  std::vector<bool> heard;
  auto watcher = LoginManager::watch(connect("watcher"), [&](bool sleeping) { heard.push_back(sleeping); });
  ASSERT_TRUE(watcher);

  // Sent ahead of logind's own signal: were it heard too, the list would begin true, true and not
  // match true, false.
  sayPrepareForSleep(impostor, true);
  sayPrepareForSleep(logind, true);
  ASSERT_TRUE(until([&] { return !heard.empty(); }));
  sayPrepareForSleep(logind, false);
  // With >= a surplus signal ends the wait too, and the comparison below then shows the whole
  // list.
  ASSERT_TRUE(until([&] { return heard.size() >= 2; }));
  EXPECT_EQ(heard, (std::vector<bool>{true, false})) << "another program on the bus is not logind";

  watcher.reset();
  sayPrepareForSleep(logind, true);
  // A round trip to the bus after the signal: had anything still listened, it would have been told.
  QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                     QStringLiteral("/org/freedesktop/DBus"),
                                                     QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
  // The call blocks until the reply, and it uses the connection that sent the signal, so the bus
  // has dealt with the signal first.
  logind.call(ping);
  QCoreApplication::processEvents();
  EXPECT_EQ(heard.size(), 2u) << "nothing after the watcher went";
}

TEST_F(LoginManagerTest, LeavesSleepToTheCallerWithoutLogindOrWithoutABus) {
  auto onSleep = [](bool) {};
  EXPECT_FALSE(LoginManager::watch(connect("watcher"), onSleep)) << "nobody owns logind's name";
  const auto before = std::chrono::steady_clock::now();
  // connect() would use the running bus's address, so this name is noted by hand for TearDown.
  names.push_back(QStringLiteral("nowhere"));
  const QDBusConnection none =
      QDBusConnection::connectToBus(QString::fromStdString("unix:path=" + dir.path() + "/no-bus"), names.back());
  EXPECT_FALSE(LoginManager::watch(none, onSleep));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s) << "a missing bus is not waited for";
}

}  // namespace
}  // namespace mosaro::platform::x11
