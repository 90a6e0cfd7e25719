/*
 * Tests the preference store that keeps each domain in a JSON file and shares it among processes.
 * Values are written through UserDefaults or straight into the file, then read back by type,
 * including from damaged files. Further tests fork real processes that compete for one domain's
 * lock. The last test puts FilePreferences on top of the same files and checks that the narrower
 * platform values and foreign keys live side by side.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/defaults/FilePreferences.h"
#include "platform/defaults/UserDefaults.h"
#include "support/ChildProcess.h"
#include "support/ScopedVariable.h"

namespace mosaro::defaults {
namespace {

namespace fs = std::filesystem;

// Reads the whole file byte for byte, so contents can be compared before and after a change. A
// file that cannot be opened gives an empty string.
std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class UserDefaultsTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  // This subfolder does not exist yet. A change creates it, while tests that write files by
  // themselves must create it first. The order of the members matters, as each initializer uses
  // the one before it.
  std::string folder = dir.path() + "/Preferences";
  UserDefaults defaults{folder};
};

TEST_F(UserDefaultsTest, KeepsAnyJsonValueAndReadsItOnlyAsItsOwnType) {
  const Json stored = {{"flag", true},
                       {"count", 42},
                       {"huge", std::numeric_limits<std::uint64_t>::max()},
                       {"ratio", 0.5},
                       {"whole", 2.0},
                       {"name", "Сетка"},
                       {"languages", {"ru", "en"}},
                       {"restarts", {1700000000.25, 1700000100}},
                       {"mixed", {"a", 1}},
                       {"frame", {{"x", 1}, {"y", 2}}},
                       {"nothing", nullptr}};
  // Each key is a separate change to the same domain, so the reads below also show that later
  // changes keep earlier keys.
  for (const auto& [key, value] : stored.items()) defaults.setValue("app.mosaro.Mosaro", key, value);
  for (const auto& [key, value] : stored.items()) EXPECT_EQ(defaults.value("app.mosaro.Mosaro", key), value) << key;

  struct Row {
    const char* key;
    bool isBool, isInteger, isNumber, isText, isTextList, isNumberList;
  };
  // Each accessor answers for its own JSON type and does not convert. An integer also counts as a
  // number, but 2.0 stays a floating-point value and is no integer. A list needs a single kind of
  // element: whole and fractional numbers may mix, text and numbers may not.
  const std::vector<Row> rows = {
      {"flag", true, false, false, false, false, false},
      {"count", false, true, true, false, false, false},
      {"huge", false, false, true, false, false, false},  // no 64-bit signed integer holds it
      {"ratio", false, false, true, false, false, false},
      {"whole", false, false, true, false, false, false},
      {"name", false, false, false, true, false, false},
      {"languages", false, false, false, false, true, false},
      {"restarts", false, false, false, false, false, true},
      {"mixed", false, false, false, false, false, false},
      {"frame", false, false, false, false, false, false},
      {"nothing", false, false, false, false, false, false},
      {"absent", false, false, false, false, false, false},
  };
  const std::string d = "app.mosaro.Mosaro";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(defaults.boolValue(d, row.key).has_value(), row.isBool);
    EXPECT_EQ(defaults.integerValue(d, row.key).has_value(), row.isInteger);
    EXPECT_EQ(defaults.numberValue(d, row.key).has_value(), row.isNumber);
    EXPECT_EQ(defaults.textValue(d, row.key).has_value(), row.isText);
    EXPECT_EQ(defaults.textList(d, row.key).has_value(), row.isTextList);
    EXPECT_EQ(defaults.numberList(d, row.key).has_value(), row.isNumberList);
  }
  EXPECT_EQ(defaults.integerValue(d, "count"), 42);
  EXPECT_EQ(defaults.textList(d, "languages"), (std::vector<std::string>{"ru", "en"}));
  EXPECT_EQ(defaults.numberList(d, "restarts"), (std::vector<double>{1700000000.25, 1700000100}));

  defaults.removeValue(d, "flag");
  defaults.removeValue(d, "flag");  // absent: nothing to do
  EXPECT_FALSE(defaults.value(d, "flag"));
  EXPECT_TRUE(defaults.value(d, "count"));
  EXPECT_FALSE(defaults.value("app.mosaro.Other", "count")) << "domains are apart";
}

TEST_F(UserDefaultsTest, ReadsWhatAnotherProgramWroteAndNamesFilesInsideTheFolder) {
  fs::create_directories(folder);
  // The temporary stream closes the file at the end of the statement, so the content is on hand
  // for the read that follows.
  std::ofstream(defaults.fileOf("app.mosaro.Mosaro")) << R"({"mosaro.builtinDisabledByMosaro": true})";
  EXPECT_EQ(defaults.boolValue("app.mosaro.Mosaro", "mosaro.builtinDisabledByMosaro"), true);
  std::ofstream(defaults.fileOf("app.mosaro.Mosaro")) << R"({"mosaro.builtinDisabledByMosaro": false})";
  EXPECT_EQ(defaults.boolValue("app.mosaro.Mosaro", "mosaro.builtinDisabledByMosaro"), false)
      << "every read reads the file again";

  // A domain name cannot lead out of the folder: the result for a name with slashes and dots still
  // has the folder as its direct parent. Names with nothing usable, such as \"..\" or an empty
  // one, become \"_\".
  EXPECT_EQ(fs::path(defaults.fileOf("../../etc/passwd")).parent_path(), fs::path(folder));
  EXPECT_EQ(fs::path(defaults.fileOf("..")).filename(), "_.json");
  EXPECT_EQ(fs::path(defaults.fileOf("")).filename(), "_.json");
}

TEST_F(UserDefaultsTest, RefusesToWriteWhatCouldNotBeReadBackAndKeepsTheFile) {
  defaults.setValue("d", "kept", 1);
  const std::string before = contentOf(defaults.fileOf("d"));
  // JSON has no form for NaN or infinity, so such a number is refused, also when it sits inside a
  // list.
  EXPECT_THROW(defaults.setValue("d", "bad", std::nan("")), DefaultsError);
  EXPECT_THROW(defaults.setValue("d", "bad", {1.0, std::numeric_limits<double>::infinity()}), DefaultsError);
  // The text alone is 1048576 bytes, so the key and punctuation push the file past the limit.
  EXPECT_THROW(defaults.setValue("d", "big", std::string(std::size_t{1} << 20, 'x')), DefaultsError)
      << "a domain past 1 MiB would be refused when read";
  EXPECT_EQ(contentOf(defaults.fileOf("d")), before);
  // A refused change must leave no half-made temporary file behind either.
  EXPECT_FALSE(fs::exists(defaults.fileOf("d") + ".tmp"));
}

// Damaged and hostile domain files: reads answer nothing at once; a file that is not JSON is moved aside
// by the next change, which starts a new one; one that cannot be read is left in place and the change fails.
TEST_F(UserDefaultsTest, ADamagedFileReadsAsEmptyAndOnlyJunkIsReplaced) {
  fs::create_directories(folder);
  struct Row {
    const char* name;
    std::function<void(const std::string&)> make;
    bool replaced;
  };
  // Valid JSON that is not an object, like the list, is treated as junk too, as is an empty file.
  // The last four cannot be read as an ordinary file within the limit: opening a pipe without a
  // writer could block, and /dev/zero never ends.
  const std::vector<Row> rows = {
      {"not JSON", [](const std::string& f) { std::ofstream(f) << "{not json"; }, true},
      {"a list", [](const std::string& f) { std::ofstream(f) << R"(["a"])"; }, true},
      {"empty", [](const std::string& f) { std::ofstream(f) << ""; }, true},
      {"named pipe", [](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); }, false},
      {"link to /dev/zero", [](const std::string& f) { fs::create_symlink("/dev/zero", f); }, false},
      {"folder", [](const std::string& f) { fs::create_directory(f); }, false},
      {"over 1 MiB",
       [](const std::string& f) {
         std::ofstream(f) << "{\"a\": \"" << std::string(std::size_t{1} << 20, 'x') << "\"}";
       },
       false},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string domain = "damaged" + std::to_string(n++);
    const std::string file = defaults.fileOf(domain);
    row.make(file);
    // symlink_status looks at the link itself, so the later check notices if the link was replaced
    // by a plain file.
    const auto type = fs::symlink_status(file).type();
    EXPECT_EQ(defaults.domain(domain), Json::object());
    EXPECT_FALSE(defaults.value(domain, "a"));
    if (row.replaced) {
      const std::string before = contentOf(file);
      std::vector<std::string> notices;
      // The sink is shared by the whole class and captures a local vector by reference, so it has
      // to be cleared before that vector goes out of scope.
      UserDefaults::setNoticeSink([&notices](const std::string& line) { notices.push_back(line); });
      defaults.setValue(domain, "a", 1);
      UserDefaults::setNoticeSink(nullptr);
      EXPECT_EQ(defaults.integerValue(domain, "a"), 1);
      EXPECT_EQ(Json::parse(contentOf(file)), (Json{{"a", 1}}));
      // What was there is kept beside it, and the log says so.
      EXPECT_EQ(contentOf(file + ".broken"), before);
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_NE(notices[0].find(file + ".broken"), std::string::npos) << notices[0];
    } else {
      try {
        defaults.setValue(domain, "a", 1);
        // Reached just when setValue did not throw. It records the failure and lets the remaining
        // rows run.
        ADD_FAILURE() << "the change should fail";
      } catch (const DefaultsError& error) {
        // The message has to name the file, so that a user can find what blocks the change.
        EXPECT_NE(std::string(error.what()).find(file), std::string::npos) << error.what();
      }
      EXPECT_EQ(fs::symlink_status(file).type(), type) << "left in place";
    }
  }
}

TEST(UserDefaultsHome, FollowTheDataFolderAndNeverWriteWithoutAHome) {
  testing::TempDir dir;
  {
    // The inner scope ends this HOME override before the relative one below is set.
    testing::ScopedVariable home("HOME", dir.path().c_str());
    UserDefaults defaults = UserDefaults::inHome();
    EXPECT_EQ(defaults.folder(), dir.path() + "/Library/Application Support/Mosaro/Preferences");
    defaults.setValue("app.mosaro.Mosaro", "k", "v");
    EXPECT_TRUE(fs::exists(defaults.fileOf("app.mosaro.Mosaro")));
  }
  testing::ScopedVariable home("HOME", "relative/home");
  UserDefaults defaults = UserDefaults::inHome();
  // A relative HOME would make the files depend on the working directory. The store then gives no
  // file name, reads as empty and throws on a change, with the bad path in the message.
  EXPECT_FALSE(defaults.usable());
  EXPECT_EQ(defaults.fileOf("app.mosaro.Mosaro"), "");
  EXPECT_FALSE(defaults.value("app.mosaro.Mosaro", "k"));
  try {
    defaults.setValue("app.mosaro.Mosaro", "k", "v");
    ADD_FAILURE() << "a change without a home should fail";
  } catch (const DefaultsError& error) {
    EXPECT_NE(std::string(error.what()).find("relative/home"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(UserDefaults("relative").usable());
}

// Programs change different keys of one domain at the same time, many times over (the program, its
// watchdog and the display safety share domains). In memory where there is such a folder: flushing to a
// disk would make the test slow, not stronger.
TEST(UserDefaultsShared, ProcessesChangingOneDomainLoseNoChange) {
  // MOSARO_DEFAULTS_CHANGES asks for a longer run by hand (500 under a heavy load, say).
  const char* asked = std::getenv("MOSARO_DEFAULTS_CHANGES");
  // Text that is not a positive number falls back to 150, since atoi gives 0 for it.
  const int kChanges = asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 150;
  const std::vector<std::string> names = {"main", "guard", "safety", "editor"};
  testing::TempDir dir(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "");
  const std::string folder = dir.path();
  UserDefaults defaults(folder);
  std::vector<pid_t> children;
  for (const std::string& name : names) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int status = 0;
      try {
        // Each child opens its own store on the folder, as a separate program would, instead of
        // using the parent's object.
        UserDefaults mine(folder);
        for (int i = 0; i < kChanges; ++i) {
          // Every round adds a new key and overwrites a shared counter. A lost update would show
          // as a missing key or an old counter.
          mine.setValue("shared", name + "." + std::to_string(i), i);
          mine.setValue("shared", name + ".last", i);
        }
      } catch (const std::exception& failure) {
        // A change refused says why, not only that the counts differ.
        std::fprintf(stderr, "%s: %s\n", name.c_str(), failure.what());
        status = 1;
      } catch (...) {
        status = 1;
      }
      // Leaves without unwinding, so the child neither removes the parent's temporary folder nor
      // goes on running the tests.
      _exit(status);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const Json domain = defaults.domain("shared");
  // Each name leaves its numbered keys plus one \".last\": with 150 changes that is 4 * 151 = 604
  // keys.
  EXPECT_EQ(domain.size(), names.size() * (kChanges + 1));
  for (const std::string& name : names) {
    EXPECT_EQ(defaults.integerValue("shared", name + ".last"), kChanges - 1) << name;
    for (int i = 0; i < kChanges; ++i) {
      EXPECT_EQ(defaults.integerValue("shared", name + "." + std::to_string(i)), i) << name << i;
    }
  }
}

// Under load the lock passes among other programs for longer than a stuck holder may keep it: a change
// waits while the domain keeps changing, and gives up only on a holder that changes nothing.
TEST(UserDefaultsShared, AChangeWaitsForHoldersThatChangeTheDomainAndGivesUpOnAStuckOne) {
  struct Row {
    const char* name;
    bool changesMeanwhile;
    bool changed;
  };
  for (const Row& row : {Row{"holders that change the domain", true, true}, Row{"a stuck holder", false, false}}) {
    SCOPED_TRACE(row.name);
    testing::TempDir dir;
    UserDefaults defaults(dir.path());
    defaults.setValue("shared", "other", 0);
    // The child writes to ready once it has the lock, and the parent writes to release to end the
    // holding early.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
      // Opened without O_CREAT, so the lock file must already exist; the first setValue above
      // leaves it there. The child needs its own open file, because an flock belongs to the open
      // file description.
      const int fd = ::open(defaults.fileOf("shared").append(".lock").c_str(), O_RDWR);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
      char byte = 'l';
      if (::write(ready[1], &byte, 1) != 1) _exit(1);
      // Holds the lock past the patience for a stuck holder: 4 s, rewriting the domain as other
      // programs taking turns would, or not at all.
      for (int tick = 0; tick < 20; ++tick) {
        if (row.changesMeanwhile) {
          const std::string file = defaults.fileOf("shared");
          std::ofstream(file + ".tmp") << "{\"other\": " << tick << "}";
          // Renaming over the file swaps the content in one step, so a reader never meets a
          // half-written domain.
          std::rename((file + ".tmp").c_str(), file.c_str());
        }
        pollfd wake{release[0], POLLIN, 0};
        if (::poll(&wake, 1, 200) > 0) break;
      }
      _exit(0);
    }
    char byte = 0;
    // Blocks until the child has the lock; without this the change below could get in first and
    // never wait.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    std::string error;
    // The error is kept for later instead of being checked here, so that the child is released and
    // reaped in both cases.
    try {
      defaults.setValue("shared", "mine", 1);
    } catch (const DefaultsError& failure) {
      error = failure.what();
    }
    // Ends a stuck holder that still waits in poll. A holder that has already finished does no
    // harm, as the parent's own read end keeps the pipe open and the write succeeds.
    ASSERT_EQ(::write(release[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
    if (row.changed) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(defaults.integerValue("shared", "mine"), 1);
      // The last round writes 19. Seeing it next to \"mine\" shows that the change read the domain
      // again after getting the lock and did not write back the 0 it started from.
      EXPECT_EQ(defaults.integerValue("shared", "other"), 19) << "the holder's last change is kept";
    } else {
      EXPECT_NE(error.find("another program holds it"), std::string::npos) << error;
      EXPECT_FALSE(defaults.value("shared", "mine"));
    }
  }
}

}  // namespace
}  // namespace mosaro::defaults

namespace mosaro::platform {
namespace {

TEST(FilePreferences, CarryThePlatformsValuesThroughTheSharedFiles) {
  testing::TempDir dir;
  // Works on the same folder as the second store made below, so each sees what the other writes.
  FilePreferences preferences{defaults::UserDefaults(dir.path())};
  EXPECT_FALSE(preferences.value("app.mosaro.Mosaro", "missing"));
  const std::vector<std::pair<std::string, PreferenceValue>> values = {
      {"flag", true}, {"count", std::int64_t{42}}, {"ratio", 0.5}, {"name", std::string("Сетка")},
      {"list", std::vector<std::string>{"a", "b"}}};
  for (const auto& [key, value] : values) preferences.setValue("app.mosaro.Mosaro", key, value);
  for (const auto& [key, value] : values) EXPECT_EQ(preferences.value("app.mosaro.Mosaro", key), value) << key;

  // The watchdog's own values, of kinds the platform's values cannot hold, read as absent.
  defaults::UserDefaults shared(dir.path());
  shared.setValue("app.mosaro.Mosaro", "mosaro.guardRestarts", {1700000000.5});
  shared.setValue("app.mosaro.Mosaro", "odd", {{"x", 1}});
  // Such values are hidden from the platform's view but stay in the file, as the last check
  // confirms.
  EXPECT_FALSE(preferences.value("app.mosaro.Mosaro", "mosaro.guardRestarts"));
  EXPECT_FALSE(preferences.value("app.mosaro.Mosaro", "odd"));

  preferences.removeValue("app.mosaro.Mosaro", "flag");
  EXPECT_FALSE(preferences.value("app.mosaro.Mosaro", "flag"));
  // Callers of the platform interface can catch std::runtime_error without knowing the store's own
  // error type.
  EXPECT_THROW(preferences.setValue("app.mosaro.Mosaro", "nan", std::nan("")), std::runtime_error);
  EXPECT_EQ(shared.numberList("app.mosaro.Mosaro", "mosaro.guardRestarts"), std::vector<double>{1700000000.5})
      << "our change kept the other program's key";
}

}  // namespace
}  // namespace mosaro::platform
