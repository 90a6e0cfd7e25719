#include "main/AppMain.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <mutex>
#include <nlohmann/json.hpp>

#include "controller/MosaroController.h"
#include "loop/QtLoop.h"
#include "main/MosaroApp.h"
#include "native/Engine.h"
#include "native/MosaroBindings.h"
#include "store/ConfigStore.h"
#include "ui/kit/Animation.h"
#include "ui/kit/InputBox.h"
#include "ui/onboarding/AccessController.h"
#include "ui/onboarding/AccountScope.h"
#include "ui/onboarding/AccountWindows.h"
#include "ui/onboarding/NativeAccount.h"

namespace {

using namespace mosaro;

// How long the program's end waits for the data folder's last writes.
constexpr std::chrono::milliseconds kExitWait{3000};

Engine* logEngine = nullptr;

// Qt's own messages go to the host's log like the library's other lines.
void sendQtMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
  static thread_local bool inside = false;
  if (inside || !logEngine || message.isEmpty()) return;
  inside = true;
  try {
    logEngine->log(message.toStdString());
  } catch (...) {
  }
  inside = false;
}

// Blocks until `writes` is done or `limit` passed. The writes run on the store's own thread.
void waitForWrites(const Completion& writes, std::chrono::milliseconds limit) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    bool ready = false;
  };
  auto shared = std::make_shared<Shared>();
  writes.onReady([shared] {
    std::lock_guard lock(shared->mutex);
    shared->ready = true;
    shared->done.notify_all();
  });
  std::unique_lock lock(shared->mutex);
  shared->done.wait_for(lock, limit, [&] { return shared->ready; });
}

MosaroController* flushingController = nullptr;

// Writes the saves still waiting, at once, and waits for them. Runs at the normal quit, and also when
// the program ends through exit() without one: Qt's X11 plugin ends the program so when the X server
// goes away, on the main thread, and a save waiting out its delay would be lost.
void flushPendingSaves(std::chrono::milliseconds limit) {
  if (!flushingController || !logEngine) return;
  std::optional<Completion> writes;
  logEngine->runGuarded([&] { writes = flushingController->flushSaves(); });
  if (writes) waitForWrites(*writes, limit);
}

void flushAtExit(std::int32_t milliseconds) {
  try {
    flushPendingSaves(std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0));
  } catch (...) {
  }
}

// The host's hook for the end without a normal quit; an older host has none, and then only the normal
// quit writes what is pending.
void registerExitFlush() {
  using SetExitFlush = void (*)(void (*)(std::int32_t));
  if (void* found = lookUpHostSymbol("mosaro_set_exit_flush")) {
    reinterpret_cast<SetExitFlush>(found)(&flushAtExit);
  }
}

}  // namespace

extern "C" int MosaroAppMain(QWidget* window) {
  try {
    // These live for the whole run of the program and are never destroyed: the host may call back into
    // the library until the process ends.
    static QtLoop* const loop = new QtLoop();
    static Engine* const engine = new Engine(*loop);
    logEngine = engine;
    qInstallMessageHandler(sendQtMessage);
    kit::followSystemMotion();
    static ConfigStore* const store = ConfigStore::defaultLocation(*loop).release();
    static MosaroController* const controller = new MosaroController(*engine, *store, *loop);

    static ui::NativeAccount* const native = new ui::NativeAccount();
    static ui::AccessController* const access = new ui::AccessController(store->dataFolder());
    static ui::AccountWindows* const dialogs = new ui::AccountWindows(*access, *controller, *native);

    auto* root = new MosaroApp(*controller, MosaroApp::Views{}, nullptr);
    auto* scope = new ui::AccountScope(*access, root, *dialogs, window);
    if (window) {
      auto* layout = new QVBoxLayout(window);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(scope);
    }
    controller->snapshot = [root] { return root->snapshot(); };

    // The program can end without quit(), on a signal or when the system asks: the saves still pending
    // are written at once, and the end waits a little for them. An end through exit() does the same.
    flushingController = controller;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
      // A number still being typed is the user's last word: submitted, and saved with the rest. (Not at
      // an end through exit(), where the window may already be gone with its X server.)
      engine->runGuarded([] { kit::finishTyping(); });
      flushPendingSaves(kExitWait);
    });
    registerExitFlush();

    const bool onMain = engine->isMainThread();
    std::fprintf(stderr, "Mosaro: library started, host bound (main thread: %s)\n", onMain ? "yes" : "no");
    engine->runGuarded([] {
      // The step store reads its file while the controller starts; the start-up dialog follows both.
      access->start();
      controller->start().then([](const Done&) {
        std::fprintf(stderr, "Mosaro: controller started\n");
        engine->runGuarded([] { dialogs->start(native->diskImageApp().has_value()); });
      });
    });
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Mosaro: library could not start: %s\n", error.what());
    return 1;
  }
}
