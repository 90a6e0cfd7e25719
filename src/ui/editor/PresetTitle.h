#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "ui/kit/Pressable.h"
#include "ui/kit/RenameWatch.h"

namespace mosaro::kit {
class InputBox;
}

namespace mosaro::ui {

class ControllerView;

// The shown preset's name in the toolbar, with a mark while the preset is active; a click opens a menu to
// rename, duplicate or delete it, and renaming happens in place. One title belongs to one preset id: the
// editor makes a new one for another preset, so its editing state never carries over. Renaming writes
// through at every keystroke; it ends on Return, a click or Tab away, or the title hiding, keeping what
// was typed, and Escape ends it with the name it had before.
class PresetTitle : public QWidget {
 public:
  using Request = std::function<void(const std::string& presetId)>;

  PresetTitle(ControllerView& view, std::string presetId, Request onDuplicate, Request onDelete,
              QWidget* parent = nullptr);

  const std::string& presetId() const { return presetId_; }
  // Reads the preset again; while not editing, the field follows its name.
  void refresh();
  bool editing() const { return editing_; }
  // `byReturn`: Return ended the editing, and pressed again on the title it opens nothing.
  void setEditing(bool editing, bool byReturn = false);

  QWidget* titleButton() const;
  kit::InputBox* field() const { return field_; }
  QWidget* activeMark() const { return mark_; }

 private:
  class TitleButton;
  void openMenu();
  void rename(const QString& text);
  void cancelEditing();

  ControllerView& view_;
  std::string presetId_;
  Request onDuplicate_;
  Request onDelete_;
  QWidget* mark_;
  QWidget* markGap_;
  TitleButton* button_;
  kit::InputBox* field_;
  bool editing_ = false;
  // The preset's naming when editing began, for Escape.
  std::string nameBefore_;
  bool autoNameBefore_ = false;
  // Last, so that it stops watching before the rest of the title goes: deleting the focused field sends
  // a focus change.
  kit::RenameWatch watch_;
};

}  // namespace mosaro::ui
