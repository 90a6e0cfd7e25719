/*
 * Shows the offer to move the program as a column of mark, texts and two buttons. The constructor
 * creates the labels and buttons without words, and relabel() fills them in, again after each
 * theme or language change and after a failed move. What it shows depends on error_: once move()
 * has set it, the note gives the reason and the primary button leads to reveal().
 */
#include "ui/onboarding/FirstOpenView.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "strings/AccountTexts.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/DialogFrame.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/Theme.h"
#include "ui/onboarding/AccountWindows.h"
#include "ui/onboarding/NativeAccount.h"

namespace mosaro::ui {
namespace {

using kit::Role;

QString q(const std::string& text) { return QString::fromStdString(text); }

kit::TextLabel* centred(kit::TextStyleSpec style, Role role, QWidget* parent) {
  auto* label = new kit::TextLabel({}, style, role, parent);
  label->setMaxLines(0);
  label->setAlignment(Qt::AlignHCenter);
  return label;
}

}  // namespace

FirstOpenView::FirstOpenView(NativeAccount& native, AccountWindows& windows, QWidget* parent)
    : QWidget(parent), native_(native), windows_(windows) {
  setObjectName(QStringLiteral("FirstOpenView"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 40, 20, 18);
  column->setSpacing(0);
  auto* mark = new kit::AppMark(60, this);
  column->addWidget(mark, 0, Qt::AlignHCenter);
  column->addSpacing(14);
  title_ = centred(kit::TextStyleSpec{15, kit::Weight::bold, 1.3}, Role::text, this);
  title_->setHeading(true);
  column->addWidget(title_);
  column->addSpacing(8);
  text_ = centred(kit::TextStyleSpec{13, kit::Weight::regular, 1.45}, Role::textSecondary, this);
  column->addWidget(text_);
  column->addSpacing(8);
  note_ = centred(kit::TextStyleSpec{11, kit::Weight::regular, 1.4}, Role::textSecondary, this);
  note_->setObjectName(QStringLiteral("moveNote"));
  column->addWidget(note_);
  column->addStretch(1);
  primary_ = new kit::PushButton({}, [this] { move(); }, kit::ButtonKind::primary, this);
  primary_->setExpand(true);
  column->addWidget(primary_);
  column->addSpacing(8);
  dontMove_ = new kit::GrayButton({}, [this] { windows_.stayInDiskImage(); }, true, this);
  column->addWidget(dontMove_);
  // Must come after the last widget is created, since relabel() writes to all three labels and
  // both buttons.
  relabel();
  // The note's softened colour is worked out from the current palette, so a new theme needs it
  // computed again.
  kit::Theme::subscribe(this, [this] { relabel(); });
}

// An empty result means success; a string is the reason for failure. "permission" has a text of
// its own, and other reasons are put into the general message. error_ keeps the finished text,
// which relabel() copies into the note.
void FirstOpenView::move() {
  const std::optional<std::string> reason = native_.moveToApplications();
  // Success: the program quits and opens the copy; nothing changes here.
  if (!reason) return;
  const AccountTexts& t = accountTexts();
  error_ = *reason == "permission" ? t.moveNoPermission() : t.moveFailed(*reason);
  relabel();
}

void FirstOpenView::reveal() {
  // Without a path to show, the press does nothing.
  if (const auto path = native_.diskImageApp()) native_.revealInFinder(*path);
}

void FirstOpenView::relabel() {
  const AccountTexts& t = accountTexts();
  title_->setText(q(t.moveTitle()));
  text_->setText(q(t.moveText()));
  if (error_) {
    note_->setText(q(*error_));
    note_->setColorRole(Role::danger);
    primary_->setLabel(q(t.showInFinder()));
    // From here a press runs reveal() in place of move(). The other branch need not undo this,
    // because error_ is never cleared.
    primary_->setOnPressed([this] { reveal(); });
  } else {
    note_->setText(q(t.moveNote()));
    QColor soft = kit::Palette::current()[Role::textSecondary];
    // Scales the palette's own alpha instead of replacing it: 1.0 becomes 0.85, and 0.6 becomes
    // 0.51.
    soft.setAlphaF(soft.alphaF() * 0.85);
    note_->setColor(soft);
    primary_->setLabel(q(t.moveAndOpen()));
  }
  dontMove_->setLabel(q(t.dontMove()));
}

void FirstOpenView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kit::Palette::current()[Role::surface]);
}

void FirstOpenView::changeEvent(QEvent* event) {
  // Theme changes come through the subscription made in the constructor, so only the language is
  // handled here.
  if (event->type() == QEvent::LanguageChange) relabel();
  QWidget::changeEvent(event);
}

}  // namespace mosaro::ui
