#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>


#include "Process.h"

namespace mosaro::testing {
namespace {

// A test process that dies without running destructors (a crash) takes the programs it started along:
// a server left running would hold the test runner's output open.
TEST(ProcessKitTest, ProgramsDieWithTheTestProcessThatStartedThem) {
  int link[2];
  ASSERT_EQ(::pipe(link), 0);
  const pid_t test = ::fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    ::close(link[0]);
    // Once it talks, whatever set it up has run.
    auto* sleeper = new Process({findProgram("sh"), "-c", "echo ready; exec sleep 60"}, {.env = {}, .talk = true});
    if (!sleeper->expect("ready", std::chrono::seconds(10))) ::_exit(1);
    const pid_t pid = sleeper->pid();
    (void)!::write(link[1], &pid, sizeof pid);
    ::_exit(0);  // no destructor stops it
  }
  ::close(link[1]);
  pid_t sleeper = -1;
  ASSERT_EQ(::read(link[0], &sleeper, sizeof sleeper), static_cast<ssize_t>(sizeof sleeper));
  ::close(link[0]);
  ASSERT_GT(sleeper, 0);
  const int gone = static_cast<int>(::syscall(SYS_pidfd_open, sleeper, 0));
  int status = 0;
  ASSERT_EQ(::waitpid(test, &status, 0), test);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  if (gone < 0) GTEST_SKIP() << "no pidfd: the program ended already or the kernel is old";
  pollfd p{gone, POLLIN, 0};
  const int ready = ::poll(&p, 1, 10'000);
  ::close(gone);
  EXPECT_EQ(ready, 1) << "the program outlived the test process that started it";
}

}  // namespace
}  // namespace mosaro::testing
