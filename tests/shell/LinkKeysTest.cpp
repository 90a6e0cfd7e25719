/*
 * Exercises LinkKeys end to end: keys are set up in a temporary folder, links are built and
 * signed, and verify() is asked to accept or refuse them. Wall clock, monotonic clock and random
 * source can be passed in as functions that read local or fixture variables, so a test moves time
 * by changing a variable and never sleeps. Several tests prepare files on disk before set-up,
 * because the key already stored there decides what an earlier link is still worth. The last test
 * runs the generated script under sh against a stub program and feeds the resulting link back to
 * verify().
 */
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "Shell/LinkKeys.h"
#include "support/ChildProcess.h"

namespace mosaro::shell {
namespace {

using namespace std::chrono_literals;
using mosaro::testing::TempDir;
namespace fs = std::filesystem;

// Both keys are 64 characters long, the length setUp() writes, and differ from each other, so a
// link signed with one cannot pass under the other.
const std::string kKey(64, 'k');
const std::string kOldKey = std::string(63, 'o') + "1";

// A missing file reads as an empty string, so comparing with an expected non-empty text fails
// without an exception.
std::string keysFileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Uses lstat so that a symbolic link left in place of a file would show its own mode, not its
// target's. If the call fails the zeroed struct gives 0, which matches none of the expected modes.
unsigned modeOf(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  // Drops the file type bits: a regular file's 0100600 becomes 0600 and can be compared directly.
  return info.st_mode & 07777;
}

class LinkKeysTest : public ::testing::Test {
 protected:
  // The clock lambda reads the member on each call, so changing `now` in a test takes effect at
  // once.
  LinkKeysTest() : keys(folder(), "/opt/mosaro/bin/Mosaro", [this] { return now; }) {}

  std::string folder() const { return home.path() + "/Library/Application Support/Mosaro"; }

  // A link as the script makes it: signed over the words joined by "/", a bar and the expiry.
  static std::string link(const std::string& host, const std::string& path, const std::string& words, long expiry,
                          const std::string& key = kKey) {
    // Path and words are separate because the URL carries escapes while the signature covers the
    // decoded text: path "/%31" goes with words "layout/1", signed as "layout/1|1800000030" for an
    // expiry 30 s ahead.
    return "mosaro://" + host + path + "?t=" + std::to_string(expiry) + "." +
           LinkKeys::signature(key, words + "|" + std::to_string(expiry));
  }

  long seconds() const { return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count(); }

  // Must stay declared before `keys`: members are built in declaration order, and the constructor
  // calls folder(), which reads `home`.
  TempDir home;
  WallTime now = WallTime(std::chrono::seconds(1'800'000'000));
  LinkKeys keys;
};

TEST_F(LinkKeysTest, OnlyFreshCorrectSignaturesPass) {
  keys.setUpWithKey(kKey);
  const long t = seconds();
  // The same message that link() would sign for these words and expiry, so the rows built by hand
  // fail or pass only for the part they alter.
  const std::string sig = LinkKeys::signature(kKey, "layout/1|" + std::to_string(t + 30));
  std::string upper = sig;
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  struct Row {
    const char* name;
    std::string url;
    bool accepted;
  };
  // Rows meant to fail on one rule are otherwise correctly signed: the link 36 s ahead, the
  // invalid UTF-8 and the 9000-character path all carry matching signatures, so a refusal comes
  // from the limit itself. The edges are inclusive: an expiry equal to the current second passes,
  // as does one 35 s ahead. With no host, the empty first word joined to "x" gives "/x".
  const Row rows[] = {
      {"made now", link("layout", "/%31", "layout/1", t + 30), true},
      {"35 s ahead", link("layout", "/%31", "layout/1", t + 35), true},
      {"36 s ahead", link("layout", "/%31", "layout/1", t + 36), false},
      {"expires now", link("clear", "", "clear", t), true},
      {"a second past", link("clear", "", "clear", t - 1), false},
      {"upper-case signature", "mosaro://layout/%31?t=" + std::to_string(t + 30) + "." + upper, true},
      {"63 digits", "mosaro://layout/%31?t=" + std::to_string(t + 30) + "." + sig.substr(1), false},
      {"65 digits", "mosaro://layout/%31?t=" + std::to_string(t + 30) + "." + sig + "0", false},
      {"a point after the signature", "mosaro://layout/%31?t=" + std::to_string(t + 30) + "." + sig + ".x", false},
      {"leading points", "mosaro://layout/%31?t=.." + std::to_string(t + 30) + "." + sig, true},
      {"no point", "mosaro://layout/%31?t=" + std::to_string(t + 30), false},
      {"expiry not a number", "mosaro://layout/%31?t=1e9x." + sig, false},
      {"expiry with a blank", "mosaro://layout/%31?t=%20" + std::to_string(t + 30) + "." + sig, false},
      {"no t", "mosaro://layout/%31?u=" + std::to_string(t + 30) + "." + sig, false},
      {"t without a value", "mosaro://layout/%31?t&t=" + std::to_string(t + 30) + "." + sig, false},
      {"another word signed", link("layout", "/%32", "layout/1", t + 30), false},
      {"non-ASCII word", link("layout", "/%d0%9a%d0%be%d0%b4", "layout/Код", t + 30), true},
      {"escapes not UTF-8", link("layout", "/%ff", "layout/\xff", t + 30), false},
      {"mixed-case host kept", link("LaYout", "", "LaYout", t + 30), true},
      {"host folded is another message", link("LaYout", "", "layout", t + 30), false},
      {"no host", link("", "/x", "/x", t + 30), true},
      {"not a link", "layout 1", false},
      {"over 8 KiB", link("layout", "/" + std::string(9000, 'a'), "layout/" + std::string(9000, 'a'), t + 30), false},
      {"signed with another key", link("clear", "", "clear", t + 30, kOldKey), false},
  };
  // The URL is cut to 120 characters to keep the over-long row from flooding a failure message.
  for (const Row& row : rows) EXPECT_EQ(keys.verify(row.url), row.accepted) << row.name << ": " << row.url.substr(0, 120);
}

TEST_F(LinkKeysTest, ThePreviousKeyServesForThirtySecondsFromSetUp) {
  // The stored key has to work with or without a line end after it; a newline kept as part of the
  // key would change the signature.
  for (const char* stored : {"", "\n"}) {
    SCOPED_TRACE(std::string("key file ending with \"") + stored + "\"");
    TempDir other;
    WallTime clock = now;
    MonoTime span{};
    LinkKeys later(other.path(), "/p", [&] { return clock; }, nullptr, [&] { return span; });
    fs::create_directories(other.path());
    // The temporary stream closes at the end of this statement, so the key is on disk before
    // set-up looks for it.
    std::ofstream(other.path() + "/link-key") << kOldKey << stored;
    later.setUpWithKey(kKey);
    const long t = seconds();
    clock += 29s;
    span += 29s;
    EXPECT_TRUE(later.verify(link("clear", "", "clear", t + 30, kOldKey)));
    // At exactly 30 s the expiry t + 30 equals the clock, which still counts as fresh. The refusal
    // below therefore comes from the old key's period ending, and the new key's link with the same
    // expiry passing confirms it.
    clock += 1s;
    span += 1s;
    EXPECT_FALSE(later.verify(link("clear", "", "clear", t + 30, kOldKey)));
    EXPECT_TRUE(later.verify(link("clear", "", "clear", t + 30)));
  }
  keys.setUpWithKey(kKey);  // no key file: only the new key
  EXPECT_FALSE(keys.verify(link("clear", "", "clear", seconds() + 30, kOldKey)));
}

TEST_F(LinkKeysTest, TheGracePeriodIsThirtySecondsWhereverTheWallClockJumps) {
  struct Row {
    const char* name;
    std::chrono::seconds wallJump;
  };
  const Row rows[] = {{"set back an hour", -1h}, {"set forward a day", 24h}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir other;
    WallTime clock = now;
    MonoTime span{};
    LinkKeys later(other.path(), "/p", [&] { return clock; }, nullptr, [&] { return span; });
    fs::create_directories(other.path());
    std::ofstream(other.path() + "/link-key") << kOldKey;
    later.setUpWithKey(kKey);
    // Only the wall clock takes the jump: for the first row it moves by -3590 s while the
    // monotonic clock moves by 10 s. A grace period measured on the wall clock would last over an
    // hour there, and would already be over in the second row.
    clock += row.wallJump + 10s;
    span += 10s;
    // Taken after the jump, so that the links are fresh by the shifted clock.
    const long t = std::chrono::duration_cast<std::chrono::seconds>(clock.time_since_epoch()).count();
    EXPECT_TRUE(later.verify(link("clear", "", "clear", t + 30, kOldKey))) << "10 s after set-up";
    // 10 + 21 = 31 s since set-up, yet the link has 9 s left before it expires, so only the key's
    // age can refuse it.
    clock += 21s;
    span += 21s;
    EXPECT_FALSE(later.verify(link("clear", "", "clear", t + 30, kOldKey))) << "31 s after set-up";
    EXPECT_TRUE(later.verify(link("clear", "", "clear", t + 30)));
  }
}

TEST_F(LinkKeysTest, AFailedRandomSourceLeavesLinksOffAndTheKeyFileUntouched) {
  fs::create_directories(folder());
  std::ofstream(folder() + "/link-key") << kOldKey;
  int draws = 0;
  // Reports failure without filling the buffer, and counts calls so the test can show that
  // verify() does not draw again.
  LinkKeys failing(folder(), "/p", [this] { return now; }, [&](unsigned char*, std::size_t) {
    ++draws;
    return false;
  });
  failing.setUp();
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(keysFileText(folder() + "/link-key"), kOldKey);
  // Neither a link signed with the previous launch's key nor one with an empty key gets through.
  EXPECT_FALSE(failing.verify(link("clear", "", "clear", seconds() + 30, kOldKey)));
  EXPECT_FALSE(failing.verify(link("clear", "", "clear", seconds() + 30, "")));
  EXPECT_EQ(draws, 1) << "set up once";
  EXPECT_EQ(keysFileText(folder() + "/link-key"), kOldKey);
}

// A key file that cannot be replaced at start (a full or read-only disk) still holds the last start's
// key, which the script signs with: that key stays in use past the grace period, or every command would
// be turned away for the whole run.
TEST_F(LinkKeysTest, AKeyFileThatCannotBeWrittenKeepsTheLastStartsKeyInUse) {
  const std::string lastKey(64, 'a');
  MonoTime span{};
  LinkKeys started(folder(), "/p", [this] { return now; }, nullptr, [&] { return span; });
  // A non-empty directory under the temporary name blocks writing the new key file; this also
  // creates the folder that the next line writes into.
  fs::create_directories(started.keyFile() + ".tmp/in-the-way");
  std::ofstream(started.keyFile()) << lastKey;
  started.setUp();
  // Only the monotonic clock moves, so the link stays fresh while the 30 s grace period is long
  // past.
  span += 1h;
  EXPECT_TRUE(started.verify(link("clear", "", "clear", seconds() + 30, lastKey)));
  EXPECT_EQ(keysFileText(started.keyFile()), lastKey);
}

// The key file and the script deleted under the running program, or not written at start, are written
// again by refresh(), and the script's links then pass.
TEST_F(LinkKeysTest, RefreshWritesTheKeyFileAndTheScriptAgain) {
  struct Row {
    const char* name;
    std::function<void(LinkKeys&)> before;  // runs before setUp()
    std::function<void(LinkKeys&)> after;   // runs after setUp(), before refresh()
  };
  // The third row shows which side wins: refresh() puts the key in use back over a different key
  // found in the file.
  const Row rows[] = {
      {"deleted under the program", [](LinkKeys&) {},
       [](LinkKeys& k) {
         fs::remove(k.keyFile());
         fs::remove(k.commandFile());
       }},
      {"not written at start",
       [](LinkKeys& k) {
         fs::create_directories(k.keyFile() + ".tmp/in-the-way");
         fs::create_directories(k.commandFile() + ".tmp/in-the-way");
       },
       [](LinkKeys& k) {
         EXPECT_FALSE(fs::exists(k.keyFile()));
         fs::remove_all(k.keyFile() + ".tmp");
         fs::remove_all(k.commandFile() + ".tmp");
       }},
      {"replaced by another key", [](LinkKeys&) {}, [](LinkKeys& k) { std::ofstream(k.keyFile()) << std::string(64, 'b'); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir other;
    const std::string where = other.path() + "/Mosaro";
    LinkKeys running(where, "/opt/mosaro/bin/Mosaro", [this] { return now; });
    fs::create_directories(where);
    row.before(running);
    running.setUpWithKey(kKey);
    row.after(running);
    running.refresh();
    EXPECT_EQ(keysFileText(running.keyFile()), kKey);
    EXPECT_EQ(modeOf(running.keyFile()), 0600u);
    EXPECT_EQ(keysFileText(running.commandFile()), LinkKeys::script("/opt/mosaro/bin/Mosaro"));
    EXPECT_EQ(modeOf(running.commandFile()), 0700u);
  }
}

TEST_F(LinkKeysTest, FilesAreWrittenWithTheirModesAndNeverThroughAPlantedLink) {
  fs::create_directories(folder());
  std::ofstream(keys.keyFile()) << "old";
  // One old file is too open and the other too strict, so the expected 0600 and 0700 cannot be
  // left over from the files being replaced.
  fs::permissions(keys.keyFile(), fs::perms::all);
  std::ofstream(keys.commandFile()) << "old";
  fs::permissions(keys.commandFile(), fs::perms::owner_read);
  std::ofstream(home.path() + "/victim") << "untouched";
  // Writing through this link would overwrite "victim", which is checked below.
  fs::create_symlink(home.path() + "/victim", keys.keyFile() + ".tmp");
  keys.setUp();
  const std::string key = keysFileText(keys.keyFile());
  EXPECT_EQ(key.size(), 64u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(modeOf(keys.keyFile()), 0600u);
  EXPECT_EQ(modeOf(keys.commandFile()), 0700u);
  EXPECT_EQ(keysFileText(home.path() + "/victim"), "untouched");
  // fs::exists follows links and the target still exists, so false here means the planted link
  // itself is gone.
  EXPECT_FALSE(fs::exists(keys.keyFile() + ".tmp"));
  const std::string script = keysFileText(keys.commandFile());
  EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 20) << "21 lines, none after the last";
  EXPECT_EQ(script, LinkKeys::script("/opt/mosaro/bin/Mosaro"));
  EXPECT_NE(script.find("exec '/opt/mosaro/bin/Mosaro' --open"), std::string::npos);
  // A single quote in the path has to close the quoted string, add an escaped quote and open it
  // again, or the shell would split the command wrongly.
  EXPECT_NE(LinkKeys::script("/a b/it's").find("exec '/a b/it'\\''s' --open"), std::string::npos);
}

// Runs the command script under sh with HOME set; answers its status and standard error.
std::pair<int, std::string> runScript(const std::string& script, const std::string& home, const std::string& args) {
  const std::string err = home + "/err";
  // `args` goes in unquoted so that the shell splits it: "layout 'Код' 1" becomes three arguments.
  // The two paths are wrapped in single quotes and so must not contain one.
  const std::string command = "HOME='" + home + "' sh '" + script + "' " + args + " 2>'" + err + "'";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, from which the exit code has to be extracted.
  return {WEXITSTATUS(status), keysFileText(err)};
}

TEST_F(LinkKeysTest, TheScriptSignsLinksThatVerifyAccepts) {
  TempDir bin;
  const std::string stub = bin.path() + "/Mosaro";  // writes the link it was given
  // The stub records its first two arguments in "got" beside itself, which lets the test see the
  // link and tell whether the program was called at all.
  std::ofstream(stub) << "#!/bin/sh\nprintf '%s %s' \"$1\" \"$2\" > \"$(dirname \"$0\")/got\"\n";
  fs::permissions(stub, fs::perms::owner_all);
  // No clock is passed in: the script runs as a separate process and cannot see the fixture's
  // `now`.
  LinkKeys real(folder(), stub);
  real.setUp();

  const auto usage = runScript(real.commandFile(), home.path(), "");
  EXPECT_EQ(usage.first, 2);
  EXPECT_EQ(usage.second, "# Mosaro from a terminal, a shell script or a key binding:\n"
                          "#   mosaro layout 1              turn on preset number 1\n"
                          "#   mosaro layout \"Код\"          a preset by its name\n"
                          "#   mosaro action left-half      a quick action for the focused window\n"
                          "#   mosaro clear | panel | editor\n");

  const auto call = runScript(real.commandFile(), home.path(), "layout 'Код' 1");
  ASSERT_EQ(call.first, 0) << call.second;
  const std::string got = keysFileText(bin.path() + "/got");
  // Even plain characters are escaped, "1" as %31, and "Код" becomes its six UTF-8 bytes.
  ASSERT_TRUE(got.starts_with("--open mosaro://layout/%d0%9a%d0%be%d0%b4/%31?t=")) << got;
  // Skips "--open ", which is 7 characters, leaving the link alone.
  EXPECT_TRUE(real.verify(got.substr(7))) << got;

  // No key file, or one cut to nothing (a full disk), signs nothing that could pass.
  for (const bool emptied : {false, true}) {
    SCOPED_TRACE(emptied ? "empty key file" : "no key file");
    fs::remove(real.keyFile());
    if (emptied) std::ofstream(real.keyFile()) << "\n";
    // Clears the record of the earlier successful call, so a "got" found afterwards could only
    // come from this run.
    fs::remove(bin.path() + "/got");
    const auto noKey = runScript(real.commandFile(), home.path(), "clear");
    EXPECT_EQ(noKey.first, 1);
    EXPECT_EQ(noKey.second, "mosaro: start Mosaro first\n");
    EXPECT_FALSE(fs::exists(bin.path() + "/got")) << "the program was not called";
  }
}

}  // namespace
}  // namespace mosaro::shell
