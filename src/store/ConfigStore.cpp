#include "store/ConfigStore.h"

#include <nlohmann/json.hpp>

#include "json/Reader.h"

namespace mosaro {
namespace {

constexpr const char* kConfigFile = "config.json";
constexpr const char* kBrokenConfigFile = "config.json.broken";
constexpr const char* kDraftsFile = "drafts.json";
constexpr const char* kUsageFile = "usage.json";
constexpr const char* kStateFile = "state.json";
constexpr const char* kDumpFile = "dump.json";

// Work that fails before it is queued still answers through a completion.
template <class T>
Pending<T> failedNow(Loop& loop) {
  return failedWith<T>(std::current_exception(), &loop);
}

bool isNewPreset(const json::Json& entry) {
  if (!entry.is_object()) return false;
  const auto found = entry.find("new");
  return found != entry.end() && found->is_boolean() && found->get<bool>();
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

Completion ConfigStore::save(const MosaroConfig& config, const json::Json& drafts) {
  try {
    json::Json tree = config.toJson();
    json::Json copied = drafts.is_null() ? json::Json::object() : drafts;
    if (!copied.is_object()) throw json::EncodeError("drafts: expected an object");
    return _inTurn([this, tree = std::move(tree), copied = std::move(copied)]() mutable {
      _write(std::move(tree), copied);
    });
  } catch (...) {
    return failedNow<Done>(loop_);
  }
}

void ConfigStore::_write(json::Json config, const json::Json& drafts) const {
  json::Json& layouts = config["layouts"];
  json::Json collected = json::Json::object();
  for (const json::Json& preset : layouts) {
    const auto id = preset.find("id");
    if (id == preset.end() || !id->is_string()) continue;
    if (drafts.contains(id->get<std::string>())) collected[id->get<std::string>()] = preset;
  }
  if (!drafts.empty()) {
    json::Json kept = json::Json::array();
    for (json::Json& preset : layouts) {
      const auto id = preset.find("id");
      const auto entry = id != preset.end() && id->is_string() ? drafts.find(id->get<std::string>()) : drafts.end();
      if (entry == drafts.end()) {
        kept.push_back(std::move(preset));
      } else if (!isNewPreset(*entry)) {
        kept.push_back(*entry);
      }
    }
    layouts = std::move(kept);
  }
  // Both texts are made before anything is written, so a value that cannot be written changes nothing.
  const std::string draftsText = collected.empty() ? std::string() : json::dumpCompact(collected);
  const std::string configText = json::dumpIndented(config);

  folder_.create();
  if (collected.empty()) {
    folder_.remove(kDraftsFile);
  } else {
    // Replaced in one step like the others: the edits under way are not lost to a crash mid-write.
    folder_.replace(kDraftsFile, draftsText);
  }
  folder_.replace(kConfigFile, configText);
}

Pending<MosaroConfig> ConfigStore::load() {
  Promise<MosaroConfig> promise(&loop_);
  reader_->run([this, promise]() mutable {
    try {
      if (const auto text = folder_.read(kConfigFile)) {
        if (const auto parsed = json::tryParse(*text)) {
          promise.fulfil(MosaroConfig::fromJson(json::Reader(*parsed)));
          return;
        }
        folder_.rename(kConfigFile, kBrokenConfigFile);
      }
      // No drafts: the fallback save also deletes drafts.json.
      const Completion saved = save(MosaroConfig::defaults());
      saved.onReady([saved, promise]() mutable {
        if (saved.failed()) {
          promise.fail(saved.error());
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

std::optional<json::Json> ConfigStore::_readObject(const std::string& name) const {
  const auto text = folder_.read(name);
  if (!text) return std::nullopt;
  auto parsed = json::tryParse(*text);
  if (!parsed) return std::nullopt;
  json::Reader(*parsed).requireObject();
  return parsed;
}

Pending<json::Json> ConfigStore::loadDrafts() {
  return _read<json::Json>([this] { return _readObject(kDraftsFile).value_or(json::Json::object()); });
}

Pending<UsageLog> ConfigStore::loadUsage() {
  return _read<UsageLog>([this] {
    const auto object = _readObject(kUsageFile);
    return object ? UsageLog::fromJson(json::Reader(*object)) : UsageLog();
  });
}

Completion ConfigStore::saveUsage(const UsageLog& log) {
  try {
    return _inTurn([this, text = json::dumpCompact(log.toJson())] { folder_.replace(kUsageFile, text); });
  } catch (...) {
    return failedNow<Done>(loop_);
  }
}

Completion ConfigStore::deleteUsage() {
  return _inTurn([this] { folder_.remove(kUsageFile); });
}

Pending<json::Json> ConfigStore::loadState() {
  return _read<json::Json>([this] { return _readObject(kStateFile).value_or(json::Json::object()); });
}

Completion ConfigStore::saveState(const json::Json& state) {
  try {
    return _inTurn([this, text = json::dumpCompact(state)] { folder_.replace(kStateFile, text); });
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
