/*
 * Shows a preset's name as a button that opens a menu, and puts a text field in its place while
 * the preset is renamed. Each change in the field goes straight into the preset, so ending the
 * edit has nothing left to save, and cancelling writes back the name kept from the start.
 * setEditing switches between the two states and refresh sets what is visible from editing_. The
 * preset is looked up by id at each use, because it can disappear while the title or its menu is
 * open.
 */
#include "ui/editor/PresetTitle.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

#include <cmath>

#include "controller/MosaroController.h"
#include "model/UnicodeText.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/ChoiceMenu.h"
#include "ui/kit/Glyph.h"
#include "ui/kit/InputBox.h"
#include "ui/kit/Palette.h"
#include "ui/kit/TextFit.h"
#include "ui/kit/Typography.h"
#include "ui/views/ControllerView.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui {

using kit::Palette;
using kit::Role;

namespace {

// One font for both measuring and painting, so that the size hint fits what is drawn.
QFont titleFont() { return kit::kitFont(15, kit::Weight::semibold); }

// A 7-point dot in the success colour.
class ActiveMark : public QWidget {
 public:
  explicit ActiveMark(QWidget* parent) : QWidget(parent) { setFixedSize(7, 7); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::current()[Role::success]);
    painter.drawEllipse(QRectF(0, 0, 7, 7));
  }
};

enum class TitleAction { rename, duplicate, remove };

}  // namespace

// The name in the toolbar's title style followed by a small chevron; cut with an ellipsis when narrow.
class PresetTitle::TitleButton : public kit::Pressable {
 public:
  explicit TitleButton(QWidget* parent) : kit::Pressable(parent) {
    // The button may shrink below its hint, down to minimumSizeHint; the name is then cut when
    // painted.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(28);
  }

  void setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleLabel(text);
    // The size hint depends on the text, so the layout has to ask for it again.
    updateGeometry();
    update();
  }
  const QString& text() const { return text_; }

  // It opens the preset's menu: heard as a menu button, apart from the strip's button of the same name.
  kit::AccessibleFacts accessibleFacts() const override {
    kit::AccessibleFacts facts = kit::Pressable::accessibleFacts();
    facts.role = QAccessible::ButtonMenu;
    return facts;
  }

  // Text, a gap of 6 and the chevron, rounded up, with 2 points to spare and room for the focus
  // ring on both sides. For a text of 100.3 and a chevron of 8 that is 115 + 2 = 117 plus the
  // ring's room, which leaves the text 103 in paintContent, so it is not cut.
  QSize sizeHint() const override {
    const QFontMetricsF metrics(titleFont());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_) + 6 + kit::glyphWidth(kit::Glyph::chevronDown, 10))) + 2 +
                2 * kFocusRingRoom,
            28};
  }
  QSize minimumSizeHint() const override { return {40 + 2 * kFocusRingRoom, 28}; }

 protected:
  void paintContent(QPainter& painter, bool, bool) override {
    const Palette& colors = Palette::current();
    const QFontMetricsF metrics(titleFont());
    const double chevron = kit::glyphWidth(kit::Glyph::chevronDown, 10);
    const double left = kFocusRingRoom;
    // Takes off the same parts that sizeHint adds; a very narrow button gives 0, not a negative
    // width.
    const double room = std::max(0.0, width() - 2 * left - 6 - chevron);
    const QString shown = kit::elided(metrics, text_, room, this);
    painter.setFont(titleFont());
    painter.setPen(colors[Role::text]);
    const double textWidth = metrics.horizontalAdvance(shown);
    painter.drawText(QRectF(left, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    // The chevron follows the text as shown, cut or not, and does not stick to the button's right
    // edge.
    kit::paintGlyph(painter, kit::Glyph::chevronDown, QPointF(left + textWidth + 6, (height() - 10) / 2.0), 10,
                    colors[Role::textSecondary]);
  }

 private:
  QString text_;
};

// The first callback given to watch_ puts the old name back, the second keeps what was typed. The
// field starts hidden and refresh sets the rest.
PresetTitle::PresetTitle(ControllerView& view, std::string presetId, Request onDuplicate, Request onDelete,
                         QWidget* parent)
    : QWidget(parent),
      view_(view),
      presetId_(std::move(presetId)),
      onDuplicate_(std::move(onDuplicate)),
      onDelete_(std::move(onDelete)),
      // The editor closing, turning to another page or being minimized ends renaming too: what was typed
      // stays, and the title shows it.
      watch_(this, true, [this] { view_.runGuarded([this] { cancelEditing(); }); },
             [this] { view_.runGuarded([this] { setEditing(false); }); }) {
  setObjectName(QStringLiteral("PresetTitle"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  mark_ = new ActiveMark(this);
  row->addWidget(mark_, 0, Qt::AlignVCenter);
  markGap_ = new QWidget(this);
  // The name keeps room for the focus ring inside its button; the gap gives it back.
  markGap_->setFixedWidth(8 - kit::Pressable::kFocusRingRoom);
  row->addWidget(markGap_);
  button_ = new TitleButton(this);
  button_->setOnTap(view_.act([this] { openMenu(); }));
  row->addWidget(button_, 0, Qt::AlignVCenter);
  field_ = new kit::InputBox({}, this);
  field_->setMinimumWidth(160);
  field_->setMaximumWidth(320);
  field_->setAutofocus(true);
  field_->setOnChanged(view_.guarded([this](const QString& text) { rename(text); }));
  field_->setOnSubmitted(view_.guarded([this](const QString&) { setEditing(false, true); }));
  row->addWidget(field_, 1, Qt::AlignVCenter);
  row->addStretch(0);
  field_->hide();
  if (const Layout* preset = view_.controller().layoutById(presetId_)) field_->setText(q(preset->name));
  refresh();
}

QWidget* PresetTitle::titleButton() const { return button_; }

// Safe to call at any time after construction; when the preset is gone, everything stays as it
// was.
void PresetTitle::refresh() {
  MosaroController& c = view_.controller();
  const Layout* preset = c.layoutById(presetId_);
  if (!preset) return;
  const Texts& t = texts();
  const bool active = c.isActive(presetId_);
  mark_->setVisible(active && !editing_);
  markGap_->setVisible(active && !editing_);
  const QString activeTip = q(t.presetActive());
  if (mark_->toolTip() != activeTip) mark_->setToolTip(activeTip);
  button_->setText(q(preset->name));
  button_->setVisible(!editing_);
  field_->setHint(q(t.presetName()));
  // While the user types, the field is left alone. The stored name can differ from the typed text:
  // an emptied field stores the unnamed text, and writing that back would fill the field under the
  // user's cursor.
  if (!editing_) field_->setText(q(preset->name));
  field_->setVisible(editing_);
}

// Asking for the state it already has does nothing, so several ways of ending the same edit can
// follow one another. editing_ changes before refresh, which reads it.
void PresetTitle::setEditing(bool editing, bool byReturn) {
  if (editing_ == editing) return;
  // Must be read before refresh hides the field, since hiding takes the focus away.
  const bool typing = field_->lineEdit()->hasFocus();
  editing_ = editing;
  if (editing_) {
    if (const Layout* preset = view_.controller().layoutById(presetId_)) {
      // Kept for cancelEditing. Both values are needed, because rename clears autoName even when
      // the name ends up the same.
      nameBefore_ = preset->name;
      autoNameBefore_ = preset->autoName;
    }
    watch_.start(field_);
  } else {
    watch_.stop();
  }
  refresh();
  if (editing_) {
    // Comes after refresh, when the field is shown.
    field_->lineEdit()->setFocus(Qt::OtherFocusReason);
  } else if (typing) {
    // Hiding the field would hand the focus to the next control in the window; the name takes it back.
    if (byReturn) {
      button_->takeFocusAfterEntry();
    } else {
      button_->setFocus(Qt::TabFocusReason);
    }
  }
}

// Meant for a running edit, as the kept name is filled in when one starts. The name goes back
// before setEditing, so the refresh in there shows the old one. An edit that changed nothing is
// not reported.
void PresetTitle::cancelEditing() {
  MosaroController& c = view_.controller();
  Layout* preset = c.layoutById(presetId_);
  if (preset && (preset->name != nameBefore_ || preset->autoName != autoNameBefore_)) {
    preset->name = nameBefore_;
    preset->autoName = autoNameBefore_;
    c.layoutsChanged();
  }
  setEditing(false);
}

void PresetTitle::openMenu() {
  const Texts& t = texts();
  const std::vector<std::pair<TitleAction, QString>> items{
      {TitleAction::rename, q(t.rename())},
      {TitleAction::duplicate, q(t.duplicate())},
      {TitleAction::remove, q(t.deletePreset())},
  };
  // The choice arrives later, when the title itself may have been deleted; the guarded pointer is
  // then null.
  QPointer<PresetTitle> self(this);
  kit::showChoiceMenu(button_, items).then([self](const Pending<std::optional<TitleAction>>& done) {
    if (!self) return;
    const std::optional<TitleAction> picked = done.get();
    // The menu closed without a choice.
    if (!picked) return;
    self->view_.runGuarded([&] {
      // The preset may have gone while the menu was open.
      if (!self->view_.controller().layoutById(self->presetId_)) return;
      switch (*picked) {
        case TitleAction::rename:
          self->setEditing(true);
          break;
        case TitleAction::duplicate:
          if (self->onDuplicate_) self->onDuplicate_(self->presetId_);
          break;
        case TitleAction::remove:
          if (self->onDelete_) self->onDelete_(self->presetId_);
          break;
      }
    });
  });
}

// Runs at each change of the field. A typed name is the user's own, so autoName is cleared. The
// text passes through nameText, and if nothing remains the preset gets the unnamed text, so its
// name does not become empty halfway through retyping.
void PresetTitle::rename(const QString& text) {
  MosaroController& c = view_.controller();
  Layout* preset = c.layoutById(presetId_);
  if (!preset) return;
  const std::string name = unicode::nameText(text.toStdString());
  preset->autoName = false;
  preset->name = name.empty() ? texts().unnamed() : name;
  c.layoutsChanged();
}

}  // namespace mosaro::ui
