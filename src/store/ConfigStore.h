#pragma once

#include <functional>
#include <memory>
#include <string>

#include "json/Json.h"
#include "loop/Loop.h"
#include "model/MosaroConfig.h"
#include "model/UsageLog.h"
#include "store/DataFolder.h"
#include "store/JobRunner.h"
#include "store/Pending.h"
#include "store/WriteQueue.h"

namespace mosaro {

// Reads and writes the library's files in the data folder: the configuration with the drafts of presets
// under edit, the usage log, the run-time state and diagnostic files. Saves (and the deletion of the
// usage log) run one after another through one queue, so that a later save is never overtaken by an
// earlier one; loads and diagnostics do not wait for it. Every operation completes later; results and
// failures come back through the returned Pending, whose callbacks run on the loop.
class ConfigStore {
 public:
  // Saves run on `writer`, loads and diagnostics on `reader`; both must run their jobs in order.
  ConfigStore(DataFolder folder, Loop& loop, std::unique_ptr<JobRunner> writer, std::unique_ptr<JobRunner> reader);
  // Finishes every job given so far.
  ~ConfigStore();
  ConfigStore(const ConfigStore&) = delete;
  ConfigStore& operator=(const ConfigStore&) = delete;

  // The store of "$HOME/Library/Application Support/Mosaro", with a worker thread for saves and one for
  // loads. Without an absolute home every load and save fails, naming the problem.
  static std::unique_ptr<ConfigStore> defaultLocation(Loop& loop);

  // The data folder's path; empty when there is no usable home.
  const std::string& folder() const { return folder_.path(); }
  const DataFolder& dataFolder() const { return folder_; }

  // Saves the configuration with the drafts: `drafts` maps the id of each preset under edit to its kept
  // JSON, or to {"new": true} for a preset never kept. config.json receives only kept versions,
  // drafts.json the current form of every preset with a draft (it is deleted when there is none). The
  // configuration and the drafts are copied at the call; the queued job writes the copies.
  Completion save(const MosaroConfig& config, const json::Json& drafts);
  // The same without drafts.
  Completion save(const MosaroConfig& config);
  // The configuration. A missing file, or one that is not valid JSON (kept as config.json.broken), gives
  // the defaults, saved at once (which also deletes drafts.json) before the result is there. Any other
  // failure (unreadable file, top level not an object, a member of the wrong type) fails the result and
  // leaves the file alone.
  Pending<MosaroConfig> load();
  // Preset id -> current JSON of that preset, as saved; an empty object for a missing or malformed file.
  Pending<json::Json> loadDrafts();
  // The usage log; empty for a missing or malformed file.
  Pending<UsageLog> loadUsage();
  Completion saveUsage(const UsageLog& log);
  Completion deleteUsage();
  // The run-time state object; empty for a missing or malformed file. The store does not look inside.
  Pending<json::Json> loadState();
  Completion saveState(const json::Json& state);
  // dump.json, indented; does not wait for the queue.
  Completion writeDump(const json::Json& object);
  // Any file of the folder by its plain name ("inspect.json", "snapshot.png"); does not wait for the
  // queue. A name with a "/" or a name "." or ".." fails.
  Completion writeFile(const std::string& name, std::string bytes);

 private:
  Completion _inTurn(std::function<void()> job);
  // The queued job of save(): drafts.json, then config.json.
  void _write(json::Json config, const json::Json& drafts) const;
  // A job on the reader whose result is `read()`'s value.
  template <class T>
  Pending<T> _read(std::function<T()> read);
  // Reads `name` as a JSON object: nothing when missing or not JSON; a top level that is not an object
  // throws.
  std::optional<json::Json> _readObject(const std::string& name) const;

  DataFolder folder_;
  Loop& loop_;
  std::unique_ptr<JobRunner> writer_;
  std::unique_ptr<JobRunner> reader_;
  WriteQueue queue_;
};

}  // namespace mosaro
