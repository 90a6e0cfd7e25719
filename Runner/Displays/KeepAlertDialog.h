#pragma once

#include <QPointer>
#include <functional>
#include <string>
#include <string_view>

#include "Displays/KeepAlert.h"

class QMessageBox;
class QWidget;

namespace mosaro::displays {

// The alert as a window of the program, modal for the whole program, with the texts `text` gives for
// "builtInOffAlert", "builtInOffAlertNote", "leaveItSo" and "turnBackOn" when it is shown. Closing it
// any other way than by its buttons turns the display back on. `dress` gives each new box the program's
// colours. Main thread.
class KeepAlertDialog final : public KeepAlert {
 public:
  using Texts = std::function<std::string(std::string_view key)>;
  using Dress = std::function<void(QWidget* box)>;
  explicit KeepAlertDialog(Texts text, Dress dress = nullptr);
  ~KeepAlertDialog() override;

  void show(std::function<void(Answer)> answered) override;
  void close() override;

 private:
  void finish(Answer answer);

  Texts text_;
  Dress dress_;
  QPointer<QMessageBox> box_;
  std::function<void(Answer)> answered_;
};

}  // namespace mosaro::displays
