#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "json/DateTime.h"
#include "ui/pages/PageView.h"
#include "ui/views/KeyedChildren.h"

namespace mosaro {
class Layout;
}

namespace mosaro::kit {
class KitData;
class PresetDrawing;
class PushButton;
class SettingsGroup;
class TextLabel;
}  // namespace mosaro::kit

namespace mosaro::ui {

// Whole days a trashed preset has left of its week, as the row tells it: the time left in whole hours
// (toward zero), divided by 24 and rounded up, held between 1 and 7.
int trashDaysLeft(json::Timestamp deletedAt, json::Timestamp now);

// One trashed preset: its miniature, its name and days left, Restore and Delete Now.
class TrashRow : public QWidget {
 public:
  TrashRow(kit::KitData* data, QWidget* parent = nullptr);

  void setContent(const Layout& preset, int daysLeft, std::function<void()> onRestore, std::function<void()> onDelete);

  kit::TextLabel* name() const { return name_; }
  kit::TextLabel* days() const { return days_; }
  kit::PushButton* restoreButton() const { return restore_; }
  kit::PushButton* deleteButton() const { return delete_; }

 private:
  kit::PresetDrawing* drawing_;
  kit::TextLabel* name_;
  kit::TextLabel* days_;
  kit::PushButton* restore_;
  kit::PushButton* delete_;
};

// The Trash page: the deleted presets still kept, newest first, each restored or deleted for good through
// the controller.
class TrashView final : public PageView {
 public:
  static constexpr int kMaxWidth = 696;

  explicit TrashView(MosaroController& controller, QWidget* parent = nullptr);
  ~TrashView() override;

  // The row of the preset with that id; null without one.
  TrashRow* row(const std::string& presetId) const;
  kit::TextLabel* emptyText() const { return empty_; }

 protected:
  void sync() override;

 private:
  QWidget* body_;
  kit::TextLabel* note_;
  kit::SettingsGroup* card_;
  kit::TextLabel* empty_;
  kit::TextLabel* railNote_;
  std::map<std::string, QPointer<TrashRow>> rows_;
};

}  // namespace mosaro::ui
