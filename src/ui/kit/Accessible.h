#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

class QWidget;

namespace mosaro::kit {

// What assistive technologies are told about one kit widget.
struct AccessibleFacts {
  QAccessible::Role role = QAccessible::Client;
  QString name;
  QString description;
  QString value;           // what the control now shows: a slider's number, a row's current choice
  bool pressable = false;  // offers the press action
  bool disabled = false;
  bool checkable = false;
  bool checked = false;
  bool selectable = false;
  bool selected = false;
  bool hidden = false;     // left out of the tree's meaning (decoration)
  bool childless = false;  // its parts are merged into this one node
};

// Kit widgets describe themselves through this; the kit's accessibility factory reads it.
class AccessibleWidget {
 public:
  virtual ~AccessibleWidget() = default;
  virtual AccessibleFacts accessibleFacts() const = 0;
  // The press action; does what a tap does.
  virtual void accessiblePress() {}
  // Of a childless node, the controls below it that still stand as its children: those that its one node
  // cannot stand for, such as a button at the end of a row.
  virtual QList<QWidget*> accessibleChildren() const { return {}; }
};

// Installs the kit's accessibility factory once; every kit widget calls it when created.
void installKitAccessibility();

}  // namespace mosaro::kit
