#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "store/Pending.h"
#include "ui/kit/PushButton.h"

class QDialog;
class QWidget;

namespace mosaro::kit {

namespace sheet_detail {
// Opens the sheet dialog over the window of `context` with `content` in its card (null `content` opens
// an empty card). `finished` runs exactly once, on a later turn: true when the sheet was accepted,
// false when it was dismissed or its window went away. Null when there is no context.
QDialog* open(QWidget* context, int width, std::function<QWidget*(QDialog*)> content,
              std::function<void(bool accepted)> finished);
void accept(QDialog* dialog);
void dismiss(QDialog* dialog);
}  // namespace sheet_detail

// What a sheet's content closes it with. Copies refer to the same sheet; calls after the sheet closed do
// nothing.
template <class T>
class SheetCloser {
 public:
  SheetCloser(QPointer<QDialog> dialog, std::shared_ptr<std::optional<T>> value)
      : dialog_(std::move(dialog)), value_(std::move(value)) {}

  // Closes the sheet; its result completes with `value`.
  void close(T value) const {
    if (dialog_.isNull() || *value_) return;
    *value_ = std::move(value);
    sheet_detail::accept(dialog_.data());
  }
  // Closes the sheet without a value, as Escape does.
  void dismiss() const {
    if (!dialog_.isNull()) sheet_detail::dismiss(dialog_.data());
  }

 private:
  QPointer<QDialog> dialog_;
  std::shared_ptr<std::optional<T>> value_;
};

// Opens a modal sheet over the window of `context`: the window's picture under the `barrier` colour,
// and a centred card `width` wide (at least 24 points from the edges) holding what `builder` makes.
// Returns at once; the result completes exactly once, on a later turn, with the value the content closed
// it with, or none when it was dismissed (a press outside the card, Escape) or its window went away;
// without a context it completes with none at once. Its callbacks run on the interface thread.
template <class T>
Pending<std::optional<T>> showSheet(QWidget* context, std::function<QWidget*(const SheetCloser<T>&)> builder,
                                    int width = 440) {
  Promise<std::optional<T>> result;
  auto value = std::make_shared<std::optional<T>>();
  auto onFinished = [result, value](bool accepted) mutable { result.fulfil(accepted ? *value : std::nullopt); };
  auto content = [builder = std::move(builder), value](QDialog* dialog) {
    return builder(SheetCloser<T>(QPointer<QDialog>(dialog), value));
  };
  if (sheet_detail::open(context, width, std::move(content), onFinished) == nullptr) onFinished(false);
  return result.pending();
}

// One button of an alert.
struct AlertButton {
  QString id;
  QString label;
  ButtonKind kind = ButtonKind::secondary;
};

// A small sheet with a title, a message and a row of buttons at its bottom right. Completes with the id
// of the button pressed, or none when it is dismissed.
Pending<std::optional<QString>> showAlert(QWidget* context, const QString& title, const QString& message,
                                          std::vector<AlertButton> buttons);

}  // namespace mosaro::kit
