/*
 * Computes where the parts of a toast card go, without creating widgets. A first pass stacks the
 * parts from top to bottom with a running y, using text heights measured from documents that carry
 * the card's fonts. If the card comes out too tall, a second pass repeats the layout with a
 * shorter option list. Option rows have their own layout, whose heights must agree with the sums
 * used for the list.
 */
#include "Overlays/Toasts/CardLayout.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

#include "Overlays/PanelPalette.h"

namespace mosaro::host {
namespace {

// Margin, column and margin add up to a card width of 340, which the fixed positions further down
// rely on.
constexpr double kMargin = 14, kColumn = 312, kGap = 12;

std::unique_ptr<QTextDocument> document(const std::string& text, double width, const QFont& font, const QColor& colour,
                                        std::optional<double> lineHeight) {
  auto doc = std::make_unique<QTextDocument>();
  // Without this the document's default margin would be added to the measured height and shift the
  // text.
  doc->setDocumentMargin(0);
  doc->setDefaultFont(font);
  doc->setTextWidth(width);
  QTextCursor cursor(doc.get());
  QTextCharFormat format;
  format.setForeground(colour);
  format.setFont(font);
  QTextBlockFormat block;
  if (lineHeight) block.setLineHeight(*lineHeight, QTextBlockFormat::FixedHeight);
  // Set while the document is still one empty block; line breaks in the inserted text start new
  // blocks that inherit the format.
  cursor.setBlockFormat(block);
  cursor.setBlockCharFormat(format);
  cursor.insertText(QString::fromStdString(text), format);
  return doc;
}

// Rounds up so that the last line is not cut: three lines of 17.5 make 52.5 and measure 53.
double measured(const QTextDocument& doc) { return std::ceil(doc.size().height()); }

}  // namespace

QFont cardFont(double size, QFont::Weight weight) {
  QFont font = QApplication::font();
  font.setPixelSize(static_cast<int>(std::lround(size)));
  font.setWeight(weight);
  return font;
}

std::unique_ptr<QTextDocument> titleDocument(const std::string& text, double width) {
  return document(text, width, cardFont(15, QFont::DemiBold), PanelPalette::text().current(), std::nullopt);
}

// Text under a title is secondary, in the sub colour with fixed lines of 17.5; text alone takes
// the title's role, with medium weight and the main text colour. Measuring and drawing must pass
// the same underTitle, or the heights differ.
std::unique_ptr<QTextDocument> bodyDocument(const std::string& text, double width, bool underTitle) {
  if (underTitle) return document(text, width, cardFont(13), PanelPalette::sub().current(), 17.5);
  return document(text, width, cardFont(13, QFont::Medium), PanelPalette::text().current(), std::nullopt);
}

double TextMeasure::titleHeight(const std::string& text, double width) const {
  return measured(*titleDocument(text, width));
}

double TextMeasure::bodyHeight(const std::string& text, double width, bool underTitle) const {
  return measured(*bodyDocument(text, width, underTitle));
}

namespace {

// Each block below the header adds the gap before itself, so an absent block leaves no empty space
// behind.
CardLayout layOutCardWithList(const ToastCard& card, bool timed, const TextMeasure& measure, double listHeight) {
  CardLayout out;
  double x = kMargin;
  if (!card.icon.empty()) {
    out.badge = QRectF(kMargin, kMargin, 30, 30);
    // The badge ends at 44, and 10 more separate it from the text.
    x = 54;
  }
  // The text ends at 326, the right margin, or at 300 to stay 10 clear of the close button at 310.
  // With a badge and a close button 246 remains; with neither, the full 312.
  const double w = (card.closable ? 300 : 326) - x;
  double y = kMargin;
  if (!card.title.empty()) {
    out.title = QRectF(x, kMargin, w, measure.titleHeight(card.title, w));
    y = out.title->bottom() + 2;
  }
  if (!card.text.empty()) {
    out.body = QRectF(x, y, w, measure.bodyHeight(card.text, w, !card.title.empty()));
    y = out.body->bottom();
  }
  // A short text beside the badge must not pull the next block up over it, so y is at least the
  // badge's bottom, 14 + 30 = 44.
  y = std::max(y, card.icon.empty() ? kMargin : 44.0);
  if (card.closable) out.close = QRectF(310, 11, 20, 20);
  if (!card.options.empty()) {
    y += kGap;
    out.options = QRectF(kMargin, y, kColumn, listHeight);
    y = out.options->bottom();
  }
  if (!card.picture.empty()) {
    y += kGap;
    out.picture = QRectF(kMargin, y, kColumn, 64);
    y += 64;
  }
  // The first button stands alone when there are three or more; the rest go two to a row.
  std::vector<std::vector<std::size_t>> rows;
  const std::size_t n = card.buttons.size();
  if (n > 0 && n <= 2) {
    rows.push_back({});
    for (std::size_t i = 0; i < n; ++i) rows.back().push_back(i);
  } else if (n > 2) {
    rows.push_back({0});
    // Four buttons give the rows {0}, {1, 2} and {3}; the last row holds a single index when the
    // remainder is odd.
    for (std::size_t i = 1; i < n; i += 2) rows.push_back(i + 1 < n ? std::vector<std::size_t>{i, i + 1} : std::vector<std::size_t>{i});
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    y += kGap;
    const double height = r == 0 ? 34 : 32;
    const auto count = static_cast<double>(rows[r].size());
    // Two buttons share 312 less a gap of 8, so each is 152 wide; one alone takes all 312.
    const double width = (kColumn - 8 * (count - 1)) / count;
    for (std::size_t j = 0; j < rows[r].size(); ++j) {
      const CardButtonKind kind = r == 0 ? (j == 0 ? CardButtonKind::main : CardButtonKind::plain)
                                         : (j == 0 ? CardButtonKind::plain : CardButtonKind::quiet);
      // The entry carries the button's index in the card, which ties the rectangle back to its
      // button. Only the very first button is main; in later rows the left one is plain and the
      // right one quiet.
      out.buttons.push_back({rows[r][j], QRectF(kMargin + static_cast<double>(j) * (width + 8), y, width, height), kind});
    }
    y += height;
  }
  if (card.check) {
    y += kGap;
    out.tickBox = QRectF(kMargin, y, kColumn, 18);
    y += 18;
  }
  if (timed) {
    y += kGap;
    out.timer = QRectF(kMargin, y, kColumn, 3);
    y += 3;
  }
  out.height = y + kMargin;
  return out;
}

}  // namespace

// Only the option list gives way when the card is too tall; a card without options may exceed
// mostHeight.
CardLayout layOutCard(const ToastCard& card, bool timed, const TextMeasure& measure, double mostHeight) {
  const double listHeight = card.options.empty() ? 0 : optionListViewHeight(card.options);
  CardLayout out = layOutCardWithList(card, timed, measure, listHeight);
  const double excess = out.height - mostHeight;
  if (card.options.empty() || !(excess > 0)) return out;
  const double oneRow = card.options.front().subtitle.empty() ? 40 : 46;
  // A list of 200 with an excess of 79.5 shrinks to 120, rounded down so the card fits. It keeps
  // at least the height of its first row, so the card can still end up taller than mostHeight.
  const double shorter = std::max(std::min(oneRow, listHeight), std::floor(listHeight - excess));
  return layOutCardWithList(card, timed, measure, shorter);
}

OptionRowLayout layOutOptionRow(const ToastOption& option, double width) {
  OptionRowLayout row;
  const bool two = !option.subtitle.empty();
  row.height = two ? 46 : 40;
  // In a row 312 wide the label ends at 276 when selected, leaving 10 before the check mark at
  // 286, and at 302 otherwise.
  const double labelWidth = width - 70 - (option.selected ? 36 : 10);
  if (two) {
    // The title takes 7.5 to 24.5 in the 46 high row and the subtitle 25.5 to 39.5.
    row.title = QRectF(70, (row.height - 31) / 2, labelWidth, 17);
    row.subtitle = QRectF(70, row.title.bottom() + 1, labelWidth, 14);
  } else {
    row.title = QRectF(70, (row.height - 17) / 2, labelWidth, 17);
  }
  if (option.selected) row.check = QRectF(width - 26, row.height / 2 - 8, 16, 16);
  return row;
}

double optionListHeight(const std::vector<ToastOption>& options) {
  double h = 0;
  // These heights repeat those of layOutOptionRow and must change together with them, or the rows
  // no longer fill the list exactly.
  for (const auto& o : options) h += o.subtitle.empty() ? 40 : 46;
  return h;
}

// The height the list gets on the card, which may be less than the sum of its rows.
double optionListViewHeight(const std::vector<ToastOption>& options) {
  return std::min(optionListHeight(options), kMostOptionsHeight);
}

}  // namespace mosaro::host
