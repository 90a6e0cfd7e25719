#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "Scenario.h"
#include "json/Reader.h"
#include "store/DataFolder.h"
#include "strings/CurrentTexts.h"

namespace mosaro::testing {
namespace {

namespace fs = std::filesystem;

class Saving : public ::testing::Test {
 protected:
  Saving() {
    s.oneScreen();
    s.writeFile("config.json", Scenario::configText({Scenario::preset("A", "Alpha", {{"org.a"}})}));
    s.start();
  }

  Scenario s;
};

TEST_F(Saving, ABurstOfChangesIsOneWriteAfterTheLastChange) {
  struct Case {
    const char* file;
    std::function<void(MosaroController&)> change;
    Duration delay;
  };
  const Case cases[] = {
      {"config.json", [](MosaroController& c) { c._save(); }, 400ms},
      {"state.json", [](MosaroController& c) { c._saveState(); }, 300ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const int before = s.writes(c.file);
    for (int i = 0; i < 10; ++i) {
      c.change(s.c());
      s.advance(c.delay - 1ms);
    }
    EXPECT_EQ(s.writes(c.file), before) << "each change restarts the wait";
    s.advance(1ms);
    EXPECT_EQ(s.writes(c.file), before + 1);
    s.advance(5s);
    EXPECT_EQ(s.writes(c.file), before + 1);
  }
}

TEST_F(Saving, TheConfigurationSaveNamesAutomaticPresetsFirst) {
  s.c().config.layouts.push_back(
      Layout::fromJson(json::Reader(Scenario::preset("B", "Old name", {{"org.example.Mail"}}, {{"autoName", true}}))));
  s.c()._save();
  s.advance(400ms);
  EXPECT_EQ(s.readJson("config.json")["layouts"][1]["name"], "Mail");
}

TEST_F(Saving, AFailedWriteIsLoggedAndTheNextChangeSavesAgain) {
  fs::remove_all(s.folder);
  std::ofstream(s.folder) << "a file where the folder was";
  s.c()._save();
  s.c()._saveState();
  s.advance(400ms);
  EXPECT_EQ(s.logLines("Mosaro: could not save settings: ").size(), 1u);
  EXPECT_EQ(s.logLines("Mosaro: could not save state: ").size(), 1u);
  fs::remove(s.folder);
  s.c()._save();
  s.advance(400ms);
  EXPECT_EQ(s.readJson("config.json")["layouts"][0]["id"], "A");
}

// A settings save that fails is told in the interface, once for each reason in a row, not at every
// change; after a save that works a new failure is told again.
TEST_F(Saving, AFailedSettingsSaveIsToldOnceForEachReason) {
  const auto toasts = [&] { return s.world.callsOf("mosaro_show_toast").size(); };
  const std::size_t before = toasts();
  // Each save has something new to write: a file that holds the settings already is not written.
  double gap = 10;
  const auto changeAndSave = [&] {
    s.c().config.gap = ++gap;
    s.c()._save();
    s.advance(400ms);
  };
  fs::create_directories(s.folder + "/config.json.tmp/blocked");
  for (int i = 0; i < 2; ++i) changeAndSave();
  EXPECT_EQ(toasts(), before + 1);
  ASSERT_EQ(s.world.shownToasts.count("settings-unsaved"), 1u);
  EXPECT_NE(s.world.shownToasts.at("settings-unsaved").value("text", "").find("config.json.tmp"), std::string::npos);
  fs::remove_all(s.folder + "/config.json.tmp");
  changeAndSave();
  fs::create_directories(s.folder + "/config.json.tmp/blocked");
  changeAndSave();
  EXPECT_EQ(toasts(), before + 2);
}

// A save the folder refused (a full or read-only disk) reaches the disk once the folder takes it again,
// without waiting for another change; while it refuses, the tries are spaced out and logged once, and
// the toast that told of it goes once the settings are saved.
TEST_F(Saving, AFailedSaveIsWrittenOnceTheFolderTakesItAgain) {
  struct Case {
    const char* file;
    std::function<void(MosaroController&)> change;
    const char* logPrefix;
  };
  const Case cases[] = {
      {"config.json", [](MosaroController& c) { c.config.gap = 17; c._save(); }, "Mosaro: could not save settings: "},
      {"state.json", [](MosaroController& c) { c.activeLayouts.set("S1", "A"); c._saveState(); },
       "Mosaro: could not save state: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string blocker = s.folder + "/" + c.file + ".tmp";
    fs::create_directories(blocker + "/blocked");
    const int before = s.writes(c.file);
    c.change(s.c());
    s.advance(400ms);
    s.advance(MosaroController::kSaveRetryLongest * 4);
    EXPECT_EQ(s.logLines(c.logPrefix).size(), 1u) << "the same failure again is not logged again";
    EXPECT_EQ(s.writes(c.file), before);
    fs::remove_all(blocker);
    s.advance(MosaroController::kSaveRetryLongest);
    EXPECT_EQ(s.writes(c.file), before + 1);
    s.advance(MosaroController::kSaveRetryLongest * 2);
    EXPECT_EQ(s.writes(c.file), before + 1) << "nothing is owed any more";
  }
  EXPECT_EQ(s.readJson("config.json")["gap"], 17.0);
  EXPECT_EQ(s.readJson("state.json")["active"], Json({{"S1", "A"}}));
  EXPECT_EQ(s.world.shownToasts.count("settings-unsaved"), 0u) << "the settings are saved now";
}

// A change the disk refused is written at quit when the disk takes it by then, not lost with the run.
TEST_F(Saving, QuitWritesTheSavesThatFailedBefore) {
  for (const char* file : {"config.json.tmp", "state.json.tmp"}) fs::create_directories(s.folder + "/" + file + "/x");
  s.c().config.gap = 21;
  s.c()._save();
  s.c().activeLayouts.set("S1", "A");
  s.c()._saveState();
  s.advance(400ms);
  ASSERT_EQ(s.logLines("Mosaro: could not save settings: ").size(), 1u);
  for (const char* file : {"config.json.tmp", "state.json.tmp"}) fs::remove_all(s.folder + "/" + file);
  s.c().quit();
  s.settle();
  EXPECT_TRUE(s.world.quitAsked);
  EXPECT_EQ(s.readJson("config.json")["gap"], 21.0);
  EXPECT_EQ(s.readJson("state.json")["active"], Json({{"S1", "A"}}));
}

// A full disk is told as a full disk, not in the system's words, and the toast says the settings are
// saved later.
TEST_F(Saving, AFullDiskIsToldInPlainWords) {
  fs::create_symlink("/dev/full", s.folder + "/config.json.tmp");
  s.c().config.gap = 19;
  s.c()._save();
  s.advance(400ms);
  ASSERT_EQ(s.world.shownToasts.count("settings-unsaved"), 1u);
  const std::string text = s.world.shownToasts.at("settings-unsaved").value("text", "");
  EXPECT_EQ(text, texts().settingsNotSavedNote(SaveTrouble::diskFull, s.folder, ""));
  EXPECT_EQ(text.find("No space"), std::string::npos) << text;
  s.advance(MosaroController::kSaveRetryFirst);
  EXPECT_EQ(s.readJson("config.json")["gap"], 19.0);
}

// A save Mosaro refuses itself (settings too large for a start to read back) would fail alike at every
// try: the toast says it is tried again when the settings change, not later on its own, and so it is.
TEST_F(Saving, ASaveRefusedByMosaroIsToldAsTriedAgainAtTheNextChange) {
  const int before = s.writes("config.json");
  s.c().config.layouts[0].name = std::string((std::size_t{32} << 20) + 1, 'x');
  s.c()._save();
  s.advance(400ms);
  ASSERT_EQ(s.world.shownToasts.count("settings-unsaved"), 1u);
  const std::string text = s.world.shownToasts.at("settings-unsaved").value("text", "");
  EXPECT_EQ(text, texts().settingsNotSavedNote(
                      SaveTrouble::ours, s.folder,
                      "config.json would be 33 MiB, more than the 32 MiB a start can read: not written"));
  s.advance(MosaroController::kSaveRetryLongest * 4);
  EXPECT_EQ(s.writes("config.json"), before);
  s.c().config.layouts[0].name = "Beta";
  s.c()._save();
  s.advance(400ms);
  EXPECT_EQ(s.writes("config.json"), before + 1);
  EXPECT_EQ(s.readJson("config.json")["layouts"][0]["name"], "Beta");
  EXPECT_EQ(s.world.shownToasts.count("settings-unsaved"), 0u);
}

TEST_F(Saving, QuitWritesWhatIsPendingBeforeAskingTheHostToQuit) {
  s.c().config.gap = 12;
  s.c()._save();
  s.c().activeLayouts.set("S1", "A");
  s.c()._saveState();
  s.advance(100ms);
  s.c().quit();
  EXPECT_FALSE(s.world.quitAsked) << "the writes are queued, not done";
  s.settle();
  EXPECT_TRUE(s.world.quitAsked);
  EXPECT_EQ(s.readJson("config.json")["gap"], 12.0);
  EXPECT_EQ(s.readJson("state.json")["active"], Json({{"S1", "A"}}));
  EXPECT_EQ(s.world.callsOf("mosaro_init").back().call.args, std::vector<std::string>{"NULL"})
      << "the callback is cleared before the host quits";
  s.advance(1s);
  EXPECT_EQ(s.writes("config.json"), 1) << "the debounced save does not run again";
}

// A writer that keeps its jobs until the test lets them run.
class HeldRunner final : public JobRunner {
 public:
  void run(Task job) override { jobs.push_back(std::move(job)); }
  std::deque<Task> jobs;
};

TEST(SavingWithAStuckFolder, QuitGivesUpWaitingAfterItsBound) {
  Scenario s;
  s.oneScreen();
  s.start();
  auto held = std::make_unique<HeldRunner>();
  HeldRunner& writer = *held;
  s.controller.reset();
  s.store = std::make_unique<ConfigStore>(DataFolder(s.folder), s.loop, std::move(held), std::make_unique<LoopRunner>(s.loop));
  s.controller = std::make_unique<MosaroController>(*s.engine, *s.store, s.loop);
  s.c()._saveState();
  s.c().quit();
  s.advance(MosaroController::kQuitWait - 1ms);
  EXPECT_FALSE(s.world.quitAsked);
  s.advance(1ms);
  EXPECT_TRUE(s.world.quitAsked);
  EXPECT_EQ(writer.jobs.size(), 1u);
  while (!writer.jobs.empty()) {
    writer.jobs.front()();
    writer.jobs.pop_front();
  }
  s.settle();
}

}  // namespace
}  // namespace mosaro::testing
