#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "CrashFixture.h"
#include "loop/ManualLoop.h"
#include "store/ConfigStore.h"
#include "support/ChildProcess.h"

namespace mosaro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::optional<std::string> textOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Processes start slowly under the sanitizers; fewer kills still land at many different moments.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kKills = 15;
#else
constexpr int kKills = 30;
#endif

std::string childProgram() { return (fs::read_symlink("/proc/self/exe").parent_path() / "store_crash_child").string(); }

// The files one save of `variant` leaves behind, taken from a save into a scratch folder.
struct SavedFiles {
  std::string config;
  std::optional<std::string> drafts;
};

SavedFiles save(const fs::path& folder, int variant) {
  ManualLoop loop;
  ConfigStore store(DataFolder(folder.string()), loop, std::make_unique<LoopRunner>(loop),
                    std::make_unique<LoopRunner>(loop));
  const Completion saved = store.save(testing::crashConfig(variant), testing::crashDrafts(variant));
  loop.runPending();
  EXPECT_FALSE(saved.failed()) << saved.errorMessage();
  return {textOf(folder / "config.json").value_or(""), textOf(folder / "drafts.json")};
}

// A writer killed at random moments leaves config.json and drafts.json each whole: the old content or
// the new one, never a torn or empty file.
TEST(StoreCrash, KilledWriterLeavesWholeFiles) {
  testing::TempDir dir;
  const fs::path folder = fs::path(dir.path()) / "Mosaro";
  const SavedFiles second = save(folder, 1);
  const SavedFiles first = save(folder, 0);
  ASSERT_TRUE(first.drafts);
  ASSERT_FALSE(second.drafts);
  const std::set<std::string> configs = {first.config, second.config};

  std::mt19937 random(20240310);
  std::uniform_int_distribution<int> delay(0, 25000);
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    testing::ChildProcess child({childProgram(), folder.string()});
    ASSERT_TRUE(child.waitForError("saving", 20s)) << child.errorOutput();
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    child.signal(SIGKILL);
    ASSERT_EQ(child.wait(20s), -SIGKILL) << child.errorOutput();

    const auto config = textOf(folder / "config.json");
    ASSERT_TRUE(config);
    ASSERT_TRUE(configs.contains(*config)) << "config.json holds " << config->size() << " other bytes";
    const auto drafts = textOf(folder / "drafts.json");
    if (drafts) {
      ASSERT_EQ(*drafts, *first.drafts);
    }
  }
}

}  // namespace
}  // namespace mosaro
