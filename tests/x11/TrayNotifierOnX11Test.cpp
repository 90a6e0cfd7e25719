// The menu-bar item as a StatusNotifierItem: a private session bus with a watcher that reports a host,
// as xfce4-panel's tray does, and the host's side of the published menu driven over the bus.
#include <QApplication>
#include <QCursor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <nlohmann/json.hpp>

#include "Engine/MosaroEngine.h"
#include "Engine/MosaroInterface.h"
#include "Engine/NativeLog.h"
#include "Shell/NativeTexts.h"
#include "Shell/Tray.h"
#include "XServer.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/VirtualMainLoop.h"
#include "support/ChildProcess.h"
#include "support/QtLoop.h"

namespace mosaro::shell {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

std::vector<json> received;
void collect(char* text) {
  received.push_back(json::parse(text));
  mosaro_free(text);
}

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// The watcher of a desktop whose tray shows StatusNotifierItems; it notes who registers.
class Watcher final : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.kde.StatusNotifierWatcher\">"
        "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
        "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
        "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
        "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
        "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
        "</interface>");
  }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString member = message.member();
    if (member == QLatin1String("Introspect")) {
      connection.send(message.createReply(QStringLiteral("<node>") + introspect({}) + QStringLiteral("</node>")));
      return true;
    }
    if (member == QLatin1String("RegisterStatusNotifierItem")) {
      QString service = message.arguments().value(0).toString();
      if (!service.startsWith(QLatin1Char(':')) && !service.contains(QLatin1Char('.'))) service = message.service();
      QMutexLocker lock(&mutex_);
      items_ = service;
      connection.send(message.createReply());
      return true;
    }
    if (member == QLatin1String("Get")) {
      const QString name = message.arguments().value(1).toString();
      QVariant value = QVariant(true);
      if (name == QLatin1String("ProtocolVersion")) value = QVariant(0);
      if (name == QLatin1String("RegisteredStatusNotifierItems")) value = QVariant(QStringList{item()});
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
      return true;
    }
    if (member == QLatin1String("GetAll")) {
      QVariantMap all{{QStringLiteral("IsStatusNotifierHostRegistered"), true},
                      {QStringLiteral("RegisteredStatusNotifierItems"), QStringList{item()}},
                      {QStringLiteral("ProtocolVersion"), 0}};
      connection.send(message.createReply(QVariant(all)));
      return true;
    }
    connection.send(message.createReply());
    return true;
  }
  // The bus name of the registered item, empty before one registered.
  QString item() const {
    QMutexLocker lock(&mutex_);
    return items_;
  }

 private:
  mutable QMutex mutex_;
  QString items_;
};

struct MenuEntry {
  int id = 0;
  QString label;
};

// The entries of a dbusmenu layout below the root, separators left out, in order.
void readEntries(const QDBusArgument& node, std::vector<MenuEntry>& out, bool root) {
  int id = 0;
  QVariantMap properties;
  node.beginStructure();
  node >> id >> properties;
  if (!root && properties.value(QStringLiteral("type")).toString() != QLatin1String("separator")) {
    out.push_back({id, properties.value(QStringLiteral("label")).toString()});
  }
  node.beginArray();
  while (!node.atEnd()) {
    QDBusVariant child;
    node >> child;
    readEntries(child.variant().value<QDBusArgument>(), out, false);
  }
  node.endArray();
  node.endStructure();
}

class TrayNotifierOnX11Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new mosaro::testing::XServer();
    busFolder = new mosaro::testing::TempDir();
    bus = new mosaro::testing::Process({mosaro::testing::findProgram("dbus-daemon"), "--session", "--nofork",
                                        "--address=unix:path=" + busFolder->path() + "/bus", "--print-address=1"},
                                       {.env = {}, .talk = true});
    const auto address = bus->expect("unix:", 10s);
    ASSERT_TRUE(address) << "a private session bus";
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:") + QByteArray::fromStdString(*address));
    qputenv("DISPLAY", QByteArray::fromStdString(server->display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    static int argc = 1;
    static char name[] = "x11_tray_notifier_tests";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    // The watcher answers on a thread of its own, as the panel would from its process, so that the
    // program's blocking questions to it get their answers.
    watcherThread = new QThread();
    watcherThread->start();
    watcher = new Watcher();
    watcher->moveToThread(watcherThread);
    QDBusConnection connection = QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
                                                               QStringLiteral("watcher"));
    ASSERT_TRUE(connection.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), watcher));
    ASSERT_TRUE(connection.registerService(kWatcher));
  }
  static void TearDownTestSuite() {
    QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
    watcherThread->quit();
    watcherThread->wait();
    delete watcher;
    delete watcherThread;
    delete app;
    delete bus;
    delete busFolder;
    delete server;
  }

  void SetUp() override {
    host::NativeLog::shared().useFolder(temp.path());
    loop = std::make_shared<platform::sim::VirtualMainLoop>();
    host::MosaroEngine::install(std::make_shared<platform::sim::SimPlatform>(loop));
    mosaro_init(&collect);
    received.clear();
  }
  void TearDown() override {
    tray.reset();
    host::MosaroEngine::uninstall();
    host::NativeLog::shared().useFolder(std::nullopt);
  }

  static bool pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    return mosaro::testing::runQtUntil(done, timeout);
  }

  // Asks as the host does, from another connection, while this loop keeps serving the item.
  static QDBusMessage ask(const QString& service, const QString& path, const QString& interface, const QString& member,
                          const QVariantList& arguments) {
    QDBusConnection host = QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
                                                         QStringLiteral("host"));
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, member);
    call.setArguments(arguments);
    QDBusPendingCall pending = host.asyncCall(call);
    pump([&] { return pending.isFinished(); });
    return pending.reply();
  }

  // The path of the menu the item publishes.
  static QString menuPath(const QString& item) {
    const QDBusMessage reply =
        ask(item, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"), {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu")});
    return reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
  }

  static std::vector<MenuEntry> entries(const QString& item, const QString& path) {
    const QDBusMessage reply = ask(item, path, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"),
                                   {0, -1, QStringList{}});
    std::vector<MenuEntry> out;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return out;
    readEntries(reply.arguments().at(1).value<QDBusArgument>(), out, true);
    return out;
  }

  static std::vector<std::string> labels(const std::vector<MenuEntry>& list) {
    std::vector<std::string> out;
    for (const MenuEntry& entry : list) out.push_back(entry.label.toStdString());
    return out;
  }

  static host::TrayMenuItem entry(const std::string& title, const std::string& id) {
    host::TrayMenuItem item;
    item.title = title;
    item.id = id;
    return item;
  }

  static inline mosaro::testing::XServer* server = nullptr;
  static inline mosaro::testing::TempDir* busFolder = nullptr;
  static inline mosaro::testing::Process* bus = nullptr;
  static inline QApplication* app = nullptr;
  static inline QThread* watcherThread = nullptr;
  static inline Watcher* watcher = nullptr;
  mosaro::testing::TempDir temp;
  std::shared_ptr<platform::sim::VirtualMainLoop> loop;
  std::unique_ptr<Tray> tray = std::make_unique<Tray>();
};

// xfce4-panel opens the item's published menu on a right click and never asks the item for one.
TEST_F(TrayNotifierOnX11Test, TheHostOpensThePublishedMenuAndItsEntriesReachTheLibrary) {
  tray->install();
  tray->setMenu({entry("Arrange", "arrange"), entry("Turn off", "off")});
  ASSERT_TRUE(pump([] { return !watcher->item().isEmpty(); })) << "the item registered with the watcher";
  const QString item = watcher->item();
  const QString path = menuPath(item);
  ASSERT_FALSE(path.isEmpty());
  ASSERT_NE(path.toStdString(), "/NO_DBUSMENU") << "a menu is published";

  const std::string quit = NativeTexts::text("quit");
  auto shown = entries(item, path);
  EXPECT_EQ(labels(shown), (std::vector<std::string>{"Arrange", "Turn off", quit}));

  // The library's next menu replaces the published entries.
  tray->setMenu({entry("Presets", "presets")});
  ASSERT_TRUE(pump([&] {
    shown = entries(item, path);
    return labels(shown) == std::vector<std::string>{"Presets", quit};
  })) << json(labels(shown)).dump();

  // The host opens the menu at the icon without telling the item of a click: the pointer stands there then,
  // and the panel that an entry opens is placed round it rather than in the middle of the screen.
  EXPECT_FALSE(tray->buttonScreenRect());
  QCursor::setPos(1800, 12);
  ASSERT_TRUE(pump([] { return QCursor::pos() == QPoint(1800, 12); }));
  ask(item, path, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("AboutToShow"), {0});
  ASSERT_TRUE(pump([&] { return tray->buttonScreenRect().has_value(); }));
  const platform::Rect near = *tray->buttonScreenRect();
  // In the screens' bottom-left coordinates: y 12 from the top of the 1080-pixel screen.
  EXPECT_TRUE(near.minX() <= 1800 && 1800 <= near.maxX() && near.minY() <= 1068 && 1068 <= near.maxY())
      << near.minX() << "," << near.minY() << " " << near.maxX() << "," << near.maxY();

  // A click in the host's menu comes back as the entry's event.
  ask(item, path, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
      {shown.front().id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QVariant(0))), 0u});
  ASSERT_TRUE(pump([] { return !received.empty(); }));
  EXPECT_EQ(received, (std::vector<json>{{{"type", "menu"}, {"id", "presets"}}}));
}

}  // namespace
}  // namespace mosaro::shell
