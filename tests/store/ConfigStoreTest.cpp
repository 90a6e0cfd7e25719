#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "json/DateTime.h"
#include "loop/ManualLoop.h"
#include "store/ConfigStore.h"
#include "support/ChildProcess.h"

namespace mosaro {
namespace {

namespace fs = std::filesystem;

const std::string kDefaultConfigText =
    "{\n"
    "  \"version\": 1,\n"
    "  \"gap\": 8.0,\n"
    "  \"autoMode\": true,\n"
    "  \"displayPolicy\": \"none\",\n"
    "  \"animate\": false,\n"
    "  \"dividers\": true,\n"
    "  \"liveDrag\": false,\n"
    "  \"restoreWorkspace\": true,\n"
    "  \"minSizes\": {},\n"
    "  \"desktopNames\": {},\n"
    "  \"desktopSets\": {},\n"
    "  \"knownDisplays\": {},\n"
    "  \"layouts\": []\n"
    "}";

Layout preset(const std::string& id, const std::string& name) {
  const json::Json value = json::parse(R"({"id":")" + id + R"(","name":")" + name +
                                       R"(","root":{"type":"zone","id":"z","weight":1.0,"apps":[]}})");
  return Layout::fromJson(json::Reader(value));
}

// A store whose jobs run as tasks of a manual loop, so each test decides when files are touched.
class ConfigStoreTest : public ::testing::Test {
 protected:
  ConfigStoreTest() { store = makeStore(DataFolder(folderPath)); }

  std::unique_ptr<ConfigStore> makeStore(DataFolder folder) {
    auto made = std::make_unique<ConfigStore>(std::move(folder), loop, std::make_unique<LoopRunner>(loop),
                                              std::make_unique<LoopRunner>(loop));
    made->onNotice([this](const std::string& line) { noticed.push_back(line); });
    return made;
  }

  template <class T>
  const Pending<T>& finish(const Pending<T>& pending) {
    loop.runPending();
    EXPECT_TRUE(pending.ready());
    return pending;
  }

  std::string path(const std::string& name) const { return folderPath + "/" + name; }
  bool exists(const std::string& name) const { return fs::exists(path(name)); }
  std::string fileText(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void putFile(const std::string& name, const std::string& text) const {
    fs::create_directories(folderPath);
    std::ofstream(path(name), std::ios::binary) << text;
  }
  json::Json fileJson(const std::string& name) const { return json::parse(fileText(name)); }

  // The lines the store gave for the log since the last call.
  std::vector<std::string> notices() {
    loop.runPending();
    return std::exchange(noticed, {});
  }

  testing::TempDir dir;
  const std::string folderPath = dir.path() + "/Library/Application Support/Mosaro";
  ManualLoop loop;
  std::unique_ptr<ConfigStore> store;
  std::vector<std::string> noticed;
};

TEST_F(ConfigStoreTest, FirstLoadWritesTheDefaultsIntoANewFolder) {
  const auto loaded = store->load();
  EXPECT_FALSE(loaded.ready());
  finish(loaded);
  EXPECT_EQ(json::dumpCompact(loaded.take().toJson()), json::dumpCompact(MosaroConfig::defaults().toJson()));
  EXPECT_EQ(fileText("config.json"), kDefaultConfigText);
  EXPECT_FALSE(exists("drafts.json"));
  EXPECT_FALSE(exists("config.json.tmp"));
}

// Nothing the user had is destroyed: every broken configuration is kept under a name of its own, and
// the drafts that belong to it go along with it, to the same number.
TEST_F(ConfigStoreTest, TextThatIsNotJsonIsMovedAsideWithItsDraftsAndReplacedByTheDefaults) {
  putFile("config.json.broken", "an older broken file");
  putFile("drafts.json.broken", "older drafts");
  for (const std::string suffix : {"-2", "-3"}) {
    SCOPED_TRACE(suffix);
    const std::string broken = R"({"gap": 12.0, "layouts": [)" + suffix;
    const std::string drafts = R"({"p1":{}})" + suffix;
    putFile("config.json", broken);
    putFile("drafts.json", drafts);
    const auto loaded = finish(store->load());
    EXPECT_FALSE(loaded.failed()) << loaded.errorMessage();
    EXPECT_EQ(loaded.take().gap, 8.0);
    EXPECT_EQ(fileText("config.json.broken" + suffix), broken);
    EXPECT_EQ(fileText("drafts.json.broken" + suffix), drafts);
    EXPECT_EQ(fileText("config.json"), kDefaultConfigText);
    EXPECT_FALSE(exists("drafts.json"));
  }
  EXPECT_EQ(fileText("config.json.broken"), "an older broken file");
  EXPECT_EQ(fileText("drafts.json.broken"), "older drafts");
  const auto lines = notices();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[0].starts_with("config.json could not be read (not valid JSON")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(": moved to config.json.broken-2")) << lines[0];
  EXPECT_EQ(lines[1], "drafts.json moved to drafts.json.broken-2 with the settings it belongs to");

  // Drafts without any configuration are kept too, not deleted by the first save of the defaults.
  fs::remove(path("config.json"));
  putFile("drafts.json", R"({"p2":{}})");
  finish(store->load());
  EXPECT_EQ(fileText("drafts.json.broken-4"), R"({"p2":{}})");
  EXPECT_FALSE(exists("drafts.json"));
}

TEST_F(ConfigStoreTest, FilesThatParseButAreWrongFailTheLoadAndStayUntouched) {
  struct Row {
    const char* name;
    const char* text;
    const char* error;
  };
  const std::vector<Row> rows = {
      {"top level is an array", R"([{"gap": 8}])", "expected an object"},
      {"member of the wrong type", R"({"gap": "wide"})", "gap: expected a number"},
      {"unknown display policy", R"({"displayPolicy": "sometimes"})",
       "displayPolicy: unknown DisplayPolicy value \"sometimes\""},
      {"bad preset", R"({"layouts": [{"root": {"type": "zone", "weight": "heavy"}}]})", "weight"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    putFile("config.json", row.text);
    putFile("drafts.json", "{}");
    const auto loaded = finish(store->load());
    EXPECT_TRUE(loaded.failed());
    EXPECT_NE(loaded.errorMessage().find(row.error), std::string::npos) << loaded.errorMessage();
    EXPECT_THROW(loaded.get(), json::DecodeError);
    EXPECT_EQ(fileText("config.json"), row.text);
    EXPECT_TRUE(exists("drafts.json"));
    EXPECT_FALSE(exists("config.json.broken"));
  }
}

// A data file that is not a small regular file is never read: the load fails at once, naming the reason,
// and the file stays where it is (a hostile or mistaken link must not hang or exhaust the program).
TEST_F(ConfigStoreTest, FilesThatAreNotSmallRegularFilesFailTheLoadAndStayInPlace) {
  struct Row {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* error;
  };
  const std::vector<Row> rows = {
      {"named pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "not a regular file"},
      {"link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, "not a regular file"},
      {"over 32 MiB",
       [](const std::string& p) {
         std::ofstream{p};
         fs::resize_file(p, (std::uintmax_t{32} << 20) + 1);
       },
       "larger than 32 MiB"},
  };
  fs::create_directories(folderPath);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const char* name : {"config.json", "drafts.json", "state.json", "usage.json"}) {
      fs::remove(path(name));
      row.make(path(name));
    }
    const auto config = finish(store->load());
    EXPECT_TRUE(config.failed());
    EXPECT_NE(config.errorMessage().find(row.error), std::string::npos) << config.errorMessage();
    EXPECT_TRUE(finish(store->loadDrafts()).failed());
    EXPECT_TRUE(finish(store->loadDraftPresets()).failed());
    EXPECT_TRUE(finish(store->loadState()).failed());
    EXPECT_TRUE(finish(store->loadUsage()).failed());
    EXPECT_TRUE(fs::symlink_status(path("config.json")).type() != fs::file_type::not_found);
    EXPECT_FALSE(exists("config.json.broken"));
  }
}

TEST_F(ConfigStoreTest, LenientNamesStillLoad) {
  putFile("config.json", R"({"tabBar": "sideways", "language": "klingon", "gap": 10})");
  const auto loaded = finish(store->load());
  const MosaroConfig config = loaded.take();
  EXPECT_EQ(config.tabBar, TabBarPlacement::lastUsed);
  EXPECT_EQ(config.language, AppLanguage::system);
  EXPECT_EQ(config.gap, 10.0);
}

TEST_F(ConfigStoreTest, DraftsKeepTheEditsWhileTheConfigurationKeepsTheKeptVersions) {
  MosaroConfig config;
  config.layouts.push_back(preset("A", "A edited"));
  config.layouts.push_back(preset("B", "B new"));
  config.layouts.push_back(preset("C", "C"));
  json::Json drafts = json::Json::object();
  drafts["A"] = preset("A", "A kept").toJson();
  drafts["B"] = json::Json::parse(R"({"new": true})");
  EXPECT_FALSE(finish(store->save(config, drafts)).failed());

  const json::Json written = fileJson("config.json");
  std::vector<std::string> names;
  for (const auto& layout : written["layouts"]) names.push_back(layout["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"A kept", "C"}));
  const json::Json savedDrafts = fileJson("drafts.json");
  EXPECT_EQ(savedDrafts["A"]["name"], "A edited");
  EXPECT_EQ(savedDrafts["B"]["name"], "B new");
  EXPECT_EQ(savedDrafts.size(), 2u);
  // Compact, with the characters as they are.
  EXPECT_EQ(fileText("drafts.json").find('\n'), std::string::npos);
  EXPECT_FALSE(exists("drafts.json.tmp"));

  const auto loadedDrafts = finish(store->loadDrafts());
  EXPECT_EQ(loadedDrafts.get(), savedDrafts);

  // Without drafts the file goes away.
  EXPECT_FALSE(finish(store->save(config)).failed());
  EXPECT_FALSE(exists("drafts.json"));
  EXPECT_EQ(fileJson("config.json")["layouts"].size(), 3u);
}

// The presets become text one at a time; the files must still read exactly as the whole configuration
// dumped at once would: other starts compare the bytes before writing, and people read config.json.
TEST_F(ConfigStoreTest, SavedTextsAreTheWholeConfigurationIndentedAndTheDraftsCompact) {
  MosaroConfig config;
  config.layouts.push_back(preset("A", R"(A \"edited\"\nover two lines)"));
  config.layouts.push_back(preset("B", "B new"));
  config.layouts.push_back(Layout::fromJson(json::Reader(json::parse(R"({"id":"C","name":"Заметки","root":
      {"type":"split","axis":"column","children":[{"type":"zone","apps":["org.one"]},
       {"type":"zone","apps":["org.two"],"titles":{"org.two":"]\n  \"layouts\": []"}}]}})"))));
  config.layouts.push_back(preset("A", "A again"));
  config.trash.push_back({preset("T", "trashed"), json::Timestamp{}});
  json::Json drafts = json::Json::object();
  drafts["A"] = preset("A", "A kept").toJson();
  drafts["B"] = json::Json::parse(R"({"new": true})");
  ASSERT_FALSE(finish(store->save(config, drafts)).failed());

  json::Json expectedConfig = config.toJson();
  expectedConfig["layouts"] = json::Json::array({drafts["A"], config.layouts[2].toJson(), drafts["A"]});
  json::Json expectedDrafts = json::Json::object();
  expectedDrafts["A"] = config.layouts[3].toJson();  // a repeated id keeps its first place, its last form
  expectedDrafts["B"] = config.layouts[1].toJson();
  EXPECT_EQ(fileText("config.json"), json::dumpIndented(expectedConfig));
  EXPECT_EQ(fileText("drafts.json"), json::dumpCompact(expectedDrafts));

  // Every preset kept: config.json alone, the same as a whole dump.
  ASSERT_FALSE(finish(store->save(config)).failed());
  EXPECT_EQ(fileText("config.json"), json::dumpIndented(config.toJson()));
  EXPECT_FALSE(exists("drafts.json"));
}

// Decoded drafts come in the file's order, each preset taking its key as id; a key met again keeps its
// first place with its last value, and a draft that does not decode says why without the others failing.
TEST_F(ConfigStoreTest, DraftPresetsAreDecodedInOrderOneByOne) {
  putFile("drafts.json", R"({
    "B": {"name": "first B", "root": {"type": "zone", "apps": ["org.b"]}},
    "broken": {"root": {"type": "split", "children": 5}},
    "A": {"id": "other", "name": "Alpha", "root": {"type": "zone"}},
    "B": {"name": "second B", "root": {"type": "zone", "apps": ["org.b"]}},
    "plain": 3
  })");
  const std::vector<DraftPreset> drafts = finish(store->loadDraftPresets()).take();
  ASSERT_EQ(drafts.size(), 4u);
  const struct {
    const char* id;
    const char* name;  // null: not decoded
  } expected[] = {{"B", "second B"}, {"broken", nullptr}, {"A", "Alpha"}, {"plain", nullptr}};
  for (std::size_t i = 0; i < drafts.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(drafts[i].id, expected[i].id);
    if (expected[i].name) {
      ASSERT_TRUE(drafts[i].layout.has_value()) << drafts[i].error;
      EXPECT_EQ(drafts[i].layout->id, expected[i].id);
      EXPECT_EQ(drafts[i].layout->name, expected[i].name);
    } else {
      EXPECT_FALSE(drafts[i].layout.has_value());
      EXPECT_NE(drafts[i].error.find(std::string("drafts.") + expected[i].id), std::string::npos) << drafts[i].error;
    }
  }
}

TEST_F(ConfigStoreTest, SaveWritesWhatWasGivenAtTheCall) {
  MosaroConfig config;
  config.gap = 4;
  config.layouts.push_back(preset("A", "A edited"));
  json::Json drafts = json::Json::object();
  drafts["A"] = preset("A", "A kept").toJson();
  const Completion saved = store->save(config, drafts);
  // The caller goes on changing both before the job runs, its presets too, in place.
  config.gap = 16;
  config.layouts[0].name = "A later";
  config.layouts[0].zones().front()->apps.push_back("org.later");
  config.layouts.push_back(preset("Z", "Z"));
  drafts.erase("A");
  UsageLog log;
  log.add("app", 10, json::Timestamp{});
  const Completion usage = store->saveUsage(log);
  log.forget("app");
  json::Json state = json::Json::parse(R"({"active": {}})");
  const Completion stateSaved = store->saveState(state);
  state["active"]["x"] = 1;

  finish(saved);
  EXPECT_EQ(fileJson("config.json")["gap"], 4.0);
  EXPECT_EQ(fileJson("config.json")["layouts"][0]["name"], "A kept");
  EXPECT_EQ(fileJson("drafts.json")["A"]["name"], "A edited");
  EXPECT_EQ(fileJson("drafts.json")["A"]["root"], preset("A", "A edited").toJson()["root"]);
  EXPECT_EQ(fileJson("config.json")["layouts"].size(), 1u);
  EXPECT_EQ(fileText("usage.json"), R"({"1970-01-01":{"app":10}})");
  EXPECT_EQ(fileText("state.json"), R"({"active":{}})");
  EXPECT_FALSE(usage.failed());
  EXPECT_FALSE(stateSaved.failed());
}

TEST_F(ConfigStoreTest, SavesRunInCallOrderAndAFailedOneDoesNotStopTheRest) {
  MosaroConfig first;
  first.gap = 1;
  first.layouts.push_back(preset("A", "A"));
  json::Json drafts = json::Json::object();
  drafts["A"] = json::Json::object();
  // A folder in the way of the drafts' temporary file makes only the first save fail.
  fs::create_directories(path("drafts.json.tmp") + "/blocked");
  const Completion one = store->save(first, drafts);
  loop.runPending();  // the next saves would replace it before it ran
  MosaroConfig second;
  second.gap = 2;
  const Completion two = store->save(second);
  MosaroConfig third;
  third.gap = 3;
  const Completion three = store->save(third);

  std::vector<std::string> reported;
  for (const Completion* done : {&one, &two, &three}) {
    done->then([&reported](const Completion& c) { reported.push_back(c.failed() ? "failed" : "ok"); });
  }
  finish(three);
  EXPECT_EQ(reported, (std::vector<std::string>{"failed", "ok", "ok"}));
  EXPECT_NE(one.errorMessage().find("drafts.json.tmp"), std::string::npos) << one.errorMessage();
  EXPECT_EQ(fileJson("config.json")["gap"], 3.0);
}

// The end of a run writes what is pending and waits for the queue: of two saves still queued, the newest
// reaches the disk, and the older is never written (written, it would fail on the blocked temporary).
TEST_F(ConfigStoreTest, OfTwoQueuedSavesOnlyTheNewestIsWritten) {
  MosaroConfig older;
  older.gap = 1;
  older.layouts.push_back(preset("A", "A"));
  json::Json drafts = json::Json::object();
  drafts["A"] = json::Json::object();
  fs::create_directories(path("drafts.json.tmp") + "/blocked");
  const Completion first = store->save(older, drafts);
  MosaroConfig newest;
  newest.gap = 2;
  newest.layouts.push_back(preset("B", "B"));
  const Completion second = store->save(newest);

  finish(second);
  EXPECT_TRUE(first.ready());
  EXPECT_FALSE(first.failed()) << first.errorMessage();
  EXPECT_FALSE(second.failed()) << second.errorMessage();
  EXPECT_EQ(fileJson("config.json")["gap"], 2.0);
  ASSERT_EQ(fileJson("config.json")["layouts"].size(), 1u);
  EXPECT_EQ(fileJson("config.json")["layouts"][0]["id"], "B");
  EXPECT_FALSE(exists("drafts.json"));
}

// A file that already holds what a save would write is not written again; one that differs, even by
// bytes of the same length, is. A folder in the way of a file's temporary makes any write of it fail,
// so a save that succeeds with it there has not written that file.
TEST_F(ConfigStoreTest, FilesThatHoldWhatASaveWouldWriteAreLeftAlone) {
  MosaroConfig config;
  config.layouts.push_back(preset("A", "A edited"));
  config.layouts.push_back(preset("B", "B"));
  json::Json drafts = json::Json::object();
  drafts["A"] = preset("A", "A kept").toJson();
  ASSERT_FALSE(finish(store->save(config, drafts)).failed());
  const std::string draftsBefore = fileText("drafts.json");
  const std::string configBefore = fileText("config.json");

  struct Row {
    const char* name;
    std::function<void(MosaroConfig&, json::Json&)> change;
    const char* written;  // the file the save must write, or null for none
  };
  const std::vector<Row> rows = {
      {"nothing changed", [](MosaroConfig&, json::Json&) {}, nullptr},
      {"a draft's name, same length", [](MosaroConfig& c, json::Json&) { c.layouts[0].name = "A edites"; },
       "drafts.json"},
      {"a kept preset", [](MosaroConfig& c, json::Json&) { c.layouts[1].name = "C"; }, "config.json"},
      {"a kept version", [](MosaroConfig&, json::Json& d) { d["A"]["name"] = "A kepu"; }, "config.json"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MosaroConfig changed;
    for (const Layout& layout : config.layouts) changed.layouts.push_back(Layout::fromJson(json::Reader(layout.toJson())));
    json::Json changedDrafts = drafts;
    row.change(changed, changedDrafts);
    for (const char* name : {"drafts.json", "config.json"}) fs::create_directories(path(std::string(name) + ".tmp"));
    const Completion blocked = finish(store->save(changed, changedDrafts));
    if (row.written) {
      EXPECT_TRUE(blocked.failed());
      EXPECT_NE(blocked.errorMessage().find(std::string(row.written) + ".tmp"), std::string::npos)
          << blocked.errorMessage();
    } else {
      EXPECT_FALSE(blocked.failed()) << blocked.errorMessage();
    }
    EXPECT_EQ(fileText("drafts.json"), draftsBefore);
    EXPECT_EQ(fileText("config.json"), configBefore);
    for (const char* name : {"drafts.json", "config.json"}) fs::remove_all(path(std::string(name) + ".tmp"));

    // Unblocked, the change reaches its file; saving the first state again brings the old bytes back.
    EXPECT_FALSE(finish(store->save(changed, changedDrafts)).failed());
    EXPECT_EQ(fileText("drafts.json") != draftsBefore || fileText("config.json") != configBefore,
              row.written != nullptr);
    EXPECT_FALSE(finish(store->save(config, drafts)).failed());
    EXPECT_EQ(fileText("drafts.json"), draftsBefore);
    EXPECT_EQ(fileText("config.json"), configBefore);
  }
}

TEST_F(ConfigStoreTest, UsageSavesAndDeletionsKeepTheirOrder) {
  UsageLog log;
  log.add("app", 30, json::Timestamp{});
  store->saveUsage(log);
  finish(store->deleteUsage());
  EXPECT_FALSE(exists("usage.json"));

  store->deleteUsage();
  finish(store->saveUsage(log));
  EXPECT_TRUE(exists("usage.json"));
  EXPECT_EQ(finish(store->loadUsage()).get(), log);
}

TEST_F(ConfigStoreTest, OtherFilesReadEmptyWhenMissingOrMalformed) {
  EXPECT_EQ(finish(store->loadDrafts()).get(), json::Json::object());
  EXPECT_TRUE(finish(store->loadDraftPresets()).get().empty());
  EXPECT_EQ(finish(store->loadState()).get(), json::Json::object());
  EXPECT_EQ(finish(store->loadUsage()).get(), UsageLog());

  for (const char* name : {"drafts.json", "state.json", "usage.json"}) putFile(name, "{not json");
  EXPECT_EQ(finish(store->loadDrafts()).get(), json::Json::object());
  EXPECT_TRUE(finish(store->loadDraftPresets()).get().empty());
  EXPECT_EQ(finish(store->loadState()).get(), json::Json::object());
  EXPECT_EQ(finish(store->loadUsage()).get(), UsageLog());
  for (const char* name : {"drafts.json", "state.json", "usage.json"}) EXPECT_EQ(fileText(name), "{not json");
  // A file broken after some drafts read gives none of them either.
  putFile("drafts.json", R"({"A": {"id": "A", "root": {"type": "zone"}}, "B": )");
  EXPECT_TRUE(finish(store->loadDraftPresets()).get().empty());

  // The next save replaces the malformed log.
  UsageLog log;
  log.add("app", 1, json::Timestamp{});
  finish(store->saveUsage(log));
  EXPECT_EQ(finish(store->loadUsage()).get(), log);

  // Valid JSON of the wrong shape is an error the caller sees.
  putFile("state.json", "[1, 2]");
  putFile("usage.json", R"({"2024-03-01": 5})");
  putFile("drafts.json", "[1, 2]");
  EXPECT_TRUE(finish(store->loadDraftPresets()).failed());
  EXPECT_TRUE(finish(store->loadState()).failed());
  EXPECT_TRUE(finish(store->loadUsage()).failed());
  EXPECT_EQ(fileText("usage.json"), R"({"2024-03-01": 5})");
}

// A drafts.json or state.json this run could not read holds what the user had: the next save moves it
// aside (the entry itself, never what a link points to) before it writes, and never deletes it.
TEST_F(ConfigStoreTest, UnreadableDraftsAndStateAreMovedAsideBeforeASaveReplacesThem) {
  struct Row {
    const char* name;
    std::function<void(const std::string&)> make;
    fs::file_type kept;  // what lies aside afterwards
  };
  const std::vector<Row> rows = {
      {"not JSON", [](const std::string& p) { std::ofstream(p) << "{not json"; }, fs::file_type::regular},
      {"truncated", [](const std::string& p) { std::ofstream(p) << R"({"A": {"name": "x")"; }, fs::file_type::regular},
      {"too deep", [](const std::string& p) { std::ofstream(p) << std::string(600, '[') << std::string(600, ']'); },
       fs::file_type::regular},
      {"not an object", [](const std::string& p) { std::ofstream(p) << "[1, 2]"; }, fs::file_type::regular},
      {"too large",
       [](const std::string& p) {
         std::ofstream{p};
         fs::resize_file(p, (std::uintmax_t{32} << 20) + 1);
       },
       fs::file_type::regular},
      {"named pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, fs::file_type::fifo},
      {"link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, fs::file_type::symlink},
  };
  MosaroConfig config;
  config.layouts.push_back(preset("A", "A edited"));
  json::Json drafts = json::Json::object();
  drafts["A"] = preset("A", "A kept").toJson();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(folderPath);
    fs::create_directories(folderPath);
    row.make(path("drafts.json"));
    row.make(path("state.json"));
    store->loadDrafts();
    store->loadState();
    loop.runPending();
    notices();

    // A save without drafts would delete drafts.json, one with drafts replace it.
    for (const json::Json& given : {json::Json::object(), drafts}) {
      const Completion saved = store->save(config, given);
      finish(saved);
      EXPECT_FALSE(saved.failed()) << saved.errorMessage();
    }
    EXPECT_FALSE(finish(store->saveState(json::Json::parse(R"({"active": {}})"))).failed());
    for (const char* name : {"drafts.json", "state.json"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(fs::symlink_status(path(std::string(name) + ".broken")).type(), row.kept);
      EXPECT_FALSE(exists(std::string(name) + ".broken-2")) << "moved once";
    }
    if (row.kept == fs::file_type::regular && std::string(row.name) != "too large") {
      EXPECT_EQ(fileText("drafts.json.broken"), fileText("state.json.broken"));
    }
    EXPECT_EQ(fileJson("drafts.json")["A"]["name"], "A edited");
    EXPECT_EQ(fileText("state.json"), R"({"active":{}})");
    EXPECT_TRUE(fs::exists("/dev/zero"));
    const auto lines = notices();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("drafts.json could not be read (")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("): moved to drafts.json.broken before writing a new one")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("state.json could not be read (")) << lines[1];
    for (const std::string& line : lines) EXPECT_LT(line.size(), 500u) << line;
  }
}

// A folder where drafts.json or state.json belongs is someone's, not ours to move: it is left alone,
// said once, and the settings are still saved.
TEST_F(ConfigStoreTest, AFolderInPlaceOfDraftsOrStateIsLeftAloneAndToldOnce) {
  fs::create_directories(path("drafts.json") + "/inside");
  fs::create_directories(path("state.json") + "/inside");
  EXPECT_TRUE(finish(store->loadDrafts()).failed());
  EXPECT_TRUE(finish(store->loadState()).failed());
  MosaroConfig config;
  config.gap = 3;
  config.layouts.push_back(preset("A", "A edited"));
  json::Json drafts = json::Json::object();
  drafts["A"] = preset("A", "A kept").toJson();
  for (int i = 0; i < 2; ++i) {
    const Completion saved = store->save(config, i == 0 ? drafts : json::Json::object());
    EXPECT_FALSE(finish(saved).failed()) << saved.errorMessage();
    EXPECT_FALSE(finish(store->saveState(json::Json::object())).failed());
  }
  EXPECT_EQ(fileJson("config.json")["gap"], 3.0);
  EXPECT_TRUE(fs::is_directory(path("drafts.json") + "/inside"));
  EXPECT_TRUE(fs::is_directory(path("state.json") + "/inside"));
  EXPECT_EQ(notices(), (std::vector<std::string>{
                           "drafts.json is a folder: left as it is, and not written while it is there",
                           "state.json is a folder: left as it is, and not written while it is there"}));
}

// What the next start could not read is never written: the save fails naming the limit, and the files
// keep what they held.
TEST_F(ConfigStoreTest, ASaveTheNextStartCouldNotReadIsRefused) {
  finish(store->load());
  MosaroConfig config;
  config.layouts.push_back(preset("A", std::string((std::size_t{32} << 20) + 1, 'x')));
  const Completion saved = finish(store->save(config));
  ASSERT_TRUE(saved.failed());
  EXPECT_EQ(saved.errorMessage(), "config.json would be 33 MiB, more than the 32 MiB a start can read: not written");
  EXPECT_EQ(fileText("config.json"), kDefaultConfigText);

  // The drafts file as well: the edits go nowhere rather than into a file that cannot be read back.
  config.layouts[0].name = "small";
  config.layouts.push_back(preset("B", std::string((std::size_t{32} << 20) + 1, 'y')));
  json::Json drafts = json::Json::object();
  drafts["B"] = json::Json::parse(R"({"new": true})");
  const Completion withDrafts = finish(store->save(config, drafts));
  ASSERT_TRUE(withDrafts.failed());
  EXPECT_NE(withDrafts.errorMessage().find("drafts.json would be 33 MiB"), std::string::npos);
  EXPECT_EQ(fileText("config.json"), kDefaultConfigText);
  EXPECT_FALSE(exists("drafts.json"));
}

// A deep zone tree is mostly indentation: 60 levels of splits with many applications in the deepest
// zone make an indented file of over 32 MiB from 1.5 MiB of compact text. That library is written
// compact, reads back whole, and a small one is written indented again afterwards.
TEST_F(ConfigStoreTest, ALibraryTooLargeOnlyWhenIndentedIsWrittenCompact) {
  finish(store->load());
  json::Json zone = {{"type", "zone"}, {"id", "deep"}, {"weight", 1.0}, {"apps", json::Json::array()}};
  for (int i = 0; i < 140000; ++i) zone["apps"].push_back("a" + std::to_string(i));
  json::Json node = zone;
  for (int level = 0; level < 60; ++level) {
    json::Json split = {{"type", "split"}, {"axis", level % 2 ? "row" : "column"}};
    split["children"] = json::Json::array({json::Json{{"type", "zone"}, {"apps", json::Json::array()}}, std::move(node)});
    node = std::move(split);
  }
  MosaroConfig config;
  config.layouts.push_back(Layout::fromJson(json::Reader(json::Json{{"id", "D"}, {"name", "Deep"}, {"root", node}})));
  config.layouts.push_back(preset("S", "Small"));
  ASSERT_GT(json::dumpIndented(config.toJson()).size(), std::size_t{32} << 20);

  const Completion saved = finish(store->save(config));
  ASSERT_FALSE(saved.failed()) << saved.errorMessage();
  EXPECT_EQ(fileText("config.json"), json::dumpCompact(config.toJson()));
  const Pending<MosaroConfig> loaded = finish(store->load());
  ASSERT_FALSE(loaded.failed());
  EXPECT_EQ(loaded.get().toJson(), config.toJson());

  config.layouts.erase(config.layouts.begin());
  ASSERT_FALSE(finish(store->save(config)).failed());
  EXPECT_EQ(fileText("config.json"), json::dumpIndented(config.toJson()));
}

// The way out of a configuration that cannot be read: the file and its drafts go aside, and the next
// save starts afresh. What cannot be used is kept in a side file of its own.
TEST_F(ConfigStoreTest, SettingTheConfigurationAsideAndKeepingDataAsideLoseNothing) {
  putFile("config.json", R"({"gap": "wide"})");
  putFile("drafts.json", R"({"A": {}})");
  EXPECT_TRUE(finish(store->load()).failed());
  EXPECT_FALSE(finish(store->setAsideConfig()).failed());
  EXPECT_EQ(fileText("config.json.broken"), R"({"gap": "wide"})");
  EXPECT_EQ(fileText("drafts.json.broken"), R"({"A": {}})");
  EXPECT_FALSE(finish(store->save(MosaroConfig::defaults())).failed());
  EXPECT_EQ(fileText("config.json"), kDefaultConfigText);

  const json::Json unusable = json::Json::parse(R"({"B": {"root": 5}})");
  EXPECT_FALSE(finish(store->keepAside("drafts.json", unusable)).failed());
  EXPECT_EQ(fileJson("drafts.json.broken-2"), unusable);
  EXPECT_EQ(fileText("drafts.json.broken"), R"({"A": {}})");
  EXPECT_FALSE(finish(store->keepAside("drafts.json", unusable)).failed()) << "as at the next start";
  EXPECT_FALSE(exists("drafts.json.broken-3")) << "kept once";
  const auto lines = notices();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "config.json set aside to start afresh: moved to config.json.broken");
  EXPECT_EQ(lines[2], "kept what could not be used in drafts.json.broken-2");
}

TEST_F(ConfigStoreTest, NumbersThatAreNotFiniteFailTheSaveAndLeaveTheFileAlone) {
  finish(store->load());
  MosaroConfig config;
  config.gap = std::nan("");
  EXPECT_TRUE(finish(store->save(config)).failed());
  json::Json state = json::Json::object();
  state["zoom"] = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(finish(store->saveState(state)).failed());
  EXPECT_TRUE(finish(store->writeDump(state)).failed());
  EXPECT_EQ(fileText("config.json"), kDefaultConfigText);
  EXPECT_FALSE(exists("state.json"));
  EXPECT_FALSE(exists("dump.json"));
}

TEST_F(ConfigStoreTest, DiagnosticFilesStayInsideTheFolder) {
  json::Json dump = json::Json::parse(R"({"windows": [], "name": "Заметки"})");
  EXPECT_FALSE(finish(store->writeDump(dump)).failed());
  EXPECT_EQ(fileText("dump.json"), "{\n  \"windows\": [],\n  \"name\": \"Заметки\"\n}");
  EXPECT_FALSE(finish(store->writeFile("snapshot.png", std::string("\x89PNG\0\1", 6))).failed());
  EXPECT_EQ(fileText("snapshot.png"), std::string("\x89PNG\0\1", 6));
  for (const char* name : {"../escape.json", "..", ".", "", "sub/inspect.json"}) {
    SCOPED_TRACE(name);
    const Completion written = store->writeFile(name, "x");
    EXPECT_TRUE(written.failed());
  }
  EXPECT_FALSE(fs::exists(dir.path() + "/Library/Application Support/escape.json"));
}

TEST_F(ConfigStoreTest, WithoutAHomeEveryLoadAndSaveFailsAndNothingIsWritten) {
  const char* old = std::getenv("HOME");
  const std::string saved = old ? old : "";
  setenv("HOME", "not/absolute", 1);
  auto homeless = makeStore(DataFolder::inHome());
  if (old) {
    setenv("HOME", saved.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
  EXPECT_EQ(homeless->folder(), "");
  const auto loaded = homeless->load();
  const Completion configSaved = homeless->save(MosaroConfig::defaults());
  const Completion usageSaved = homeless->saveUsage(UsageLog());
  const Completion stateSaved = homeless->saveState(json::Json::object());
  const Completion dumped = homeless->writeDump(json::Json::object());
  const auto state = homeless->loadState();
  loop.runPending();
  EXPECT_NE(loaded.errorMessage().find("not an absolute path"), std::string::npos) << loaded.errorMessage();
  for (const Completion* done : {&configSaved, &usageSaved, &stateSaved, &dumped}) EXPECT_TRUE(done->failed());
  EXPECT_TRUE(state.failed());
  EXPECT_FALSE(fs::exists("not"));
}

TEST(ConfigStoreThreads, SavesAndLoadsOnWorkerThreads) {
  testing::TempDir home;
  const char* old = std::getenv("HOME");
  const std::string saved = old ? old : "";
  setenv("HOME", home.path().c_str(), 1);
  ManualLoop loop;
  {
    auto store = ConfigStore::defaultLocation(loop);
    if (old) {
      setenv("HOME", saved.c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    EXPECT_EQ(store->folder(), home.path() + "/Library/Application Support/Mosaro");
    EXPECT_EQ(store->load().take().gap, 8.0);
    MosaroConfig config;
    for (int i = 1; i <= 20; ++i) {
      config.gap = i;
      store->save(config);
    }
    config.gap = 21;
    store->save(config).get();
    EXPECT_EQ(store->load().take().gap, 21.0);
    config.gap = 22;
    store->save(config);
  }
  // The store finished its queue before it went away.
  std::ifstream in(home.path() + "/Library/Application Support/Mosaro/config.json");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(json::parse(text.str())["gap"], 22.0);
}

}  // namespace
}  // namespace mosaro
