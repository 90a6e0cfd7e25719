#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/HostJson.h"
#include "platform/Geometry.h"

// Every native event the host raises, one builder per type. Each gives the whole JSON object with its
// "type" first; "integer" members are JSON integers, the others floating-point numbers.
namespace mosaro::host::events {

inline constexpr std::array<std::string_view, 29> kTypes = {
    "windows", "windowsMoved", "minsize", "placed", "measured", "stepped", "liveDone", "windowDrag", "userEdit",
    "apps", "trust", "power", "screens", "display", "desktop", "hotkey", "hotkeyHeld", "grip", "stackPick", "toast", "hint",
    "hidden", "reopen", "url", "linkRejected", "tray", "menu", "updateAvailable", "updateSeen"};

// An event with no member but its type.
JsonValue bare(std::string_view type);
// A component's payload with "type" added; a "type" the payload already holds wins.
JsonValue withType(JsonValue payload, std::string_view type);

struct PlacedWindow {
  std::int32_t pid = 0;
  std::uint32_t wid = 0;
  platform::Rect target;
  platform::Rect frame;
  // False for a window whose move was not answered in time: its frame may not be the last word yet.
  bool settled = true;
};

struct EditedWindow {
  std::int32_t pid = 0;
  std::uint32_t wid = 0;
  std::string bundle;
  platform::Rect frame;
};

JsonValue windows(std::int32_t pid, std::string_view bundle);
JsonValue windowsMoved();
JsonValue minsize(std::string_view bundle, double width, double height);
// A window that did not settle in time carries "settled": false; the others carry no such member.
JsonValue placed(const std::vector<PlacedWindow>& windows);
// Without a size: the measurement failed.
JsonValue measured(std::int32_t pid, std::uint32_t wid);
JsonValue measured(std::int32_t pid, std::uint32_t wid, double w, double h, double maxW, double maxH);
JsonValue stepped(std::int32_t pid, std::uint32_t wid, platform::Size min, const std::vector<platform::Size>& grow);
JsonValue liveDone();
JsonValue windowDrag(JsonValue payload);
JsonValue userEdit(const std::vector<EditedWindow>& windows, bool command);
// `event` is "launched" or "terminated".
JsonValue apps(std::string_view event, std::int32_t pid, std::string_view bundle);
JsonValue trust(bool trusted = true);
JsonValue power(bool asleep);
JsonValue screens();
JsonValue display();
JsonValue desktop();
JsonValue hotkey(std::int64_t id);
// A registered key another program took at a keyboard change (false), or that works again (true).
JsonValue hotkeyHeld(std::int64_t id, bool held);
JsonValue grip(JsonValue payload);
JsonValue stackPick(std::string_view id, std::string_view bundle, const std::vector<std::uint32_t>& order);
JsonValue toast(std::string_view id, std::string_view button);
JsonValue hint(std::string_view id);
JsonValue hidden();
JsonValue reopen();
JsonValue url(std::string_view url);
JsonValue linkRejected(std::string_view command);
JsonValue tray();
JsonValue menu(std::string_view id);
JsonValue updateAvailable(std::string_view version, std::string_view build);
JsonValue updateSeen();

}  // namespace mosaro::host::events
