#include <dlfcn.h>

#include <QApplication>
#include <QScopeGuard>
#include <QDBusConnection>
#include <QDir>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Engine/ExitFlush.h"
#include "Engine/MosaroEngine.h"
#include "Engine/NativeLog.h"
#include "MainWindow.h"
#include "QuitOnSignal.h"
#include "ServerAnswer.h"
#include "Shell/AppDelegate.h"
#include "Shell/SessionEnd.h"
#include "Shell/ShellSetup.h"
#include "Shell/SingleInstance.h"
#include "platform/Backends.h"
#include "platform/x11/X11Platform.h"
#include "platform/qt/QtMainLoop.h"

namespace {

using AppMain = int (*)(QWidget*);

// How long the X server may take to answer at the end before the program ends without closing its windows.
constexpr std::chrono::milliseconds kServerAnswerLimit{1000};

// The library lives in ../lib beside the program's own folder, in the build tree and when installed.
QString libraryPath() {
  return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib"))
      .absoluteFilePath(QStringLiteral("libMosaroApp.so"));
}

// Starts the desktop `choice` names. A guessed X11 that cannot run falls back to the simulation; a named
// one ends the program.
std::shared_ptr<mosaro::platform::Platform> startPlatform(const mosaro::platform::BackendChoice& choice) {
  using namespace mosaro::platform;
  auto loop = std::make_shared<QtMainLoop>();
  std::string error;
  auto platform = makePlatform(choice.kind, loop, error);
  if (platform) return platform;
  if (choice.chosenByUser) {
    std::fprintf(stderr, "Mosaro: cannot run on %s: %s\n", backendName(choice.kind), error.c_str());
    return nullptr;
  }
  std::fprintf(stderr, "Mosaro: %s; running on the simulated desktop instead\n", error.c_str());
  return makePlatform(BackendKind::sim, loop, error);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mosaro;
  // Writes into a socket or pipe whose peer is gone (the X server, the watchdog, an instance's client)
  // fail with EPIPE instead of ending the program before it can quit in order.
  std::signal(SIGPIPE, SIG_IGN);
  // `mosaro` from a shell: hand the link to the running instance, or start one that takes it.
  if (const auto link = shell::openArgument(argc, argv)) {
    std::error_code failed;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", failed).string();
    return shell::openInInstance(host::dataFolder(), *link, program);
  }
  // One instance per data folder: a start that reaches the running one hands over its links (or asks it
  // to reopen) and ends before anything else is loaded.
  const std::vector<std::string> links = shell::linkArguments(argc, argv);
  const char* display = std::getenv("DISPLAY");
  const std::string ownDisplay = shell::displayServer(display ? display : "");
  // An instance on another X server would open its window where this user is not looking.
  if (links.empty()) {
    if (const std::string refusal = shell::refusalOnOtherDisplay(host::dataFolder(), ownDisplay); !refusal.empty()) {
      std::fprintf(stderr, "Mosaro: %s\n", refusal.c_str());
      return 1;
    }
  }
  shell::InstanceClaim instance = shell::InstanceClaim::claim(host::dataFolder(), shell::handOverMessage(links));
  if (instance.outcome() == shell::InstanceClaim::Outcome::handedOver) {
    if (const std::string note = shell::noteOnOtherDisplay(instance.instanceDisplay(), ownDisplay); !note.empty()) {
      std::fprintf(stderr, "Mosaro: %s\n", note.c_str());
    }
    return 0;
  }
  if (instance.outcome() == shell::InstanceClaim::Outcome::turnedAway) {
    std::fprintf(stderr, "Mosaro: %s\n", instance.error().c_str());
    return 1;
  }
  if (instance.outcome() == shell::InstanceClaim::Outcome::alone) {
    std::fprintf(stderr, "Mosaro: later starts cannot reach this one: %s\n", instance.error().c_str());
  }

  // The desktop to run on: the one MOSARO_PLATFORM names, else X11 when DISPLAY is set, else the
  // simulation. A name that is none of them is told before Qt, whose X connection would abort the
  // program on a DISPLAY no server answers.
  const char* named = std::getenv("MOSARO_PLATFORM");
  const auto choice = platform::chooseBackend(named, display);
  if (!choice) {
    std::fprintf(stderr, "Mosaro: MOSARO_PLATFORM must be x11 or sim, not %s\n", named);
    return 1;
  }
  // Qt's own X connection ends the program at once when no server answers or the server lacks XFIXES,
  // before the backend could say why or fall back: the server is tried first.
  if (choice->kind == platform::BackendKind::x11) {
    if (const std::string error = platform::x11::X11Platform::unusable(""); !error.empty()) {
      if (choice->chosenByUser) {
        std::fprintf(stderr, "Mosaro: cannot run on x11: %s\n", error.c_str());
        return 1;
      }
      // The simulated desktop taken in its place has no screen.
      if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    }
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Mosaro"));
  QApplication::setQuitOnLastWindowClosed(false);
  // What is still posted when the program ends is dropped while the application is whole: Qt drops the
  // rest only after its windowing is gone, where a dropped glide would close its windows.
  const auto dropPosted = qScopeGuard([] { QCoreApplication::removePostedEvents(nullptr); });
  // Connected to aboutToQuit before the library connects its own saving.
  shell::AppDelegate delegate(&app);
  host::quitOnSignals([&delegate] { delegate.terminate(); });
  const auto session = shell::SessionEnd::watch(QDBusConnection::systemBus(), qEnvironmentVariable("XDG_SESSION_ID"),
                                                [&delegate] { delegate.terminate(); });

  auto platform = startPlatform(*choice);
  if (!platform) return 1;
  std::fprintf(stderr, "Mosaro: running on %.*s\n", static_cast<int>(platform->name().size()),
               platform->name().data());
  shell::installStandardTranslation(*platform);

  const auto window = std::make_shared<host::MainWindow>(platform);
  host::MosaroEngine::install(platform, [&window](platform::Platform& p) {
    return shell::makeShellComponents(p, window.get());
  });
  const auto engine = host::MosaroEngine::shared();  // created here, on the main thread
  engine->window = window;

  const QByteArray path = QDir::cleanPath(libraryPath()).toUtf8();
  void* library = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "Mosaro: cannot load the application library %s: %s\n", path.constData(), dlerror());
    return 1;
  }
  const auto entry = reinterpret_cast<AppMain>(dlsym(library, "MosaroAppMain"));
  if (!entry) {
    std::fprintf(stderr, "Mosaro: the application library %s has no entry point MosaroAppMain\n", path.constData());
    return 1;
  }
  if (entry(window.get()) != 0) {
    std::fprintf(stderr, "Mosaro: the application library %s did not start\n", path.constData());
    return 1;
  }
  // The library runs in the window; the engine now observes the desktop and raises its events.
  engine->start();
  // Links come only now: checking them needs the link keys that the start set up.
  delegate.listen(instance.releaseListener(), instance.socketPath());
  delegate.openLinks(links);
  const int status = QApplication::exec();
  mosaro::host::ExitFlush::normalEnd();  // everything is saved: the exit flush is for forced ends only
  // Closing the windows and the toolkit waits on the X server. One that is stopped or hung (a session
  // ending behind a frozen server) would hold the program for good: with everything saved, it ends here.
  if (!host::toolkitServerAnswers(kServerAnswerLimit)) {
    host::debugLog("Mosaro: the X server does not answer; ending without closing the windows");
    std::_Exit(status);
  }
  return status;
}
