/*
 * Shows a card with two texts and a button as long as a scope lies above it and that scope's step
 * store is not done. refresh() finds the scope, listens to it and decides whether the card shows;
 * it runs at construction, on a new parent, on show and at each change the scope reports.
 * relabel() fills in the texts and runs again when the language changes. The constructor calls it
 * before refresh(), so the card has its accessible name before it can be announced.
 */
#include "ui/onboarding/AccountBanner.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "strings/AccountTexts.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/GlyphIcon.h"
#include "ui/kit/Painting.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/TextLabel.h"
#include "ui/onboarding/AccessController.h"
#include "ui/onboarding/AccountScope.h"
#include "ui/onboarding/AccountWindows.h"

namespace mosaro::ui {
namespace {

using kit::Role;

class BannerCard final : public QWidget {
 public:
  explicit BannerCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("setupCard"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    kit::paintRoundedBox(painter, rect(), 12, kit::Palette::current()[Role::accentSoft]);
  }
};

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

AccountBanner::AccountBanner(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("AccountBanner"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  card_ = new BannerCard(this);
  outer->addWidget(card_);
  auto* row = new QHBoxLayout(card_);
  row->setContentsMargins(10, 8, 10, 8);
  row->setSpacing(0);
  auto* clock = new kit::GlyphIcon(kit::Glyph::clock, 18, card_);
  clock->setColorRole(Role::accentText);
  row->addWidget(clock, 0, Qt::AlignVCenter);
  row->addSpacing(10);
  auto* column = new QVBoxLayout();
  column->setSpacing(0);
  title_ = new kit::TextLabel({}, kit::TextStyleSpec{13, kit::Weight::semibold}, Role::text, card_);
  note_ = new kit::TextLabel({}, kit::TextStyleSpec{11, kit::Weight::regular, 1.35}, Role::textSecondary, card_);
  // Beside the button the Russian texts do not fit one line of the panel: they wrap rather than lose words.
  title_->setMaxLines(0);
  note_->setMaxLines(0);
  column->addWidget(title_);
  column->addSpacing(2);
  column->addWidget(note_);
  row->addLayout(column, 1);
  row->addSpacing(10);
  // The scope is read at the tap, because it can be null or change after the button is made.
  resume_ = new kit::PushButton({}, [this] {
    if (scope_) scope_->windows.show(AccountDialog::onboarding);
  });
  resume_->setParent(card_);
  resume_->setCompact(true);
  row->addWidget(resume_, 0, Qt::AlignVCenter);
  // Must match showing_, which starts false: refresh() returns early when nothing changes and so
  // would not hide the card itself.
  card_->hide();
  relabel();
  refresh();
}


void AccountBanner::refresh() {
  // Subscribes only when the scope differs. refresh() is itself the listener and would otherwise
  // subscribe anew at each change.
  if (AccountScope* found = AccountScope::maybeOf(this); found != scope_) {
    scope_ = found;
    changes_ = scope_ ? scope_->listen([this] { refresh(); }) : Subscription();
  }
  const bool show = scope_ && !scope_->access.done();
  // Without this return each change in the scope would announce the visible card again.
  if (show == showing_) return;
  showing_ = show;
  card_->setVisible(show);
  // The gap above the card goes away with it, so that the hidden banner takes no height.
  layout()->setContentsMargins(0, show ? 12 : 0, 0, 0);
  if (show) {
    // Screen readers hear the card when it appears.
    QAccessibleEvent appeared(card_, QAccessible::Alert);
    QAccessible::updateAccessibility(&appeared);
  }
  updateGeometry();
}

void AccountBanner::relabel() {
  const AccountTexts& t = accountTexts();
  title_->setText(q(t.setupTitle()));
  note_->setText(q(t.setupNote()));
  // What a screen reader says when the card appears.
  card_->setAccessibleName(title_->text());
  card_->setAccessibleDescription(note_->text());
  resume_->setLabel(q(t.continueSetup()));
}

bool AccountBanner::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
      refresh();
      break;
    case QEvent::LanguageChange:
      relabel();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

}  // namespace mosaro::ui
