#pragma once

#include <QFontMetricsF>
#include <QString>

namespace mosaro {

// A name as a menu row shows it: on one line, each control character a blank. The menu's style would
// take what follows a tab for a key and draw it apart, and a line break would split the row.
QString menuLine(QString text);

// `label` cut with an ellipsis to `width`. Only its start is measured when that already overflows: a menu
// of a thousand names of 200 characters measured whole took a quarter of a second.
QString elidedMenuLabel(const QFontMetricsF& metrics, const QString& label, qreal width);

// The tip showing a name cut in its row: in lines that fit `width`, broken at blanks where it can and
// anywhere in a long word, as plain text. Given whole, a long name made a tip wider than the screen,
// and one that looked like markup ("<b>…") was drawn as markup.
QString wholeNameTip(const QString& name, const QFontMetricsF& metrics, qreal width);

}  // namespace mosaro
