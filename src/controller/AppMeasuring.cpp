// How small and how large applications' windows can be: learned minimums, zone minimums and the host's
// measuring probe.
#include <cmath>

#include "controller/MosaroController.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

bool finite(const MinSize& size) { return std::isfinite(size.w) && std::isfinite(size.h); }
bool finite(const MaxSize& size) { return std::isfinite(size.w) && std::isfinite(size.h); }

}  // namespace

std::optional<MinSize> MosaroController::_appMinimum(const std::string& bundle) const {
  const MinSize* stored = config.minSizes.find(bundle);
  if (!stored) return std::nullopt;
  return *stored;
}

MinSize MosaroController::zoneMinimum(const ZoneNode& zone) const {
  if (zone.apps.empty()) return MinSize(kZoneMinimumWidth, kZoneMinimumHeight);
  MinSize out(0, 0);
  for (const std::string& bundle : zone.apps) {
    const MinSize* stored = config.minSizes.find(bundle);
    out.w = std::max(out.w, stored && stored->w > 0 ? stored->w : kZoneMinimumWidth);
    out.h = std::max(out.h, stored && stored->h > 0 ? stored->h : kZoneMinimumHeight);
  }
  return out;
}

AppMinimumFn MosaroController::appMinimumFn() const {
  return [this](const std::string& bundle) { return _appMinimum(bundle); };
}

ZoneMinimumFn MosaroController::zoneMinimumFn() const {
  return [this](const ZoneNode& zone) { return zoneMinimum(zone); };
}

std::optional<WindowInfo> MosaroController::windowOf(const std::string& bundle) {
  for (WindowInfo& window : engine.windows()) {
    if (window.bundle == bundle && !window.minimized && !window.fullscreen) return window;
  }
  return std::nullopt;
}

// The answer of a measurement, or none when it does not come within `wait`. A late answer still
// completes the bridge's own request, but no longer this one.
static Future<MeasureAnswer> within(MosaroController& controller, const Future<MeasureAnswer>& asked, Duration wait) {
  Future<MeasureAnswer> answer;
  controller._after(wait, [answer] { answer.complete(std::nullopt); });
  asked.then([answer](const MeasureAnswer& value) { answer.complete(value); });
  return answer;
}

Future<MeasureResult> MosaroController::measureSize(const std::string& bundle) {
  Future<MeasureResult> result;
  if (!engine.trusted(false)) {
    result.complete(MeasureResult::noAccess);
    return result;
  }
  const auto window = windowOf(bundle);
  if (!window) {
    result.complete(MeasureResult::noWindow);
    return result;
  }
  within(*this, engine.measureSize(*window), kMeasureWait)
      .then([this, alive = std::weak_ptr<int>(alive_), bundle, result](const MeasureAnswer& answer) {
        if (alive.expired()) return;
        if (!answer || !finite(answer->min) || !finite(answer->max)) {
          result.complete(MeasureResult::failed);
          return;
        }
        engine.runGuarded([&] {
          config.minSizes.set(bundle, answer->min);
          config.maxSizes.set(bundle, answer->max);
          _save();
          notify();
        });
        result.complete(MeasureResult::done);
      });
  return result;
}

void MosaroController::measureQuietly(const std::string& bundle) {
  if (!config.autoMeasure || !config.animate || config.maxSizes.contains(bundle)) return;
  if (!engine.screenCaptureAllowed()) return;
  measureSize(bundle);
}

namespace {

// One run of _measureApps: the windows to measure, one per application, and how far it got.
struct MeasuringRun {
  std::vector<WindowInfo> windows;
  std::size_t next = 0;
  MonoTime started;
  bool failed = false;
  Future<bool> done;
};

}  // namespace

Future<bool> MosaroController::_measureApps(const std::vector<WindowInfo>& windows) {
  auto run = std::make_shared<MeasuringRun>();
  for (const WindowInfo& window : windows) {
    const bool seen = std::any_of(run->windows.begin(), run->windows.end(),
                                  [&](const WindowInfo& w) { return w.bundle == window.bundle; });
    if (!seen) run->windows.push_back(window);
  }
  measuring = true;
  run->started = loop.now();

  // The end, in every case: the toast stays readable for kMeasuringToast in all, then goes.
  auto finish = std::make_shared<std::function<void()>>();
  *finish = [this, run] {
    const auto end = [this, run] {
      measuring = false;
      engine.runGuarded([&] { engine.hideToast("measuring"); });
      run->done.complete(!run->failed);
    };
    const Duration shown = std::chrono::duration_cast<Duration>(loop.now() - run->started);
    if (shown < kMeasuringToast) {
      _after(kMeasuringToast - shown, end);
    } else {
      end();
    }
  };
  auto step = std::make_shared<std::function<void()>>();
  *step = [this, run, finish, weakStep = std::weak_ptr<std::function<void()>>(step)] {
    const std::shared_ptr<std::function<void()>> again = weakStep.lock();
    if (!again) return;
    if (run->next >= run->windows.size()) {
      engine.runGuarded([&] { _save(); });
      (*finish)();
      return;
    }
    const WindowInfo window = run->windows[run->next++];
    try {
      Toast toast;
      toast.id = "measuring";
      toast.title = texts().measuringWindows();
      toast.text = texts().measuringApp(appName(window.bundle), static_cast<int>(run->next),
                                        static_cast<int>(run->windows.size()));
      toast.icon = "resize";
      toast.closable = false;
      toast.timeout = 0;
      toastHandlers.erase(toast.id);
      engine.showToast(toast);
      within(*this, engine.measureSize(window), kMeasureWait)
          .then([this, alive = std::weak_ptr<int>(alive_), bundle = window.bundle, again](const MeasureAnswer& answer) {
            if (alive.expired()) return;
            if (answer && finite(answer->min) && finite(answer->max)) {
              config.maxSizes.set(bundle, answer->max);
              config.minSizes.set(bundle, answer->min);
            } else {
              // No answer: measured as unlimited, so that it is not measured again; its minimum stays.
              config.maxSizes.set(bundle, MaxSize(0, 0));
            }
            (*again)();
          });
    } catch (...) {
      // A probe that cannot even be asked ends the run: the failure is logged and `measuring` clears.
      const std::exception_ptr error = std::current_exception();
      engine.runGuarded([error] { std::rethrow_exception(error); });
      run->failed = true;
      (*finish)();
    }
  };
  // Each waiting measurement holds the next step; nothing else does.
  (*step)();
  return run->done;
}

}  // namespace mosaro
