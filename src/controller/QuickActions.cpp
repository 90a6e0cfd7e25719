// Quick actions: the focused window of another application to a half, a third, the centre, the whole
// screen, back where it was, or to the next display.
#include "controller/MosaroController.h"
#include "model/Geometry.h"
#include "model/QuickAction.h"
#include "strings/CurrentTexts.h"

namespace mosaro {

void MosaroController::runQuickAction(QuickAction action, bool fromPanel) {
  auto held = batch();
  if (fromPanel) {
    hide();
    engine.activateLastApp();
  }
  const auto window = engine.focusedWindow();
  if (!window) return;
  const std::string key = window->key();
  if (action == QuickAction::restore) {
    if (const Bounds* before = originalFrames.find(key)) {
      const Bounds frame = *before;
      originalFrames.erase(key);
      engine.applyMoves({{*window, frame}});
    }
    _syncTrayMenu();
    return;
  }
  // The screens as they are now, read for this action alone: taking them into `screens` here would hide
  // a change of screens from the passes that follow its event.
  const std::vector<ScreenInfo> now = engine.screens();
  const auto screen = screenFor(window->frame, now);
  if (!screen) return;
  std::optional<Bounds> frame;
  if (action == QuickAction::nextDisplay) {
    if (now.size() < 2) {
      Toast toast;
      toast.id = "screens";
      toast.title = texts().noOtherScreen();
      toast.text = texts().noOtherScreenNote();
      toast.icon = "display";
      toast.closable = true;
      toast.timeout = 6;
      showToast(toast);
      return;
    }
    std::size_t at = 0;
    while (at < now.size() && now[at].uuid != screen->uuid) ++at;
    const ScreenInfo& target = now[(at + 1) % now.size()];
    frame = moveToScreen(window->frame, screen->visible, target.visible);
  } else {
    frame = quickFrame(action, screen->visible, window->frame, config.gap);
  }
  if (frame) {
    const Bounds target = frame->rounded();
    if (_record(*window, target)) {
      quickMoveKey = key;
      engine.applyMoves({{*window, target}}, settling({*window}));
    }
  }
  _syncTrayMenu();
}

}  // namespace mosaro
