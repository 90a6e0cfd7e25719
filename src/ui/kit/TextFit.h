#pragma once

#include <QFontMetricsF>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

// Texts that do not fit their room. Every place of the interface that shortens a text to its room, or
// draws a text whole into a fixed box, goes through here, so that a check can render every view and list
// the texts it cut. Outside a check nothing is kept.
namespace mosaro::kit {

struct CutText {
  QString text;     // the whole text
  double needed = 0;  // points it needs (width, or height for lines that do not fit)
  double room = 0;    // points it got
  QString where;    // the widget that drew it and its ancestors' classes, innermost first
};

// The text as it fits in `width` on one line: whole when it fits (with half a point to spare for
// rounding), else cut at its end with an ellipsis, which is noted. Its line breaks become blanks. A cut
// right-to-left text comes embedded right to left, so that its ellipsis stands at its left end.
QString elided(const QFontMetricsF& metrics, const QString& text, double width, const QWidget* where = nullptr);

// The lines of a text at `width`: its own line breaks, and breaks between words where a line is too
// long. A single word wider than `width` keeps its own line (and is cut when drawn).
QStringList wrappedLines(const QFontMetricsF& metrics, const QString& text, double width);

// Notes a text drawn whole into less room than it needs; answers whether it fits.
bool fitsRoom(const QString& text, double needed, double room, const QWidget* where = nullptr);

// Marks a widget whose text the design lets shrink with an ellipsis (a user's name beside controls that take
// its room): its cuts are not noted while the mark stands.
void letShrink(QWidget* widget, bool shrinks = true);

// Keeps every cut text noted while it lives. One at a time.
class TextFitRecording {
 public:
  TextFitRecording();
  ~TextFitRecording();
  TextFitRecording(const TextFitRecording&) = delete;
  TextFitRecording& operator=(const TextFitRecording&) = delete;

  // The texts noted since the start or the last take, each once.
  std::vector<CutText> take();
};

}  // namespace mosaro::kit
