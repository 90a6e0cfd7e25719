#include "ui/kit/ChoiceMenu.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMenu>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <memory>

#include "common/MenuLabels.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/Typography.h"

namespace mosaro::kit {
namespace {

constexpr const char* kAnchorProperty = "mosaroChoiceAnchor";

struct MenuRun {
  Promise<std::optional<std::size_t>> result;
  std::optional<std::size_t> picked;
  QPointer<QMenu> menu;
  bool finishing = false;
};

// Completes on a later turn: Qt hides the menu before it reports the pick, and the caller's reaction
// may destroy the anchor or rebuild the view, which must not happen inside the menu's own event.
void finishLater(const std::shared_ptr<MenuRun>& run) {
  if (run->finishing) return;
  run->finishing = true;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [run] {
        if (run->menu) run->menu->deleteLater();
        run->result.fulfil(run->picked);
      },
      Qt::QueuedConnection);
}

}  // namespace

void closeChoiceMenusOf(const QWidget* anchor) {
  if (!anchor) return;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* menu = qobject_cast<QMenu*>(widget);
    if (menu && menu->isVisible() && menu->property(kAnchorProperty).value<QObject*>() == anchor) menu->hide();
  }
}

int choiceMenuMinimumWidth(int anchorWidth) { return std::clamp(anchorWidth, 160, 320); }

Pending<std::optional<std::size_t>> showChoiceMenuAt(QWidget* anchor, const std::vector<QString>& labels,
                                                     std::optional<std::size_t> selected) {
  auto run = std::make_shared<MenuRun>();
  if (anchor == nullptr || labels.empty()) {
    finishLater(run);
    return run->result.pending();
  }
  // Parentless, so that the anchor's destruction never deletes the menu under its own event handling.
  auto* menu = new QMenu();
  run->menu = menu;
  menu->setStyle(menuStyle());
  menu->setFont(kitFont(13));
  menu->setAttribute(Qt::WA_DeleteOnClose, false);
  menu->setProperty(kAnchorProperty, QVariant::fromValue(static_cast<QObject*>(anchor)));
  const QFontMetricsF metrics(menu->font());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const QString line = menuLine(labels[i]);
    // Cut once here: the menu measures each label again as it opens.
    QString text = elidedMenuLabel(metrics, line, KitStyle::kLongestLabel);
    const bool cut = text != line;
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* action = menu->addAction(text);
    action->setData(static_cast<qulonglong>(i));
    // A cut label shows the whole of it in its tip.
    if (cut) {
      action->setToolTip(wholeNameTip(line, metrics, KitStyle::kLongestLabel));
      menu->setToolTipsVisible(true);
    }
    if (selected == i) {
      action->setCheckable(true);
      action->setChecked(true);
    }
  }
  menu->setMinimumWidth(choiceMenuMinimumWidth(anchor->width()));
  QObject::connect(menu, &QMenu::triggered, menu, [run](QAction* action) {
    if (!run->picked) run->picked = static_cast<std::size_t>(action->data().toULongLong());
    finishLater(run);
  });
  QObject::connect(menu, &QMenu::aboutToHide, menu, [run] { finishLater(run); });
  QObject::connect(anchor, &QObject::destroyed, menu, [run] {
    run->picked.reset();
    if (run->menu) run->menu->hide();
    finishLater(run);
  });
  menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
  return run->result.pending();
}

}  // namespace mosaro::kit
