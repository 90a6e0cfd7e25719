#include "main/MosaroApp.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>
#include <QStackedLayout>

#include <malloc.h>

#include <chrono>
#include <utility>

#include "controller/MosaroController.h"
#include "ui/editor/EditorView.h"
#include "ui/kit/InputBox.h"
#include "ui/kit/Painting.h"
#include "ui/kit/Theme.h"
#include "ui/onboarding/AccountDialogView.h"
#include "ui/panel/PanelView.h"

namespace mosaro {
namespace {

// How long the editor is kept while the window is hidden or shows another view. The editor is the
// largest view and rarely open; once released it is built again when next shown, with its choices.
constexpr Duration kKeepIdleEditor = std::chrono::seconds(30);

// A view whose part of the interface is not built yet.
QWidget* placeholder(const char* name, QWidget* parent) {
  auto* view = new QWidget(parent);
  view->setObjectName(QString::fromLatin1(name));
  return view;
}

}  // namespace

MosaroApp::MosaroApp(MosaroController& controller, Views views, QWidget* parent)
    : QWidget(parent), controller_(controller), views_(std::move(views)) {
  setObjectName(QStringLiteral("MosaroApp"));
  if (!views_.panel) {
    views_.panel = [](MosaroController& c, QWidget* parent) { return new ui::PanelView(c, parent); };
  }
  if (!views_.editor) {
    views_.editor = [](MosaroController& c, QWidget* parent) { return new ui::EditorView(c, parent); };
  }
  if (!views_.dialog) {
    views_.dialog = [](MosaroController& c, QWidget* parent) { return new ui::AccountDialogView(c, parent); };
  }
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  empty_ = new QWidget(this);
  empty_->setFixedSize(0, 0);
  stack_->addWidget(empty_);
  changes_ = controller_.listen([this] { follow(); });
  language_ = controller_.language.listen([this] { relabel(); });
  appearance_ = controller_.appearance.listen([this] { kit::Theme::setAppearance(controller_.appearance.value()); });
  kit::Theme::setAppearance(controller_.appearance.value());
  // The host shows the window once the view of the new mode is synced and laid out.
  controller_.waitForFrame = [this](Task drawn) {
    if (auto* view = dynamic_cast<ui::ControllerView*>(shownView())) {
      view->whenDrawn(std::move(drawn));
    } else {
      controller_.loop.post(std::move(drawn));
    }
  };
  follow();
}

MosaroApp::~MosaroApp() {
  controller_.waitForFrame = nullptr;
  editorRelease_.cancel();
}

QWidget* MosaroApp::viewFor(int index) {
  if (!made_[index]) {
    static const char* const names[] = {"PanelView", "EditorView", "AccountDialogView"};
    const ViewFactory& factory = index == 0 ? views_.panel : index == 1 ? views_.editor : views_.dialog;
    made_[index] = factory ? factory(controller_, this) : placeholder(names[index], this);
    stack_->addWidget(made_[index]);
    if (index == 1 && restoreEditor_) std::exchange(restoreEditor_, {})(made_[index]);
  }
  return made_[index];
}

void MosaroApp::follow() {
  if (!controller_.started) {
    stack_->setCurrentWidget(empty_);
    return;
  }
  const int index = controller_.shownView == WindowMode::editor ? 1 : controller_.shownView == WindowMode::dialog ? 2 : 0;
  const bool released = index == 1 && !made_[1] && controller_.windowMode == WindowMode::hidden;
  // A number typed into the view that goes away counts, as if the user had clicked elsewhere first.
  if (QWidget* leaving = stack_->currentWidget(); leaving != (released ? empty_ : made_[index])) {
    kit::finishTyping(leaving);
  }
  if (released) {
    stack_->setCurrentWidget(empty_);  // released while hidden: built again when shown
  } else {
    stack_->setCurrentWidget(viewFor(index));
  }
  planEditorRelease();
}

void MosaroApp::planEditorRelease() {
  const bool idle =
      made_[1] && (controller_.windowMode == WindowMode::hidden || stack_->currentWidget() != made_[1]);
  if (!idle) {
    editorRelease_.cancel();
    editorReleasePlanned_ = false;
    return;
  }
  if (editorReleasePlanned_) return;
  editorReleasePlanned_ = true;
  editorRelease_ = controller_.loop.after(kKeepIdleEditor, [this] {
    editorReleasePlanned_ = false;
    releaseEditor();
  });
}

void MosaroApp::releaseEditor() {
  QWidget* editor = made_[1];
  if (!editor) return;
  const bool current = stack_->currentWidget() == editor;
  if (current && controller_.windowMode != WindowMode::hidden) return;  // shown again meanwhile
  // Presets, settings and names are the controller's, changed as they are typed; the view itself holds
  // only its choices, which the next editor takes over when the window was merely hidden.
  restoreEditor_ = nullptr;
  if (const auto* view = dynamic_cast<const ui::EditorView*>(editor)) {
    if (const std::optional<ui::EditorView::Choices> choices = view->choices()) {
      restoreEditor_ = [choices = *choices](QWidget* next) {
        if (auto* view = dynamic_cast<ui::EditorView*>(next)) view->takeChoices(choices);
      };
    }
  }
  made_[1] = nullptr;
  if (current) stack_->setCurrentWidget(empty_);
  stack_->removeWidget(editor);
  // Its pictures' shadows go with it, and the freed heap goes back to the system.
  QObject::connect(editor, &QObject::destroyed, [] {
    kit::dropDrawnShadows();
    malloc_trim(0);
  });
  editor->deleteLater();
}

QWidget* MosaroApp::shownView() const {
  QWidget* current = stack_->currentWidget();
  return current == empty_ ? nullptr : current;
}

void MosaroApp::relabel() {
  // A widget hands this event on to each of its children after itself, so every view below reads its
  // texts again, before its parts do.
  QEvent change(QEvent::LanguageChange);
  QCoreApplication::sendEvent(this, &change);
}

std::optional<std::string> MosaroApp::snapshot() {
  const QPixmap picture = grab();
  if (picture.isNull()) return std::nullopt;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, "PNG") || bytes.isEmpty()) return std::nullopt;
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace mosaro
