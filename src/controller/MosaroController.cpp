#include "controller/MosaroController.h"

#include <nlohmann/json.hpp>

#include "controller/DesktopDrag.h"
#include "store/ConfigStore.h"

namespace mosaro {

MosaroController::MosaroController(Engine& engine, ConfigStore& store, Loop& loop)
    : engine(engine),
      store(store),
      loop(loop),
      appearance(Appearance::system, [&engine](const ChangeNotifier::Listener& listener) { engine.runGuarded(listener); }),
      language(Language::russian, [&engine](const ChangeNotifier::Listener& listener) { engine.runGuarded(listener); }),
      changes_([&engine](const ChangeNotifier::Listener& listener) { engine.runGuarded(listener); }),
      saveTimer_(loop, kSaveDelay),
      stateTimer_(loop, kStateSaveDelay),
      overlayTimer_(loop, kOverlayDelay) {
  // The store's lines about files it moved aside or left alone go to the log like the controller's.
  store.onNotice([this, alive = std::weak_ptr<int>(alive_)](const std::string& line) {
    if (!alive.expired()) _log("Mosaro: " + line);
  });
  questionsFollow_ = changes_.listen([this] { _followDesktopQuestions(); });
}

MosaroController::~MosaroController() {
  alive_.reset();
  store.onNotice(nullptr);
  for (Timer* timer : {&sweepTimer_, &syncTimer_, &quitTimer_, &liveTimer_}) timer->cancel();
}

Task MosaroController::_guard(Task body) {
  return [alive = std::weak_ptr<int>(alive_), this, body = std::move(body)] {
    if (alive.expired()) return;
    engine.runGuarded(body);
  };
}

Timer MosaroController::_after(Duration delay, Task body) { return loop.after(delay, _guard(std::move(body))); }

void MosaroController::_log(const std::string& line) {
  try {
    engine.log(line);
  } catch (...) {
    // Without the host's log a line is lost, never the run.
  }
}

// --- the lookups of the preset list ---

Layout* MosaroController::layoutById(const std::string& id) {
  for (Layout& layout : config.layouts) {
    if (layout.id == id) return &layout;
  }
  return nullptr;
}

const Layout* MosaroController::layoutById(const std::string& id) const {
  return const_cast<MosaroController*>(this)->layoutById(id);
}

bool MosaroController::isActive(const std::string& layoutId) const {
  for (const auto& [screen, id] : activeLayouts) {
    if (id == layoutId) return true;
  }
  return false;
}

// --- window modes and toasts ---

void MosaroController::hide() {
  auto held = batch();
  windowMode = WindowMode::hidden;
  highlightWindows();
  engine.setMode(WindowMode::hidden);
  notify();
}

Future<Done> MosaroController::showDialogWindow() { return _show(WindowMode::dialog); }

Future<Done> MosaroController::_show(WindowMode mode) {
  Future<Done> shown;
  {
    auto held = batch();
    trusted = engine.trusted(false);
    if (mode == WindowMode::panel) panelFocus = engine.focusedWindow();
    _refresh();
    windows = engine.windows();
    refreshDisplayModes();
    windowMode = shownView = mode;
    notify();
  }
  // The host shows the window once the view of the mode is drawn, or after kFrameWait at the latest.
  // A later _show() takes over: only the newest request shows the window.
  const std::uint64_t request = ++showRequest_;
  auto once = std::make_shared<bool>(false);
  const auto reveal = [this, mode, request, once, shown] {
    if (*once) return;
    *once = true;
    if (request == showRequest_) engine.setMode(mode);
    shown.complete(Done{});
  };
  // The bound is left to fire: once the view was drawn it finds nothing to do.
  _after(kFrameWait, reveal);
  if (waitForFrame) {
    waitForFrame(_guard(reveal));
  } else {
    loop.post(_guard(reveal));
  }
  return shown;
}

Future<Done> MosaroController::togglePanel() {
  if (windowMode == WindowMode::panel) {
    hide();
  } else if (loop.now() >= hiddenAt + kReopenGuard) {
    return _show(WindowMode::panel);
  }
  Future<Done> done;
  done.complete(Done{});
  return done;
}

Future<Done> MosaroController::openEditor(std::optional<std::string> page, std::optional<std::string> layoutId) {
  editorPage = std::move(page);
  if (windowMode != WindowMode::editor || layoutId) {
    if (layoutId) {
      editorLayout = std::move(layoutId);
    } else {
      // The preset shown: the one active on the main screen, else the first active one.
      std::optional<std::string> shown;
      for (const ScreenInfo& screen : screens) {
        if (!screen.main) continue;
        if (const std::string* id = activeLayouts.find(screen.uuid)) shown = *id;
        break;
      }
      if (!shown && !activeLayouts.empty()) shown = activeLayouts.begin()->second;
      editorLayout = std::move(shown);
    }
  }
  return _show(WindowMode::editor);
}

std::optional<std::string> MosaroController::takeEditorPage() { return std::exchange(editorPage, std::nullopt); }

std::optional<std::string> MosaroController::takeEditorLayout() { return std::exchange(editorLayout, std::nullopt); }

void MosaroController::setPanelHeight(double height) {
  panelHeight = height;
  engine.setPanelHeight(height);
}

void MosaroController::checkForUpdates() {
  if (windowMode == WindowMode::panel) hide();
  engine.checkForUpdates();
}

void MosaroController::showToast(const Toast& toast, ToastHandler onButton) {
  toastHandlers.erase(toast.id);
  if (onButton) toastHandlers[toast.id] = std::move(onButton);
  engine.showToast(toast);
}

}  // namespace mosaro
