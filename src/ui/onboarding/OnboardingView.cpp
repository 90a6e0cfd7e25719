#include "ui/onboarding/OnboardingView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "strings/AccountTexts.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/DialogFrame.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/TextLabel.h"
#include "ui/onboarding/AccessController.h"
#include "ui/onboarding/AccountWindows.h"

namespace mosaro::ui {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

OnboardingView::OnboardingView(MosaroController& /*controller*/, AccessController& /*access*/, AccountWindows& windows,
                               QWidget* parent)
    : QWidget(parent), windows_(windows) {
  setObjectName(QStringLiteral("OnboardingView"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  auto* body = new QWidget();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(48, 24, 48, 24);
  column->setSpacing(0);
  column->addStretch(1);
  column->addWidget(new kit::AppMark(64), 0, Qt::AlignHCenter);
  column->addSpacing(16);
  title_ = new kit::TextLabel({}, kit::TextStyleSpec{22, kit::Weight::bold, 1.25});
  title_->setAlignment(Qt::AlignHCenter);
  title_->setHeading(true);
  column->addWidget(title_);
  column->addSpacing(8);
  text_ = new kit::TextLabel({}, kit::TextStyleSpec{13, kit::Weight::regular, 1.45}, kit::Role::textSecondary);
  text_->setMaxLines(0);
  text_->setAlignment(Qt::AlignHCenter);
  column->addWidget(text_);
  column->addStretch(1);

  auto* footer = new QWidget();
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(1);
  finish_ = new kit::PushButton({}, [this] { windows_.finishOnboarding(); });
  row->addWidget(finish_);

  frame_ = new kit::DialogFrame(body, footer, nullptr, this);
  outer->addWidget(frame_);
  relabel();
}

void OnboardingView::relabel() {
  const AccountTexts& t = accountTexts();
  title_->setText(q(t.welcomeTitle()));
  text_->setText(q(t.welcomeText()));
  finish_->setLabel(q(t.finish()));
}

void OnboardingView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) relabel();
  QWidget::changeEvent(event);
}

}  // namespace mosaro::ui
