#include "ui/kit/ChoiceMenu.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMenu>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <memory>

#include "ui/kit/KitStyle.h"
#include "ui/kit/Typography.h"

namespace mosaro::kit {
namespace {

// The tip showing a name cut in its row: in lines that fit `width`, broken at blanks where it can and
// anywhere in a long word, as plain text. Given whole, a long name made a tip wider than the screen,
// and one that looked like markup ("<b>…") was drawn as markup.
QString wholeNameTip(const QString& name, const QFontMetricsF& metrics, double width) {
  QStringList lines;
  QString line;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
  qsizetype start = 0;
  while (start < name.size()) {
    qsizetype end = graphemes.toNextBoundary();
    if (end <= start) end = name.size();
    const QString piece = name.mid(start, end - start);
    start = end;
    if (!line.isEmpty() && metrics.horizontalAdvance(line + piece) > width) {
      const qsizetype blank = line.lastIndexOf(QLatin1Char(' '));
      if (blank > 0) {
        lines.push_back(line.left(blank + 1));
        line = line.mid(blank + 1);
      } else {
        lines.push_back(line);
        line.clear();
      }
    }
    line += piece;
  }
  lines.push_back(line);
  return Qt::convertFromPlainText(lines.join(QLatin1Char('\n')), Qt::WhiteSpacePre);
}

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

// `label` cut at `width` with an ellipsis. A start of it that is already too wide cuts at the same
// place, so a long label is measured only that far: shaping is what a menu of long names waits on.
QString elidedLabel(const QFontMetricsF& metrics, const QString& label, qreal width) {
  constexpr qsizetype kStart = 96;
  if (label.size() > kStart + 1) {
    const QString start = label.left(label.at(kStart - 1).isHighSurrogate() ? kStart + 1 : kStart);
    const QString cut = metrics.elidedText(start, Qt::ElideRight, width);
    if (cut != start) return cut;
  }
  return metrics.elidedText(label, Qt::ElideRight, width);
}

}  // namespace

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
  const QFontMetricsF metrics(menu->font());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // On one line: the menu's style would take what follows a tab for a key and draw it apart.
    QString line = labels[i];
    for (QChar& c : line) {
      const char16_t u = c.unicode();
      if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) c = u' ';
    }
    // A long label is cut once here: the menu measures each label again as it opens, and a thousand
    // whole names of 200 characters took a quarter of a second.
    QString text = elidedLabel(metrics, line, KitStyle::kLongestLabel);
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
