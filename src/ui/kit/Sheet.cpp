#include "ui/kit/Sheet.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QShortcut>
#include <QTimer>

#include <algorithm>

#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/TextLabel.h"

namespace mosaro::kit {
namespace {

constexpr int kMargin = 24;
constexpr double kRadius = 14;

// The card's outline, laid over the content so that the content's square corners stay inside it.
class CardOutline : public QWidget {
 public:
  explicit CardOutline(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintRoundedBox(painter, QRectF(rect()), kRadius, QColor(), Palette::current()[Role::border], 1);
  }
};

class SheetCard : public QWidget {
 public:
  explicit SheetCard(QWidget* parent) : QWidget(parent), box_(new QVBoxLayout(this)) {
    box_->setContentsMargins(0, 0, 0, 0);
    setClipRadius(this, kRadius);
  }

  void setContent(QWidget* content) {
    content_ = content;
    if (content != nullptr) box_->addWidget(content);
    outline_ = new CardOutline(this);
    outline_->raise();
  }

  // The height the content asks for at `width`, within its own minimum and maximum.
  int heightFor(int width) const {
    if (content_ == nullptr) return 0;
    if (box_->hasHeightForWidth()) return box_->totalHeightForWidth(width);
    return box_->totalSizeHint().height();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintRoundedBox(painter, QRectF(rect()), kRadius, Palette::current()[Role::surface]);
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (outline_ != nullptr) outline_->setGeometry(rect());
  }

 private:
  QVBoxLayout* box_;
  QWidget* content_ = nullptr;
  CardOutline* outline_ = nullptr;
};

// Whether `widget` stands in `window` as shown, whether or not the window itself shows now: no widget
// between them was hidden on its own.
bool standsIn(const QWidget* widget, const QWidget* window) {
  const QWidget* w = widget;
  while (w != nullptr && w != window) {
    if (w->isHidden()) return false;
    w = w->parentWidget();
  }
  return w != nullptr;
}

class SheetDialog : public QDialog {
 public:
  SheetDialog(QWidget* context, int width)
      : QDialog(context->window(), Qt::Dialog | Qt::FramelessWindowHint), window_(context->window()),
        context_(context), width_(width), card_(new SheetCard(this)) {
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Every widget's events pass here: the window's own moves and resizes, and the paints of what lies
    // in it, after which its picture is taken again.
    qApp->installEventFilter(this);
    retake_.setSingleShot(true);
    QObject::connect(&retake_, &QTimer::timeout, this, [this] { takePicture(); });
    follow();
  }

  SheetCard* card() const { return card_; }
  QRect cardGeometry() const { return card_->geometry(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawPixmap(rect(), picture_);
    const Palette& colors = Palette::current();
    painter.fillRect(rect(), colors[Role::barrier]);
    paintSoftShadow(painter, QRectF(card_->geometry()), kRadius, QColor(0, 0, 0, 51), 24, 8);
  }

  void resizeEvent(QResizeEvent* event) override {
    QDialog::resizeEvent(event);
    placeCard();
  }

  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    placeCard();
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (!card_->geometry().contains(event->position().toPoint())) {
      event->accept();
      reject();
      return;
    }
    QDialog::mousePressEvent(event);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // The sheet belongs to the view it was opened over. When the window goes on to another view (the
    // editor gives way to the panel), or lets that view go, the sheet is dismissed: left open, it showed
    // over the panel and kept every press from the editor once it came back.
    const bool hidesContext = event->type() == QEvent::Hide && watched->isWidgetType() && context_ &&
                              (watched == context_ || static_cast<QWidget*>(watched)->isAncestorOf(context_));
    const bool showsWindow = event->type() == QEvent::Show && watched == window_;
    if ((hidesContext || showsWindow) && !left_ && !standsIn(context_, window_)) {
      left_ = true;
      reject();
      return QDialog::eventFilter(watched, event);
    }
    // A window resized while hidden hears of it only from the grab below, which sends that resize again
    // until it returns: the picture it is taking already has the new size.
    if (watched == window_ && event->type() == QEvent::Resize && !grabbing_) follow();
    if (watched == window_ && event->type() == QEvent::Move) place();
    // Content often fills itself in after it was opened (its first sync runs later): the card takes
    // the height it asks for then, not only the one it had when the sheet was shown.
    if (watched == card_ && event->type() == QEvent::LayoutRequest && isVisible()) placeCard();
    // A transition still running when the sheet opened, or news shown under it, would otherwise stay
    // frozen in the picture as it was.
    if (event->type() == QEvent::Paint && !grabbing_ && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window_ && !retake_.isActive()) {
      retake_.start(0);
    }
    return QDialog::eventFilter(watched, event);
  }

 private:
  // Covers the window's content and takes its picture, which the sheet shows under the barrier: no
  // compositor is needed for the window to show through.
  void follow() {
    takePicture();
    place();
  }

  void takePicture() {
    grabbing_ = true;  // the picture's own paints are no news
    picture_ = window_->grab();
    grabbing_ = false;
    update();
  }

  void place() { setGeometry(QRect(window_->mapToGlobal(QPoint(0, 0)), window_->size())); }

  void placeCard() {
    const int w = std::max(0, std::min(width_, width() - 2 * kMargin));
    const int h = std::max(0, std::min(card_->heightFor(w), height() - 2 * kMargin));
    card_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    update();
  }

  QWidget* window_;
  QPointer<QWidget> context_;
  int width_;
  SheetCard* card_;
  QPixmap picture_;
  QTimer retake_;
  bool grabbing_ = false;
  bool left_ = false;
};

}  // namespace

namespace sheet_detail {

QDialog* open(QWidget* context, int width, std::function<QWidget*(QDialog*)> content,
              std::function<void(bool accepted)> finished) {
  if (context == nullptr) return nullptr;
  auto* dialog = new SheetDialog(context, width);
  auto done = std::make_shared<bool>(false);
  auto finish = [done, finished = std::move(finished)](bool accepted) {
    if (*done) return;
    *done = true;
    // Later, so that the content's own event (a button's tap) has ended before anyone reacts.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [finished, accepted] { finished(accepted); },
                              Qt::QueuedConnection);
  };
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, finish](int code) {
    finish(code == QDialog::Accepted);
    dialog->deleteLater();
  });
  QObject::connect(dialog, &QObject::destroyed, [finish] { finish(false); });
  dialog->card()->setContent(content ? content(dialog) : nullptr);
  dialog->open();
  return dialog;
}

void accept(QDialog* dialog) { dialog->accept(); }

void dismiss(QDialog* dialog) { dialog->reject(); }

}  // namespace sheet_detail

Pending<std::optional<QString>> showAlert(QWidget* context, const QString& title, const QString& message,
                                          std::vector<AlertButton> buttons) {
  return showSheet<QString>(
      context,
      [title, message, buttons = std::move(buttons)](const SheetCloser<QString>& closer) -> QWidget* {
        auto* body = new QWidget();
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(22, 20, 22, 18);
        column->setSpacing(0);
        auto* heading = new TextLabel(title, textStyle(TextStyle::titleMedium), Role::text);
        heading->setMaxLines(0);
        heading->setHeading(true);
        column->addWidget(heading);
        if (!message.isEmpty()) {
          column->addSpacing(8);
          auto* note = new TextLabel(message, {13, Weight::regular, 1.35}, Role::textSecondary);
          note->setMaxLines(0);
          column->addWidget(note);
        }
        column->addSpacing(18);
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        row->addStretch(1);
        for (const AlertButton& button : buttons) {
          row->addWidget(new PushButton(button.label, [closer, id = button.id] { closer.close(id); }, button.kind));
        }
        column->addLayout(row);
        // Return presses the default button, the primary one, else the last, while no button has the focus:
        // a focused button takes Return and Space itself, so Return on the Cancel an alert opens with never
        // presses Delete.
        const auto primary = std::find_if(buttons.rbegin(), buttons.rend(),
                                          [](const AlertButton& b) { return b.kind == ButtonKind::primary; });
        if (!buttons.empty()) {
          const QString id = primary != buttons.rend() ? primary->id : buttons.back().id;
          auto* enter = new QShortcut(body);
          enter->setKeys({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
          QObject::connect(enter, &QShortcut::activated, body, [closer, id] { closer.close(id); });
        }
        return body;
      },
      400);
}

}  // namespace mosaro::kit
