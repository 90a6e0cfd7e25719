// The host's events, each to the operation that handles it.
#include <nlohmann/json.hpp>

#include "controller/MosaroController.h"
#include "json/Reader.h"
#include "model/Decoding.h"

namespace mosaro {
namespace {

// A list member: absent or null gives an empty list; anything but an array fails the event.
json::Json listMember(const json::Reader& event, std::string_view key) {
  // The result is a copy, so it does not depend on the reader.
  if (!event.has(key)) return json::Json::array();
  const json::Reader list = event.member(key);
  list.asArray();
  return list.value();
}

// A list member whose items must all be objects.
json::Json objectsMember(const json::Reader& event, std::string_view key) {
  // The index goes into the reader's path, so a bad third item of "windows" is reported as
  // windows[2].
  json::Json items = listMember(event, key);
  std::size_t index = 0;
  for (const json::Json& item : items) json::Reader(item, std::string(key) + "[" + std::to_string(index++) + "]").requireObject();
  return items;
}

}  // namespace

// The type is read first, then a second reader is made whose path is that type, so that errors
// name the event at fault. Members are read in the branch that needs them, and a type with no
// branch is ignored.
void MosaroController::_onEvent(const json::Json& event) {
  const json::Reader reader(event, "event");
  reader.requireObject();
  const std::string type = reader.string("type");
  const json::Reader in(event, type);

  if (type == "hotkey") {
    _onHotkey(in.integer<std::int64_t>("id"));
  } else if (type == "hotkeyHeld") {
    _onHotkeyHeld(in.integer<std::int64_t>("id"), in.boolean("held"));
  } else if (type == "tray") {
    togglePanel();
  } else if (type == "menu") {
    _onMenu(decoding::text(in, "id"));
  } else if (type == "hidden") {
    windowMode = WindowMode::hidden;
    hiddenAt = loop.now();
    notify();
  } else if (type == "screens") {
    _cancelDrag();
    _onScreensChanged();
    _refreshOverlays();
    // A monitor gone from under a window held still takes its preview: no motion comes to say so.
    _replanHeldDrop();
  } else if (type == "power") {
    // Falling asleep only raises the flag. While it is up, the windowDrag and userEdit branches
    // record which windows were moved by hand.
    if (in.boolean("asleep")) {
      screensUnsettled = true;
    } else {
      _onScreensChanged(true);
      _refreshOverlays();
    }
  } else if (type == "windowsMoved") {
    _noteFreeWindows();
  } else if (type == "trust") {
    auto held = batch();
    trusted = in.boolean("trusted");
    _refresh();
    _refreshOverlays();
    notify();
  } else if (type == "apps") {
    const std::string bundle = decoding::text(in, "bundle");
    const bool launched = in.string("event") == "launched";
    // Only a terminated app has its windows forgotten, and this happens before the refresh below.
    // A missing pid is read as 0.
    if (in.string("event") == "terminated") _forgetWindowsOf(in.integer<std::int64_t>("pid", 0));
    {
      // The inner block ends the batch before the reapply is scheduled.
      auto held = batch();
      _refresh();
      notify();
    }
    _scheduleReapply(bundle, launched);
    _refreshOverlays();
  } else if (type == "windows") {
    const std::string bundle = decoding::text(in, "bundle");
    // The member is renewed first, because the calls below work from this list.
    windows = engine.windows();
    // The editor lists and rings windows from this list: a closed one must not stay listed.
    notify();
    _correctMinimums(windows);
    _scheduleReapply(bundle);
    _refreshOverlays();
    _noteFreeWindows(windows);
  } else if (type == "grip") {
    _onGrip(event);
  } else if (type == "windowDrag") {
    // The window is noted before the drag is handled, and only if the event names both pid and
    // wid.
    if (screensUnsettled && in.has("pid") && in.has("wid")) {
      handMovedWhileUnsettled.insert(windowKey(in.integer<std::int64_t>("pid"), in.integer<std::int64_t>("wid")));
    }
    _onWindowDrag(event);
  } else if (type == "placed") {
    _onPlaced(objectsMember(in, "windows"));
  } else if (type == "liveDone") {
    _onLiveDone();
  } else if (type == "stackPick") {
    std::vector<std::int64_t> order;
    // The order is read as whole numbers before anything is picked, so one bad item fails the
    // event with nothing changed.
    for (const json::Reader& item : in.array("order")) order.push_back(item.asInteger<std::int64_t>());
    _onStackPick(decoding::text(in, "id"), decoding::text(in, "bundle"), order);
  } else if (type == "userEdit") {
    if (screensUnsettled) {
      // Items without a whole-number pid and wid are passed over here rather than failing the
      // event; _onUserEdit still receives the full list.
      for (const json::Json& window : objectsMember(in, "windows")) {
        const auto pid = window.find("pid");
        const auto wid = window.find("wid");
        if (pid != window.end() && wid != window.end() && pid->is_number_integer() && wid->is_number_integer()) {
          handMovedWhileUnsettled.insert(windowKey(pid->get<std::int64_t>(), wid->get<std::int64_t>()));
        }
      }
    }
    _onUserEdit(objectsMember(in, "windows"), in.boolean("command"));
  } else if (type == "url") {
    handleUrl(decoding::text(in, "url"));
  } else if (type == "reopen") {
    openEditor();
  } else if (type == "desktop") {
    // The drag ends before the desktop change is handled. If activeLayouts named another preset by
    // then, _cancelDrag would take the _dropDrag path instead.
    _cancelDrag();
    // A window carried to another desktop lands among that desktop's windows: list them afresh.
    dragWindows.reset();
    _onDesktopChanged();
    // The preview shows the preset of the desktop the drag is on now.
    _replanHeldDrop();
  } else if (type == "stepped") {
    _onStepped(event);
  } else if (type == "minsize") {
    learnMinSize(decoding::text(in, "bundle"), MinSize(in.number("w"), in.number("h")));
  } else if (type == "toast") {
    const std::string id = decoding::text(in, "id");
    const std::string button = decoding::text(in, "button");
    const auto found = toastHandlers.find(id);
    if (found == toastHandlers.end()) return;
    // The handler is moved out and its entry erased before it runs. It therefore answers once, and
    // it may show a toast with the same id, or drop one, without disturbing the entry in use. A
    // toast with no entry left is ignored.
    const ToastHandler handler = std::move(found->second);
    toastHandlers.erase(found);
    if (handler) handler(button);
  } else if (type == "hint") {
    // An id that names no known hint is ignored.
    if (const auto hint = gestureHintNames().find(decoding::text(in, "id"))) _gestureDone(*hint);
  } else if (type == "linkRejected") {
    _onLinkRejected();
  } else if (type == "display") {
    auto held = batch();
    displayStatus = engine.displayStatus();
    _syncTrayMenu();
    notify();
  } else if (type == "updateAvailable") {
    auto held = batch();
    const std::string version = decoding::text(in, "version");
    updateLabel = version;
    // An update with the same version as the running build would look like no update, so the build
    // is added: version 2.0 with build 7 reads "2.0 (7)".
    if (version == buildInfo.version) updateLabel = version + " (" + decoding::text(in, "build") + ")";
    _syncTrayMenu();
    notify();
  } else if (type == "updateSeen") {
    auto held = batch();
    // The label is cleared before the tray menu is synced, so that the menu is built without it.
    updateLabel.reset();
    _syncTrayMenu();
    notify();
  }
}

}  // namespace mosaro
