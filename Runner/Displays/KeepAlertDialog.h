#pragma once

#include <QPointer>
#include <functional>
#include <string>
#include <string_view>

#include "Displays/KeepAlert.h"

class QMessageBox;

namespace mosaro::displays {

// The alert as a window of the program, modal for the whole program, with the texts `text` gives for
// "builtInOffAlert", "builtInOffAlertNote", "leaveItSo" and "turnBackOn" when it is shown. Closing it
// any other way than by its buttons turns the display back on. Main thread.
class KeepAlertDialog final : public KeepAlert {
 public:
  using Texts = std::function<std::string(std::string_view key)>;
  explicit KeepAlertDialog(Texts text);
  ~KeepAlertDialog() override;

  void show(std::function<void(Answer)> answered) override;
  void close() override;

 private:
  void finish(Answer answer);

  Texts text_;
  QPointer<QMessageBox> box_;
  std::function<void(Answer)> answered_;
};

}  // namespace mosaro::displays
