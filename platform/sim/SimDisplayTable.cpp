/*
 * Keeps a simulated display table in memory or in a JSON file and serves the displays interface
 * from it. Queries take a fresh copy through read(); writes go through change(), which runs an
 * edit on a copy and then stores the result. A configuration checks each request against the
 * stored table when it is made, queues the matching edit, and applies the queue in one change()
 * when completed. The script stored beside the displays can make beginning, requesting or
 * completing fail. The table is held by reference, so it must outlive SimTableDisplays and the
 * configurations begun on it.
 */
#include "platform/sim/SimDisplayTable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

namespace mosaro::platform::sim {
namespace {

using Json = nlohmann::ordered_json;

// The system's answer to a request naming a display or mode it does not have.
constexpr std::int32_t kIllegalArgument = 1001;
// Its answer when it cannot do what it was asked (here: the table's file cannot be written).
constexpr std::int32_t kFailure = 1000;
constexpr const char* kTableKey = "displays";
constexpr const char* kScriptKey = "script";

// Leaves `into` untouched unless the member is a number T can hold, so the caller's default
// survives. For a std::uint32_t, -1 fails the range check and 2.5 is not a JSON integer; neither
// is rounded or clamped.
template <class T>
void readNumber(const Json& object, const char* key, T& into) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return;
  if constexpr (std::is_integral_v<T>) {
    if (!it->is_number_integer()) return;
    const auto value = it->get<std::int64_t>();
    if (value < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        value > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
      return;
    into = static_cast<T>(value);
  } else {
    const double value = it->get<double>();
    if (std::isfinite(value)) into = value;
  }
}

void readBool(const Json& object, const char* key, bool& into) {
  const auto it = object.find(key);
  if (it != object.end() && it->is_boolean()) into = it->get<bool>();
}

void readText(const Json& object, const char* key, std::string& into) {
  const auto it = object.find(key);
  if (it != object.end() && it->is_string()) into = it->get<std::string>();
}

Json modeJson(const DisplayMode& m) {
  // nlohmann turns a braced list into an object when each element is a pair starting with a
  // string; otherwise it would become an array.
  return Json{{"id", m.id},          {"w", m.width},  {"h", m.height},
              {"pw", m.pixelWidth},  {"ph", m.pixelHeight}, {"hz", m.refreshRate},
              {"usable", m.usableForDesktop}};
}

DisplayMode modeFromJson(const Json& json) {
  DisplayMode m;
  readNumber(json, "id", m.id);
  readNumber(json, "w", m.width);
  readNumber(json, "h", m.height);
  readNumber(json, "pw", m.pixelWidth);
  readNumber(json, "ph", m.pixelHeight);
  readNumber(json, "hz", m.refreshRate);
  readBool(json, "usable", m.usableForDesktop);
  return m;
}

// Numbers rows from one past the highest id in use, so gaps are not refilled: ids 0, 3, 0 become
// 4, 3, 5. Rows that already have an id keep it.
void giveIds(SimDisplayState& state) {
  std::uint32_t next = 1;
  for (const SimDisplay& d : state.displays) next = std::max(next, d.id + 1);
  for (SimDisplay& d : state.displays) {
    if (d.id == 0) d.id = next++;
  }
}

// The first row wins if an id occurs twice. The pointer is good only until the displays vector
// grows, shrinks or is replaced.
SimDisplay* rowOf(SimDisplayState& state, std::uint32_t id) {
  for (SimDisplay& d : state.displays) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

}  // namespace

const DisplayMode* SimDisplay::mode(std::int32_t modeId) const {
  for (const DisplayMode& m : modes) {
    if (m.id == modeId) return &m;
  }
  return nullptr;
}

Json toJson(const SimDisplayState& state) {
  Json displays = Json::array();
  for (const SimDisplay& d : state.displays) {
    Json row = Json::object();
    row["id"] = d.id;
    // A missing uuid is written as null, which the reader skips as a non-string, so it stays
    // missing after a round trip.
    row["uuid"] = d.uuid ? Json(*d.uuid) : Json(nullptr);
    row["connector"] = d.connector;
    row["builtin"] = d.builtin;
    row["connected"] = d.connected;
    row["lit"] = d.lit;
    row["asleep"] = d.asleep;
    row["vendor"] = d.vendor;
    row["model"] = d.model;
    Json modes = Json::array();
    for (const DisplayMode& m : d.modes) modes.push_back(modeJson(m));
    row["modes"] = std::move(modes);
    row["currentMode"] = d.currentMode;
    // Absent attributes leave the key out, while an empty map is written as {}; the two compare as
    // different states and must stay apart in the file.
    if (d.attributes) {
      Json attributes = Json::object();
      for (const auto& [key, value] : *d.attributes) attributes[key] = value;
      row["attributes"] = std::move(attributes);
    }
    displays.push_back(std::move(row));
  }
  const SimDisplayScript& s = state.script;
  return Json{{kTableKey, std::move(displays)},
              {kScriptKey,
               {{"canSwitch", s.canSwitch},
                {"refuseBegin", s.refuseBegin},
                {"refuseRequests", s.refuseRequests},
                {"refusalCode", s.refusalCode},
                {"completeCode", s.completeCode}}}};
}

SimDisplayState simDisplayStateFromJson(const Json& json) {
  SimDisplayState state;
  if (!json.is_object()) return state;
  if (const auto list = json.find(kTableKey); list != json.end() && list->is_array()) {
    for (const Json& row : *list) {
      if (!row.is_object()) continue;
      SimDisplay d;
      readNumber(row, "id", d.id);
      if (const auto uuid = row.find("uuid"); uuid != row.end() && uuid->is_string()) d.uuid = uuid->get<std::string>();
      readText(row, "connector", d.connector);
      readBool(row, "builtin", d.builtin);
      readBool(row, "connected", d.connected);
      readBool(row, "lit", d.lit);
      readBool(row, "asleep", d.asleep);
      readNumber(row, "vendor", d.vendor);
      readNumber(row, "model", d.model);
      if (const auto modes = row.find("modes"); modes != row.end() && modes->is_array()) {
        for (const Json& m : *modes) {
          if (m.is_object()) d.modes.push_back(modeFromJson(m));
        }
      }
      readNumber(row, "currentMode", d.currentMode);
      if (const auto attributes = row.find("attributes"); attributes != row.end() && attributes->is_object()) {
        d.attributes.emplace();
        // A value that is not a string is kept as its JSON text: 5 becomes "5", and is written
        // back as a string once the table is next saved.
        for (const auto& [key, value] : attributes->items()) {
          (*d.attributes)[key] = value.is_string() ? value.get<std::string>() : value.dump();
        }
      }
      state.displays.push_back(std::move(d));
    }
  }
  if (const auto script = json.find(kScriptKey); script != json.end() && script->is_object()) {
    SimDisplayScript& s = state.script;
    readBool(*script, "canSwitch", s.canSwitch);
    readBool(*script, "refuseBegin", s.refuseBegin);
    readNumber(*script, "refuseRequests", s.refuseRequests);
    readNumber(*script, "refusalCode", s.refusalCode);
    readNumber(*script, "completeCode", s.completeCode);
  }
  giveIds(state);
  return state;
}

// --- The table

std::unique_ptr<SimDisplayTable> SimDisplayTable::inFile(const std::string& path, std::string& error) {
  static constexpr std::string_view suffix = ".json";
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // For "/tmp/t.json" the folder is "/tmp" and the name "t.json". A file directly under the root
  // leaves the folder empty and is refused, as is a bare ".json", which would give an empty
  // domain.
  if (folder.empty() || !name.ends_with(suffix) || name.size() == suffix.size()) {
    error = "the display table \"" + path + "\" is not an absolute path to a .json file";
    return nullptr;
  }
  auto table = std::make_unique<SimDisplayTable>();
  table->file_.emplace(folder);
  table->domain_ = name.substr(0, name.size() - suffix.size());
  // Mapping the domain back to a file must give the same path; otherwise reads and writes would go
  // to a file other than the one asked for.
  if (table->file_->fileOf(table->domain_) != path) {
    error = "the display table's name \"" + name + "\" holds characters other than letters, digits, '.', '-' and '_'";
    return nullptr;
  }
  table->path_ = path;
  return table;
}

SimDisplayState SimDisplayTable::read() const {
  if (file_) return simDisplayStateFromJson(file_->domain(domain_));
  std::lock_guard lock(mutex_);
  return memory_;
}

SimDisplayState SimDisplayTable::change(const std::function<void(SimDisplayState&)>& edit) {
  if (file_) {
    SimDisplayState result;
    file_->update(domain_, [&](Json& object) {
      result = simDisplayStateFromJson(object);
      // Taken after parsing, which already fills defaults and hands out ids, so those repairs
      // alone do not count as a change. Only what `edit` does, including ids for rows it adds,
      // causes a write.
      const SimDisplayState before = result;
      edit(result);
      giveIds(result);
      // A file another program wrote by hand is written again only when something changed.
      if (result == before) return false;
      // Replaces the whole object, so members that toJson() does not write are dropped from the
      // file at the first real change.
      object = toJson(result);
      return true;
    });
    return result;
  }
  // The mutex is not recursive and is held while `edit` runs, so an edit must not call read() or
  // change() on the same table. Working on a copy leaves memory_ as it was if `edit` throws.
  std::lock_guard lock(mutex_);
  SimDisplayState state = memory_;
  edit(state);
  giveIds(state);
  memory_ = state;
  return state;
}

std::vector<OnlineDisplay> onlineDisplaysOf(const SimDisplayState& state) {
  std::vector<OnlineDisplay> out;
  for (const SimDisplay& d : state.displays) {
    if (!d.online()) continue;
    OnlineDisplay o;
    o.id = d.id;
    o.connector = d.connector;
    o.builtin = d.builtin;
    o.uuid = d.uuid;
    o.vendor = d.vendor;
    o.model = d.model;
    o.asleep = d.asleep;
    // A currentMode that names no listed mode, such as 0 for none, leaves the default in place.
    if (const DisplayMode* m = d.mode(d.currentMode)) o.currentMode = *m;
    out.push_back(std::move(o));
  }
  return out;
}

// --- One configuration: requests are checked when made and applied together when completed.

class SimDisplayConfiguration final : public DisplayConfiguration {
 public:
  SimDisplayConfiguration(SimDisplayTable& table, std::function<void()> changed)
      : table_(table), changed_(std::move(changed)) {
    ++table_.open_;
  }
  ~SimDisplayConfiguration() override { cancel(); }

  // Switching on a display that is unknown or unplugged answers 0 but queues nothing; switching
  // one off in that state is an illegal argument.
  std::int32_t setEnabled(std::uint32_t display, bool enabled) override {
    return request([&](SimDisplayState& state) -> std::int32_t {
      const SimDisplay* row = rowOf(state, display);
      if (!row || !row->connected) return enabled ? 0 : kIllegalArgument;
      // Captures the id by value and looks the row up again, because this runs at complete(), on a
      // newly read state in which the row may be gone or unplugged.
      edits_.push_back([display, enabled](SimDisplayState& s) {
        if (SimDisplay* d = rowOf(s, display); d && d->connected) d->lit = enabled;
      });
      return 0;
    });
  }

  // Checks against the stored table, not the requests queued so far: a dark display switched on
  // earlier in this same configuration is still not online here, so its mode request is refused.
  std::int32_t setMode(std::uint32_t display, std::int32_t modeId) override {
    return request([&](SimDisplayState& state) -> std::int32_t {
      const SimDisplay* row = rowOf(state, display);
      if (!row || !row->online() || !row->mode(modeId)) return kIllegalArgument;
      edits_.push_back([display, modeId](SimDisplayState& s) {
        if (SimDisplay* d = rowOf(s, display); d && d->mode(modeId)) d->currentMode = modeId;
      });
      return 0;
    });
  }

  std::int32_t complete(ConfigurationScope) override {
    if (!open_) return kIllegalArgument;
    std::int32_t code = 0;
    bool changed = false;
    try {
      table_.change([&](SimDisplayState& state) {
        code = state.script.completeCode;
        // A scripted failure leaves the state alone, yet the configuration still ends below and
        // cannot be completed again.
        if (code != 0) return;
        const SimDisplayState before = state;
        for (const auto& edit : edits_) edit(state);
        changed = !(before == state);
      });
    } catch (const defaults::DefaultsError&) {
      code = kFailure;
    }
    // Ends first, so the callback finds this configuration no longer counted as open. The table's
    // lock is released by then too, so the callback may read or change the table.
    end();
    if (changed && changed_) changed_();
    return code;
  }

  void cancel() override { end(); }

 private:
  // Runs a check inside change() so that using up a scripted refusal is stored with the table.
  // With refuseRequests at 2, two requests get refusalCode without being checked, the counter
  // drops to 0, and the third is checked normally.
  std::int32_t request(const std::function<std::int32_t(SimDisplayState&)>& check) {
    if (!open_) return kIllegalArgument;
    std::int32_t code = 0;
    const std::size_t edits = edits_.size();
    try {
      table_.change([&](SimDisplayState& state) {
        if (state.script.refuseRequests > 0) {
          --state.script.refuseRequests;
          code = state.script.refusalCode;
          return;
        }
        code = check(state);
      });
    } catch (const defaults::DefaultsError&) {
      // The check may have queued its edit before the write failed; cutting the queue back keeps a
      // request that answered failure from being applied later.
      edits_.resize(edits);
      code = kFailure;
    }
    return code;
  }

  void end() {
    // The exchange lets the count drop once, however often this runs: complete() followed by the
    // destructor's cancel() takes off one, matching the constructor.
    if (std::exchange(open_, false)) --table_.open_;
    edits_.clear();
  }

  SimDisplayTable& table_;
  std::function<void()> changed_;
  bool open_ = true;
  std::vector<std::function<void(SimDisplayState&)>> edits_;
};

// --- The contract over a table

SimTableDisplays::SimTableDisplays(SimDisplayTable& table, std::function<void()> changed)
    : table_(table), changed_(std::move(changed)) {}

SimTableDisplays::~SimTableDisplays() = default;

bool SimTableDisplays::canSwitchDisplays() { return table_.read().script.canSwitch; }

std::vector<OnlineDisplay> SimTableDisplays::onlineDisplays() { return onlineDisplaysOf(table_.read()); }

std::optional<std::vector<DisplayMode>> SimTableDisplays::modes(std::uint32_t display) {
  const SimDisplayState state = table_.read();
  for (const SimDisplay& d : state.displays) {
    // An online display without modes answers nothing rather than an empty list, the same as an
    // unknown or dark one.
    if (d.id == display && d.online() && !d.modes.empty()) return d.modes;
  }
  return std::nullopt;
}

std::optional<std::vector<Framebuffer>> SimTableDisplays::framebuffers() {
  std::vector<Framebuffer> out;
  // Asks for connected, not online, so displays switched off are listed too. The loop keeps the
  // temporary state alive because its range is a direct member of it.
  for (const SimDisplay& d : table_.read().displays) {
    if (d.connected) out.push_back({!d.builtin, d.attributes});
  }
  return out;
}

std::unique_ptr<DisplayConfiguration> SimTableDisplays::beginConfiguration() {
  if (table_.read().script.refuseBegin) return nullptr;
  return std::make_unique<SimDisplayConfiguration>(table_, changed_);
}

Subscription SimTableDisplays::onReconfigured(std::function<void(const DisplayChange&)> handler) {
  return handlers_.add(std::move(handler));
}

void SimTableDisplays::announce(const std::vector<DisplayChange>& changes) { handlers_.tell(changes); }

}  // namespace mosaro::platform::sim
