// The onboarding wizard shown on its first page on a private Xvfb, with animations on: the drifting
// backdrop and the welcome picture's loop, for 6 s of the event loop. Goal: a small share of a core
// (it once took about 46 %). It prints the program's CPU share and the X server's over that time, and
// how often the backdrop and the picture were painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QVBoxLayout>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Scenario.h"
#include "XServer.h"
#include "controller/MosaroController.h"
#include "ui/kit/Animation.h"
#include "ui/kit/DialogFrame.h"
#include "ui/onboarding/AccessController.h"
#include "ui/onboarding/AccountDialogView.h"
#include "ui/onboarding/AccountScope.h"
#include "ui/onboarding/AccountWindows.h"
#include "ui/onboarding/LoopArt.h"
#include "ui/onboarding/NativeAccount.h"
#include "ui/onboarding/OnboardingView.h"

namespace {

using namespace mosaro;
using mosaro::testing::Scenario;

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of the Xvfb serving `display`, found by its command line; -1 when it is not found.
double serverCpuSeconds(const std::string& display) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream cmdline(entry.path() / "cmdline");
    std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    if (args.rfind("Xvfb", 0) != 0 && args.find("/Xvfb") == std::string::npos) continue;
    std::string spaced = args;
    for (char& c : spaced) c = c == '\0' ? ' ' : c;
    if (spaced.find(" " + display + " ") == std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::stod(field);  // utime, stime
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return -1;
}

void WizardShown(benchmark::State& state) {
  mosaro::testing::XServer server;
  for (const std::string& entry : server.env()) {
    const auto eq = entry.find('=');
    setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  static int argc = 1;
  static char name[] = "bench-onboarding";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  kit::setAnimationsEnabled(true);

  double cpuShare = 0, serverShare = 0, backdropPerSecond = 0, picturePerSecond = 0;
  for (auto _ : state) {
    Scenario s;
    s.oneScreen();
    s.writeFile("config.json", Scenario::configText({}));
    s.start();
    ui::AccessController access{DataFolder(s.folder)};
    ui::NativeAccount native;
    ui::AccountWindows windows{access, s.c(), native};
    auto window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    access.start();
    auto* scope = new ui::AccountScope(access, nullptr, windows, window.get());
    windows.start(false);
    auto* dialog = new ui::AccountDialogView(s.c(), scope);
    scope->layout()->addWidget(dialog);
    column->addWidget(scope);
    window->resize(720, 520);
    window->show();
    (void)QTest::qWaitForWindowExposed(window.get());
    for (int i = 0; i < 20; ++i) {
      QCoreApplication::processEvents();
      s.loop.runPending();
    }
    auto* wizard = dynamic_cast<ui::OnboardingView*>(dialog->content());
    if (!wizard) {
      state.SkipWithError("the wizard is not shown");
      return;
    }
    PaintCounter backdropPaints, picturePaints;
    wizard->frame()->backdrop()->installEventFilter(&backdropPaints);
    // The pictures have no meta-object of their own, so findChildren<LoopArt*> would match every widget.
    for (QWidget* child : wizard->findChildren<QWidget*>()) {
      if (dynamic_cast<ui::LoopArt*>(child)) child->installEventFilter(&picturePaints);
    }
    QTest::qWait(1000);  // past the first pictures and the pages' own transitions
    backdropPaints.paints = 0;
    picturePaints.paints = 0;

    const double seconds = 6;
    const double cpuBefore = processCpuSeconds();
    const double serverBefore = serverCpuSeconds(server.display());
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(static_cast<int>(seconds * 1000));
    const double elapsed = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    cpuShare = 100 * (processCpuSeconds() - cpuBefore) / elapsed;
    serverShare = 100 * (serverCpuSeconds(server.display()) - serverBefore) / elapsed;
    backdropPerSecond = backdropPaints.paints / elapsed;
    picturePerSecond = picturePaints.paints / elapsed;
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["cpu_percent_of_a_core"] = cpuShare;
  state.counters["xvfb_cpu_percent_of_a_core"] = serverShare;
  state.counters["backdrop_paints_per_s"] = backdropPerSecond;
  state.counters["picture_paints_per_s"] = picturePerSecond;
  std::printf("wizard shown: program %.1f %% of a core, Xvfb %.1f %%, backdrop painted %.1f times a second, "
              "pictures %.1f times\n",
              cpuShare, serverShare, backdropPerSecond, picturePerSecond);
}
BENCHMARK(WizardShown)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
