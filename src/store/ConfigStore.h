#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "json/Json.h"
#include "loop/Loop.h"
#include "model/MosaroConfig.h"
#include "model/UsageLog.h"
#include "store/DataFolder.h"
#include "store/JobRunner.h"
#include "store/Pending.h"
#include "store/WriteQueue.h"

namespace mosaro {

// The failure of a load that found no configuration to keep (none, or text that is not JSON, now set
// aside) and could not write the defaults in its place: the run can start on the defaults and save
// them once the folder takes them.
class DefaultsNotSaved : public StoreError {
 public:
  using StoreError::StoreError;
};

// One preset of drafts.json, read and decoded on the store's reader: its id, and the preset or why it
// cannot be read.
struct DraftPreset {
  std::string id;
  std::optional<Layout> layout;
  std::string error;                     // set when there is no layout
  std::shared_ptr<const json::Json> raw;  // without a layout: the draft as stored, to keep aside
};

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

  // Lines for the log about files moved aside or left alone, and why; called on the loop. Set it before
  // the first operation.
  void onNotice(std::function<void(const std::string&)> notice) { notice_ = std::move(notice); }

  // Saves the configuration with the drafts: `drafts` maps the id of each preset under edit to its kept
  // JSON, or to {"new": true} for a preset never kept. config.json receives only kept versions,
  // drafts.json the current form of every preset with a draft (it is deleted when there is none). The
  // configuration is copied at the call and the drafts are taken over (tens of thousands of them are
  // not copied on the loop); the queued job writes them. A configuration or drafts text larger than the
  // next start would read fails the save, writing nothing.
  // A drafts.json this run could not read is moved aside first, never deleted or replaced; a folder of
  // that name is left alone and the drafts are not written while it is there.
  Completion save(const MosaroConfig& config, json::Json drafts);
  // The same without drafts.
  Completion save(const MosaroConfig& config);
  // The configuration. A missing file, or one that is not valid JSON, gives the defaults, saved at once
  // before the result is there. A file that is not valid JSON is moved aside to the first free name of
  // config.json.broken, config.json.broken-2, ..., and a drafts.json beside it goes along with it to the
  // same number: neither is ever deleted or replaced. When the defaults cannot be written the result
  // fails with DefaultsNotSaved. Any other failure (unreadable file, top level not an object, a member
  // of the wrong type) fails the result and leaves the file alone.
  Pending<MosaroConfig> load();
  // The configuration as the file holds it now, for a run that has one already: a missing file or one
  // that is not valid JSON fails the result like any other failure, and nothing is moved or written. A
  // file that fails it (a hand edit gone wrong) is moved aside by the next save, never written over.
  Pending<MosaroConfig> reread();
  // Moves config.json and drafts.json aside as load() does with a broken file, so that the next save
  // starts afresh: the way out of a configuration that cannot be read. Queued like the saves.
  Completion setAsideConfig();
  // Writes `object` to a new side file of the folder, the first free name of "<name>.broken",
  // "<name>.broken-2", ... (queued): for data this run cannot use but must not lose.
  Completion keepAside(const std::string& name, const json::Json& object);
  // Preset id -> current JSON of that preset, as saved; an empty object for a missing or malformed file.
  Pending<json::Json> loadDrafts();
  // The same drafts decoded, in their order (a key met again keeps its first place and takes its last
  // value); none for a missing or malformed file, and a failure for a file that holds other JSON than an
  // object. The file is read one draft at a time, so that a large one never stands whole in memory and
  // the loop never waits for it.
  Pending<std::vector<DraftPreset>> loadDraftPresets();
  // The usage log; empty for a missing or malformed file.
  Pending<UsageLog> loadUsage();
  Completion saveUsage(const UsageLog& log);
  Completion deleteUsage();
  // The run-time state object; empty for a missing or malformed file. The store does not look inside.
  // A state.json this run could not read is moved aside by the next saveState(), never replaced; a
  // folder of that name is left alone and the state not written while it is there.
  Pending<json::Json> loadState();
  Completion saveState(const json::Json& state);
  // dump.json, indented; does not wait for the queue.
  Completion writeDump(const json::Json& object);
  // Any file of the folder by its plain name ("inspect.json", "snapshot.png"); does not wait for the
  // queue. A name with a "/" or a name "." or ".." fails.
  Completion writeFile(const std::string& name, std::string bytes);

 private:
  Completion _inTurn(std::function<void()> job);
  // A queued job that writes the whole of `file`: replaced by a newer one of the same file, it is skipped
  // or stops before renaming anything into place.
  Completion _inTurn(const std::string& file, std::function<void(const WriteTurn&)> job);
  // The queued job of save(): drafts.json, then config.json. `settings` holds an empty "layouts"; the
  // presets come in runs, written in turn.
  void _write(const json::Json& settings, const std::vector<std::vector<Layout>>& presets,
              const json::Json& drafts, const WriteTurn& turn);
  // A job on the reader whose result is `read()`'s value.
  template <class T>
  Pending<T> _read(std::function<T()> read);
  // Reads `name` as a JSON object: nothing when missing or not JSON; a top level that is not an object
  // throws.
  std::optional<json::Json> _readObject(const std::string& name) const;
  // _readObject() of a file that saves replace, noting whether this run could read it.
  // The file's text, or nothing when it is missing; a file that cannot be read is noted and thrown on.
  std::optional<std::string> _readNoted(const std::string& name);
  std::optional<json::Json> _readKept(const std::string& name);
  // Before a save replaces or deletes `name`: a file this run could not read, or one that is not a
  // file at all, is moved aside. False when a folder stands there (told once): the save leaves it.
  bool _clearWay(const std::string& name);
  // Moves the configuration aside with its drafts; the names they went to.
  std::string _setAsideConfig(const std::string& why);
  void _notice(const std::string& line) const;

  // What this run made of a file that saves replace.
  struct Standing {
    enum class Is { unknown, fine, unreadable, folder };
    Is is = Is::unknown;
    std::string why;
    bool told = false;  // a folder in its place was reported
  };
  void _note(const std::string& name, Standing::Is is, std::string why = {});

  DataFolder folder_;
  Loop& loop_;
  std::unique_ptr<JobRunner> writer_;
  std::unique_ptr<JobRunner> reader_;
  WriteQueue queue_;
  std::function<void(const std::string&)> notice_;
  mutable std::mutex standingMutex_;
  std::map<std::string, Standing> standing_;
};

}  // namespace mosaro
