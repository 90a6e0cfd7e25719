/*
 * Shows the question in a QMessageBox and turns the way it ends into one answer. box_ marks the
 * box still waiting for its answer: whoever ends the question clears box_ first, so the other path
 * finds it changed and stays silent.
 */
#include "Displays/KeepAlertDialog.h"

#include <QMessageBox>
#include <QPushButton>

namespace mosaro::displays {

KeepAlertDialog::KeepAlertDialog(Texts text, Dress dress) : text_(std::move(text)), dress_(std::move(dress)) {}

KeepAlertDialog::~KeepAlertDialog() {
  // Dropped before the box is deleted, so that destroying the dialog runs no callback.
  answered_ = nullptr;
  if (box_) delete box_.data();
}

void KeepAlertDialog::show(std::function<void(Answer)> answered) {
  // A question still open is answered `dismissed` before the new callback replaces its own.
  if (box_) close();
  answered_ = std::move(answered);
  const auto q = [this](std::string_view key) { return QString::fromStdString(text_(key)); };
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Mosaro"), q("builtInOffAlert"));
  box->setInformativeText(q("builtInOffAlertNote"));
  QPushButton* leave = box->addButton(q("leaveItSo"), QMessageBox::AcceptRole);
  QPushButton* back = box->addButton(q("turnBackOn"), QMessageBox::RejectRole);
  box->setDefaultButton(leave);
  box->setEscapeButton(back);
  box->setWindowModality(Qt::ApplicationModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box_ = box;
  if (dress_) dress_(box);
  QObject::connect(box, &QMessageBox::finished, box, [this, box, leave] {
    // close() has already cleared box_ when its call makes the box finish, so only its `dismissed`
    // is delivered.
    if (box_ != box) return;
    box_ = nullptr;
    finish(box->clickedButton() == leave ? Answer::leaveItSo : Answer::turnBackOn);
  });
  // Shown without a loop of its own: everything else of the program keeps running meanwhile. (open()
  // would make it modal for its parent window only.)
  box->show();
  box->raise();
  box->activateWindow();
}

void KeepAlertDialog::close() {
  QMessageBox* box = box_.data();
  if (!box) return;
  box_ = nullptr;
  box->close();
  finish(Answer::dismissed);
}

void KeepAlertDialog::finish(Answer answer) {
  // Emptied before the call, so the callback may call show() again without its new callback being
  // lost.
  if (auto answered = std::exchange(answered_, nullptr)) answered(answer);
}

}  // namespace mosaro::displays
