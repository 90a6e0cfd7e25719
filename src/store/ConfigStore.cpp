#include "store/ConfigStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <span>
#include <string_view>
#include <unordered_map>

#include "common/FileRead.h"
#include "common/FreeMemory.h"
#include "common/InRuns.h"
#include "json/Reader.h"
#include "model/ConfigSnapshot.h"
#include "model/ZoneNode.h"

namespace mosaro {
namespace {

constexpr const char* kConfigFile = "config.json";
constexpr const char* kDraftsFile = "drafts.json";
constexpr const char* kUsageFile = "usage.json";
constexpr const char* kStateFile = "state.json";
constexpr const char* kDumpFile = "dump.json";
// From this many presets a save's copies and texts take megabytes, which go back to the system after it.
constexpr std::size_t kManyPresets = 1000;
// A save copies and writes that many presets on up to this many threads.
constexpr unsigned kMostSavingThreads = 4;

// A preset of about this much (its nodes and the applications its zones claim) times kManyPresets
// fills one copying run.
constexpr std::size_t kTypicalPresetWeight = 12;

// What copying a preset costs, counted in nodes and claimed applications.
std::size_t copyWeight(const LayoutNode& node) {
  if (const ZoneNode* zone = node.asZone()) return 1 + zone->apps.size();
  std::size_t weight = 1;
  for (const NodePtr& child : node.asSplit()->children) {
    if (child) weight += copyWeight(*child);
  }
  return weight;
}

// How many presets make a run of the save's copy: kManyPresets typical ones, fewer big ones, so that a
// thousand presets of deep trees are copied side by side too (one run of them held the loop a quarter of
// a second at each save).
std::size_t presetsPerCopyRun(const std::vector<Layout>& presets) {
  std::size_t weight = 0;
  for (const Layout& layout : presets) weight += layout.root ? copyWeight(*layout.root) : 1;
  if (weight == 0) return kManyPresets;
  const std::size_t perRun = kManyPresets * kTypicalPresetWeight * presets.size() / weight;
  return std::clamp<std::size_t>(perRun, 1, kManyPresets);
}

// Work that fails before it is queued still answers through a completion.
template <class T>
Pending<T> failedNow(Loop& loop) {
  return failedWith<T>(std::current_exception(), &loop);
}

// Reasons come from the system and the parser; a log line stays one short line whatever they hold.
std::string shortReason(std::string_view why) {
  constexpr std::size_t kMost = 300;
  std::string out;
  for (char c : why.substr(0, kMost)) out.push_back(c == '\n' || c == '\r' ? ' ' : c);
  if (why.size() > kMost) out += "...";
  return out;
}

std::string sizeInMiB(std::size_t bytes) {
  const std::size_t mebibyte = std::size_t{1} << 20;
  return std::to_string((bytes + mebibyte - 1) / mebibyte) + " MiB";
}

// A text the reader of the next start would refuse is never written.
void requireReadable(const std::string& name, std::size_t size) {
  if (size <= files::limit::dataFile) return;
  throw StoreError(name + " would be " + sizeInMiB(size) + ", more than the " +
                   sizeInMiB(files::limit::dataFile) + " a start can read: not written");
}

bool isNewPreset(const json::Json& entry) {
  if (!entry.is_object()) return false;
  const auto found = entry.find("new");
  return found != entry.end() && found->is_boolean() && found->get<bool>();
}

// config.json is written indented, or compact where the indented text would be too large to read
// back: deep zone trees are mostly indentation (a tree 20 levels deep, ten times its compact size).
enum class Form { indented, compact };

// A preset as the element of the top-level "layouts" list it becomes: indented, four spaces in, on lines
// of its own; compact, as it is.
void appendElement(std::string& elements, const json::Json& preset, Form form) {
  if (form == Form::compact) {
    if (!elements.empty()) elements += ',';
    elements += json::dumpCompact(preset);
    return;
  }
  const std::string text = json::dumpIndented(preset);
  if (!elements.empty()) elements += ",\n";
  elements += "    ";
  // Strings never hold a line break of their own (it is escaped), so every one starts a line.
  std::size_t from = 0;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
    elements.append(text, from, at + 1 - from);
    elements += "    ";
    from = at + 1;
  }
  elements.append(text, from);
}

// The current form of a preset with a draft as a member of drafts.json after the one before it:
// `,"id":{...}`.
struct DraftText {
  std::string_view id;
  std::string member;
};

// One run of presets as text: the kept forms as elements of config.json's list, joined, and the
// presets with a draft in order (an id may come more than once).
struct PresetTexts {
  std::string kept;
  std::vector<DraftText> drafts;
};

PresetTexts presetTexts(const std::vector<Layout>& presets,
                        const std::unordered_map<std::string_view, const json::Json*>& draftOf, const WriteTurn& turn,
                        Form form) {
  // Each preset becomes text as soon as its tree is made: tens of thousands of trees held at once took
  // most of a save's time in allocating them.
  PresetTexts out;
  for (const Layout& layout : presets) {
    turn.stopIfReplaced();
    const json::Json preset = layout.toJson();
    const auto found = draftOf.find(layout.id);
    if (found == draftOf.end()) {
      appendElement(out.kept, preset, form);
      continue;
    }
    if (!isNewPreset(*found->second)) appendElement(out.kept, *found->second, form);
    std::string member = "," + json::dumpCompact(json::Json(layout.id));
    member += ':';
    member += json::dumpCompact(preset);
    out.drafts.push_back({layout.id, std::move(member)});
  }
  return out;
}

// The indented settings, whose "layouts" is an empty list, with `elements` in it: the text
// dumpIndented() makes of the whole configuration.
std::string withLayouts(std::string settings, const std::string& elements) {
  if (elements.empty()) return settings;
  // A top-level member's name is the only text that follows a line break and two spaces.
  const std::string_view member = "\n  \"layouts\": []";
  const std::size_t at = settings.find(member);
  if (at == std::string::npos) throw json::EncodeError("layouts: missing from the settings");
  std::string list = "[\n";
  list.reserve(elements.size() + 8);
  list += elements;
  list += "\n  ]";
  settings.replace(at + member.size() - 2, 2, list);
  return settings;
}

// The compact settings with `elements` as their "layouts": the text dumpCompact() makes of the whole
// configuration. Built member by member, so no text inside a value can be taken for the list.
std::string withLayoutsCompact(const json::Json& settings, const std::string& elements) {
  std::string out = "{";
  for (const auto& [key, value] : settings.items()) {
    if (out.size() > 1) out += ',';
    out += json::dumpCompact(json::Json(key));
    out += ':';
    if (key == "layouts") {
      out += '[';
      out += elements;
      out += ']';
    } else {
      out += json::dumpCompact(value);
    }
  }
  out += '}';
  return out;
}

// drafts.json in pieces, as dumpCompact() makes the object of these members: none for no member.
std::vector<std::string_view> objectPieces(const std::vector<std::string_view>& members) {
  if (members.empty()) return {};
  std::vector<std::string_view> pieces;
  pieces.reserve(members.size() + 2);
  pieces.push_back("{");
  for (std::string_view member : members) pieces.push_back(pieces.size() == 1 ? member.substr(1) : member);
  pieces.push_back("}");
  return pieces;
}

std::size_t sizeOf(const std::vector<std::string_view>& pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  return size;
}

}  // namespace

ConfigStore::ConfigStore(DataFolder folder, Loop& loop, std::unique_ptr<JobRunner> writer,
                         std::unique_ptr<JobRunner> reader)
    : folder_(std::move(folder)),
      loop_(loop),
      writer_(std::move(writer)),
      reader_(std::move(reader)),
      queue_(*writer_, &loop_) {}

ConfigStore::~ConfigStore() {
  // Loads may still queue a save, so the reader finishes first.
  reader_.reset();
  writer_.reset();
}

std::unique_ptr<ConfigStore> ConfigStore::defaultLocation(Loop& loop) {
  return std::make_unique<ConfigStore>(DataFolder::inHome(), loop, std::make_unique<WorkerThread>(),
                                       std::make_unique<WorkerThread>());
}

Completion ConfigStore::_inTurn(std::function<void()> job) { return queue_.inTurn(std::move(job)); }

Completion ConfigStore::_inTurn(const std::string& file, std::function<void(const WriteTurn&)> job) {
  return queue_.inTurn(file, std::move(job));
}

template <class T>
Pending<T> ConfigStore::_read(std::function<T()> read) {
  Promise<T> promise(&loop_);
  reader_->run([promise, read = std::move(read)]() mutable {
    try {
      promise.fulfil(read());
    } catch (...) {
      promise.fail(std::current_exception());
    }
  });
  return promise.pending();
}

Completion ConfigStore::save(const MosaroConfig& config) { return save(config, json::Json()); }

Completion ConfigStore::save(const MosaroConfig& config, json::Json drafts) {
  try {
    // Serialising tens of thousands of presets takes a second: the loop only copies them, the writer
    // turns the copies into text.
    json::Json tree = settingsJson(config);
    // The loop waits for the copy, a quit among others: many presets are copied side by side.
    std::vector<std::vector<Layout>> copies(kMostSavingThreads);
    copies.resize(inRuns(config.layouts.size(), presetsPerCopyRun(config.layouts), kMostSavingThreads,
                         [&](std::size_t run, std::size_t from, std::size_t to) {
                           copies[run].reserve(to - from);
                           for (std::size_t i = from; i < to; ++i) copies[run].push_back(snapshotOf(config.layouts[i]));
                         }));
    auto presets = std::make_shared<std::vector<std::vector<Layout>>>(std::move(copies));
    json::Json copied = drafts.is_null() ? json::Json::object() : std::move(drafts);
    if (!copied.is_object()) throw json::EncodeError("drafts: expected an object");
    // Each save writes the whole configuration with its drafts: a newer one makes an older one moot.
    const bool large = config.layouts.size() + copied.size() >= kManyPresets;
    return _inTurn(kConfigFile, [this, tree = std::move(tree), presets, copied = std::move(copied), large](
                                    const WriteTurn& turn) mutable {
      turn.stopIfReplaced();
      _write(tree, *presets, copied, turn);
      if (large) {
        presets->clear();
        presets->shrink_to_fit();
        copied = json::Json();
        returnFreeMemory();
      }
    });
  } catch (...) {
    return failedNow<Done>(loop_);
  }
}

void ConfigStore::_write(const json::Json& settings, const std::vector<std::vector<Layout>>& presets,
                         const json::Json& drafts, const WriteTurn& turn) {
  // Looked up by id, so that many presets with drafts are written in linear time.
  std::unordered_map<std::string_view, const json::Json*> draftOf;
  draftOf.reserve(drafts.size());
  for (const auto& [id, entry] : drafts.get_ref<const json::Json::object_t&>()) draftOf.emplace(id, &entry);
  // Tens of thousands of presets take a second to become text on one core, and a quit waits for the
  // save: the runs copied side by side are made into text side by side, and joined in order.
  const auto texts = [&](Form form) {
    std::vector<PresetTexts> parts(presets.size());
    inRuns(presets.size(), 1, kMostSavingThreads, [&](std::size_t, std::size_t from, std::size_t to) {
      for (std::size_t run = from; run < to; ++run) parts[run] = presetTexts(presets[run], draftOf, turn, form);
    });
    return parts;
  };
  std::vector<PresetTexts> parts = texts(Form::indented);
  std::string kept;
  std::vector<std::string_view> collected;
  std::unordered_map<std::string_view, std::size_t> collectedAt;  // a repeated id keeps its first place
  for (PresetTexts& part : parts) {
    if (!part.kept.empty()) {
      if (!kept.empty()) kept += ",\n";
      kept += part.kept;
      std::string().swap(part.kept);
    }
    for (const DraftText& draft : part.drafts) {
      const auto [at, added] = collectedAt.try_emplace(draft.id, collected.size());
      if (added) {
        collected.push_back(draft.member);
      } else {
        collected[at->second] = draft.member;
      }
    }
  }
  turn.stopIfReplaced();
  // Both texts are made and checked before anything is written, so a value that cannot be written, or
  // read back, changes nothing.
  // drafts.json is written from the presets' texts as they are: tens of megabytes are not joined.
  const std::vector<std::string_view> draftsText = objectPieces(collected);
  collected.clear();
  std::string configText = withLayouts(json::dumpIndented(settings), kept);
  kept.clear();
  kept.shrink_to_fit();
  requireReadable(kDraftsFile, sizeOf(draftsText));
  if (configText.size() > files::limit::dataFile) {
    configText.clear();
    configText.shrink_to_fit();
    std::string compact;
    for (const PresetTexts& part : texts(Form::compact)) {
      if (part.kept.empty()) continue;
      if (!compact.empty()) compact += ',';
      compact += part.kept;
    }
    configText = withLayoutsCompact(settings, compact);
  }
  requireReadable(kConfigFile, configText.size());
  turn.stopIfReplaced();

  // Stopping before a rename leaves each file whole, old or new; the newer save writes both.
  const auto beforeRename = [&turn] { turn.stopIfReplaced(); };
  folder_.create();
  if (_clearWay(kDraftsFile)) {
    if (draftsText.empty()) {
      folder_.remove(kDraftsFile);
    } else if (!folder_.holds(kDraftsFile, draftsText)) {
      // Replaced in one step like the others: the edits under way are not lost to a crash mid-write.
      // A file that holds these bytes already is left alone: tens of megabytes are not flushed again.
      folder_.replace(kDraftsFile, draftsText, beforeRename);
    }
  }
  if (!folder_.holds(kConfigFile, configText)) {
    // A folder in its place fails the replace, as it should: the settings were not saved.
    if (folder_.kindOf(kConfigFile) != DataFolder::Kind::folder) _clearWay(kConfigFile);
    folder_.replace(kConfigFile, configText, beforeRename);
  }
}

void ConfigStore::_notice(const std::string& line) const {
  if (!notice_) return;
  loop_.post([notice = notice_, line] { notice(line); });
}

void ConfigStore::_note(const std::string& name, Standing::Is is, std::string why) {
  std::lock_guard lock(standingMutex_);
  Standing& standing = standing_[name];
  standing.is = is;
  standing.why = std::move(why);
}

bool ConfigStore::_clearWay(const std::string& name) {
  const DataFolder::Kind kind = folder_.kindOf(name);
  Standing standing;
  {
    std::lock_guard lock(standingMutex_);
    Standing& stored = standing_[name];
    if (kind == DataFolder::Kind::folder) {
      if (!stored.told) _notice(name + " is a folder: left as it is, and not written while it is there");
      stored.told = true;
      return false;
    }
    standing = stored;
  }
  if (kind == DataFolder::Kind::missing) return true;
  const bool special = kind == DataFolder::Kind::other;
  if (standing.is != Standing::Is::unreadable && !special) return true;
  const std::string why = standing.is == Standing::Is::unreadable ? standing.why : "not a regular file";
  const int number = folder_.moveAside(name);
  _note(name, Standing::Is::fine);
  _notice(name + " could not be read (" + shortReason(why) + "): moved to " + DataFolder::asideName(name, number) +
          " before writing a new one");
  return true;
}

std::string ConfigStore::_setAsideConfig(const std::string& why) {
  std::string moved;
  int number = 1;
  if (folder_.kindOf(kConfigFile) != DataFolder::Kind::missing) {
    number = folder_.moveAside(kConfigFile);
    moved = DataFolder::asideName(kConfigFile, number);
    _notice(std::string(kConfigFile) + " " + why + ": moved to " + moved);
  }
  // The drafts are edits of that configuration: they go with it, to the same number where it is free.
  const DataFolder::Kind drafts = folder_.kindOf(kDraftsFile);
  if (drafts != DataFolder::Kind::missing && drafts != DataFolder::Kind::folder) {
    const std::string draftsMoved = DataFolder::asideName(kDraftsFile, folder_.moveAside(kDraftsFile, number));
    _note(kDraftsFile, Standing::Is::fine);
    _notice(std::string(kDraftsFile) + " moved to " + draftsMoved + " with the settings it belongs to" +
            (moved.empty() ? ", which are missing" : ""));
  }
  return moved;
}

Completion ConfigStore::setAsideConfig() {
  return _inTurn([this] { _setAsideConfig("set aside to start afresh"); });
}

Completion ConfigStore::keepAside(const std::string& name, const json::Json& object) {
  try {
    folder_.fileFor(name);
    return _inTurn([this, name, text = json::dumpCompact(object)] {
      const int number = folder_.writeAside(name, text);
      _notice("kept what could not be used in " + DataFolder::asideName(name, number));
    });
  } catch (...) {
    return failedNow<Done>(loop_);
  }
}

Pending<MosaroConfig> ConfigStore::load() {
  Promise<MosaroConfig> promise(&loop_);
  reader_->run([this, promise]() mutable {
    try {
      const auto text = folder_.read(kConfigFile);
      std::optional<json::Json> parsed;
      if (text) {
        try {
          parsed = json::parse(*text);
        } catch (const json::DecodeError& error) {
          // Text that is not JSON at all: kept aside, and the run starts on the defaults.
          _setAsideConfig("could not be read (" + shortReason(error.what()) + ")");
        }
      } else {
        // Drafts without their configuration are kept all the same.
        _setAsideConfig("is missing");
      }
      if (parsed) {
        promise.fulfil(MosaroConfig::fromJson(json::Reader(*parsed)));
        return;
      }
      const Completion saved = save(MosaroConfig::defaults());
      saved.onReady([saved, promise]() mutable {
        if (saved.failed()) {
          try {
            std::rethrow_exception(saved.error());
          } catch (const StoreError& error) {
            promise.fail(std::make_exception_ptr(DefaultsNotSaved(error.what(), error.systemError())));
          } catch (const std::exception& error) {
            promise.fail(std::make_exception_ptr(DefaultsNotSaved(error.what())));
          } catch (...) {
            promise.fail(saved.error());
          }
        } else {
          promise.fulfil(MosaroConfig::defaults());
        }
      });
    } catch (...) {
      promise.fail(std::current_exception());
    }
  });
  return promise.pending();
}

Pending<MosaroConfig> ConfigStore::reread() {
  Promise<MosaroConfig> promise(&loop_);
  reader_->run([this, promise]() mutable {
    try {
      const auto text = folder_.read(kConfigFile);
      if (!text) throw StoreError(std::string(kConfigFile) + " is missing");
      std::optional<json::Json> parsed;
      try {
        parsed = json::parse(*text);
      } catch (const json::DecodeError& error) {
        // A hand edit gone wrong: the next save keeps it aside rather than write over it.
        _note(kConfigFile, Standing::Is::unreadable, error.what());
        throw StoreError(std::string(kConfigFile) + ": " + shortReason(error.what()));
      }
      try {
        promise.fulfil(MosaroConfig::fromJson(json::Reader(*parsed)));
      } catch (const std::exception& error) {
        _note(kConfigFile, Standing::Is::unreadable, error.what());
        throw;
      }
      _note(kConfigFile, Standing::Is::fine);
    } catch (...) {
      promise.fail(std::current_exception());
    }
  });
  return promise.pending();
}

std::optional<json::Json> ConfigStore::_readObject(const std::string& name) const {
  const auto text = folder_.read(name);
  if (!text) return std::nullopt;
  auto parsed = json::tryParse(*text);
  if (!parsed) return std::nullopt;
  json::Reader(*parsed).requireObject();
  return parsed;
}

std::optional<std::string> ConfigStore::_readNoted(const std::string& name) {
  std::optional<std::string> text;
  try {
    text = folder_.read(name);
  } catch (const StoreError& error) {
    const bool folder = folder_.usable() && folder_.kindOf(name) == DataFolder::Kind::folder;
    _note(name, folder ? Standing::Is::folder : Standing::Is::unreadable, error.what());
    throw;
  }
  if (!text) _note(name, Standing::Is::fine);
  return text;
}

std::optional<json::Json> ConfigStore::_readKept(const std::string& name) {
  const std::optional<std::string> text = _readNoted(name);
  if (!text) return std::nullopt;
  std::optional<json::Json> parsed;
  try {
    parsed = json::parse(*text);
  } catch (const json::DecodeError& error) {
    _note(name, Standing::Is::unreadable, error.what());
    return std::nullopt;
  }
  if (!parsed->is_object()) _note(name, Standing::Is::unreadable, "not a JSON object");
  json::Reader(*parsed).requireObject();
  _note(name, Standing::Is::fine);
  return parsed;
}

Pending<json::Json> ConfigStore::loadDrafts() {
  return _read<json::Json>([this] { return _readKept(kDraftsFile).value_or(json::Json::object()); });
}

Pending<std::vector<DraftPreset>> ConfigStore::loadDraftPresets() {
  return _read<std::vector<DraftPreset>>([this] {
    std::vector<DraftPreset> presets;
    const std::optional<std::string> text = _readNoted(kDraftsFile);
    if (!text) return presets;
    std::unordered_map<std::string, std::size_t> placed;
    try {
      json::parseMembers(*text, [&](std::string id, json::Json value) {
        DraftPreset preset{id, std::nullopt, {}, nullptr};
        try {
          const json::Reader reader(value, "drafts." + id);
          reader.requireObject();
          preset.layout = Layout::fromJson(reader);
          preset.layout->id = id;
        } catch (const std::exception& error) {
          preset.error = error.what();
          preset.raw = std::make_shared<const json::Json>(std::move(value));
        }
        const auto [at, added] = placed.try_emplace(std::move(id), presets.size());
        if (added) {
          presets.push_back(std::move(preset));
        } else {
          presets[at->second] = std::move(preset);
        }
      });
    } catch (const json::DecodeError& error) {
      // Other JSON than an object fails as loadDrafts() does; text that is not JSON counts as no drafts.
      presets.clear();
      const auto parsed = json::tryParse(*text);
      if (!parsed) {
        _note(kDraftsFile, Standing::Is::unreadable, error.what());
        return presets;
      }
      _note(kDraftsFile, Standing::Is::unreadable, "not a JSON object");
      json::Reader(*parsed).requireObject();
    }
    _note(kDraftsFile, Standing::Is::fine);
    return presets;
  });
}

Pending<UsageLog> ConfigStore::loadUsage() {
  return _read<UsageLog>([this] {
    const auto object = _readObject(kUsageFile);
    return object ? UsageLog::fromJson(json::Reader(*object)) : UsageLog();
  });
}

Completion ConfigStore::saveUsage(const UsageLog& log) {
  try {
    std::string text = json::dumpCompact(log.toJson());
    requireReadable(kUsageFile, text.size());
    return _inTurn(kUsageFile, [this, text = std::move(text)](const WriteTurn& turn) {
      folder_.replace(kUsageFile, text, [&turn] { turn.stopIfReplaced(); });
    });
  } catch (...) {
    return failedNow<Done>(loop_);
  }
}

Completion ConfigStore::deleteUsage() {
  return _inTurn(kUsageFile, [this](const WriteTurn&) { folder_.remove(kUsageFile); });
}

Pending<json::Json> ConfigStore::loadState() {
  return _read<json::Json>([this] { return _readKept(kStateFile).value_or(json::Json::object()); });
}

Completion ConfigStore::saveState(const json::Json& state) {
  try {
    std::string text = json::dumpCompact(state);
    requireReadable(kStateFile, text.size());
    return _inTurn(kStateFile, [this, text = std::move(text)](const WriteTurn& turn) {
      folder_.create();
      if (_clearWay(kStateFile)) folder_.replace(kStateFile, text, [&turn] { turn.stopIfReplaced(); });
    });
  } catch (...) {
    return failedNow<Done>(loop_);
  }
}

Completion ConfigStore::writeDump(const json::Json& object) {
  try {
    return _read<Done>([this, text = json::dumpIndented(object)] {
      folder_.write(kDumpFile, text);
      return Done{};
    });
  } catch (...) {
    return failedNow<Done>(loop_);
  }
}

Completion ConfigStore::writeFile(const std::string& name, std::string bytes) {
  try {
    folder_.fileFor(name);  // refuses a name that is not plain before anything is queued
    return _read<Done>([this, name, bytes = std::move(bytes)] {
      folder_.write(name, bytes);
      return Done{};
    });
  } catch (...) {
    return failedNow<Done>(loop_);
  }
}

}  // namespace mosaro
