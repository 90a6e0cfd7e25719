// Picture sheets of the kit for people to look at; written to build/screenshots, never compared.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>

#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "model/ConfigEnums.h"
#include "ui/kit/AppIcon.h"
#include "ui/kit/Badges.h"
#include "ui/kit/ChoiceMenu.h"
#include "ui/kit/DialogFrame.h"
#include "ui/kit/GlyphIcon.h"
#include "ui/kit/InputBox.h"
#include "ui/kit/MenuField.h"
#include "ui/kit/NumberInput.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PresetDrawing.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/RailItem.h"
#include "ui/kit/Section.h"
#include "ui/kit/SegmentedChoice.h"
#include "ui/kit/SettingsRow.h"
#include "ui/kit/Sheet.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ToggleSwitch.h"

namespace mosaro::kit {
namespace {

using test::settle;
using test::showWindow;

// A page in the theme's background colour.
class Page : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The colour is looked up at each paint, so the page shows the appearance that SetUp chose.
    painter.fillRect(rect(), Palette::current()[Role::background]);
  }
};

// Returns nothing because ASSERT needs a void function. A failed ASSERT leaves this helper but not
// the test that called it, so a test may go on to its next picture.
void save(QWidget* widget, const QString& name) {
  // Creates missing parent directories as well, and does no harm if the directory is already
  // there.
  QDir().mkpath(QStringLiteral(MOSARO_SCREENSHOT_DIR));
  const QImage image = widget->grab().toImage();
  ASSERT_FALSE(image.isNull());
  // The directory is a string literal from the build, so it is joined with the slash at compile
  // time; just the name is added at run time. An existing picture of that name is replaced.
  EXPECT_TRUE(image.save(QStringLiteral(MOSARO_SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
}

// Made without a parent; the page takes it over when the caller puts it into the page's layout.
TextLabel* caption(const QString& text) { return new TextLabel(text, {11, Weight::medium}, Role::textSecondary); }

// The parameter is true for dark and false for light, so each sheet below is drawn once per
// appearance.
class PictureSheets : public testing::TestWithParam<bool> {
 protected:
  // Runs before the test body, so widgets are already built under the right appearance. It is set
  // for the whole program and not for one window, which is why TearDown has to put light back for
  // the tests that follow.
  void SetUp() override { Theme::setAppearance(GetParam() ? Appearance::dark : Appearance::light); }
  void TearDown() override { Theme::setAppearance(Appearance::light); }
  // Keeps the two runs of one test from writing to the same file: "controls-dark" and
  // "controls-light".
  QString suffix() const { return GetParam() ? QStringLiteral("-dark") : QStringLiteral("-light"); }
};

TEST_P(PictureSheets, Controls) {
  Page page;
  auto* grid = new QGridLayout(&page);
  grid->setContentsMargins(16, 16, 16, 16);
  grid->setHorizontalSpacing(14);
  grid->setVerticalSpacing(10);
  // The next free grid row. In each block below, the last item placed in the row increases it, so
  // an item added after that one would land in the next block's row.
  int row = 0;
  // The order here is the order of the columns, from 1 to 6; column 0 holds the captions.
  const std::vector<std::pair<ButtonKind, QString>> kinds = {
      {ButtonKind::primary, "Primary"}, {ButtonKind::soft, "Soft"},   {ButtonKind::secondary, "Secondary"},
      {ButtonKind::plain, "Plain"},     {ButtonKind::quiet, "Quiet"}, {ButtonKind::danger, "Danger"}};
  // Four rows of buttons: normal, normal disabled, compact, compact disabled.
  for (const bool compact : {false, true}) {
    for (const bool enabled : {true, false}) {
      grid->addWidget(caption(QString(compact ? "compact" : "normal") + (enabled ? "" : ", disabled")), row, 0);
      int column = 1;
      for (const auto& [kind, label] : kinds) {
        // A button is shown disabled by giving it an empty Tap. Both branches name the type
        // because a lambda and an empty Tap have no common type of their own.
        auto* button = new PushButton(label, enabled ? Pressable::Tap([] {}) : Pressable::Tap(), kind);
        button->setCompact(compact);
        if (kind == ButtonKind::primary) button->setGlyph(Glyph::presets);
        grid->addWidget(button, row, column++);
      }
      ++row;
    }
  }
  grid->addWidget(caption("switches, ticks"), row, 0);
  auto* toggles = new QHBoxLayout();
  toggles->setSpacing(10);
  toggles->addWidget(new ToggleSwitch(true, [](bool) {}));
  toggles->addWidget(new ToggleSwitch(false, [](bool) {}));
  // These two, and the last tick box, have an empty callback: the same states as above, but
  // without anything to call.
  toggles->addWidget(new ToggleSwitch(true, {}));
  toggles->addWidget(new ToggleSwitch(false, {}));
  toggles->addWidget(new TickBox(true, [](bool) {}));
  toggles->addWidget(new TickBox(false, [](bool) {}));
  toggles->addWidget(new TickBox(true, {}));
  toggles->addStretch(1);
  grid->addLayout(toggles, row, 1, 1, 3);
  grid->addWidget(new GrayButton("Gray button", [] {}), row, 4);
  grid->addWidget(new GrayButton("Disabled", {}), row++, 5);

  grid->addWidget(caption("segmented"), row, 0);
  grid->addWidget(new SegmentedChoice<int>({{0, "System"}, {1, "Light"}, {2, "Dark"}}, 1, [](const int&) {}), row,
                  1, 1, 2);
  // The function picks a glyph for each value: rows for 0, columns for 1.
  grid->addWidget(new SegmentedChoice<int>({{0, "Tabs"}, {1, "Side by side"}}, 0, [](const int&) {}, false,
                                           [](const int& v) -> std::optional<Glyph> {
                                             return v == 0 ? Glyph::splitRows : Glyph::splitColumns;
                                           }),
                  row, 3, 1, 2);
  // An empty callback again, to show the control in that state beside the working ones.
  grid->addWidget(new SegmentedChoice<int>({{0, "Off"}, {1, "On"}}, 0, {}), row++, 5);

  grid->addWidget(caption("fields"), row, 0);
  grid->addWidget(new InputBox("Preset name"), row, 1, 1, 2);
  auto* filled = new InputBox("Preset name");
  filled->setText("Work, Mail");
  grid->addWidget(filled, row, 3, 1, 2);
  auto* fields = new QHBoxLayout();
  fields->addWidget(new NumberInput(1280, [](double) {}, 3440, 72));
  fields->addWidget(new NumberInput(8, [](double) {}, 40, 64, "pt"));
  grid->addLayout(fields, row++, 5);

  grid->addWidget(caption("menu field, link"), row, 0);
  grid->addWidget(new MenuField<int>(0, {{0, "Neighbours grow"}, {1, "Place stays empty"}}, [](const int&) {}), row,
                  1, 1, 2);
  // The value 5 isn't among the choices, so this shows what the field does without a matching
  // entry.
  grid->addWidget(new MenuField<int>(5, {{0, "Auto"}}, [](const int&) {}), row, 3);
  grid->addWidget(new Link("Reset own size", [] {}), row++, 4);

  grid->addWidget(caption("pill, caps, dashed"), row, 0);
  grid->addWidget(new Pill("Changed"), row, 1);
  grid->addWidget(new Shortcut({QStringLiteral("Ctrl+Alt"), QStringLiteral("1")}), row, 2);
  auto* dashed = new DashedBox(10);
  dashed->setText("New preset");
  dashed->setFixedSize(140, 60);
  grid->addWidget(dashed, row, 3, 1, 2);
  auto* rail = new QHBoxLayout();
  rail->addWidget(new RailItem("Presets", Glyph::presets, true, [] {}));
  rail->addWidget(new RailItem("Desktops", Glyph::desktops, false, [] {}));
  // Far longer than its neighbours' labels, to show how an item copes with text that doesn't fit.
  rail->addWidget(new RailItem("A label far too long", Glyph::displays, false, [] {}));
  grid->addLayout(rail, row++, 5);

  grid->addWidget(caption("settings list"), row, 0);
  auto* list = new QWidget();
  auto* listColumn = new QVBoxLayout(list);
  // Without this the style's default margins would push the list in from the edge of its grid
  // cell.
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->addWidget(new GroupTitle("General", new PushButton("Reset", [] {}, ButtonKind::quiet)));
  auto* first = new SettingsRow("Launch at login");
  first->setNote("Mosaro starts when you log in and keeps your windows in their tiles.");
  first->setTrailing(new ToggleSwitch(true, [](bool) {}));
  auto* second = new SettingsRow("Language");
  second->setOnTap([] {});
  // A row is given one trailing widget, so the text and the disclosure mark are wrapped together
  // in a plain one.
  auto* trailing = new QWidget();
  auto* trailingRow = new QHBoxLayout(trailing);
  trailingRow->setContentsMargins(0, 0, 0, 0);
  trailingRow->addWidget(new TextLabel("English", {13}, Role::textSecondary));
  trailingRow->addWidget(new Disclosure());
  second->setTrailing(trailing);
  auto* third = new SettingsRow("Dense row");
  third->setDense(true);
  third->setBelow(new Pill("New"));
  // Three rows that differ on purpose: one with a note and a switch, one that can be tapped, and a
  // dense one with something below it.
  listColumn->addWidget(new SettingsGroup({first, second, third}));
  grid->addWidget(list, row, 1, 1, 3);
  auto* section = new Section("Several windows", new SegmentedChoice<int>({{0, "Tabs"}, {1, "Side by side"}}, 0,
                                                                          [](const int&) {}, true),
                              new PushButton("Add", [] {}, ButtonKind::plain));
  // The section shares its grid row with the taller settings list. Aligned to the top, it keeps
  // its own height and isn't stretched to match.
  grid->addWidget(section, row++, 4, 1, 2, Qt::AlignTop);

  grid->addWidget(caption("marks"), row, 0);
  auto* marks = new QHBoxLayout();
  marks->addWidget(new AppMark(22));
  marks->addWidget(new AppMark(40));
  marks->addWidget(new AppMark(64));
  marks->addStretch(1);
  grid->addLayout(marks, row++, 1, 1, 3);

  // At least 900 by 600, and more in either direction if the contents ask for it, so nothing is
  // squeezed when controls are added.
  showWindow(&page, page.sizeHint().expandedTo(QSize(900, 600)));
  settle();
  save(&page, "controls" + suffix());
}

TEST_P(PictureSheets, Glyphs) {
  Page page;
  auto* grid = new QGridLayout(&page);
  grid->setContentsMargins(16, 16, 16, 16);
  grid->setSpacing(12);
  for (int i = 0; i < kGlyphCount; ++i) {
    const int column = i % 10;
    // Ten glyphs to a line, and two grid rows to each line: the small size above, the large one
    // below. Glyph 23 goes to column 3, small in row 4 and large in row 5.
    const int row = (i / 10) * 2;
    grid->addWidget(new GlyphIcon(static_cast<Glyph>(i), 16), row, column, Qt::AlignCenter);
    auto* large = new GlyphIcon(static_cast<Glyph>(i), 32);
    // Glyphs 0, 3, 6 and so on are drawn in the accent colour, the others in the text colour, so
    // both can be seen on one sheet.
    large->setColorRole(i % 3 == 0 ? Role::accent : Role::text);
    grid->addWidget(large, row + 1, column, Qt::AlignCenter);
  }
  showWindow(&page, page.sizeHint());
  save(&page, "glyphs" + suffix());
}

TEST_P(PictureSheets, DialogFrameAtTheStart) {
  auto* body = new QWidget();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(40, 20, 40, 20);
  column->addWidget(new AppMark(64), 0, Qt::AlignHCenter);
  auto* title = new TextLabel("Welcome to Mosaro", textStyle(TextStyle::headlineLarge), Role::text);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  // Takes up the spare height, so the mark and the title stay together at the top.
  column->addStretch(1);
  auto* footer = new QWidget();
  auto* buttons = new QHBoxLayout(footer);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addWidget(new GrayButton("Back", [] {}));
  // Pushes the two buttons apart, one to each end of the footer.
  buttons->addStretch(1);
  buttons->addWidget(new PushButton("Continue", [] {}));
  DialogFrame frame(body, footer, new Pill("English"));
  showWindow(&frame, {720, 520});
  save(&frame, "dialog-frame" + suffix());
}

TEST_P(PictureSheets, MiniaturesAndIcons) {
  // The widgets below are given a pointer to this, so it is declared before the page: locals are
  // destroyed in reverse order, and the page with its widgets goes first.
  test::FakeKitData data;
  data.names = {{"com.example.mail", "Mail"},  {"com.example.notes", "notes"}, {"org.example.term", "Terminal"},
                {"org.example.web", "Браузер"}, {"com.example.broken", "Broken"}};
  // One app has a picture but no name. The broken one has a name, but its three bytes are no
  // image. The nameless one further down has neither.
  data.icons = {{"com.example.image", test::pngOf(QColor(255, 140, 0))}, {"com.example.broken", {1, 2, 3}}};
  Page page;
  auto* grid = new QGridLayout(&page);
  grid->setContentsMargins(16, 16, 16, 16);
  grid->setSpacing(12);
  // Three parts side by side, the first with weight 2. The middle one is a column of three, whose
  // last zone has no app, so an empty place is drawn too.
  NodePtr tree = SplitNode::make(
      SplitAxis::row,
      {ZoneNode::make({.weight = 2, .apps = {"com.example.mail"}}),
       SplitNode::make(SplitAxis::column, {ZoneNode::make({.apps = {"org.example.term"}}),
                                           ZoneNode::make({.apps = {"com.example.image"}}), ZoneNode::make()}),
       ZoneNode::make({.apps = {"org.example.web"}})});
  const Layout preset("Work", tree);
  auto* normal = new PresetDrawing(&data, preset, 140, false);
  normal->setMinimumWidth(260);
  grid->addWidget(normal, 0, 0, 1, 3);
  // The same preset at a height of 20 instead of 140, with the last argument switched on.
  grid->addWidget(new PresetDrawing(&data, preset, 20, true), 1, 0);
  const Layout single = test::rowPreset({{"com.example.notes"}});
  grid->addWidget(new PresetDrawing(&data, single, 80, false), 1, 1);
  int column = 0;
  for (const char* bundle : {"com.example.mail", "com.example.notes", "org.example.web", "com.example.image",
                             "com.example.broken", "com.example.nameless"}) {
    // Sizes alternate with the column: 32 for mail, 16 for notes, 32 for web, 16 for the image, 32
    // for the broken one and 16 for the nameless one.
    grid->addWidget(new AppIcon(&data, bundle, column % 2 == 0 ? 32 : 16), 2, column, Qt::AlignCenter);
    ++column;
  }
  showWindow(&page, QSize(420, 300));
  save(&page, "miniatures" + suffix());
}

TEST_P(PictureSheets, MenuAndAlert) {
  Page window;
  auto* anchor = new MenuField<int>(1, {{0, "Main display"}, {1, "Built-in display"}, {2, "External display"}},
                                    [](const int&) {}, &window);
  anchor->setGeometry(20, 20, 200, 28);
  showWindow(&window, {520, 320});
  anchor->open();
  // open() returns while the menu is still up, and Qt then knows it as the active popup. With no
  // popup, or one that isn't a QMenu, the cast gives null and the test stops at the next line.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  save(menu, "choice-menu" + suffix());
  // The menu has to be gone before the alert is shown; settle() lets the closing take effect.
  menu->close();
  settle();

  showAlert(&window, "Delete “Work”?", "The preset goes to the trash; you can restore it from there.",
            {{"no", "Cancel", ButtonKind::secondary}, {"yes", "Delete", ButtonKind::primary}});
  settle();
  // The alert also returns at once and leaves its dialog open as a child of the window, where it
  // can be found. Just the dialog is saved, not the window behind it.
  auto* dialog = window.findChild<QDialog*>();
  ASSERT_NE(dialog, nullptr);
  save(dialog, "alert" + suffix());
  // Closes the dialog before the window, a local of this test, is destroyed.
  dialog->reject();
  settle();
}

// Each sheet runs twice, with names ending in Light and Dark, so one appearance can be redrawn
// alone with a test filter.
INSTANTIATE_TEST_SUITE_P(Themes, PictureSheets, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace mosaro::kit
