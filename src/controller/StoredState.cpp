/*
 * Converts the run-time state to JSON and back. Writing emits all four members, even empty ones,
 * in the shapes that reading expects. Reading takes each member and each entry on its own, so one
 * bad value costs only itself and adds a line to the caller's problem list. Those lines quote keys
 * as they stand in the input, while stored keys and texts go through decoding::repaired.
 */
#include "controller/StoredState.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "json/Reader.h"
#include "model/Decoding.h"

namespace mosaro {
namespace {

using json::Json;

// The member when it is an object; a missing or null one is empty without a problem.
const Json* objectMember(const Json& state, const char* name, std::vector<std::string>& problems) {
  // Lets a null state through as one whose members are all absent.
  if (!state.is_object()) return nullptr;
  const auto found = state.find(name);
  if (found == state.end() || found->is_null()) return nullptr;
  if (!found->is_object()) {
    problems.push_back(std::string(name) + ": expected an object");
    return nullptr;
  }
  // Points into the state, so it is valid only while that lives unchanged.
  return &*found;
}

// With {"a": "p1", "b": 5} under "active", a is stored and b is reported as "active.b: expected a
// string".
void readTexts(const Json& state, const char* name, OrderedMap<std::string>& out, std::vector<std::string>& problems) {
  const Json* member = objectMember(state, name, problems);
  if (!member) return;
  for (const auto& [key, value] : member->items()) {
    if (!value.is_string()) {
      problems.push_back(std::string(name) + "." + key + ": expected a string");
      continue;
    }
    out.set(decoding::repaired(key), decoding::repaired(value.get<std::string>()));
  }
}

// Starts from an explicit object, as a default Json is null and an empty map would be written as
// null.
Json textsJson(const OrderedMap<std::string>& map) {
  Json out = Json::object();
  for (const auto& [key, value] : map) out[key] = value;
  return out;
}

}  // namespace

Json StoredState::toJson() const {
  Json out = Json::object();
  out["active"] = textsJson(active);
  out["lastActive"] = textsJson(lastActive);
  Json desktopKeys = Json::object();
  // A preset without a desktop key is written as null rather than left out, so the entry itself
  // survives the round trip.
  for (const auto& [id, key] : desktops) desktopKeys[id] = key ? Json(*key) : Json(nullptr);
  out["desktops"] = std::move(desktopKeys);
  Json notes = Json::object();
  for (const auto& [note, list] : freeWindows) {
    // An explicit array, so an empty list becomes []; fromJson would report null here as a
    // problem.
    Json items = Json::array();
    for (const FreeWindow& window : list) items.push_back(window.toJson());
    notes[note] = std::move(items);
  }
  out["freeWindows"] = std::move(notes);
  return out;
}

StoredState StoredState::fromJson(const Json& state, std::vector<std::string>& problems) {
  StoredState out;
  // Null counts as an empty state without a problem; another non-object is reported and yields the
  // empty state.
  if (!state.is_object() && !state.is_null()) {
    problems.push_back("expected an object");
    return out;
  }
  readTexts(state, "active", out.active, problems);
  readTexts(state, "lastActive", out.lastActive, problems);
  if (const Json* member = objectMember(state, "desktops", problems)) {
    for (const auto& [id, key] : member->items()) {
      // Unlike a null member, a null entry is kept: it means the preset is listed with no desktop.
      if (key.is_null()) {
        out.desktops.set(decoding::repaired(id), std::nullopt);
      } else if (key.is_string()) {
        out.desktops.set(decoding::repaired(id), decoding::repaired(key.get<std::string>()));
      } else {
        problems.push_back("desktops." + id + ": expected a string or null");
      }
    }
  }
  if (const Json* member = objectMember(state, "freeWindows", problems)) {
    for (const auto& [note, list] : member->items()) {
      const std::string path = "freeWindows." + note;
      if (!list.is_array()) {
        problems.push_back(path + ": expected an array");
        continue;
      }
      std::vector<FreeWindow> windows;
      std::size_t index = 0;
      for (const Json& item : list) {
        // The index advances before the item is read, so skipped items still count and the third
        // is always named [2].
        const json::Reader reader(item, path + "[" + std::to_string(index++) + "]");
        // Inside the loop, so a window that fails to read does not take the rest of its list with
        // it.
        try {
          reader.requireObject();
          FreeWindow window = FreeWindow::fromJson(reader);
          const Bounds& f = window.frame;
          if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.w) || !std::isfinite(f.h)) {
            reader.fail("frame: not a finite number");
          }
          windows.push_back(std::move(window));
        } catch (const std::exception& error) {
          problems.push_back(error.what());
        }
      }
      // Set even if every window was skipped, which leaves the note with an empty list.
      out.freeWindows.set(decoding::repaired(note), std::move(windows));
    }
  }
  return out;
}

}  // namespace mosaro
