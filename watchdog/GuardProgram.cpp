#include "GuardProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "CommandLine.h"
#include "Displays/DisplaySafety.h"
#include "GuardLog.h"
#include "ProcessTable.h"
#include "ProgramLauncher.h"
#include "Watch.h"
#include "common/HomeFolder.h"
#include "platform/BackendChoice.h"
#include "platform/BundleLayout.h"
#include "platform/DisplaysBackend.h"

namespace mosaro::guard {
namespace {

constexpr Duration kTick = 1s;

class SystemClock final : public Clock {
 public:
  MonoTime now() override { return std::chrono::steady_clock::now(); }
  WallTime wallNow() override { return std::chrono::system_clock::now(); }
};

// No way to reach the displays: nothing is online and nothing can be switched.
class NoDisplays final : public platform::Displays {
 public:
  bool canSwitchDisplays() override { return false; }
  std::vector<platform::OnlineDisplay> onlineDisplays() override { return {}; }
  std::optional<std::vector<platform::DisplayMode>> modes(std::uint32_t) override { return std::nullopt; }
  std::optional<std::vector<platform::Framebuffer>> framebuffers() override { return std::nullopt; }
  std::unique_ptr<platform::DisplayConfiguration> beginConfiguration() override { return nullptr; }
  platform::Subscription onReconfigured(std::function<void(const platform::DisplayChange&)>) override { return {}; }
};

void writeUsage() {
  std::size_t done = 0;
  while (done < kUsage.size()) {
    const ssize_t n = ::write(STDERR_FILENO, kUsage.data() + done, kUsage.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The displays as the main program reaches them: X11 or the simulated table, chosen the same way.
std::optional<platform::StandaloneDisplays> openOurDisplays(const std::optional<platform::BackendChoice>& choice,
                                                            std::string& error) {
  if (!choice) {
    error = "MOSARO_PLATFORM names no backend";
    return std::nullopt;
  }
  return platform::openDisplays(choice->kind, displays::DisplaySafety::defaultsSuite(), error);
}

int milliseconds(std::chrono::nanoseconds span) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(span).count();
  return ms < 0 ? 0 : static_cast<int>(std::min<std::int64_t>(ms, 60'000));
}

}  // namespace

int runGuard(int argc, const char* const* argv) {
  const auto arguments = parseArguments(argc, argv);
  if (!arguments) {
    writeUsage();
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  ::setsid();  // outlives the main program's process group and its terminal
  // A domain file of the user defaults moved aside is told in the log.
  defaults::UserDefaults::setNoticeSink([](const std::string& line) { log(line); });

  std::string displaysError;
  const auto backend = platform::chooseBackend(std::getenv("MOSARO_PLATFORM"), std::getenv("DISPLAY"));
  std::optional<platform::StandaloneDisplays> opened = openOurDisplays(backend, displaysError);
  // On X11 the program reached its server a moment before it started this watchdog: a server that cannot
  // be reached now has ended with its session. A program started again could only fail, or come up on the
  // server of another session that took the display's name meanwhile.
  const bool sessionGone = !opened && backend && backend->kind == platform::BackendKind::x11;
  if (!opened) opened = platform::StandaloneDisplays{std::make_unique<NoDisplays>()};
  platform::StandaloneDisplays& displays = *opened;

  SystemClock clock;
  const std::string mainProgram = platform::bundle::mainProgram(arguments->appPath);
  // Only a program of the same data folder takes over from the one watched here: another home or
  // session needs its own.
  ProcessTable instances(mainProgram, files::dataFolderInHome().path);
  ProgramLauncher launcher(mainProgram);
  Watch watch(arguments->parent,
              WatchWorld{clock, instances, launcher, *displays.displays, defaults::UserDefaults::inHome(),
                         displays::DisplaySafety::defaultsSuite(), [](std::string_view m) { log(m); }});

  log("watching Mosaro " + std::to_string(arguments->parent));
  if (!displaysError.empty()) log("cannot reach the displays: " + displaysError);

  bool reading = true;
  MonoTime nextTick = clock.now() + kTick;
  char buffer[4096];
  for (;;) {
    // The X connection, when there is one, only tells that the session is over.
    pollfd fds[2] = {{reading ? STDIN_FILENO : -1, POLLIN, 0}, {displays.connection, POLLIN, 0}};
    const int ready = ::poll(fds, 2, milliseconds(nextTick - clock.now()));
    if (ready < 0 && errno != EINTR) return 1;
    if (ready > 0 && fds[1].revents != 0 && !displays.stillConnected()) {
      log("the X session ended");
      return 0;
    }
    if (ready > 0 && reading && fds[0].revents != 0) {
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) {
        watch.chunk(std::string_view(buffer, static_cast<std::size_t>(n)));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // An unreadable pipe tells no more than a closed one.
        reading = false;
        watch.endOfFile();
      }
    }
    const MonoTime now = clock.now();
    if (now >= nextTick) {
      nextTick += kTick;
      if (nextTick <= now) nextTick = now + kTick;  // woke late: no burst of ticks
      if (sessionGone && watch.parentGone()) {
        log("nothing left to watch without the displays");
        return 0;
      }
      if (const auto status = watch.tick(now)) return *status;
      // Without the displays there is no screen to keep lit: once the program is gone and the one
      // restart decision is made, nothing is left to do.
      if (!displaysError.empty() && watch.parentGone() && watch.restarted()) {
        log("nothing left to watch without the displays");
        return 0;
      }
    }
  }
}

}  // namespace mosaro::guard
