#pragma once

#include <QFont>
#include <QRectF>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Overlays/Toasts/ToastCard.h"

class QTextDocument;

namespace mosaro::host {

enum class CardButtonKind { main, plain, quiet, close };

// The system font at a size in points with a weight.
QFont cardFont(double size, QFont::Weight weight = QFont::Normal);

// The wrapped texts of a card, as documents the card draws and measures alike. Colours are resolved in
// the host's appearance now.
std::unique_ptr<QTextDocument> titleDocument(const std::string& text, double width);
std::unique_ptr<QTextDocument> bodyDocument(const std::string& text, double width, bool underTitle);

// How tall a card's wrapped texts are at a width, in whole points.
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  virtual double titleHeight(const std::string& text, double width) const;
  virtual double bodyHeight(const std::string& text, double width, bool underTitle) const;
};

// Where every part of a toast card goes, in the card's points (y downwards). A pure function of the card
// and its measured text heights.
struct CardLayout {
  static constexpr double kWidth = 340;
  struct Button {
    std::size_t index = 0;  // into the card's buttons
    QRectF frame;
    CardButtonKind kind = CardButtonKind::main;
    bool operator==(const Button&) const = default;
  };

  double height = 0;
  std::optional<QRectF> badge, title, body, close, options, picture, tickBox, timer;
  std::vector<Button> buttons;
};

// A card with options that would be taller than `mostHeight` (its screen's room) lists fewer of them at
// once, down to one row, so that its title, close button and buttons stay on the screen.
CardLayout layOutCard(const ToastCard& card, bool timed, const TextMeasure& measure = TextMeasure(),
                      double mostHeight = std::numeric_limits<double>::infinity());

// One row of an option list: its height and where its labels and check mark go.
struct OptionRowLayout {
  double height = 0;
  QRectF title;
  std::optional<QRectF> subtitle;
  std::optional<QRectF> check;
};
OptionRowLayout layOutOptionRow(const ToastOption& option, double width);
// The height of all rows of an option list.
double optionListHeight(const std::vector<ToastOption>& options);
// A card never grows past the screen with its options: beyond this height the list scrolls.
inline constexpr double kMostOptionsHeight = 460;
// The height the list takes on its card: all rows, at most kMostOptionsHeight.
double optionListViewHeight(const std::vector<ToastOption>& options);

}  // namespace mosaro::host
