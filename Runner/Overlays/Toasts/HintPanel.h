#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Overlays/FloatingPanel.h"

class QTextDocument;

namespace mosaro::host {

class WrappedText;

// A card with a small triangle (the nib) on its top edge, drawn with y downwards; with `shadow` it casts
// a soft shadow below.
class CardView : public QWidget {
 public:
  explicit CardView(QWidget* parent) : QWidget(parent) {}
  double nibX = 0;
  double nibHeight = 0;
  bool shadow = true;
  // The card's outline with its nib.
  QPainterPath outline() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The push button of a hint card: a rounded segment fill behind its title.
class HintButton : public QAbstractButton {
 public:
  HintButton(const QString& title, QWidget* parent);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The panel of one hint: the message with its key caps, the counter line and one button, pointing with
// its nib at the pointer. Its button runs `done` until it is retired. Main thread.
class HintPanel final : public FloatingPanel {
 public:
  static constexpr double kWidth = 210;
  static constexpr double kNibX = 27.5;
  static constexpr double kNibHeight = 6;
  static constexpr double kMessageWidth = 186;

  HintPanel(std::shared_ptr<platform::Platform> platform, std::string id, const std::string& text,
            const std::optional<std::string>& key, const std::string& counter, const std::string& button,
            std::function<void()> done);

  const std::string& id() const { return id_; }
  // Puts the nib's tip under the pointer (global top-left points) and the card 14 below it, kept 8
  // inside the visible frame on the left, the right and the bottom.
  void place(platform::Point pointer);
  // The button's action.
  void pressed();
  // From now on the panel takes no input and its button does nothing.
  void retire();

  // The message's pieces in order: texts, and where a key cap stands, the key.
  struct Piece {
    std::string text;
    bool key = false;
    bool operator==(const Piece&) const = default;
  };
  static std::vector<Piece> messagePieces(const std::string& text, const std::optional<std::string>& key);
  static std::unique_ptr<QTextDocument> message(const std::string& text, const std::optional<std::string>& key);

  CardView* card() const { return card_; }
  HintButton* button() const { return button_; }
  QString messageText() const;

 protected:
  QRegion paintedShape() const override;
  void appearanceChanged() override { update(); }
  void compositorChanged() override;

 private:
  std::string id_;
  std::function<void()> done_;
  bool retired_ = false;
  CardView* card_;
  WrappedText* message_;
  HintButton* button_;
};

}  // namespace mosaro::host
