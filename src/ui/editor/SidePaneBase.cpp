#include "ui/editor/SidePaneBase.h"

#include <QBoxLayout>

#include "controller/MosaroController.h"
#include "ui/kit/TabOrder.h"
#include "ui/views/ControllerView.h"

namespace mosaro::ui {

Inspector::Inspector(ControllerView& view, std::string presetId, QWidget* parent)
    : QScrollArea(parent), view_(view), presetId_(std::move(presetId)) {
  kit::setUpScrollingColumn(*this);
  // Scrolled by the wheel and the keyboard, with no bar of its own, like the panel.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(this);
  content->setObjectName(QStringLiteral("editor-panel"));
  content->setAutoFillBackground(false);
  column_ = new QVBoxLayout(content);
  column_->setContentsMargins(16, 16, 16, 16);
  column_->setSpacing(0);
  setWidget(content);
  viewport()->setAutoFillBackground(false);
}

Layout* Inspector::preset() const { return view_.controller().layoutById(presetId_); }

}  // namespace mosaro::ui
