#pragma once

#include <QScrollArea>

#include <functional>
#include <string>

class QVBoxLayout;

namespace mosaro {
class Layout;
}

namespace mosaro::ui {

class ControllerView;

// Sets `field` to `value`; true when that changed it.
template <class T>
bool assign(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

// The base of the inspectors of the preset editor: one scrolling column that belongs to one preset
// (and zone) and is brought in line with it by refresh() on every sync, keeping its widgets.
class Inspector : public QScrollArea {
 public:
  Inspector(ControllerView& view, std::string presetId, QWidget* parent);

  // Reads the preset again and updates the widgets in place; nothing when the preset is gone.
  virtual void refresh() = 0;
  const std::string& presetId() const { return presetId_; }

 protected:
  Layout* preset() const;
  QVBoxLayout* column() const { return column_; }

  ControllerView& view_;
  std::string presetId_;

 private:
  QVBoxLayout* column_;
};

}  // namespace mosaro::ui
