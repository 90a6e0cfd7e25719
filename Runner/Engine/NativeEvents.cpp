/*
 * Builds the JSON objects of the host's events and hands them back by value; nothing is sent or
 * kept here. A builder starts from typed(), which makes an object holding only "type", and adds
 * its own members. Payloads made elsewhere, as for windowDrag and grip, go through withType(),
 * which copies their members over the same starting object. Lists of windows are built apart and
 * moved into the event, in the caller's order.
 */
#include "Engine/NativeEvents.h"

#include <nlohmann/json.hpp>

namespace mosaro::host::events {
namespace {

// The name is copied into a string of its own, so the event does not depend on the memory behind
// the view.
JsonValue typed(std::string_view type) {
  JsonValue event = JsonValue::object();
  event["type"] = std::string(type);
  return event;
}

// Width comes before height: a size of 800 by 600 gives [800.0, 600.0].
JsonValue sizePair(platform::Size size) { return JsonValue::array({size.width, size.height}); }

}  // namespace

JsonValue bare(std::string_view type) { return typed(type); }

// The payload is taken by value, so putting an empty object in its place leaves the caller's copy
// alone.
JsonValue withType(JsonValue payload, std::string_view type) {
  // Only an object has keys to copy. A null, an array or a plain value is dropped whole, and the
  // event goes out with its type alone.
  if (!payload.is_object()) payload = JsonValue::object();
  JsonValue event = typed(type);
  // Copying after the type is set lets the payload's members win: {"type": "a", "id": 1} given
  // with "grip" keeps "type": "a".
  for (auto it = payload.begin(); it != payload.end(); ++it) event[it.key()] = it.value();
  return event;
}

JsonValue windows(std::int32_t pid, std::string_view bundle) {
  JsonValue e = typed("windows");
  e["pid"] = pid;
  e["bundle"] = platformText(bundle);
  return e;
}

JsonValue windowsMoved() { return typed("windowsMoved"); }

JsonValue minsize(std::string_view bundle, double width, double height) {
  JsonValue e = typed("minsize");
  e["bundle"] = platformText(bundle);
  e["w"] = width;
  e["h"] = height;
  return e;
}

// No windows still gives a "windows" member, an empty array, so a reader need not test for its
// absence.
JsonValue placed(const std::vector<PlacedWindow>& windows) {
  JsonValue e = typed("placed");
  JsonValue list = JsonValue::array();
  for (const PlacedWindow& w : windows) {
    JsonValue entry = JsonValue::object();
    entry["pid"] = w.pid;
    entry["wid"] = w.wid;
    entry["target"] = rectJSON(w.target);
    entry["frame"] = rectJSON(w.frame);
    // Written only when false; a reader has to take a missing "settled" as true.
    if (!w.settled) entry["settled"] = false;
    list.push_back(std::move(entry));
  }
  e["windows"] = std::move(list);
  return e;
}

JsonValue measured(std::int32_t pid, std::uint32_t wid) {
  JsonValue e = typed("measured");
  e["pid"] = pid;
  e["wid"] = wid;
  return e;
}

// Extends the short form, so both share one type, and the presence of "w" tells a measured size
// from a failed measurement.
JsonValue measured(std::int32_t pid, std::uint32_t wid, double w, double h, double maxW, double maxH) {
  JsonValue e = measured(pid, wid);
  e["w"] = w;
  e["h"] = h;
  e["maxW"] = maxW;
  e["maxH"] = maxH;
  return e;
}

// Sizes travel as [width, height] pairs: "min" is one pair, "grow" an array of them in the order
// given, empty when there are none.
JsonValue stepped(std::int32_t pid, std::uint32_t wid, platform::Size min, const std::vector<platform::Size>& grow) {
  JsonValue e = typed("stepped");
  e["pid"] = pid;
  e["wid"] = wid;
  e["min"] = sizePair(min);
  JsonValue list = JsonValue::array();
  for (const platform::Size& g : grow) list.push_back(sizePair(g));
  e["grow"] = std::move(list);
  return e;
}

JsonValue liveDone() { return typed("liveDone"); }

JsonValue windowDrag(JsonValue payload) { return withType(std::move(payload), "windowDrag"); }

// "command" belongs to the event as a whole and is not repeated in the window entries.
JsonValue userEdit(const std::vector<EditedWindow>& windows, bool command) {
  JsonValue e = typed("userEdit");
  JsonValue list = JsonValue::array();
  for (const EditedWindow& w : windows) {
    JsonValue entry = JsonValue::object();
    entry["pid"] = w.pid;
    entry["wid"] = w.wid;
    entry["bundle"] = platformText(w.bundle);
    entry["frame"] = rectJSON(w.frame);
    list.push_back(std::move(entry));
  }
  e["windows"] = std::move(list);
  e["command"] = command;
  return e;
}

JsonValue apps(std::string_view event, std::int32_t pid, std::string_view bundle) {
  JsonValue e = typed("apps");
  e["event"] = std::string(event);
  e["pid"] = pid;
  e["bundle"] = platformText(bundle);
  return e;
}

JsonValue trust(bool trusted) {
  JsonValue e = typed("trust");
  e["trusted"] = trusted;
  return e;
}

JsonValue power(bool asleep) {
  JsonValue e = typed("power");
  e["asleep"] = asleep;
  return e;
}

JsonValue screens() { return typed("screens"); }
JsonValue display() { return typed("display"); }
JsonValue desktop() { return typed("desktop"); }

JsonValue hotkey(std::int64_t id) {
  JsonValue e = typed("hotkey");
  e["id"] = id;
  return e;
}

// Has a type apart from "hotkey", so a change in whether a key works is not taken for a press of
// the same id.
JsonValue hotkeyHeld(std::int64_t id, bool held) {
  JsonValue e = typed("hotkeyHeld");
  e["id"] = id;
  e["held"] = held;
  return e;
}

JsonValue grip(JsonValue payload) { return withType(std::move(payload), "grip"); }

// "order" becomes a JSON array of integers in the sequence of the vector; an empty vector gives an
// empty array.
JsonValue stackPick(std::string_view id, std::string_view bundle, const std::vector<std::uint32_t>& order) {
  JsonValue e = typed("stackPick");
  e["id"] = platformText(id);
  e["bundle"] = platformText(bundle);
  e["order"] = order;
  return e;
}

JsonValue toast(std::string_view id, std::string_view button) {
  JsonValue e = typed("toast");
  e["id"] = platformText(id);
  e["button"] = platformText(button);
  return e;
}

JsonValue hint(std::string_view id) {
  JsonValue e = typed("hint");
  e["id"] = platformText(id);
  return e;
}

JsonValue hidden() { return typed("hidden"); }
JsonValue reopen() { return typed("reopen"); }

// Inside the body `url` means the parameter, which hides the function of the same name.
JsonValue url(std::string_view url) {
  JsonValue e = typed("url");
  e["url"] = platformText(url);
  return e;
}

JsonValue linkRejected(std::string_view command) {
  JsonValue e = typed("linkRejected");
  e["command"] = platformText(command);
  return e;
}

JsonValue tray() { return typed("tray"); }

JsonValue menu(std::string_view id) {
  JsonValue e = typed("menu");
  e["id"] = platformText(id);
  return e;
}

// Both members are text, so a build of 12 arrives as "12" and not as a number.
JsonValue updateAvailable(std::string_view version, std::string_view build) {
  JsonValue e = typed("updateAvailable");
  e["version"] = platformText(version);
  e["build"] = platformText(build);
  return e;
}

JsonValue updateSeen() { return typed("updateSeen"); }

}  // namespace mosaro::host::events
