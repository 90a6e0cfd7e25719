/*
 * Prepares names for menu rows and their tips. Rows get one flattened line, cut to a width, while
 * the tip keeps the whole name and wraps it greedily, grapheme by grapheme. Widths come from the
 * caller's font metrics.
 */
#include "common/MenuLabels.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextDocument>

namespace mosaro {

QString menuLine(QString text) {
  for (QChar& c : text) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) c = u' ';
  }
  return text;
}

QString elidedMenuLabel(const QFontMetricsF& metrics, const QString& label, qreal width) {
  constexpr qsizetype kStart = 96;
  if (label.size() > kStart + 1) {
    // A high surrogate at index 95 takes its partner at 96 along, so no pair is split.
    const QString start = label.left(label.at(kStart - 1).isHighSurrogate() ? kStart + 1 : kStart);
    const QString cut = metrics.elidedText(start, Qt::ElideRight, width);
    if (cut != start) return cut;
  }
  return metrics.elidedText(label, Qt::ElideRight, width);
}

QString wholeNameTip(const QString& name, const QFontMetricsF& metrics, qreal width) {
  QStringList lines;
  QString line;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
  qsizetype start = 0;
  while (start < name.size()) {
    qsizetype end = graphemes.toNextBoundary();
    // Without a further boundary the rest is taken, so the loop always advances.
    if (end <= start) end = name.size();
    const QString piece = name.mid(start, end - start);
    start = end;
    if (!line.isEmpty() && metrics.horizontalAdvance(line + piece) > width) {
      const qsizetype blank = line.lastIndexOf(QLatin1Char(' '));
      // A blank at index 0 doesn't count: breaking there would leave a line of one blank.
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

}  // namespace mosaro
