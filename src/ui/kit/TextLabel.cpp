/*
 * Draws a text in line boxes of equal height, with a palette or fixed colour. layoutLines() is the
 * one place that decides where lines break and which is cut; heightForWidth(), truncated() and
 * paintEvent() each run it afresh, so measuring and drawing agree and nothing is cached. Setters
 * store a value and pass through changed(), which asks for a new layout only when the size hints
 * may differ. The shortening itself happens while painting, through the TextFit functions, which
 * also note what was cut.
 */
#include "ui/kit/TextLabel.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

#include "ui/kit/TextFit.h"

namespace mosaro::kit {

TextLabel::TextLabel(const QString& text, TextStyleSpec style, Role color, QWidget* parent)
    : QWidget(parent), text_(text), style_(style), role_(color) {
  installKitAccessibility();
  // Clicks pass through to the widget beneath, so a label on a row or button does not block it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  changed(true);
}

void TextLabel::setStyle(const TextStyleSpec& style) {
  if (style.pixelSize == style_.pixelSize && style.weight == style_.weight && style.lineHeight == style_.lineHeight &&
      style.letterSpacing == style_.letterSpacing) {
    return;
  }
  style_ = style;
  changed(true);
}

// Naming the current role still counts as a change while a fixed colour stands, because that
// colour has to give way.
void TextLabel::setColorRole(Role role) {
  if (role == role_ && !color_) return;
  role_ = role;
  color_.reset();
  changed(false);
}

void TextLabel::setColor(const QColor& color) {
  const std::optional<QColor> next = color.isValid() ? std::optional<QColor>(color) : std::nullopt;
  if (next == color_) return;
  color_ = next;
  changed(false);
}

// The role is looked up at each call rather than stored as a colour, so a repaint picks up the
// palette then in force.
QColor TextLabel::color() const { return color_ ? *color_ : Palette::current()[role_]; }

// A negative count becomes 0, which means no limit.
void TextLabel::setMaxLines(int lines) {
  lines = std::max(0, lines);
  if (lines == maxLines_) return;
  maxLines_ = lines;
  // Wrapped text takes the height its width gives it.
  QSizePolicy policy = sizePolicy();
  policy.setVerticalPolicy(maxLines_ == 1 ? QSizePolicy::Fixed : QSizePolicy::Preferred);
  policy.setHeightForWidth(maxLines_ != 1);
  setSizePolicy(policy);
  changed(true);
}

void TextLabel::setOverflow(Overflow overflow) {
  if (overflow == overflow_) return;
  overflow_ = overflow;
  changed(false);
}

// Balancing never adds lines, so the height stands and a repaint is enough.
void TextLabel::setBalanced(bool balanced) {
  if (balanced == balanced_) return;
  balanced_ = balanced;
  changed(false);
}

void TextLabel::setAlignment(Qt::Alignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  changed(false);
}

// Needs no repaint: the flag is read only by accessibleFacts().
void TextLabel::setHeading(bool heading) { heading_ = heading; }

double TextLabel::lineHeight() const { return style_.pixelSize * style_.lineHeight; }

// Looking at the last line is enough, as layoutLines() marks no other line as cut.
bool TextLabel::truncated() const {
  const std::vector<Line> lines = layoutLines(width());
  return !lines.empty() && lines.back().cut;
}

namespace {

// A tab in a name (a file edited by hand, a window's title) would jump to a tab stop, a gap as wide as
// several words: it shows as a blank.
QString withoutTabs(QString text) {
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return text;
}

}  // namespace

QSize TextLabel::sizeHint() const {
  const QFontMetricsF metrics(style_.font());
  double widest = 0;
  for (const QString& line : withoutTabs(text_).split(QLatin1Char('\n'))) {
    widest = std::max(widest, metrics.horizontalAdvance(line));
  }
  // Rounded up, since a width below the advance would cut or wrap the text.
  const int w = static_cast<int>(std::ceil(widest));
  if (maxLines_ == 1) return {w, static_cast<int>(std::ceil(lineHeight()))};
  return {w, heightForWidth(w)};
}

// Width 0 lets a layout squeeze the label below its text, which is then cut or wrapped.
QSize TextLabel::minimumSizeHint() const {
  if (maxLines_ == 1) return {0, static_cast<int>(std::ceil(lineHeight()))};
  return {0, static_cast<int>(std::ceil(lineHeight()))};
}

int TextLabel::heightForWidth(int width) const {
  // A layout may ask for a width beyond the label's own maximum, which it then does not get.
  width = std::min(width, maximumWidth());
  const std::size_t count = std::max<std::size_t>(1, layoutLines(width).size());
  return static_cast<int>(std::ceil(lineHeight() * static_cast<double>(count)));
}

// Breaks the text for `width` and marks a line that needs shortening, but leaves its text whole:
// the ellipsis or fade is added by paintEvent().
std::vector<TextLabel::Line> TextLabel::layoutLines(double width) const {
  std::vector<Line> lines;
  const QFont font = style_.font();
  const QFontMetricsF metrics(font);
  if (maxLines_ == 1) {
    QString single = withoutTabs(text_);
    single.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const bool cut = metrics.horizontalAdvance(single) > width + 0.01;
    lines.push_back({single, cut});
    return lines;
  }
  const QStringList paragraphs = withoutTabs(text_).split(QLatin1Char('\n'));
  const auto wrapAt = [&](double wrapWidth) {
    std::vector<Line> wrapped;
    for (const QString& paragraph : paragraphs) {
      QTextLayout layout(paragraph, font);
      QTextOption option;
      // A word wider than the line is broken inside rather than left to stick out.
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      layout.setTextOption(option);
      layout.beginLayout();
      bool any = false;
      while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // At least 1, so that a label not yet given a width still lays out.
        line.setLineWidth(std::max(1.0, wrapWidth));
        wrapped.push_back({paragraph.mid(line.textStart(), line.textLength()), false});
        any = true;
      }
      layout.endLayout();
      // A paragraph without a line of its own still takes one, so blank lines keep their height.
      if (!any) wrapped.push_back({QString(), false});
    }
    return wrapped;
  };
  lines = wrapAt(width);
  const bool fits = maxLines_ == 0 || static_cast<int>(lines.size()) <= maxLines_;
  if (balanced_ && fits && lines.size() > 1) {
    // The narrowest width that still needs no more lines: the lines come out about as long as each
    // other, instead of a full line and a last word alone under it.
    double low = 1;
    double high = width;
    // Halves the range until it is at most 0.5 wide: from a width of 200 that takes nine rounds.
    // `high` stays a width known to need no more lines than the full one, which is why the final
    // wrap uses it and not `mid`.
    while (high - low > 0.5) {
      const double mid = (low + high) / 2;
      (wrapAt(mid).size() > lines.size() ? low : high) = mid;
    }
    lines = wrapAt(high);
  }
  if (maxLines_ > 0 && static_cast<int>(lines.size()) > maxLines_) {
    // The last line shown takes the rest of the text and is cut.
    QString rest;
    // With maxLines_ 2 and five wrapped lines, indices 1 to 4 are joined into the second line.
    for (std::size_t i = static_cast<std::size_t>(maxLines_ - 1); i < lines.size(); ++i) rest += lines[i].text;
    lines.resize(static_cast<std::size_t>(maxLines_));
    lines.back() = {rest.simplified(), true};
  }
  return lines;
}

void TextLabel::paintEvent(QPaintEvent*) {
  if (text_.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QFont font = style_.font();
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  const std::vector<Line> lines = layoutLines(width());
  const double lineH = lineHeight();
  const double total = lineH * static_cast<double>(lines.size());
  double top = 0;
  // Text taller than the label gives a negative top here, so it overflows evenly above and below.
  if (alignment_ & Qt::AlignVCenter) top = (height() - total) / 2;
  if (alignment_ & Qt::AlignBottom) top = height() - total;
  const QColor ink = color();
  // Lines below the label's height are clipped away.
  fitsRoom(text_, total, height(), this);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    QString shown = line.text;
    // A wrapped line keeps the blanks it broke at; they take no room where it is placed.
    while (!shown.isEmpty() && shown.back().isSpace()) shown.chop(1);
    const bool fade = line.cut && overflow_ == Overflow::fade;
    // Called only to note the cut: a fading line is drawn with its whole text.
    if (fade) fitsRoom(shown, metrics.horizontalAdvance(shown), width(), this);
    if (line.cut && !fade) shown = elided(metrics, shown, width(), this);
    // Measured after shortening, so that centring and right alignment place what is really drawn.
    const double advance = metrics.horizontalAdvance(shown);
    double x = 0;
    // A fading line stays at the left edge, whatever the alignment, so that it runs out under the
    // gradient at the right.
    if (!fade) {
      if (alignment_ & Qt::AlignHCenter) x = (width() - advance) / 2;
      if (alignment_ & Qt::AlignRight) x = width() - advance;
    }
    const double boxTop = top + lineH * static_cast<double>(i);
    // Centres the font's height in the line box. With a box of 20, ascent 12 and descent 4, the
    // spare 4 is split, and the baseline lies 2 + 12 = 14 below the box's top.
    const double baseline = boxTop + (lineH - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
    if (fade) {
      // The end of the line fades out over the last 16 points.
      QLinearGradient gradient(width() - 16, 0, width(), 0);
      gradient.setColorAt(0, ink);
      gradient.setColorAt(1, withOpacity(ink, 0));
      painter.setPen(QPen(QBrush(gradient), 1));
    } else {
      painter.setPen(ink);
    }
    painter.drawText(QPointF(x, baseline), shown);
  }
}

void TextLabel::changed(bool geometry) {
  if (geometry) updateGeometry();
  update();
}

AccessibleFacts TextLabel::accessibleFacts() const {
  AccessibleFacts facts;
  facts.role = heading_ ? QAccessible::Heading : QAccessible::StaticText;
  // The whole text, even where the drawn one is cut.
  facts.name = text_;
  return facts;
}

}  // namespace mosaro::kit
