#include "Shell/AppDelegate.h"

#include <QCoreApplication>
#include <QEvent>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "Engine/MosaroEngine.h"
#include "Engine/NativeEvents.h"
#include "Engine/NativeLog.h"
#include "Shell/InstanceServer.h"
#include "Shell/LinkText.h"

namespace mosaro::shell {
namespace {

AppDelegate* current = nullptr;

// Longest link taken; a longer one is rejected unread.
constexpr std::size_t kMaxLink = 8192;

}  // namespace

AppDelegate::AppDelegate(QCoreApplication* app, std::function<void()> endLoop)
    : endLoop_(std::move(endLoop)) {
  if (!endLoop_) {
    // Behind what is queued already: a link taken just before the quit reaches the library's loop and
    // is carried out before the loop ends.
    endLoop_ = [] {
      QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    };
  }
  current = this;
  if (app) {
    QObject::connect(app, &QCoreApplication::aboutToQuit, this, [this] { willTerminate(); });
    // The session manager's "die" arrives as a Quit event, which would first try to close the windows.
    app->installEventFilter(this);
  }
}

AppDelegate::~AppDelegate() {
  if (current == this) current = nullptr;
}

AppDelegate* AppDelegate::shared() { return current; }

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
    terminate();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void AppDelegate::terminate() {
  terminateRequested_ = true;
  endLoop_();
}

void AppDelegate::willTerminate() {
  if (terminated_) return;
  terminated_ = true;
  // Starts that handed something over meanwhile hear that it was not taken; each is logged.
  if (server_) server_->finish();
  const auto engine = host::MosaroEngine::shared();
  if (!engine) return;
  if (engine->displays) engine->displays->restoreBeforeQuit();
  if (engine->guardLink) engine->guardLink->quit();
  engine->shutdown();
}

void AppDelegate::reopen() {
  const auto engine = host::MosaroEngine::shared();
  if (!engine) return;
  // The user may start the program again because the command script said to: its files come back.
  if (engine->linkKeys) engine->linkKeys->refresh();
  engine->emit(host::events::reopen());
}

void AppDelegate::openLinks(const std::vector<std::string>& links) {
  const auto engine = host::MosaroEngine::shared();
  if (!engine) return;
  for (const std::string& raw : links) {
    const std::string link = host::platformText(raw, SIZE_MAX);
    const auto parts = splitLink(link);
    const std::string host = parts ? parts->host : std::string();
    const std::string command = linkCommand(link);
    const bool accepted = link.size() <= kMaxLink && engine->linkKeys && engine->linkKeys->verify(link);
    if (accepted) {
      host::debugLog("link accepted: " + loggableCut(command));
      engine->emit(host::events::url(link));
    } else {
      host::debugLog("link rejected (no fresh signature): " + loggableCut(command));
      // Signed with a key file that was replaced or deleted meanwhile: the next command finds this run's.
      if (engine->linkKeys) engine->linkKeys->refresh();
      engine->emit(host::events::linkRejected(host));
    }
  }
}

bool AppDelegate::handOver(const std::string& message) {
  if (terminateRequested_ || terminated_) {
    // The library's loop will not run again to carry them out: the start that sent them is told.
    std::size_t start = 0;
    while (start < message.size()) {
      std::size_t end = message.find('\n', start);
      if (end == std::string::npos) end = message.size();
      const std::string line = message.substr(start, end - start);
      start = end + 1;
      if (line == "reopen") {
        host::debugLog("reopen dropped: the program is quitting");
      } else if (!line.empty()) {
        host::debugLog("link dropped: the program is quitting: " + loggableCut(linkCommand(line)));
      }
    }
    return false;
  }
  std::vector<std::string> links;
  std::size_t start = 0;
  while (start < message.size()) {
    std::size_t end = message.find('\n', start);
    if (end == std::string::npos) end = message.size();
    std::string line = message.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    if (line == "reopen") {
      openLinks(links);
      links.clear();
      reopen();
    } else {
      links.push_back(std::move(line));
    }
  }
  openLinks(links);
  return true;
}

void AppDelegate::listen(int listenFd, const std::string& socketPath) {
  if (listenFd < 0 || server_) return;
  const char* display = std::getenv("DISPLAY");
  server_ = new InstanceServer(
      listenFd, socketPath, [this](const std::string& message) { return handOver(message); }, this,
      displayServer(display ? display : ""));
}

void requestQuit() {
  if (AppDelegate* delegate = AppDelegate::shared()) {
    delegate->terminate();
  } else {
    QCoreApplication::exit(0);
  }
}

}  // namespace mosaro::shell
