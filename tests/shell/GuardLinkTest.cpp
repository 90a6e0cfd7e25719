#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../host/HostFixture.h"
#include "Shell/GuardLink.h"
#include "Shell/ShellSetup.h"

namespace mosaro::shell {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

std::string guardFileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The inode of the pipe a descriptor of a process is, "" when it is not a pipe.
std::string pipeOf(const std::string& link) {
  std::error_code failed;
  const std::string target = fs::read_symlink(link, failed).string();
  return target.starts_with("pipe:") ? target : "";
}

class GuardLinkTest : public host::testing::HostTest {
 protected:
  // A stand-in watchdog: records its arguments, then copies what it reads until the end of its input,
  // or (with `body`) runs that instead.
  void standIn(const std::string& body = "cat > \"$dir/bytes.$$\"") {
    std::ofstream(helper) << "#!/bin/sh\ndir='" << temp.path() << "'\necho \"$@\" > \"$dir/args.$$\"\n" << body << "\n";
    fs::permissions(helper, fs::perms::owner_all);
  }

  Strings guardLines() {
    Strings out;
    for (const std::string& line : logLines()) {
      if (line.find(" guard: ") != std::string::npos) out.push_back(line.substr(26));
    }
    return out;
  }

  bool pumpUntil(const std::function<bool()>& done) { return loop->scheduler().pumpUntil(done, 10s); }

  std::string bytesOf(pid_t pid) { return guardFileText(temp.path() + "/bytes." + std::to_string(pid)); }

  // Kills the running watchdog and waits until a new one runs (or none is started again).
  pid_t killWatchdog(GuardLink& link) {
    const pid_t old = link.watchdog();
    if (old <= 0) return old;  // never kill(-1)
    ::kill(old, SIGKILL);
    pumpUntil([&] { return link.watchdog() != old; });
    return link.watchdog();
  }

  std::string folder = "/opt/Mosaro Install";
  std::string helper = temp.path() + "/MosaroGuard";
};

TEST_F(GuardLinkTest, AWatchdogThatEndsAtOnceIsStartedThreeTimesThenLeftDown) {
  standIn("exit 3");
  GuardLink link(*loop, folder, helper);
  link.start();
  const Strings expected = {"guard: ended (3), starting it again", "guard: ended (3), starting it again",
                            "guard: ended (3), starting it again", "guard: keeps ending, not starting it again"};
  EXPECT_TRUE(pumpUntil([&] { return guardLines().size() >= 4; }));
  EXPECT_EQ(guardLines(), expected);
  EXPECT_EQ(link.watchdog(), -1);
}

// A watchdog ends cleanly on its own only when the X session it watched is over: the program is
// quitting with it, and a new watchdog would start the program again in no session.
TEST_F(GuardLinkTest, AWatchdogThatEndsCleanlyOnItsOwnIsNotStartedAgain) {
  standIn("exit 0");
  GuardLink link(*loop, folder, helper);
  link.start();
  EXPECT_TRUE(pumpUntil([&] { return !guardLines().empty(); }));
  loop->advance(2s);
  EXPECT_EQ(guardLines(), Strings{"guard: ended by itself (its session is over), not starting it again"});
  EXPECT_EQ(link.watchdog(), -1);
}

TEST_F(GuardLinkTest, EndsSpacedBeyondTheWindowAreAlwaysAnsweredAndCloserOnesNot) {
  for (const auto& [spacing, refused] : {std::pair{21s, false}, std::pair{19s, true}}) {
    SCOPED_TRACE(spacing.count());
    standIn();
    GuardLink link(*loop, folder, helper);
    link.start();
    for (int end = 0; end < 3; ++end) {
      loop->advance(spacing);
      killWatchdog(link);
    }
    EXPECT_EQ(link.watchdog() == -1, refused);
    const Strings lines = guardLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "guard: keeps ending, not starting it again"), refused ? 1 : 0);
  }
}

TEST_F(GuardLinkTest, TheWatchdogHearsBeatsThenOneQuitAndTheEndOfItsInput) {
  standIn();
  auto link = std::make_unique<GuardLink>(*loop, folder, helper);
  link->start();
  const pid_t watchdog = link->watchdog();
  ASSERT_GT(watchdog, 0);
  // The shell makes the file before it writes the line: wait for the whole line.
  EXPECT_TRUE(pumpUntil([&] { return guardFileText(temp.path() + "/args." + std::to_string(watchdog)).ends_with('\n'); }));
  EXPECT_EQ(guardFileText(temp.path() + "/args." + std::to_string(watchdog)),
            std::to_string(::getpid()) + " " + folder + "\n");
  loop->advance(2s);
  link->quit();
  link->quit();
  loop->advance(3s);
  EXPECT_TRUE(pumpUntil([&] { return bytesOf(watchdog) == "..q"; })) << bytesOf(watchdog);
  // Our end closing is the end of its input: the stand-in ends, and is not started again.
  link.reset();
  EXPECT_EQ(bytesOf(watchdog), "..q");
  EXPECT_TRUE(guardLines().empty());
}

TEST_F(GuardLinkTest, AfterAQuitTheWatchdogFinishesItsLastWordsBeforeTheLinkGoes) {
  // What the watchdog does after the end of its input (noting the quit in its log) is not cut short.
  standIn("cat > \"$dir/bytes.$$\"; echo noted > \"$dir/noted.$$\"");
  auto link = std::make_unique<GuardLink>(*loop, folder, helper);
  link->start();
  const pid_t watchdog = link->watchdog();
  ASSERT_GT(watchdog, 0);
  link->quit();
  link.reset();
  EXPECT_EQ(guardFileText(temp.path() + "/noted." + std::to_string(watchdog)), "noted\n");
}

TEST_F(GuardLinkTest, AWatchdogThatOutstaysItsQuitIsStopped) {
  standIn("cat > /dev/null; exec sleep 60");
  auto link = std::make_unique<GuardLink>(*loop, folder, helper);
  link->start();
  const pid_t watchdog = link->watchdog();
  ASSERT_GT(watchdog, 0);
  link->quit();
  link.reset();  // returns once the grace is over and the watchdog is killed and reaped
  EXPECT_NE(::kill(watchdog, 0), 0);
}

TEST_F(GuardLinkTest, AKilledWatchdogIsReplacedWithANewPipeAndTheHostRunsOn) {
  standIn();
  GuardLink link(*loop, folder, helper);
  link.start();
  loop->advance(1s);
  const pid_t second = killWatchdog(link);
  ASSERT_GT(second, 0);
  loop->advance(1s);  // the beat into the old pipe finds no reader and is ignored
  loop->advance(1s);
  EXPECT_TRUE(pumpUntil([&] { return bytesOf(second).size() >= 2; })) << bytesOf(second);
  EXPECT_EQ(guardLines(), Strings{"guard: ended (9), starting it again"});
}

// The program never lets go of its link: the thread that reaped an ended watchdog must not stay behind.
TEST_F(GuardLinkTest, EachReplacedWatchdogsWaiterIsLetGo) {
  standIn();
  GuardLink link(*loop, folder, helper);
  link.start();
  for (int end = 0; end < 4; ++end) {
    loop->advance(21s);
    ASSERT_GT(killWatchdog(link), 0);
  }
  EXPECT_EQ(link.waitersKept(), 1u);
}

TEST_F(GuardLinkTest, TheProgramsLinkTakesTheWatchdogAndItsFolderFromThePlatform) {
  standIn();
  desktop().setBundlePath(folder);
  EXPECT_EQ(platform->system().helperPath(), folder + "/libexec/MosaroGuard") << "the helper follows the folder";
  desktop().setHelperPath(helper);
  host::EngineComponents components = makeShellComponents(*platform, nullptr);
  auto& link = dynamic_cast<GuardLink&>(*components.guardLink);
  link.start();
  const pid_t watchdog = link.watchdog();
  ASSERT_GT(watchdog, 0);
  const std::string args = temp.path() + "/args." + std::to_string(watchdog);
  // The stand-in's shell makes the file before it writes the line: wait for the whole line.
  EXPECT_TRUE(pumpUntil([&] { return fs::exists(args) && guardFileText(args).ends_with("\n"); }));
  EXPECT_EQ(guardFileText(args), std::to_string(::getpid()) + " " + folder + "\n");
}

TEST_F(GuardLinkTest, WithoutAWatchdogProgramNothingIsStartedOrWritten) {
  GuardLink link(*loop, folder, temp.path() + "/missing");
  link.start();
  loop->advance(3s);
  link.quit();
  EXPECT_EQ(guardLines(), Strings{"guard: not in this build"});
  EXPECT_EQ(link.watchdog(), -1);
}

TEST_F(GuardLinkTest, OtherChildrenHoldNoEndOfTheWatchdogsPipe) {
  standIn();
  GuardLink link(*loop, folder, helper);
  link.start();
  ASSERT_GT(link.watchdog(), 0);
  mosaro::testing::ChildProcess other({"/bin/sleep", "30"});
  // Until it runs sleep: before its exec it still holds every descriptor of ours.
  const std::string exe = "/proc/" + std::to_string(other.pid()) + "/exe";
  ASSERT_TRUE(pumpUntil([&] {
    std::error_code failed;
    return fs::read_symlink(exe, failed).filename() == "sleep";
  }));
  const std::string watchdogInput = pipeOf("/proc/" + std::to_string(link.watchdog()) + "/fd/0");
  ASSERT_FALSE(watchdogInput.empty());
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(other.pid()) + "/fd")) {
    EXPECT_NE(pipeOf(entry.path().string()), watchdogInput) << entry.path();
  }
  other.signal(SIGKILL);
  other.wait(10s);
}

TEST_F(GuardLinkTest, AStoppedWatchdogWhosePipeFillsNeverHoldsTheHostUp) {
  standIn();
  GuardLink link(*loop, folder, helper);
  link.start();
  const pid_t watchdog = link.watchdog();
  ASSERT_GT(watchdog, 0);
  ::kill(watchdog, SIGSTOP);
  loop->advance(std::chrono::seconds(70000));  // more beats than the pipe holds
  link.quit();
  ::kill(watchdog, SIGCONT);
  SUCCEED() << "the beats that would block were dropped";
}

}  // namespace
}  // namespace mosaro::shell
