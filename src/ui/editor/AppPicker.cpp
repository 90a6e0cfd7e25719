/*
 * Lets the user choose one application from a searchable sheet and hands back its bundle id.
 * pickApp() opens the sheet with an AppPickerView inside; each change of the query sends the
 * running and installed apps through appPickerLines(), which filters them with appMatches() and
 * returns headings and apps in display order. The view turns those lines into widgets and keeps
 * them, so that submitting the search box picks from the same list the user sees. A tap or a
 * submission ends in the closer with the chosen bundle id.
 */
#include "ui/editor/AppPicker.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <cctype>

#include "controller/MosaroController.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/AppIcon.h"
#include "ui/kit/InputBox.h"
#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Sheet.h"
#include "ui/kit/TabOrder.h"
#include "ui/kit/TextLabel.h"
#include "ui/views/ControllerData.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui {
namespace {

using kit::Palette;
using kit::Role;

// The query and the app's fields both pass through here before they are compared, so "ФАЙЛ" finds
// "файл".
std::string lower(std::string text) {
  // Whole characters beyond ASCII are lowered too.
  return QString::fromStdString(text).toLower().toStdString();
}

std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

// One application of the list: its icon, its name over its bundle id; a tap picks it.
class AppRow : public kit::Pressable {
 public:
  AppRow(kit::KitData* data, const AppInfo& app, QWidget* parent) : kit::Pressable(parent) {
    setObjectName(q("app-" + app.bundle));
    setAccessibleLabel(q(app.name));
    // The margins take 12 of these 44 pixels, leaving 32 for the 26-pixel icon and the two lines
    // of text.
    setFixedHeight(44);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(10);
    row->addWidget(new kit::AppIcon(data, app.bundle, 26, this));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    texts->addWidget(new kit::TextLabel(q(app.name), {13}, Role::text, this));
    texts->addWidget(new kit::TextLabel(q(app.bundle), {11}, Role::textSecondary, this));
    row->addLayout(texts, 1);
    // Lets clicks and hovering reach the row itself instead of its icon or labels. It has to come
    // after the children are added, since findChildren() sees only those that exist.
    for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintContent(QPainter& painter, bool hovered, bool) override {
    if (hovered) kit::paintRoundedBox(painter, QRectF(rect()), 8, Palette::current()[Role::accentSoft]);
  }
};

// The sheet's content: the search box over the list, rebuilt on every change of the query.
class AppPickerView : public QWidget {
 public:
  AppPickerView(MosaroController& controller, std::set<std::string> excluded,
                kit::SheetCloser<std::string> closer)
      : controller_(controller), data_(controller), excluded_(std::move(excluded)), closer_(std::move(closer)) {
    setObjectName(QStringLiteral("AppPicker"));
    // A fixed height keeps the sheet from resizing as the query shortens the list; the scroll area
    // absorbs the difference.
    setFixedHeight(540);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    search_ = new kit::InputBox(q(texts().findApp()), this);
    search_->setObjectName(QStringLiteral("findApp"));
    search_->setAutofocus(true);
    auto* top = new QVBoxLayout();
    top->setContentsMargins(16, 16, 16, 12);
    top->addWidget(search_);
    column->addLayout(top);
    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    // A plain QWidget does not fill its background by itself; with this set it paints the Window
    // colour chosen below, which makes the line visible.
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, Palette::current()[Role::border]);
    divider->setPalette(line);
    column->addWidget(divider);
    scroll_ = new QScrollArea(this);
    kit::setUpScrollingColumn(*scroll_);
    column->addWidget(scroll_, 1);
    search_->setOnChanged([this](const QString&) { rebuild(); });
    search_->setOnSubmitted([this](const QString&) { pickFirst(); });
    // Fills the list for the first time. It comes last because rebuild() reads search_ and
    // scroll_.
    rebuild();
  }

 protected:
  void changeEvent(QEvent* event) override {
    // The sheet stays open across a change of the interface language: its texts follow.
    if (event->type() == QEvent::LanguageChange) {
      search_->setHint(q(texts().findApp()));
      // The headings change language with the rebuild, and the typed query survives because it is
      // read back from the search box.
      rebuild();
    }
    QWidget::changeEvent(event);
  }

 private:
  void rebuild() {
    lines_ = appPickerLines(controller_.runningApps, controller_.installedApps(), excluded_,
                            search_->text().toStdString());
    auto* list = new QWidget();
    list->setObjectName(QStringLiteral("appList"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setSpacing(0);
    if (lines_.empty()) {
      rows->addStretch(1);
      auto* nothing = new kit::TextLabel(q(texts().nothingFound()), {13}, Role::textSecondary, list);
      nothing->setAlignment(Qt::AlignCenter);
      rows->addWidget(nothing);
      rows->addStretch(1);
    }
    for (const AppPickerLine& line : lines_) {
      if (line.kind == AppPickerLine::Kind::app) {
        auto* row = new AppRow(&data_, line.app, list);
        // Captures copies of the closer and the bundle: `line` refers into lines_, which the next
        // rebuild replaces.
        row->setOnTap([closer = closer_, bundle = line.app.bundle] { closer.close(bundle); });
        rows->addWidget(row);
        continue;
      }
      const std::string title =
          line.kind == AppPickerLine::Kind::runningHeading ? texts().running() : texts().allApps();
      auto* heading = new kit::TextLabel(q(title), {11, kit::Weight::semibold}, Role::textSecondary, list);
      heading->setContentsMargins(10, 8, 10, 4);
      rows->addWidget(heading);
    }
    // Keeps a short list at the top. The empty case already has its own two stretches, which
    // centre the message.
    if (!lines_.empty()) rows->addStretch(1);
    // The old list goes with its rows; a row's own tap never reaches here (it closes the sheet).
    kit::setScrollingContent(*scroll_, list);
  }

  // Skips the headings, so a matching running app wins over an installed one. With no matches it
  // does nothing and the sheet stays open.
  void pickFirst() {
    for (const AppPickerLine& line : lines_) {
      if (line.kind == AppPickerLine::Kind::app) {
        closer_.close(line.app.bundle);
        return;
      }
    }
  }

  MosaroController& controller_;
  ControllerData data_;
  std::set<std::string> excluded_;
  kit::SheetCloser<std::string> closer_;
  kit::InputBox* search_;
  QScrollArea* scroll_;
  std::vector<AppPickerLine> lines_;
};

}  // namespace

// An app without a bundle id is refused because that id is the picker's result. A blank query
// matches the rest; " Edit " is trimmed and lowered to "edit", which is found in "Text Editor".
bool appMatches(const AppInfo& app, const std::set<std::string>& excluded, const std::string& query) {
  if (app.bundle.empty() || excluded.count(app.bundle)) return false;
  const std::string wanted = lower(trimmed(query));
  if (wanted.empty()) return true;
  return lower(app.name).find(wanted) != std::string::npos || lower(app.bundle).find(wanted) != std::string::npos;
}

std::vector<AppPickerLine> appPickerLines(const std::vector<AppInfo>& running, const std::vector<AppInfo>& installed,
                                          const std::set<std::string>& excluded, const std::string& query) {
  // Each process is a running app of its own (two xterms are two): the picker offers the app once.
  std::vector<AppInfo> runningMatches;
  std::set<std::string> runningBundles;
  for (const AppInfo& app : running) {
    // The order of the tests matters: a bundle is recorded only after its app matches, so
    // runningBundles holds just the apps really listed and the installed list drops no others.
    if (appMatches(app, excluded, query) && runningBundles.insert(app.bundle).second) runningMatches.push_back(app);
  }
  // A stable sort keeps apps with equal names in their incoming order. The installed apps are not
  // sorted here and keep the order they came in.
  std::stable_sort(runningMatches.begin(), runningMatches.end(),
                   [](const AppInfo& a, const AppInfo& b) { return lower(a.name) < lower(b.name); });
  std::vector<AppInfo> installedMatches;
  for (const AppInfo& app : installed) {
    if (!runningBundles.count(app.bundle) && appMatches(app, excluded, query)) installedMatches.push_back(app);
  }
  std::vector<AppPickerLine> lines;
  // A heading is added only with at least one app under it, so no matches means no lines at all,
  // which is what rebuild() tests for.
  if (!runningMatches.empty()) lines.push_back({AppPickerLine::Kind::runningHeading, {}});
  for (AppInfo& app : runningMatches) lines.push_back({AppPickerLine::Kind::app, std::move(app)});
  if (!installedMatches.empty()) lines.push_back({AppPickerLine::Kind::installedHeading, {}});
  for (AppInfo& app : installedMatches) lines.push_back({AppPickerLine::Kind::app, std::move(app)});
  return lines;
}

Pending<std::optional<std::string>> pickApp(QWidget* context, MosaroController& controller,
                                            std::set<std::string> excluded) {
  // The controller is captured by reference and has to outlive the sheet. The excluded set is
  // owned by the lambda and copied into the view, so it does not depend on the caller's variables.
  return kit::showSheet<std::string>(
      context, [&controller, excluded = std::move(excluded)](const kit::SheetCloser<std::string>& closer) -> QWidget* {
        return new AppPickerView(controller, excluded, closer);
      });
}

}  // namespace mosaro::ui
