/*
 * Tests the wizard's pictures from the keyframe arithmetic up to rendered pixels, then the reading
 * of the desktop's animation setting. Keyframe lists are read through frames(), which also tells a
 * StillnessProbe how long the value holds; the loop tests check that a picture waits that long
 * before its next frame. Animations and appearance are switches shared by the process, so tests
 * change them through scoped guards that go back to off and to light. Running loops follow the
 * clock, hence the bounded waits and tolerances instead of exact times.
 */
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ViewTesting.h"
#include "model/ConfigEnums.h"
#include "ui/kit/Animation.h"
#include "ui/kit/Palette.h"
#include "ui/kit/Theme.h"
#include "ui/kit/XSettings.h"
#include "ui/onboarding/ArtColors.h"
#include "ui/onboarding/Keyframes.h"
#include "ui/onboarding/LoopArt.h"
#include "ui/onboarding/OnboardingArt.h"

namespace mosaro::ui::test {
namespace {

using kit::Palette;
using kit::Role;

// Turns the kit's animations on for one test and back off, as the test program keeps them.
class MotionOn {
 public:
  MotionOn() { kit::setAnimationsEnabled(true); }
  ~MotionOn() { kit::setAnimationsEnabled(false); }
  // A copy would switch the animations off when it was destroyed, while the first guard's scope
  // still needed them.
  MotionOn(const MotionOn&) = delete;
  MotionOn& operator=(const MotionOn&) = delete;
};

// Goes back to light, not to what was in force before, so the end of a nested one would also undo
// the outer one. It must be made before the widgets whose colours are checked.
class ThemeFor {
 public:
  explicit ThemeFor(bool dark) { kit::Theme::setAppearance(dark ? Appearance::dark : Appearance::light); }
  ~ThemeFor() { kit::Theme::setAppearance(Appearance::light); }
  ThemeFor(const ThemeFor&) = delete;
  ThemeFor& operator=(const ThemeFor&) = delete;
};

// Takes the widget over and hands it back once its window is exposed. A timeout is recorded as a
// failure but the widget is still returned, so the caller goes on.
std::unique_ptr<QWidget> shown(std::unique_ptr<QWidget> widget) {
  widget->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
  return widget;
}

// Renders the widget afresh, so it needs no repaint first. The point is read in image pixels,
// which match widget points at a device pixel ratio of 1.
QColor pixel(QWidget* widget, QPoint at) { return widget->grab().toImage().pixelColor(at); }

TEST(Keyframes, ValueAtTimeTable) {
  // The pair at 0.4 is a jump: exactly at 0.4 the first of the two, 20, is returned, and just
  // after it the value eases from 50 towards 30.
  const Keyframes keys{{0.2, 10}, {0.4, 20}, {0.4, 50}, {0.8, 30}};
  struct Row {
    const char* name;
    double t, expected;
  } rows[] = {
      {"before the first key holds the first value", 0.0, 10},
      {"at the first key", 0.2, 10},
      {"at a key's own time", 0.8, 30},
      {"after the last key holds the last value", 1.0, 30},
      {"two keys at one time jump at once", 0.4, 20},
      {"just after a jump eases from the second of the pair", 0.4 + 1e-9, 50},
      {"the easing's middle", 0.3, 10 + 10 * artEasing(0.5)},
  };
  for (const Row& row : rows) {
    // The tolerance is needed for the row just after the jump, where the value has already left 50
    // by a tiny amount.
    EXPECT_NEAR(frames(keys, row.t), row.expected, 1e-6) << row.name;
  }
  EXPECT_EQ(frames({}, 0.5), 0) << "no keys";
  EXPECT_EQ(frames(Keyframes{{0.5, 7}}, 0.9), 7) << "a single key";
}

// How long the values read at t hold: until the end of a run of equal keys, at once where one moves, to
// the loop's end after the last key; the soonest of all values read wins.
TEST(Keyframes, TheProbeSaysHowLongTheValuesHoldStill) {
  const Keyframes keys{{0.2, 10}, {0.4, 10}, {0.5, 20}, {0.5, 30}, {0.7, 30}};
  struct Row {
    const char* name;
    double t;
    // Equal to t when the value is already moving, so there is nothing to wait for.
    double stillUntil;
  } rows[] = {
      {"before the first key: until it", 0.1, 0.2},
      {"between two equal keys: until the later", 0.3, 0.4},
      {"at the end of the equal run: moving", 0.4, 0.4},
      {"while easing: moving", 0.45, 0.45},
      {"after a jump, between equal keys", 0.6, 0.7},
      {"after the last key: to the loop's end", 0.8, 1},
  };
  for (const Row& row : rows) {
    // Made anew for each row: a probe keeps the soonest limit it heard, so a shared one would hold
    // on to the first row's 0.2.
    StillnessProbe probe;
    frames(keys, row.t);
    ASSERT_TRUE(probe.stillUntil()) << row.name;
    EXPECT_DOUBLE_EQ(*probe.stillUntil(), row.stillUntil) << row.name;
  }
  StillnessProbe probe;
  EXPECT_FALSE(probe.stillUntil()) << "nothing read yet";
  frames(keys, 0.1);
  // The first read holds until 0.2, this one until 0.15, where its value starts towards 6; the
  // probe must give the smaller.
  frames(Keyframes{{0, 5}, {0.15, 5}, {0.3, 6}}, 0.1);
  EXPECT_DOUBLE_EQ(*probe.stillUntil(), 0.15) << "the soonest";
  {
    StillnessProbe inner;
    frames(keys, 0.45);
  }
  EXPECT_DOUBLE_EQ(*probe.stillUntil(), 0.15) << "an inner probe takes what is read in its time";
}

TEST(Keyframes, EasingStartsSlowAndEndsSoft) {
  EXPECT_DOUBLE_EQ(artEasing(0), 0);
  EXPECT_DOUBLE_EQ(artEasing(1), 1);
  EXPECT_LT(artEasing(0.25), 0.25) << "slow start from (0.45, 0)";
  EXPECT_GT(artEasing(0.75), 0.9) << "soft end into (0.2, 1)";
  EXPECT_GT(artEasing(0.5), 0.5);
}

// The loop getter casts to the class that make returns, without a check, so both must name the
// same class in a row. The phase is the time at which the picture stands while animations are off.
struct LoopingPicture {
  const char* name;
  std::function<QWidget*()> make;
  std::function<LoopArt*(QWidget*)> loop;
  double phase;
};

// Static, because the screenshot test keeps references to the entries in its own makers. It holds
// makers instead of widgets, so every test gets a fresh picture.
const std::vector<LoopingPicture>& loopingPictures() {
  static const std::vector<LoopingPicture> pictures{
      {"welcome", [] { return new WelcomeArt(); }, [](QWidget* w) { return static_cast<WelcomeArt*>(w)->loop(); },
       0.45},
      {"record", [] { return new RecordArt(); }, [](QWidget* w) { return static_cast<RecordArt*>(w)->loop(); }, 0.4},
      {"preset", [] { return new PresetArt(PresetMode::smart); },
       [](QWidget* w) { return static_cast<PresetArt*>(w)->loop(); }, 0.7},
      {"option drag", [] { return new GestureArt(Gesture::optionDrag); },
       [](QWidget* w) { return static_cast<GestureArt*>(w)->loop(); }, 0.45},
      {"divider", [] { return new GestureArt(Gesture::divider); },
       [](QWidget* w) { return static_cast<GestureArt*>(w)->loop(); }, 0.45},
      {"stack", [] { return new GestureArt(Gesture::stack); },
       [](QWidget* w) { return static_cast<GestureArt*>(w)->loop(); }, 0.45},
  };
  return pictures;
}

TEST(LoopingPictures, StandStillAtTheirPhaseWithoutMotion) {
  // With animations on the loops would run and no still could be checked, so the test ends here
  // instead of failing picture by picture.
  ASSERT_FALSE(kit::animationsEnabled());
  for (const LoopingPicture& picture : loopingPictures()) {
    auto widget = shown(std::unique_ptr<QWidget>(picture.make()));
    LoopArt* loop = picture.loop(widget.get());
    EXPECT_FALSE(loop->running()) << picture.name;
    EXPECT_DOUBLE_EQ(loop->t(), picture.phase) << picture.name;
    EXPECT_EQ(loop->periodMs(), 6000) << picture.name;
    // Lets pending events run once, so a timer or paint that would move the loop gets its chance
    // before the second look.
    QTest::qWait(0);
    EXPECT_DOUBLE_EQ(loop->t(), picture.phase) << picture.name;
  }
}

TEST(LoopingPictures, RunOnFromWhereTheyStandWhenMotionComesBack) {
  auto widget = shown(std::make_unique<WelcomeArt>());
  LoopArt* loop = static_cast<WelcomeArt*>(widget.get())->loop();
  {
    MotionOn motion;
    EXPECT_TRUE(loop->running());
    // The loop takes 6000 ms, so 0.02 allows 120 ms between switching motion on and reading the
    // time.
    EXPECT_NEAR(loop->t(), 0.45, 0.02) << "starts from the still it showed";
    EXPECT_TRUE(QTest::qWaitFor([&] { return loop->t() > 0.46; }, 5000)) << "and runs";
  }
  // Motion off: it stops where it stands, not back at the phase.
  EXPECT_FALSE(loop->running());
  const double stood = loop->t();
  EXPECT_GT(stood, 0.46);
  // A loop still running would move by 30 / 6000 = 0.005 in this time, far more than the exact
  // comparison lets pass.
  QTest::qWait(30);
  EXPECT_DOUBLE_EQ(loop->t(), stood);
  MotionOn again;
  EXPECT_NEAR(loop->t(), stood, 0.02);
}

TEST(LoopingPictures, RunOnlyWhileShownAndWrapAround) {
  MotionOn motion;
  // Animations are on here, so it is only the missing show that keeps this loop from running.
  WelcomeArt hidden;
  EXPECT_FALSE(hidden.loop()->running()) << "never shown";
  auto widget = shown(std::make_unique<RecordArt>());
  LoopArt* loop = static_cast<RecordArt*>(widget.get())->loop();
  // 30 ms before the end of the 6000 ms loop. Starting this high, a time below 0.5 can only come
  // from wrapping.
  loop->setT(0.995);
  EXPECT_TRUE(QTest::qWaitFor([&] { return loop->t() < 0.5; }, 5000)) << "back to 0 after 1";
  widget->hide();
  EXPECT_FALSE(loop->running());
}

// A picture whose values hold still draws its next frame only when they can move again, and then does.
TEST(LoopingPictures, WaitWhileStillAndMoveOnTime) {
  MotionOn motion;
  // Still until 0.5 of a one-second loop, then moving until 0.9: red until 0.7, blue after. The long
  // move leaves a loaded machine time to look at the picture while it moves.
  const Keyframes blue{{0, 0}, {0.5, 0}, {0.9, 1}};
  LoopArt loop(
      [&](QPainter& painter, double t) {
        // Read through frames(), the call a StillnessProbe listens to. The colour turns before
        // 0.7, the middle of the move, because artEasing(0.5) is already above one half.
        painter.fillRect(QRect(0, 0, 20, 20), frames(blue, t) < 0.5 ? Qt::red : Qt::blue);
      },
      0.1, 1000);
  loop.resize(20, 20);
  loop.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&loop));
  // A wait above 16 ms is longer than one frame at 60 Hz, so the loop has planned a pause.
  ASSERT_TRUE(QTest::qWaitFor([&] { return loop.nextFrameInMs() > 16; }, 5000)) << "a still frame was drawn";
  // From the phase 0.1 to the first move at 0.5 is 0.4 of a 1000 ms loop, so 400 ms at most; a
  // later look leaves less.
  EXPECT_LE(loop.nextFrameInMs(), 400) << "no later than where the value moves";
  EXPECT_EQ(loop.grab().toImage().pixelColor(10, 10), QColor(Qt::red));
  ASSERT_TRUE(QTest::qWaitFor([&] { return loop.grab().toImage().pixelColor(10, 10) == QColor(Qt::blue); }, 5000));
  // Inside the move from 0.5 to 0.9. Waiting for the time to pass 0.52 makes sure the loop has
  // advanced from here before its next frame is asked for.
  loop.setT(0.52);
  ASSERT_TRUE(QTest::qWaitFor([&] { return loop.t() > 0.52; }, 5000));
  EXPECT_LE(loop.nextFrameInMs(), 16) << "moving: every frame";
}

TEST(PresetArt, ANewModeRestartsAtItsPhase) {
  auto widget = shown(std::make_unique<PresetArt>(PresetMode::smart));
  auto* art = static_cast<PresetArt*>(widget.get());
  // Moved away from the phase, so that the return to 0.7 can be seen.
  art->loop()->setT(0.1);
  art->setMode(PresetMode::draw);
  EXPECT_DOUBLE_EQ(art->loop()->t(), 0.7) << "standing still";
  MotionOn motion;
  // Waits until the loop is more than 0.02 past its phase; otherwise the check after the next mode
  // could pass without a restart.
  ASSERT_TRUE(QTest::qWaitFor([&] { return art->loop()->t() > 0.72; }, 5000));
  art->setMode(PresetMode::template_);
  EXPECT_NEAR(art->loop()->t(), 0.7, 0.02) << "running";
  EXPECT_TRUE(art->loop()->running());
  // Far from 0.7, so a restart on an unchanged mode would show.
  art->loop()->setT(0.3);
  art->setMode(PresetMode::template_);
  EXPECT_NEAR(art->loop()->t(), 0.3, 0.02) << "the same mode again changes nothing";
}

// The program's mark in the access picture: a hollow circle inside an accent ring until access is granted,
// then a filled tick in the success colour with no ring.
TEST(AccessArt, ShowsTheGrantAsItArrives) {
  auto widget = shown(std::make_unique<AccessArt>(false));
  auto* art = static_cast<AccessArt*>(widget.get());
  const Palette& palette = Palette::current();
  // The own row is the third; its 20-point mark sits 14 in from the right end.
  const int rowMiddle = 32 + 40 + 20;
  // Gives 386, so the ring is read at x = 381, 5 points left of the mark, and the inside at x =
  // 389, 3 points into it.
  const int markLeft = 420 - 14 - 20;
  const QPoint ringEdge(markLeft - 5, rowMiddle);
  const QPoint inside(markLeft + 3, rowMiddle);
  EXPECT_EQ(pixel(art, ringEdge), palette[Role::accent]);
  EXPECT_EQ(pixel(art, inside), palette[Role::accentSoft]) << "hollow";
  art->setGranted(true);
  EXPECT_EQ(pixel(art, ringEdge), palette[Role::accentSoft]) << "the ring is gone";
  EXPECT_EQ(pixel(art, inside), palette[Role::success]);
}

// A point inside the first tile of each picture, in the widget, and which colour it shows.
TEST(OnboardingArt, TakesTheDarkColours) {
  struct Row {
    const char* name;
    std::function<QWidget*()> make;
    QPoint at;
    // A pointer to the member, not a colour, so one row can look up its expected value in both the
    // light and the dark set.
    QColor ArtColors::*fill;
  } rows[] = {
      {"welcome code tile", [] { return new WelcomeArt(); }, {90 + 30, 60}, &ArtColors::code},
      {"welcome teal tile", [] { return new WelcomeArt(); }, {90 + 30, 150}, &ArtColors::teal},
      {"record chat tile", [] { return new RecordArt(); }, {40, 100}, &ArtColors::chat},
      {"divider code tile", [] { return new GestureArt(Gesture::divider); }, {20, 20}, &ArtColors::code},
      {"menu bar", [] { return new MenuBarArt(QStringLiteral("Mon 9:41")); }, {30, 15}, &ArtColors::menuBar},
  };
  for (bool dark : {false, true}) {
    ThemeFor theme(dark);
    for (const Row& row : rows) {
      auto widget = shown(std::unique_ptr<QWidget>(row.make()));
      EXPECT_EQ(pixel(widget.get(), row.at), ArtColors::of(dark).*row.fill) << row.name << (dark ? " dark" : " light");
    }
  }
  // If the two sets agreed on this colour, the rows using it would also pass for a picture that
  // ignored the theme.
  EXPECT_NE(ArtColors::light().code, ArtColors::dark().code);
}

TEST(OnboardingArt, KeepsTheSizesTheWizardLaysOut) {
  // Read right after construction, without a show or a layout, so the constructors themselves must
  // set these sizes.
  EXPECT_EQ(WelcomeArt().size(), QSize(560, 196));
  EXPECT_EQ(RecordArt().size(), QSize(400, 132));
  EXPECT_EQ(PresetArt(PresetMode::draw).size(), QSize(340, 134));
  EXPECT_EQ(GestureArt(Gesture::stack).size(), QSize(170, 100));
  EXPECT_EQ(AccessArt(true).width(), 420);
  const MenuBarArt menu(QStringLiteral("9:41"));
  EXPECT_EQ(menu.width(), 480);
  EXPECT_GE(menu.height(), 150);
}

// The stills of every picture in both appearances, for people to look at.
TEST(OnboardingArt, Screenshots) {
  struct Row {
    std::string name;
    std::function<QWidget*()> make;
  };
  std::vector<Row> rows{
      {"access-waiting", [] { return new AccessArt(false); }},
      {"access-granted", [] { return new AccessArt(true); }},
      {"menu-bar", [] { return new MenuBarArt(QStringLiteral("Mon 9:41")); }},
      {"preset-template", [] { return new PresetArt(PresetMode::template_); }},
      {"preset-draw", [] { return new PresetArt(PresetMode::draw); }},
  };
  for (const LoopingPicture& picture : loopingPictures()) {
    rows.push_back({picture.name, picture.make});
    // A moment of the story where shapes are fading in or out.
    rows.push_back({std::string(picture.name) + "-at-0.55", [&picture] {
                      QWidget* widget = picture.make();
                      // Animations are off in this test, so the picture stays at the time set here
                      // until it is saved.
                      picture.loop(widget)->setT(0.55);
                      return widget;
                    }});
  }
  for (bool dark : {false, true}) {
    ThemeFor theme(dark);
    for (const Row& row : rows) {
      auto page = std::make_unique<QWidget>();
      QPalette background = page->palette();
      // Read while the guard above is in force, so the page gets the background of the appearance
      // being saved.
      background.setColor(QPalette::Window, Palette::current()[Role::background]);
      page->setPalette(background);
      page->setAutoFillBackground(true);
      QWidget* art = row.make();
      // Hands the picture to the page, which deletes it. This comes before the page is shown,
      // because a child added to a visible parent stays hidden until it is shown itself.
      art->setParent(page.get());
      art->move(20, 20);
      page->resize(art->width() + 40, art->height() + 40);
      page = shown(std::move(page));
      std::string name = "onboarding-art-" + row.name + (dark ? "-dark" : "-light");
      // Some pictures have a blank in their name: "option drag" is saved as
      // onboarding-art-option-drag-light.
      std::replace(name.begin(), name.end(), ' ', '-');
      saveScreenshot(page.get(), name);
    }
  }
}

TEST(XSettings, ReadsTheIntegerSettingTable) {
  // Builds XSETTINGS data in either byte order.
  struct Data {
    bool big;
    QByteArray bytes;
    explicit Data(bool bigEndian, std::uint32_t count) : big(bigEndian) {
      // The header takes 12 bytes: the byte order (0 least significant first, 1 most significant
      // first), three of padding, a serial and the number of settings. The count is given by the
      // caller and not checked, so rows can state a wrong one.
      bytes.append(static_cast<char>(big ? 1 : 0));
      bytes.append(3, '\0');
      card32(7);
      card32(count);
    }
    void card16(std::uint16_t v) {
      for (int i = 0; i < 2; ++i) bytes.append(static_cast<char>((v >> (8 * (big ? 1 - i : i))) & 0xff));
    }
    void card32(std::uint32_t v) {
      // The header's 7 becomes 00 00 00 07 when big and 07 00 00 00 when not.
      for (int i = 0; i < 4; ++i) bytes.append(static_cast<char>((v >> (8 * (big ? 3 - i : i))) & 0xff));
    }
    // The part all settings share: type, one byte of padding, the name's length, the name, and the
    // serial of its last change. The value must be appended right after it.
    void name(std::uint8_t type, const QByteArray& n) {
      bytes.append(static_cast<char>(type));
      bytes.append('\0');
      card16(static_cast<std::uint16_t>(n.size()));
      bytes.append(n);
      // Pads to a multiple of four: a name of 10 bytes gets 2. The outer remainder turns 4 into 0
      // for a name that already fits, such as one of 12.
      bytes.append((4 - n.size() % 4) % 4, '\0');
      card32(1);
    }
    Data& integer(const QByteArray& n, std::int32_t v) {
      name(0, n);
      // The cast keeps the bits, so -2 is written as 0xfffffffe and must be read back as signed.
      card32(static_cast<std::uint32_t>(v));
      return *this;
    }
    Data& text(const QByteArray& n, const QByteArray& v) {
      name(1, n);
      card32(static_cast<std::uint32_t>(v.size()));
      bytes.append(v);
      bytes.append((4 - v.size() % 4) % 4, '\0');
      return *this;
    }
    Data& color(const QByteArray& n) {
      name(2, n);
      // Four channels of 16 bits. The reader must step over exactly these 8 bytes to find the
      // setting after them.
      bytes.append(8, '\x7f');
      return *this;
    }
  };
  const QByteArray key = "Gtk/EnableAnimations";
  // Puts the key third of four, behind a string and a colour, so it is found only if both are
  // skipped by their right lengths.
  const auto around = [&](bool big, std::int32_t value) {
    return Data(big, 4)
        .text("Net/ThemeName", "Adwaita")
        .color("Gtk/Colour")
        .integer(key, value)
        .integer("Xft/DPI", 98304)
        .bytes;
  };
  // Truncated rows cut at counted places: 12 + 2 + 2 + 10 + 1 = 27 ends after the header, the
  // type, the length, the ten letters and the first of two padding bytes.
  struct Row {
    const char* name;
    QByteArray data;
    std::optional<std::int32_t> expected;
  } rows[] = {
      {"alone, least significant byte first", Data(false, 1).integer(key, 0).bytes, 0},
      {"alone, most significant byte first", Data(true, 1).integer(key, 1).bytes, 1},
      {"among others, little end", around(false, 0), 0},
      {"among others, big end", around(true, 1), 1},
      {"a negative value", Data(true, 1).integer(key, -2).bytes, -2},
      {"absent", Data(false, 2).text("Net/ThemeName", "Adwaita").integer("Xft/DPI", 1).bytes, std::nullopt},
      {"as a string", Data(false, 1).text(key, "0").bytes, std::nullopt},
      {"a name that only starts alike", Data(false, 1).integer("Gtk/EnableAnimationsX", 0).bytes, std::nullopt},
      {"empty", QByteArray(), std::nullopt},
      {"no settings", Data(false, 0).bytes, std::nullopt},
      {"unknown byte order",
       [&] {
         QByteArray d = around(false, 0);
         // Neither 0 nor 1. The rest of the data is whole, so the order byte alone must lead to no
         // answer.
         d[0] = 2;
         return d;
       }(),
       std::nullopt},
      {"cut in the header", around(false, 0).left(6), std::nullopt},
      {"cut in the last value", around(false, 0).chopped(2), std::nullopt},
      {"cut in the padding of a name", Data(false, 1).integer("Gtk/Enable", 0).bytes.left(12 + 2 + 2 + 10 + 1),
       std::nullopt},
      {"more settings counted than held", Data(false, 3).integer(key, 0).bytes, std::nullopt},
      {"a huge count", Data(false, 0xffffffffu).integer(key, 0).bytes, std::nullopt},
      {"a string longer than the data",
       [&] {
         Data d(false, 2);
         d.name(1, "Net/ThemeName");
         // The string would start at byte 40, and 40 + 0xfffffff0 wraps to 24 in 32 bits. The
         // length must be compared with the bytes left, not added to the position first.
         d.card32(0xfffffff0u);
         d.integer(key, 0);
         return d.bytes;
       }(),
       std::nullopt},
      {"an unknown type",
       [&] {
         Data d(false, 2);
         // The wanted key comes first and is whole, yet the result is nothing: damage in a later
         // setting voids the entire table.
         d.integer(key, 0);
         d.name(9, "Odd");
         return d.bytes;
       }(),
       std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(kit::xsettingsInteger(row.data, "Gtk/EnableAnimations"), row.expected) << row.name;
  }
}

TEST(ReducedMotion, TheVariableWinsOverTheDesktop) {
  struct Row {
    const char* name;
    // Its sense is opposite to the desktop's value: 1 here reduces motion, while 1 from the
    // desktop keeps animations on. Blanks around it are ignored, and anything but 0 or 1 counts as
    // not set.
    QByteArray variable;
    // Empty when the desktop says nothing; motion is then allowed unless the variable reduces it.
    std::optional<std::int32_t> desktop;
    bool allowed;
  } rows[] = {
      {"nothing said", "", std::nullopt, true},
      {"the desktop turns animations off", "", 0, false},
      {"the desktop keeps them on", "", 1, true},
      {"the variable reduces motion over the desktop", "1", 1, false},
      {"the variable allows motion over the desktop", "0", 0, true},
      {"other values of the variable leave it to the desktop", "yes", 0, false},
      {"blanks around the variable's value", " 1\n", std::nullopt, false},
  };
  for (const Row& row : rows) {
    // Both sources are passed in as values, so the table needs neither the process environment nor
    // a running desktop.
    EXPECT_EQ(kit::motionAllowed(row.variable, row.desktop), row.allowed) << row.name;
  }
}

}  // namespace
}  // namespace mosaro::ui::test
