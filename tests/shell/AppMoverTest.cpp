/*
 * Exercises the move of a program from a read-only mount under a media folder into the home's
 * Applications folder, and the shell job that opens the copy afterwards. The mount table is fed in
 * as text, and the fixture hands the mover its facts (mounts, media roots, pid, shell, quit
 * callback), so no real disk is mounted. One test goes through the C interface instead, with
 * mounts set on the test desktop. The last test runs the real job text under /bin/sh, with small
 * scripts in place of the unmounting tool and the copied program.
 */
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../host/HostFixture.h"
#include "Engine/MosaroInterface.h"
#include "Shell/AppMover.h"
#include "Shell/ShellInterface.h"
#include "platform/InstallLayout.h"

namespace mosaro::shell {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// A file that does not exist reads as empty text, which lets a caller poll for content before the
// file is there.
std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// mountinfo rows: id parent dev root mount-point options optional - type source super-options.
// Blanks in the mount point are written as the kernel writes them.
std::string row(std::string point, const std::string& options, const std::string& source) {
  // Ends because the replacement holds no blank itself: "/a b" becomes "/a\040b" and the next
  // search finds nothing.
  for (std::size_t at; (at = point.find(' ')) != std::string::npos;) point.replace(at, 1, "\\040");
  // The super options at the end are "ro" in every row made here, whatever `options` says, so a
  // parser that read the flag from there would call the "rw" rows read-only.
  return "36 25 7:0 / " + point + " " + options + ",relatime shared:1 - iso9660 " + source + " ro\n";
}

TEST(MountTable, TheLongestMountPointHoldsAPathAndItsFlagsAreRead) {
  // The first media row has its escape written by hand: exactly three octal digits belong to it,
  // so "\0401.0" is a blank followed by "1.0". The USB row turns the flags round, "ro" for the
  // mount and "rw" at the end, and must still count as read-only.
  const std::string table = row("/", "rw", "/dev/vda1") + row("/media/me/Mosaro\\0401.0", "ro", "/dev/loop3") +
                            row("/media/me", "rw", "tmpfs") + "garbage line\n" +
                            "37 25 8:1 / /run/media/me/USB ro,nosuid - vfat /dev/sdb1 rw\n";
  const auto mounts = platform::parseMountInfo(table);
  // Five lines go in and four mounts come out: the garbage line is skipped without losing the row
  // after it.
  ASSERT_EQ(mounts.size(), 4u);
  struct Case {
    const char* path;
    const char* point;
    bool readOnly;
  };
  // "/media/me/Mosaro 1.00/x" starts with the characters of the mount point "/media/me/Mosaro 1.0"
  // but does not lie below it. A match has to end at a slash or at the end of the path, so this
  // one falls back to "/media/me".
  for (const Case& c : {Case{"/media/me/Mosaro 1.0/Mosaro", "/media/me/Mosaro 1.0", true},
                        Case{"/media/me/Mosaro 1.0", "/media/me/Mosaro 1.0", true},
                        Case{"/media/me/Mosaro 1.00/x", "/media/me", false}, Case{"/opt/Mosaro", "/", false},
                        Case{"/run/media/me/USB/Mosaro", "/run/media/me/USB", true}}) {
    const auto mount = platform::mountOf(mounts, c.path);
    ASSERT_TRUE(mount) << c.path;
    EXPECT_EQ(mount->mountPoint, c.point) << c.path;
    EXPECT_EQ(mount->readOnly, c.readOnly) << c.path;
  }
  EXPECT_EQ(platform::mountOf(mounts, "/media/me/Mosaro 1.0/Mosaro")->source, "/dev/loop3");
}

// Lays out a small install inside a folder that plays the mounted image. The blank in the image's
// name takes every test through the escaping in the mount table.
class AppMoverTest : public host::testing::HostTest {
 protected:
  AppMoverTest() {
    image = temp.path() + "/media/me/Mosaro 1.0";
    install = image + "/Mosaro";
    fs::create_directories(install + "/bin");
    fs::create_directories(install + "/lib");
    std::ofstream(install + "/bin/Mosaro") << "program";
    std::ofstream(install + "/lib/libMosaroApp.so") << "library";
    fs::create_directories(temp.path() + "/home");
    // A stand-in shell that records the job it was given.
    shell = temp.path() + "/sh";
    // Written aside and then renamed: the job is there whole or not at all.
    std::ofstream(shell) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << temp.path()
                         << "/job.part' && mv '" << temp.path() << "/job.part' '" << temp.path() << "/job'\n";
    // The stream above is a temporary, closed at its semicolon, so the script is complete before
    // it is made executable.
    fs::permissions(shell, fs::perms::owner_all);
  }

  // `mountPoint` and `options` describe the one mount besides "/". The table is captured by value
  // because the callback runs after this function has returned; `quit` captures the fixture, which
  // must outlive the mover.
  AppMover::Facts facts(const std::string& mountPoint, const std::string& options) {
    AppMover::Facts f;
    f.mediaRoots = {temp.path() + "/media/"};
    f.installFolder = install;
    f.home = temp.path() + "/home";
    const std::string table = row("/", "rw", "/dev/vda1") + row(mountPoint, options, "/dev/loop3");
    f.mounts = [table] { return platform::parseMountInfo(table); };
    f.pid = 4242;
    f.shell = shell;
    f.quit = [this] { ++quits; };
    return f;
  }

  std::string image, install, shell;
  int quits = 0;
};

TEST_F(AppMoverTest, OnlyAReadOnlyMountUnderTheMediaFoldersIsADiskImage) {
  // The answer is the install folder, not the mount point above it. The checks below each change
  // one fact, the mount's flag or the media roots, and that alone turns the answer to none.
  EXPECT_EQ(AppMover(facts(image, "ro")).diskImage(), install);
  EXPECT_FALSE(AppMover(facts(image, "rw")).diskImage()) << "a writable disk";
  AppMover::Facts elsewhere = facts(image, "ro");
  elsewhere.mediaRoots = {"/media/", "/run/media/"};
  EXPECT_FALSE(AppMover(elsewhere).diskImage()) << "a read-only mount outside the media folders";
  EXPECT_EQ(AppMover(elsewhere).moveToApplications(), "not on a disk image");
  EXPECT_EQ(quits, 0);
}

TEST_F(AppMoverTest, TheCopyGoesToApplicationsTheOldOneToTheTrashAndTheJobGetsOurPidAndPaths) {
  fs::create_directories(temp.path() + "/home/.local/share");
  ::setenv("XDG_DATA_HOME", (temp.path() + "/home/.local/share").c_str(), 1);
  const std::string target = temp.path() + "/home/Applications/Mosaro";
  // The older copy holds a file the new one lacks, so a merge of the two would leave "old" behind.
  fs::create_directories(target);
  std::ofstream(target + "/old") << "older copy";

  EXPECT_EQ(AppMover(facts(image, "ro")).moveToApplications(), std::nullopt);
  EXPECT_EQ(fileText(target + "/bin/Mosaro"), "program");
  EXPECT_EQ(fileText(target + "/lib/libMosaroApp.so"), "library");
  EXPECT_FALSE(fs::exists(target + "/old")) << "the older copy is not mixed in";
  bool trashed = false;
  // Searched in depth, since the file lies inside the trashed folder.
  for (const auto& entry : fs::recursive_directory_iterator(temp.path() + "/home/.local/share/Trash/files")) {
    trashed = trashed || entry.path().filename() == "old";
  }
  EXPECT_TRUE(trashed);
  EXPECT_EQ(quits, 1);
  // The job runs in a process of its own, so its file may appear only after the move has returned.
  ASSERT_TRUE(loop->scheduler().pumpUntil([&] { return fs::exists(temp.path() + "/job"); }, 10s));
  // After "-c" and the script, "mosaro-mover" becomes the shell's $0, so the pid, mount point,
  // device and program to start arrive as $1 to $4.
  EXPECT_EQ(fileText(temp.path() + "/job"), "-c\n" + std::string(AppMover::relaunchJob()) + "\nmosaro-mover\n4242\n" +
                                                 image.substr(0, image.size()) + "\n/dev/loop3\n" + target +
                                                 "/bin/Mosaro\n");
  const Strings log = logLines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().substr(26), "app mover: copied to " + target + "; quitting to open it");
  ::unsetenv("XDG_DATA_HOME");
}

TEST_F(AppMoverTest, AFolderThatCannotBeWrittenAnswersPermissionOrTheReason) {
  // Root writes past file modes, so the refusal is given as the system would give it.
  struct Case {
    std::errc error;
    std::string answer;
  };
  // Three different refusals give the same word, "permission"; another error is passed on in the
  // system's own words.
  for (const Case& c : {Case{std::errc::permission_denied, "permission"}, Case{std::errc::read_only_file_system, "permission"},
                        Case{std::errc::operation_not_permitted, "permission"},
                        Case{std::errc::io_error, std::make_error_code(std::errc::io_error).message()}}) {
    AppMover::Facts f = facts(image, "ro");
    std::string asked;
    f.writable = [&](const std::string& folder) {
      asked = folder;
      return std::make_error_code(c.error);
    };
    EXPECT_EQ(AppMover(f).moveToApplications(), c.answer) << c.answer;
    // The folder asked about is Applications itself, not the Mosaro folder to be made in it.
    EXPECT_EQ(asked, temp.path() + "/home/Applications");
  }
  EXPECT_FALSE(fs::exists(temp.path() + "/home/Applications/Mosaro")) << "nothing copied";
  EXPECT_EQ(quits, 0);
  const Strings log = logLines();
  ASSERT_FALSE(log.empty());
  // Only the start is compared, because the system's text for the error follows it.
  EXPECT_EQ(log.front().substr(26).rfind("app mover: no permission for ~/Applications: ", 0), 0u) << log.front();
}

TEST_F(AppMoverTest, ThePlatformTellsWhereTheProgramIsAndWhatIsMounted) {
  desktop().setBundlePath("/media/me/Mosaro 1.0/Mosaro");
  desktop().setMounts(std::vector<platform::Mount>{{"/", "/dev/vda1", false}, {"/media/me/Mosaro 1.0", "/dev/loop3", true}});
  // The caller owns the returned text and gives it back with mosaro_free; a null answer means
  // there is no disk image.
  char* image = mosaro_disk_image_app();
  ASSERT_NE(image, nullptr);
  EXPECT_STREQ(image, "/media/me/Mosaro 1.0/Mosaro");
  mosaro_free(image);

  desktop().setMounts(std::vector<platform::Mount>{{"/", "/dev/vda1", false}, {"/media/me/Mosaro 1.0", "/dev/sdb1", false}});
  EXPECT_EQ(mosaro_disk_image_app(), nullptr) << "a writable disk";
  EXPECT_EQ(AppMover::current(platform->system()).installFolder, "/media/me/Mosaro 1.0/Mosaro");
}

TEST(RelaunchJob, WaitsForTheProcessThenUnmountsAndStartsTheCopyWithPathsAsValuesOnly) {
  mosaro::testing::TempDir temp;
  const std::string log = temp.path() + "/calls";
  fs::create_directories(temp.path() + "/bin");
  // Stand-ins for udisksctl and the copied program; a path with a quote and $ stays a value.
  std::ofstream(temp.path() + "/bin/udisksctl") << "#!/bin/sh\necho \"udisksctl $*\" >> '" << log << "'\n";
  const std::string copy = temp.path() + "/it's $HOME";
  fs::create_directories(copy);
  std::ofstream(copy + "/Mosaro") << "#!/bin/sh\necho started >> '" << log << "'\n";
  fs::permissions(temp.path() + "/bin/udisksctl", fs::perms::owner_all);
  fs::permissions(copy + "/Mosaro", fs::perms::owner_all);
  mosaro::testing::ChildProcess waited({"/bin/sleep", "30"});
  mosaro::testing::ChildProcess job({"/bin/sh", "-c", AppMover::relaunchJob(), "mosaro-mover",
                                     std::to_string(waited.pid()), "/img", "/dev/loop7", copy + "/Mosaro"},
                                    {"PATH=" + temp.path() + "/bin:" + std::getenv("PATH")});
  EXPECT_FALSE(fs::exists(log));
  waited.signal(SIGKILL);
  // A killed child keeps its pid until its parent collects it, so this wait is what makes the
  // process truly gone for the job.
  waited.wait(10s);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (fileText(log).find("started") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    waited.waitForError("\x01", 20ms);
  }
  // Comparing the whole text also fixes the order: unmount, remove the loop device, then start the
  // copy.
  EXPECT_EQ(fileText(log), "udisksctl unmount -b /dev/loop7\nudisksctl loop-delete -b /dev/loop7\nstarted\n");
  EXPECT_EQ(job.wait(10s), 0);
}

}  // namespace
}  // namespace mosaro::shell
