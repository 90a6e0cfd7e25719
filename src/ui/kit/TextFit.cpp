#include "ui/kit/TextFit.h"

#include <QWidget>

#include <algorithm>
#include <utility>

namespace mosaro::kit {
namespace {

// Rounding of advances never counts as a cut.
constexpr double kSlack = 0.5;

struct Recorder {
  bool on = false;
  std::vector<CutText> cuts;
};

Recorder& recorder() {
  static Recorder instance;
  return instance;
}

QString describe(const QWidget* where) {
  QString out;
  for (const QWidget* w = where; w; w = w->parentWidget()) {
    if (!out.isEmpty()) out += QStringLiteral(" < ");
    out += QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) out += QStringLiteral("#") + w->objectName();
  }
  return out;
}

constexpr char kShrinks[] = "kitTextShrinks";

void note(const QString& text, double needed, double room, const QWidget* where) {
  Recorder& r = recorder();
  if (!r.on) return;
  if (where && where->property(kShrinks).toBool()) return;
  const QString place = describe(where);
  const bool known = std::any_of(r.cuts.begin(), r.cuts.end(),
                                 [&](const CutText& cut) { return cut.text == text && cut.where == place; });
  if (!known) r.cuts.push_back({text, needed, room, place});
}

}  // namespace

void letShrink(QWidget* widget, bool shrinks) {
  if (widget->property(kShrinks).toBool() != shrinks) widget->setProperty(kShrinks, shrinks);
}

QString elided(const QFontMetricsF& metrics, const QString& text, double width, const QWidget* where) {
  // A name typed by hand may hold line breaks: drawn as they are, the second line would overprint its
  // neighbours.
  QString line = text;
  for (QChar& c : line) {
    if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u' ';
  }
  const double needed = metrics.horizontalAdvance(line);
  if (needed <= width + kSlack) return line;
  note(line, needed, width, where);
  const QString cut = metrics.elidedText(line, Qt::ElideRight, width);
  // A right-to-left name is cut at its end, which lies at its left. Drawn in a left-to-right row, the
  // ellipsis would stand at its right, beside its first letter, as if its start were cut: embedded
  // right to left, it stands where the name was cut.
  if (line.isRightToLeft()) return QChar(0x202B) + cut + QChar(0x202C);
  return cut;
}

QStringList wrappedLines(const QFontMetricsF& metrics, const QString& text, double width) {
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QString line;
    for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width + kSlack) {
        lines.push_back(line);
        line = word;
      } else {
        line = longer;
      }
    }
    lines.push_back(line);
  }
  return lines;
}

bool fitsRoom(const QString& text, double needed, double room, const QWidget* where) {
  if (needed <= room + kSlack) return true;
  note(text, needed, room, where);
  return false;
}

TextFitRecording::TextFitRecording() {
  recorder().on = true;
  recorder().cuts.clear();
}

TextFitRecording::~TextFitRecording() {
  recorder().on = false;
  recorder().cuts.clear();
}

std::vector<CutText> TextFitRecording::take() { return std::exchange(recorder().cuts, {}); }

}  // namespace mosaro::kit
