// Loaded into the real program (LD_PRELOAD) by the interface roads: on SIGUSR1 it writes every shown
// widget of the program, with its accessible name, role and state and its place on the screen, to the file
// MOSARO_WIDGET_PROBE names, so that a test can press what a user sees. Nothing runs without that variable.
#include <cxxabi.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <typeinfo>

namespace {

using nlohmann::json;

int wake[2] = {-1, -1};
std::uint64_t serial = 0;

void onSignal(int) {
  const char byte = 1;
  const ssize_t written = write(wake[1], &byte, 1);
  (void)written;
}

std::string className(const QWidget* widget) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(*widget).name(), nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(typeid(*widget).name());
}

// Places are taken in the top-level window: the test adds where the window stands on the root.
json describe(QWidget* widget, QWidget* top) {
  const QRect place(widget == top ? QPoint(0, 0) : widget->mapTo(top, QPoint(0, 0)), widget->size());
  json out = {{"id", reinterpret_cast<std::uintptr_t>(widget)},
              {"class", className(widget)},
              {"object", widget->objectName().toStdString()},
              {"x", place.x()},
              {"y", place.y()},
              {"w", place.width()},
              {"h", place.height()},
              {"enabled", widget->isEnabled()}};
  if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget)) {
    out["name"] = face->text(QAccessible::Name).toStdString();
    out["role"] = static_cast<int>(face->role());
    const QAccessible::State state = face->state();
    if (state.disabled) out["enabled"] = false;
    if (state.checkable) out["checked"] = static_cast<bool>(state.checked);
    if (state.selectable) out["selected"] = static_cast<bool>(state.selected);
  }
  if (!widget->toolTip().isEmpty()) out["tip"] = widget->toolTip().toStdString();
  return out;
}

void collect(QWidget* widget, QWidget* top, json& into) {
  into.push_back(describe(widget, top));
  for (QObject* child : widget->children()) {
    auto* sub = qobject_cast<QWidget*>(child);
    if (sub && !sub->isWindow() && sub->isVisible()) collect(sub, top, into);
  }
}

void write(const QString& path) {
  // Layouts asked for but not done yet would list widgets where they no longer stand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  json windows = json::array();
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    // The native window now: a widget's own id can name one Qt has since made anew.
    const WId wid = top->windowHandle() ? top->windowHandle()->winId() : top->winId();
    json entry = {{"wid", static_cast<std::uint64_t>(wid)},
                  {"class", className(top)},
                  {"title", top->windowTitle().toStdString()},
                  {"popup", top->windowType() == Qt::Popup}};
    json widgets = json::array();
    collect(top, top, widgets);
    entry["widgets"] = std::move(widgets);
    windows.push_back(std::move(entry));
  }
  const json out = {{"serial", ++serial}, {"windows", std::move(windows)}};
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  const std::string text = out.dump();
  file.write(text.data(), static_cast<qint64>(text.size()));
  file.commit();
}

void install() {
  const QString path = qEnvironmentVariable("MOSARO_WIDGET_PROBE");
  if (path.isEmpty() || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wake) != 0) return;
  // The notifier is made once the loop runs; the signal only leaves a byte until then.
  QMetaObject::invokeMethod(
      qApp,
      [path] {
        auto* notifier = new QSocketNotifier(wake[0], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [path] {
          char bytes[64];
          const ssize_t got = read(wake[0], bytes, sizeof bytes);
          (void)got;
          write(path);
        });
      },
      Qt::QueuedConnection);
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &action, nullptr);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
