#pragma once

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/DesktopInfo.h"
#include "ui/kit/Glyph.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/RenameWatch.h"
#include "ui/pages/PageView.h"
#include "ui/views/KeyedChildren.h"

namespace mosaro {
class Layout;
}

namespace mosaro::kit {
class KitData;
class DashedBox;
class GlyphIcon;
class InputBox;
class Pill;
class PresetDrawing;
class TextLabel;
}  // namespace mosaro::kit

namespace mosaro::ui {

// The editor's display tabs for the Desktops page: (display uuid, title) of every display that has
// desktops, monitors before built-in displays; empty when fewer than two displays have desktops.
std::vector<std::pair<std::string, std::string>> desktopDisplayTabs(const MosaroController& controller);
// The glyph of a display's tab: `builtIn` for a connected built-in screen, else `monitor`.
kit::Glyph desktopDisplayGlyph(const MosaroController& controller, const std::string& uuid);

// What a desktop's binding says: "" when it has none, "none" for no preset (or one that no longer
// exists), else the bound preset's id.
std::string desktopBindingValue(const MosaroController& controller, const DesktopInfo& desktop);

// The binding field of a card: its label (the placeholder in the secondary colour) and a chevron.
class BindingField : public kit::Pressable {
 public:
  explicit BindingField(QWidget* parent = nullptr);
  void setContent(const QString& label, bool placeholder);
  const QString& label() const { return label_; }
  bool placeholder() const { return placeholder_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {60, 30}; }
  kit::AccessibleFacts accessibleFacts() const override;

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;

 private:
  QString label_;
  bool placeholder_ = false;
};

// The title of a card: one semibold line cut with an ellipsis; a tap starts renaming.
class DesktopTitle : public kit::Pressable {
 public:
  explicit DesktopTitle(QWidget* parent = nullptr);
  void setText(const QString& text);
  const QString& text() const { return text_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {20 + 2 * kFocusRingRoom, kTitleHeight}; }

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;
  double focusRadius() const override { return 4; }

 private:
  // A line of 13 points with the focus ring's room above and below, so that descenders stay clear of it,
  // and as tall as the name field that stands in for it while renaming: a shorter title made the header
  // grow by the difference then, pushing the picture down and cutting off its bottom edge.
  static constexpr int kTitleHeight = 28;

  QString text_;
};

// The desktop's picture at a display's proportion, at most 120 high, centred in the card's width.
class DesktopPicture : public QWidget {
 public:
  static constexpr double kMaxHeight = 120;
  explicit DesktopPicture(kit::KitData* data, QWidget* parent = nullptr);

  // The bound preset, the "ask" box (no binding) or the "windows stay" block (no preset).
  void setContent(const Layout* preset, const std::string& value, double aspect);
  QSize pictureSize(int width) const;
  kit::PresetDrawing* drawing() const { return drawing_; }
  kit::DashedBox* askBox() const { return ask_; }
  QWidget* stayBlock() const { return stay_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  double aspect_ = 1.6;
  kit::PresetDrawing* drawing_;
  kit::DashedBox* ask_;
  QWidget* stay_;
  kit::TextLabel* stayText_;
};

// One desktop: its name (renamed in place), the bound preset's picture and the binding menu. Kept by
// binding key, so its name field survives the syncs around it.
class DesktopCard : public QWidget {
 public:
  DesktopCard(MosaroController& controller, kit::KitData* data, QWidget* parent = nullptr);

  void setDesktop(const DesktopInfo& desktop);
  const DesktopInfo& desktop() const { return desktop_; }
  bool renaming() const { return renaming_; }
  void startRename();
  // Ends renaming with what was typed, which is already saved. `byReturn`: Return ended it, and pressed
  // again on the title it does not open the field again.
  void endRename(bool byReturn = false);
  // Ends renaming with the name the desktop had when it began.
  void cancelRename();
  // Opens the binding menu, as the field does.
  void pick();

  DesktopTitle* title() const { return title_; }
  kit::InputBox* nameField() const;
  kit::Pill* nowPill() const { return now_; }
  DesktopPicture* picture() const { return picture_; }
  BindingField* field() const { return field_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  MosaroController& controller_;
  DesktopInfo desktop_;
  bool renaming_ = false;
  // The user's name when renaming began; empty for none.
  std::string nameBefore_;
  QHBoxLayout* header_;
  DesktopTitle* title_;
  QPointer<kit::InputBox> name_;
  kit::Pill* now_;
  DesktopPicture* picture_;
  BindingField* field_;
  // Last, so that it stops watching before the rest of the card goes: deleting the focused field sends a
  // focus change.
  kit::RenameWatch watch_;
};

// The cards in rows, 14 apart, in as many columns as it is told.
class CardGrid : public QWidget {
 public:
  static constexpr int kGap = 14;
  explicit CardGrid(QWidget* parent = nullptr);

  void setCards(std::vector<DesktopCard*> cards, int columns);
  int columns() const { return columns_; }
  int cardWidth(int width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  std::vector<QPointer<DesktopCard>> cards_;
  int columns_ = 3;
};

// A note with a small glyph in front.
class NoteLine : public QWidget {
 public:
  explicit NoteLine(QWidget* parent = nullptr);
  void setContent(kit::Glyph glyph, const QString& text);
  kit::TextLabel* text() const { return text_; }

 private:
  kit::GlyphIcon* glyph_;
  kit::TextLabel* text_;
};

// The Desktops page: a card per desktop of the chosen display (or of all displays without tabs), and
// notes on bindings kept for displays that are not connected.
class DesktopsView final : public PageView {
 public:
  static constexpr int kThreeColumns = 600;

  DesktopsView(MosaroController& controller, std::optional<std::string> display, QWidget* parent = nullptr);
  ~DesktopsView() override;

  void setDisplay(std::optional<std::string> display);
  const std::optional<std::string>& display() const { return display_; }

  // The card of a binding key; null without one.
  DesktopCard* card(const std::string& bindingKey) const;
  std::vector<DesktopCard*> cards() const;
  CardGrid* grid() const { return grid_; }
  kit::TextLabel* emptyText() const { return empty_; }
  std::vector<NoteLine*> elsewhereNotes() const;

 protected:
  int arrangementFor(int width) const override { return width >= kThreeColumns ? 3 : 2; }
  void sync() override;

 private:
  std::optional<std::string> display_;
  kit::TextLabel* note_;
  CardGrid* grid_;
  kit::TextLabel* empty_;
  QWidget* notes_;
  std::unique_ptr<KeyedChildren<NoteLine>> elsewhere_;
  NoteLine* addNote_;
  std::map<std::string, QPointer<DesktopCard>> cards_;
  std::vector<std::string> order_;
  std::vector<NoteLine*> elsewhereLines_;
};

}  // namespace mosaro::ui
