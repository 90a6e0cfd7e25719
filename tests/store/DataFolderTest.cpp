/*
 * Exercises DataFolder against a real file system: where it places itself from HOME, which names
 * it accepts, and what its file operations leave on disk when they succeed or fail. The tests work
 * in temporary directories, and several plant links, pipes, devices or folders under the names
 * DataFolder is about to use, then check both the result and the leftovers. HOME and the current
 * directory belong to the whole process, so the tests that change them confine the change to a
 * scope or put the old value back.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "store/DataFolder.h"
#include "support/ChildProcess.h"
#include "support/ScopedVariable.h"

namespace mosaro {
namespace {

namespace fs = std::filesystem;

// Reads with a plain stream instead of DataFolder::read, so a write is checked independently of
// the class under test. Links are followed, and a file that can't be opened gives the same "" as
// an empty one.
std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class HomeVariable : public testing::ScopedVariable {
 public:
  explicit HomeVariable(const char* value) : ScopedVariable("HOME", value) {}
};

// Looks the home up in the password database by user id, so the answer doesn't depend on HOME. It
// is empty when there is no entry or no directory, and the fallback rows then expect an unusable
// folder.
std::string accountHome() {
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

TEST(DataFolder, FollowsHomeAndFallsBackToTheAccountsHome) {
  const std::string account = accountHome();
  struct Row {
    const char* name;
    const char* home;
    std::string folder;  // empty: unusable
  };
  // A null or empty HOME falls back to the account's home, whereas a relative one is an error with
  // no fallback.
  const std::vector<Row> rows = {
      {"home set", "/home/ana", "/home/ana/Library/Application Support/Mosaro"},
      {"trailing slash", "/home/ana/", "/home/ana/Library/Application Support/Mosaro"},
      {"root", "/", "/Library/Application Support/Mosaro"},
      {"unset", nullptr, account.empty() ? "" : account + "/Library/Application Support/Mosaro"},
      {"empty", "", account.empty() ? "" : account + "/Library/Application Support/Mosaro"},
      {"relative", "home/ana", ""},
      {"dot", ".", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HomeVariable home(row.home);
    const DataFolder folder = DataFolder::inHome();
    EXPECT_EQ(folder.path(), row.folder);
    EXPECT_EQ(folder.usable(), !row.folder.empty());
    // A problem text is present exactly when the folder is unusable.
    EXPECT_EQ(folder.problem().empty(), folder.usable());
  }
}

TEST(DataFolder, WithoutAnAbsoluteHomeEveryOperationFailsAndNothingIsWritten) {
  testing::TempDir dir;
  const fs::path before = fs::current_path();
  // A relative path that slipped through would resolve against the current directory, so that is
  // moved into an empty folder where any stray file shows up in the final check.
  fs::current_path(dir.path());
  {
    HomeVariable home("relative/home");
    const DataFolder folder = DataFolder::inHome();
    EXPECT_THROW(folder.create(), StoreError);
    EXPECT_THROW(folder.replace("config.json", "{}"), StoreError);
    EXPECT_THROW(folder.write("dump.json", "{}"), StoreError);
    EXPECT_THROW(folder.read("config.json"), StoreError);
    EXPECT_THROW(folder.remove("usage.json"), StoreError);
    // EXPECT_THROW can't look at the message, so the call is repeated here. Its check above
    // already covers the case where nothing is thrown.
    try {
      folder.replace("config.json", "{}");
    } catch (const StoreError& error) {
      EXPECT_NE(std::string(error.what()).find("not an absolute path"), std::string::npos) << error.what();
    }
  }
  // Done before dir goes out of scope, so that the process isn't left standing in a temporary
  // directory.
  fs::current_path(before);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(DataFolder, AcceptsOnlyPlainFileNames) {
  struct Row {
    std::string name;
    bool plain;
  };
  // Leading dots alone don't disqualify a name: "..x" is plain, ".." is not. The name with a NUL
  // needs its explicit length 3; built from the bare literal it would end at the NUL and become
  // the plain name "a".
  const std::vector<Row> rows = {
      {"inspect.json", true}, {"snapshot.png", true},     {".hidden", true},       {"..x", true},
      {"", false},            {".", false},               {"..", false},           {"../config.json", false},
      {"a/b", false},         {"/etc/passwd", false},     {std::string("a\0b", 3), false},
  };
  testing::TempDir dir;
  const DataFolder folder(dir.path() + "/data");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DataFolder::isPlainName(row.name), row.plain);
    if (!row.plain) {
      EXPECT_THROW(folder.write(row.name, "x"), StoreError);
    }
  }
  // The first file would exist if "../config.json" had climbed out of data, the second if "a/b"
  // had been cut down to its last part.
  EXPECT_FALSE(fs::exists(dir.path() + "/config.json"));
  EXPECT_FALSE(fs::exists(dir.path() + "/data/b"));
}

TEST(DataFolder, ReplaceCreatesTheFolderAndLeavesNoTemporaryFile) {
  testing::TempDir dir;
  const DataFolder folder(dir.path() + "/a/b");
  // Neither the file nor its folder exists yet, and reading gives nullopt, not an error.
  EXPECT_EQ(folder.read("config.json"), std::nullopt);
  folder.replace("config.json", "first");
  folder.replace("config.json", "second");
  EXPECT_EQ(folder.read("config.json"), "second");
  EXPECT_FALSE(fs::exists(folder.fileFor("config.json.tmp")));
}

// A settings file the user keeps elsewhere (with the rest of their dotfiles) and links into the folder
// keeps its link: the file it points to gets the new bytes, in one step beside it. A link to anything
// but a regular file is replaced by the file itself, as before.
TEST(DataFolder, ReplaceWritesThroughALinkToARegularFile) {
  testing::TempDir dir;
  testing::TempDir dotfiles;
  const DataFolder folder(dir.path());
  const std::string kept = dotfiles.path() + "/mosaro/config.json";
  fs::create_directories(dotfiles.path() + "/mosaro");
  std::ofstream(kept) << "old";
  struct Row {
    const char* what;
    std::string pointsTo;
    bool linkStays;
  };
  // A relative link is resolved from the directory that holds it, hence the path relative to dir
  // and not to the current directory.
  const std::vector<Row> rows = {
      {"a file elsewhere", kept, true},
      {"a file through a relative link", fs::relative(kept, dir.path()).string(), true},
      {"nothing", dotfiles.path() + "/missing.json", false},
      {"a folder", dotfiles.path(), false},
      {"a device", "/dev/null", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The first two rows write "new" through the link, so each row starts by resetting the kept
    // file. The unnamed stream closes at the end of the statement, which flushes the bytes before
    // replace runs.
    std::ofstream(kept) << "old";
    // Removes the link itself, not its target; create_symlink would fail on an existing name.
    fs::remove(folder.fileFor("config.json"));
    fs::create_symlink(row.pointsTo, folder.fileFor("config.json"));
    folder.replace("config.json", "new");
    EXPECT_EQ(fs::is_symlink(folder.fileFor("config.json")), row.linkStays);
    EXPECT_EQ(contentOf(folder.fileFor("config.json")), "new");
    EXPECT_EQ(contentOf(kept), row.linkStays ? "new" : "old");
    // The temporary may sit beside the link or beside its target, so both places are checked.
    EXPECT_FALSE(fs::exists(kept + ".tmp"));
    EXPECT_FALSE(fs::exists(folder.fileFor("config.json.tmp")));
    EXPECT_TRUE(fs::is_directory(dotfiles.path())) << "what a link points to is never replaced";
  }
}

TEST(DataFolder, FailedReplaceKeepsTheOldContent) {
  testing::TempDir dir;
  const DataFolder folder(dir.path());
  folder.replace("state.json", "old");
  // A folder in the way of the temporary file makes the write fail before the rename.
  fs::create_directory(folder.fileFor("state.json.tmp"));
  EXPECT_THROW(folder.replace("state.json", "new"), StoreError);
  EXPECT_EQ(folder.read("state.json"), "old");
}

// A disk that fills up while the temporary is written: the old file stays, the error names the full disk
// by its number so that the interface can say so, and no temporary is left taking up room.
TEST(DataFolder, ADiskFullMidWriteKeepsTheOldContentAndSaysSo) {
  testing::TempDir dir;
  const DataFolder folder(dir.path());
  folder.replace("config.json", "old");
  // Every write to /dev/full fails with ENOSPC, so a link to it under the temporary's name
  // imitates a full disk.
  fs::create_symlink("/dev/full", folder.fileFor("config.json.tmp"));
  try {
    folder.replace("config.json", "new");
    FAIL() << "no error";
  } catch (const StoreError& error) {
    EXPECT_EQ(error.systemError(), ENOSPC) << error.what();
  }
  EXPECT_EQ(folder.read("config.json"), "old");
  EXPECT_EQ(folder.kindOf("config.json.tmp"), DataFolder::Kind::missing);
  // Uses the same temporary name again, so a link left behind would make this fail as well.
  folder.replace("config.json", "new");
  EXPECT_EQ(folder.read("config.json"), "new");
}

// Only a regular file with exactly the bytes counts as holding them; a pipe or a device answers at once.
TEST(DataFolder, HoldsOnlyTheVeryBytesOfARegularFile) {
  testing::TempDir dir;
  const DataFolder folder(dir.path());
  const std::string big(200000, 'x');  // longer than one read
  std::string bigChangedAtTheEnd = big;
  bigChangedAtTheEnd.back() = 'y';
  folder.write("big", big);
  folder.write("small", "{}");
  folder.write("empty", "");
  fs::create_symlink(folder.fileFor("small"), folder.fileFor("link"));
  // Opening a pipe for reading normally blocks until a writer appears, and none ever does here;
  // /dev/zero below never reaches an end. A careless comparison would hang on either.
  ASSERT_EQ(mkfifo(folder.fileFor("pipe").c_str(), 0644), 0);
  fs::create_directory(folder.fileFor("folder"));
  fs::create_symlink("/dev/zero", folder.fileFor("zero"));
  struct Row {
    const char* name;
    std::string bytes;
    bool held;
  };
  // The big rows differ from the file in the last byte only, by one byte more, and by one byte
  // less. A missing file doesn't count as holding "", and a link is refused even though its target
  // has the very bytes.
  const std::vector<Row> rows = {
      {"big", big, true},         {"big", bigChangedAtTheEnd, false},
      {"big", big + "x", false},  {"big", big.substr(1), false},
      {"small", "{}", true},      {"small", "{ ", false},
      {"empty", "", true},        {"missing", "", false},
      {"link", "{}", false},      {"pipe", "", false},
      {"folder", "", false},      {"zero", "", false},
      {"../small", "{}", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.bytes.size()));
    EXPECT_EQ(folder.holds(row.name, row.bytes), row.held);
  }
  // Without an absolute path the answer is false, where the other operations throw.
  EXPECT_FALSE(DataFolder("relative").holds("small", "{}"));
}

// Large files are written and compared from pieces: more pieces than one write takes, empty ones, and
// one longer than a read, wherever the reads and the pieces happen to split the bytes.
TEST(DataFolder, PiecesAreWrittenAndComparedAsTheBytesTheyJoinInto) {
  testing::TempDir dir;
  const DataFolder folder(dir.path());
  std::vector<std::string> texts;
  // Lengths run from 0 to 49; piece 10, for instance, is ten times 'k'.
  for (int i = 0; i < 1000; ++i) texts.push_back(i % 7 == 0 ? "" : std::string(i % 50, static_cast<char>('a' + i % 26)));
  texts[500] = std::string(100000, 'L');
  // The views borrow from the strings, so the vector passed in must outlive the call that uses
  // them.
  const auto viewsOf = [](const std::vector<std::string>& from) {
    return std::vector<std::string_view>(from.begin(), from.end());
  };
  std::string joined;
  for (const std::string& text : texts) joined += text;
  folder.replace("drafts.json", viewsOf(texts), {});
  EXPECT_EQ(folder.read("drafts.json"), joined);
  EXPECT_TRUE(folder.holds("drafts.json", viewsOf(texts)));
  // The same bytes cut in two, at byte 7, still match a file written from 1000 pieces.
  EXPECT_TRUE(folder.holds("drafts.json", std::vector<std::string_view>{joined.substr(0, 7), joined.substr(7)}));

  std::vector<std::string> changed = texts;
  // Piece 901 is the single letter 'r' (901 % 50 is 1, and 901 isn't a multiple of 7), so back()
  // is valid and the length stays the same.
  changed[901].back() = '!';  // one of the short pieces late in the file
  EXPECT_FALSE(folder.holds("drafts.json", viewsOf(changed)));
  std::vector<std::string> longer = texts;
  longer.push_back("x");
  EXPECT_FALSE(folder.holds("drafts.json", viewsOf(longer)));
  // The last two pieces hold 48 and 49 bytes, so this really is 97 bytes shorter; dropping empty
  // pieces would change nothing.
  std::vector<std::string> shorter(texts.begin(), texts.end() - 2);
  EXPECT_FALSE(folder.holds("drafts.json", viewsOf(shorter)));
}

TEST(DataFolder, FileOperationsReportWhatFailed) {
  testing::TempDir dir;
  const DataFolder folder(dir.path());
  folder.write("dump.json", "{}");
  EXPECT_EQ(contentOf(dir.path() + "/dump.json"), "{}");
  folder.remove("dump.json");
  folder.remove("dump.json");  // already gone: fine
  EXPECT_FALSE(fs::exists(dir.path() + "/dump.json"));

  folder.write("config.json", "x");
  folder.write("config.json.broken", "older");
  // The target already exists, and the rename replaces its content.
  folder.rename("config.json", "config.json.broken");
  EXPECT_EQ(folder.read("config.json.broken"), "x");
  EXPECT_EQ(folder.read("config.json"), std::nullopt);

  try {
    folder.rename("missing.json", "other.json");
    FAIL() << "no error";
  } catch (const StoreError& error) {
    EXPECT_NE(std::string(error.what()).find("missing.json"), std::string::npos) << error.what();
  }
  // A file where the folder should be.
  const DataFolder blocked(dir.path() + "/config.json.broken/sub");
  // The rename above left config.json.broken as a regular file, so no folder can be created
  // beneath it.
  EXPECT_THROW(blocked.replace("config.json", "{}"), StoreError);
}

}  // namespace
}  // namespace mosaro
