/*
 * Drives views with Qt events and reads back what they show, both as pixels and as a screen reader
 * would hear it. A test derives from ViewFixture: start() writes the settings and starts the
 * controller, then the view is made as a child of the fixture's window and showWindow() lays it
 * out. Helpers that act on a view, such as click() and switchLanguage(), finish in pump(), which
 * lets Qt's queue and the scenario's loop settle before the test looks. The inspecting helpers
 * walk the widget or accessibility tree and return one string per finding, so an empty list means
 * nothing was found.
 */
#include "ViewTesting.h"

#include <QAccessible>
#include <QApplication>
#include <QRegularExpression>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <typeinfo>

#include "ui/kit/Pressable.h"
#include "ui/kit/TextFit.h"

namespace mosaro::ui::test {

void pump(Scenario& s) {
  // Qt's queued calls (menus, sheets) and the loop's tasks feed each other: run both until two rounds in a
  // row find nothing for the loop.
  int idle = 0;
  // A round that ran tasks resets the count: with 3, 0, 2, 0, 0 tasks the loop ends after the
  // fifth round. The cap of 50 ends the wait when tasks keep queueing new ones.
  for (int round = 0; round < 50 && idle < 2; ++round) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // processEvents() leaves deleteLater() requests waiting, so they are sent by hand; otherwise
    // closed widgets would still turn up in searches of the tree.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::size_t ran = s.loop.runPending();
    idle = ran == 0 ? idle + 1 : 0;
  }
  s.check("pump");
}

// The setting is stored first because _useLanguage() is not told the language. sendEvent()
// delivers at once, so the window has handled the change before notify() runs.
void switchLanguage(Scenario& s, QWidget* window, AppLanguage language) {
  s.c().config.language = language;
  s.c()._useLanguage();
  QEvent change(QEvent::LanguageChange);
  QCoreApplication::sendEvent(window, &change);
  s.c().notify();
  pump(s);
}

// A null widget gives an empty name too, since dynamic_cast of a null pointer is null.
QString accessibleName(const QWidget* widget) {
  if (const auto* facts = dynamic_cast<const kit::AccessibleWidget*>(widget)) return facts->accessibleFacts().name;
  return {};
}

// Asks Qt's accessibility interface rather than accessibleName(), so plain Qt widgets are judged
// as well. A widget without an interface, or with a name of blanks alone, is reported.
std::vector<std::string> namelessStops(QWidget* root) {
  std::vector<std::string> found;
  for (QWidget* widget : below<QWidget>(root)) {
    if (!widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus)) continue;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    if (face && !face->text(QAccessible::Name).trimmed().isEmpty()) continue;
    const QPoint at = widget->mapTo(root, QPoint(0, 0));
    found.push_back(std::string(typeid(*widget).name()) + " at " + std::to_string(at.x()) + "," + std::to_string(at.y()));
  }
  return found;
}

namespace {

// One node of the accessibility tree as hear() found it, copied out so that readerFaults() can
// compare nodes without walking the tree again.
struct HeardNode {
  QAccessible::Role role;
  QString name;
  QString where;
  bool control;
  QString description;
  QString context;  // the name of the nearest named node above it: a row, a card, a section
};

// Nodes that are not widgets have no position to map and are shown as "?".
QString placeOf(QAccessibleInterface* face, QWidget* root) {
  auto* widget = qobject_cast<QWidget*>(face->object());
  QString where = widget ? QString::fromLatin1(typeid(*widget).name()) : QStringLiteral("?");
  if (widget) {
    const QPoint at = widget->mapTo(root, QPoint(0, 0));
    where += QStringLiteral(" at %1,%2").arg(at.x()).arg(at.y());
  }
  return where;
}

// Adds the node before its children, so the list runs from the outside in. Returning early drops
// the whole subtree: a root that reports itself invisible leaves the list empty, and nothing
// deeper than 64 levels is heard.
void hear(QAccessibleInterface* face, QWidget* root, std::vector<HeardNode>& into, const QString& context, int depth) {
  if (face == nullptr || depth > 64) return;
  const QAccessible::State state = face->state();
  auto* widget = qobject_cast<QWidget*>(face->object());
  if (state.invisible || (widget && !widget->isVisibleTo(root) && widget != root)) return;
  static const std::set<QAccessible::Role> controls = {
      QAccessible::Button,     QAccessible::CheckBox, QAccessible::RadioButton, QAccessible::Slider,
      QAccessible::SpinBox,    QAccessible::EditableText, QAccessible::ComboBox, QAccessible::PageTab,
      QAccessible::Link,       QAccessible::ButtonMenu, QAccessible::ButtonDropDown, QAccessible::MenuItem,
      QAccessible::ListItem};
  QAccessibleActionInterface* actions = face->actionInterface();
  // A container that takes the focus only on a click (a scrolling column) is no stop of Tab.
  const bool tabStop = widget ? (widget->focusPolicy() & Qt::TabFocus) != 0 : state.focusable;
  QStringList acts = actions ? actions->actionNames() : QStringList();
  // Qt offers the focus action on widgets that accept focus in whatever way; left in, it would
  // make a click-focus container count as a control.
  acts.removeAll(QAccessibleActionInterface::setFocusAction());
  const bool control = controls.count(face->role()) > 0 || !acts.isEmpty() || tabStop;
  const QString name = face->text(QAccessible::Name);
  into.push_back({face->role(), name, placeOf(face, root), control, face->text(QAccessible::Description), context});
  // An unnamed node hands on the context it was given. For a button in an unnamed row of a card
  // named "Work", the context is "Work".
  const QString below = name.trimmed().isEmpty() ? context : name;
  for (int i = 0; i < face->childCount(); ++i) hear(face->child(i), root, into, below, depth + 1);
}

// The pattern wants one word that starts in lower case and has a capital later: "saveButton"
// matches, "Save" and "save button" do not. An exact object name counts whatever its form.
bool codeLike(const QString& name, const std::set<QString>& objectNames) {
  static const QRegularExpression camel(QStringLiteral("^[a-z]+[A-Z][A-Za-z0-9]*$"));
  return objectNames.count(name) > 0 || camel.match(name).hasMatch();
}

}  // namespace

// Judges each heard node alone first, then the controls as groups. One node can give several
// lines, for instance a camelCase name that is also English in a Russian window.
std::vector<std::string> readerFaults(QWidget* root, Language language, const std::set<QString>& ownWords) {
  std::vector<HeardNode> heard;
  hear(QAccessible::queryAccessibleInterface(root), root, heard, {}, 0);
  std::set<QString> objectNames;
  for (const QObject* object : root->findChildren<QObject*>()) {
    if (!object->objectName().isEmpty()) objectNames.insert(object->objectName());
  }
  static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
  // Single letters are let through: "F12" holds no match, and "Ctrl+C" yields only "Ctrl". Each
  // match must be in ownWords with the same case.
  static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
  std::vector<std::string> faults;
  // Counts controls by context, role, name and description, so two "Delete" buttons in one card
  // pass when their descriptions differ.
  std::map<std::tuple<QString, int, QString, QString>, int> controlsByName;
  for (const HeardNode& node : heard) {
    const QString name = node.name.trimmed();
    const QString said = QStringLiteral("\"%1\" (role %2, %3)").arg(name).arg(int(node.role)).arg(node.where);
    if (node.control && name.isEmpty()) faults.push_back("no name: " + said.toStdString());
    if (name.isEmpty()) continue;
    if (codeLike(name, objectNames)) faults.push_back("name from the code: " + said.toStdString());
    if (language == Language::english && name.contains(cyrillic)) faults.push_back("Russian in English: " + said.toStdString());
    if (language == Language::russian) {
      for (auto match = latinWord.globalMatch(name); match.hasNext();) {
        const QString word = match.next().captured();
        if (ownWords.count(word) == 0) {
          faults.push_back("English in Russian: " + said.toStdString());
          // One line per node is enough, however many foreign words its name holds.
          break;
        }
      }
    }
    if (node.control) ++controlsByName[{node.context, int(node.role), name, node.description}];
  }
  for (const auto& [key, count] : controlsByName) {
    const auto& [context, role, name, description] = key;
    if (count > 1) {
      faults.push_back(std::to_string(count) + " controls of role " + std::to_string(role) + " named \"" +
                       name.toStdString() + "\" in \"" + context.toStdString() + "\"");
    }
  }
  return faults;
}

// Pictures of different sizes cannot be compared point by point, so every point of `after` counts
// as changed.
int plainlyChanged(const QImage& before, const QImage& after) {
  if (before.size() != after.size()) return after.width() * after.height();
  int changed = 0;
  for (int y = 0; y < after.height(); ++y) {
    for (int x = 0; x < after.width(); ++x) {
      const QColor a = before.pixelColor(x, y), b = after.pixelColor(x, y);
      const int most =
          std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
      // The largest channel difference decides, not the sum: green going from 200 to 240 is not
      // counted, to 241 it is. Alpha is ignored.
      if (most > 40) ++changed;
    }
  }
  return changed;
}

bool tappable(const QWidget* widget) {
  if (const auto* pressable = dynamic_cast<const kit::Pressable*>(widget)) return pressable->tappable();
  return widget->isEnabled();
}

// The assertion leaves only this helper, so after a null widget, as one() returns when it finds
// none, the calling test goes on.
void click(Scenario& s, QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
  pump(s);
}

// Goes to the window's corner first, so the second move is a real change even if the pointer
// already lay on the widget. The window must have been shown, or it may have no handle. The
// scenario's loop is not run here.
void hover(QWidget* widget) {
  QWidget* window = widget->window();
  QTest::mouseMove(window->windowHandle(), QPoint(0, 0));
  QTest::mouseMove(window->windowHandle(), widget->mapTo(window, widget->rect().center()));
  QCoreApplication::processEvents();
}

// Hidden widgets are included, `root` is not. The set keeps nothing alive, so an address may
// outlast its widget.
std::set<const QObject*> widgetsBelow(const QWidget* root) {
  std::set<const QObject*> out;
  for (const QWidget* widget : root->findChildren<QWidget*>()) out.insert(widget);
  return out;
}

void saveScreenshot(QWidget* widget, const std::string& name) {
  QDir().mkpath(QStringLiteral(MOSARO_SCREENSHOT_DIR));
  const QImage image = widget->grab().toImage();
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(image.save(QStringLiteral(MOSARO_SCREENSHOT_DIR "/") + QString::fromStdString(name) + QStringLiteral(".png")));
}

// The recording must exist before grab(), whose painting fills it; the picture itself is thrown
// away.
std::vector<std::string> cutTexts(QWidget* root) {
  kit::TextFitRecording recording;
  root->grab();
  std::vector<std::string> out;
  for (const kit::CutText& cut : recording.take()) {
    // Built by appending: g++ 12 at -O3 warns wrongly inside "literal" + std::string.
    std::string line(1, '"');
    line.append(cut.text.toStdString()).append("\" needs ").append(std::to_string(cut.needed));
    line.append(", has ").append(std::to_string(cut.room)).append(" in ").append(cut.where.toStdString());
    out.push_back(std::move(line));
  }
  return out;
}

std::vector<mosaro::testing::JournalEntry> calls(const Scenario& s, const std::string& function) {
  return s.world.callsOf(function);
}

ViewFixture::ViewFixture() : window(std::make_unique<QWidget>()) {
  s.oneScreen();
  auto* layout = new QVBoxLayout(window.get());
  layout->setContentsMargins(0, 0, 0, 0);
}

// Sends the pending deletions while the scenario still exists; objects waiting in deleteLater()
// would otherwise outlive it.
ViewFixture::~ViewFixture() {
  window.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ViewFixture::start(const std::vector<Json>& presets, Json extra) {
  s.writeFile("config.json", Scenario::configText(presets, std::move(extra)));
  s.start();
}

// A view made with the window as parent is not yet in its layout and would not follow its size.
// The indexOf() test keeps a second call from adding it twice.
void ViewFixture::showWindow() {
  if (QLayout* layout = window->layout()) {
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (layout->indexOf(child) < 0) layout->addWidget(child);
    }
  }
  window->show();
  (void)QTest::qWaitForWindowExposed(window.get());
}

ScreenInfo externalScreen(std::int64_t id, const std::string& uuid, const std::string& name) {
  ScreenInfo screen;
  screen.id = id;
  screen.uuid = uuid;
  screen.name = name;
  // Starts at x 1440, the right edge of the fixture's main screen. The visible part loses 25
  // points at the top: 1440 - 25 = 1415.
  screen.frame = Bounds(1440, 0, 2560, 1440);
  screen.visible = Bounds(1440, 25, 2560, 1415);
  return screen;
}

ScreenInfo builtinScreen(std::int64_t id, const std::string& uuid, const std::string& name) {
  ScreenInfo screen;
  screen.id = id;
  screen.uuid = uuid;
  screen.name = name;
  screen.builtin = true;
  // Ends at -1512 + 1512 = 0, the main screen's left edge, so it can stand beside externalScreen()
  // without overlap. Visible height is 982 - 33 = 949.
  screen.frame = Bounds(-1512, 0, 1512, 982);
  screen.visible = Bounds(-1512, 33, 1512, 949);
  return screen;
}

}  // namespace mosaro::ui::test
