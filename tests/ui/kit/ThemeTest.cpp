#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

#include <gtest/gtest.h>

#include "model/ConfigEnums.h"
#include "ui/kit/DesktopColorScheme.h"
#include "ui/kit/Palette.h"
#include "ui/kit/Theme.h"

namespace mosaro::kit {
namespace {

TEST(SystemGlass, IsNeverOnHere) {
  // Distributions number their releases past 25 too (Ubuntu 26.04): the panel stays opaque there.
  EXPECT_FALSE(systemGlass());
}

class ThemeInForce : public testing::Test {
 protected:
  // Runs even when an ASSERT ended the test early, so a failure in dark does not carry over into
  // the tests after it.
  void TearDown() override { Theme::setAppearance(Appearance::light); }
};

TEST_F(ThemeInForce, PaletteFollowsTheThemeNotTheSystem) {
  // A dark desktop does not matter while the setting says light, and the other way round.
  EXPECT_FALSE(resolveDark(Appearance::light, true, Qt::black));
  // In these calls the window colour speaks against the expected answer, so a pass shows that the
  // setting, or under system the portal's answer, decided.
  EXPECT_TRUE(resolveDark(Appearance::dark, false, Qt::white));
  EXPECT_TRUE(resolveDark(Appearance::system, true, Qt::white));
  EXPECT_FALSE(resolveDark(Appearance::system, false, Qt::black));
  // Without a portal answer, Qt's own window colour decides.
  EXPECT_TRUE(resolveDark(Appearance::system, std::nullopt, QColor(0x20, 0x20, 0x20)));
  EXPECT_FALSE(resolveDark(Appearance::system, std::nullopt, QColor(0xEE, 0xEE, 0xEE)));

  // Both the kit's palette and Qt's application palette must change with one call, or widgets
  // painting through QPalette would keep the old colours.
  Theme::setAppearance(Appearance::dark);
  EXPECT_TRUE(Theme::dark());
  EXPECT_EQ(Palette::current()[Role::background], QColor::fromRgba(0xFF111317));
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor::fromRgba(0xFF111317));
  Theme::setAppearance(Appearance::light);
  EXPECT_EQ(Palette::current()[Role::background], QColor::fromRgba(0xFFF2F2F5));
  EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), QColor::fromRgba(0xFF1D1D1F));
}

TEST_F(ThemeInForce, ListenersHearChangesOfBrightnessOnly) {
  QObject owner;
  int heard = 0;
  Theme::subscribe(&owner, [&] { ++heard; });
  Theme::setAppearance(Appearance::light);
  EXPECT_EQ(heard, 0);
  Theme::setAppearance(Appearance::dark);
  Theme::setAppearance(Appearance::dark);
  EXPECT_EQ(heard, 1);
  {
    // Destroyed at the end of this block, before the next real change of brightness; its listener
    // would fail the test if that change still reached it.
    QObject gone;
    Theme::subscribe(&gone, [&] { ADD_FAILURE() << "a listener outlived its owner"; });
  }
  Theme::setAppearance(Appearance::light);
  EXPECT_EQ(heard, 2);
}

TEST(ThemeParts, StockPartsTakeTheKitLook) {
  // Tooltips wake after 400 ms; menus keep 4 points above and below their rows.
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 400);
  EXPECT_EQ(QApplication::style()->pixelMetric(QStyle::PM_MenuVMargin), 4);
  // The brightness is an argument here, so both looks can be held side by side in one test.
  const BuiltTheme light = buildTheme(false);
  const BuiltTheme dark = buildTheme(true);
  EXPECT_EQ(light.palette.color(QPalette::ToolTipText), QColor::fromRgba(0xFFF2F2F5));
  // Compared as 8-bit values: QColor's own comparison uses 16-bit channels, where an alpha made
  // from a fraction need not equal 64 exactly.
  EXPECT_EQ(light.palette.color(QPalette::Highlight).rgba(), qRgba(0x0A, 0x6C, 0xFF, 64));
  EXPECT_EQ(light.divider, QColor::fromRgba(0x1A000000));
  EXPECT_EQ(dark.divider, QColor::fromRgba(0x1FFFFFFF));
  EXPECT_EQ(light.tooltipFont.pixelSize(), 11);
  EXPECT_EQ(light.font.family(), QStringLiteral("DejaVu Sans"));
}

TEST(DesktopScheme, ReadsThePortalValueThroughVariants) {
  EXPECT_EQ(colorSchemeDark(QVariant::fromValue(1u)), true);
  EXPECT_EQ(colorSchemeDark(QVariant::fromValue(2u)), false);
  EXPECT_EQ(colorSchemeDark(QVariant::fromValue(0u)), std::nullopt);
  // One QDBusVariant layer is what StandInPortal sends with its change signal, two layers what it
  // answers to Read; both must unwrap to the number.
  EXPECT_EQ(colorSchemeDark(QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u)))), true);
  const QDBusVariant inner(QVariant::fromValue(2u));
  EXPECT_EQ(colorSchemeDark(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))), false);
  EXPECT_EQ(colorSchemeDark(QVariant(QStringLiteral("dark"))), std::nullopt);
}

// A stand-in settings portal on a connection of its own: answers Read with its scheme and tells of a new
// one as the real portal does.
class StandInPortal : public QDBusVirtualObject {
 public:
  explicit StandInPortal(QDBusConnection bus) : bus_(std::move(bus)) {}
  bool start() {
    // The object is registered before the name is claimed, so a client that sees the name appear
    // finds something answering at the path.
    return bus_.registerVirtualObject(kPath, this) &&
           bus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
  }
  void change(uint scheme) {
    // Stored before the signal goes out, so a Read that follows the signal already gets the new
    // scheme.
    scheme_ = scheme;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                                     QStringLiteral("SettingChanged"));
    signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
           << QVariant::fromValue(QDBusVariant(scheme));
    bus_.send(signal);
  }
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    // False leaves the message to QtDBus as not handled. The arguments of Read are not looked at:
    // every key gets the scheme.
    if (message.member() != QStringLiteral("Read")) return false;
    const QDBusVariant inner(QVariant::fromValue(scheme_));
    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
    return true;
  }

 private:
  inline static const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
  QDBusConnection bus_;
  // Dark until change() is called, which the test's first wait relies on.
  uint scheme_ = 1;
};

// "System" takes the desktop's scheme from the portal at once and follows it when it changes later, on a
// private bus of the test's own.
TEST_F(ThemeInForce, SystemFollowsThePortalsSchemeAsItChanges) {
  // Declared before the process and so destroyed after it, since the daemon's socket lies in this
  // folder.
  QTemporaryDir folder;
  const QString address = QStringLiteral("unix:path=") + folder.path() + QStringLiteral("/bus");
  QProcess daemon;
  // Without forking, the daemon stays the process that terminate() reaches; the address it prints
  // is the output the wait below takes as the sign that it is listening.
  daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                              QStringLiteral("--nopidfile"), QStringLiteral("--address=") + address,
                                              QStringLiteral("--print-address=1")});
  ASSERT_TRUE(daemon.waitForReadyRead(10000)) << "dbus-daemon did not start";
  // Qt opens its shared session bus connection once, on first use, so the variable must be set
  // before anything asks for that connection.
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  {
    // The block drops the portal's connection handle first; a connection closed by name stays open
    // while handles to it remain.
    StandInPortal portal(QDBusConnection::connectToBus(address, QStringLiteral("stand-in portal")));
    ASSERT_TRUE(portal.start());

    Theme::setAppearance(Appearance::system);
    EXPECT_TRUE(QTest::qWaitFor([] { return Theme::dark(); }, 5000)) << "the portal's dark scheme at start";
    portal.change(2);
    EXPECT_TRUE(QTest::qWaitFor([] { return !Theme::dark(); }, 5000)) << "a change to light while running";
    portal.change(1);
    EXPECT_TRUE(QTest::qWaitFor([] { return Theme::dark(); }, 5000)) << "and back to dark";
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("stand-in portal"));
  daemon.terminate();
  daemon.waitForFinished();
}

TEST(AppTints, AreStableSlotsOfTheFixedLists) {
  // The slot comes from the bundle id alone, the same in every run; the list from the brightness.
  EXPECT_EQ(appTint("com.example.mail", false), appTint("com.example.mail", false));
  // Five entries each, so 97 % 5 = 2 and 98 % 5 = 3. An app keeps its slot when the brightness
  // changes, but a list of another length would move apps to other tints.
  const std::vector<QRgb> light = {0xFFDCE9FC, 0xFFD8EFF9, 0xFFFAE3D9, 0xFFDDE8FB, 0xFFE4E4E8};
  const std::vector<QRgb> dark = {0xFF1D2B45, 0xFF163140, 0xFF3D271F, 0xFF1C2A44, 0xFF272A31};
  // "a" folds to 97, slot 2; "b" to 98, slot 3.
  EXPECT_EQ(appTint("a", false).rgba(), light[2]);
  EXPECT_EQ(appTint("a", true).rgba(), dark[2]);
  EXPECT_EQ(appTint("b", true).rgba(), dark[3]);
}

TEST(Colors, BlendAndOpacity) {
  EXPECT_EQ(withOpacity(QColor(10, 20, 30), 0.4).alpha(), 102);
  // 255 × (1 − 0.14) = 219.3, rounded to 219.
  EXPECT_EQ(blend(Qt::white, Qt::black, 0.14).rgba(), qRgb(219, 219, 219));
  // A fully transparent side adds no colour: the red stays at 255 and only the alpha is halved,
  // 127.5 rounded to 128. Mixing each channel alone would darken the red as well.
  EXPECT_EQ(blend(QColor(0, 0, 0, 0), QColor(255, 0, 0), 0.5).rgba(), qRgba(255, 0, 0, 128));
}

}  // namespace
}  // namespace mosaro::kit
