#include "Watch.h"

#include <nlohmann/json.hpp>

#include <set>

#include "Displays/DisplaySafety.h"

namespace mosaro::guard {
namespace {

namespace safety = displays::DisplaySafety;

double unixSeconds(WallTime time) { return std::chrono::duration<double>(time.time_since_epoch()).count(); }

// The stored restart times: a list of numbers, anything else none.
std::vector<double> storedTimes(const defaults::Json& object) {
  const auto found = object.find(Watch::restartsKey);
  if (found == object.end() || !found->is_array()) return {};
  std::vector<double> out;
  for (const auto& item : *found) {
    if (!item.is_number()) return {};
    out.push_back(item.get<double>());
  }
  return out;
}

}  // namespace

Watch::Watch(std::int32_t parent, WatchWorld world)
    : parent_(parent), world_(std::move(world)), lastBeat_(world_.clock.now()), startedAt_(lastBeat_) {}

void Watch::log(const std::string& message) {
  if (world_.log) world_.log(message);
}

void Watch::chunk(std::string_view bytes) {
  if (bytes.empty()) return endOfFile();
  if (bytes.find('q') != std::string_view::npos) quitNormally_ = true;
  lastBeat_ = world_.clock.now();
  if (toldHung_) {
    toldHung_ = false;
    log("Mosaro answers again");
  }
}

void Watch::endOfFile() {
  if (parentGone_) return;
  parentGone_ = true;
  log(quitNormally_ ? "Mosaro quit" : "Mosaro is gone without quitting (crash or kill)");
}

std::optional<int> Watch::tick(MonoTime now) {
  if (parentGone_) {
    if (quitNormally_) return 0;
    keepScreenLit(now);
    return restartMosaro(now);
  }
  if (now - lastBeat_ > hungAfter) {
    if (!toldHung_) {
      toldHung_ = true;
      log("Mosaro has not answered for " +
          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(hungAfter).count()) + " s");
    }
    keepScreenLit(now);
  }
  return std::nullopt;
}

void Watch::keepScreenLit(MonoTime now) {
  const auto& defaults = world_.defaults;
  if (defaults.boolValue(world_.domain, safety::Key::disabled) != true) {
    darkSince_.reset();
    return;
  }
  const auto anchorList = defaults.textList(world_.domain, safety::Key::anchors).value_or(std::vector<std::string>{});
  const std::set<std::string> anchors(anchorList.begin(), anchorList.end());
  // A sleeping display or a monitor that justified the switch: the dark screen is meant to be.
  if (safety::anyDisplayAsleep(world_.displays) || safety::anchoredMonitorOnline(world_.displays, anchors)) {
    darkSince_.reset();
    return;
  }
  if (!darkSince_) darkSince_ = now;
  if (now - *darkSince_ < darkFor) return;

  const std::uint32_t id = safety::displayIdFrom(defaults.integerValue(world_.domain, safety::Key::builtinId));
  if (const auto failure = safety::setEnabled(world_.displays, id, true)) {
    log("laptop screen on failed: " + *failure);  // tried again, and told again, next tick
    return;
  }
  try {
    world_.defaults.update(world_.domain, [](defaults::Json& object) {
      object[safety::Key::disabled] = false;
      object[safety::Key::anchors] = defaults::Json::array();
      return true;
    });
  } catch (const std::exception& e) {
    log(std::string("could not store that the laptop screen is on: ") + e.what());
  }
  darkSince_.reset();
  log("laptop screen on: its monitor is gone and Mosaro did not light it");
}

std::optional<int> Watch::restartMosaro(MonoTime now) {
  const WallTime wallNow = world_.clock.wallNow();
  bool othersStarting = false;
  for (const Instance& other : world_.instances.list()) {
    if (other.pid == parent_ || other.terminated) continue;
    if (!other.launched || unixSeconds(wallNow) - unixSeconds(*other.launched) > settleSeconds) return 0;
    othersStarting = true;
  }
  if (othersStarting || restarted_) return std::nullopt;
  restarted_ = true;

  std::size_t counted = 0;
  bool start = false;
  try {
    start = recordRestart(now, counted);
  } catch (const std::exception& e) {
    // Without a record the limit cannot hold: a program that crashes at once would be started forever.
    log(std::string("could not start Mosaro: the restart could not be recorded: ") + e.what());
    return std::nullopt;
  }
  if (!start) {
    log("Mosaro crashed " + std::to_string(counted) + " times in " +
        std::to_string(static_cast<int>(restartWindowSeconds / 60)) + " min: not starting it again");
    return std::nullopt;
  }
  log("starting Mosaro again");
  if (const auto failure = world_.launcher.start()) log("could not start Mosaro: " + *failure);
  return std::nullopt;
}

bool Watch::recordRestart(MonoTime now, std::size_t& counted) {
  const double present = unixSeconds(world_.clock.wallNow());
  // A watchdog that ran long watched a program that ran long: earlier restarts are forgiven.
  const bool shortRun = now - startedAt_ <= shortLife;
  bool start = false;
  world_.defaults.update(world_.domain, [&](defaults::Json& object) {
    std::vector<double> times;
    if (shortRun) {
      // A time ahead of the clock was taken before the clock was set back: it says nothing of how
      // recent that restart was, and kept it would refuse every restart until the clock catches up.
      for (double t : storedTimes(object)) {
        if (t <= present && present - t < restartWindowSeconds) times.push_back(t);
      }
    }
    counted = times.size();
    if (counted >= maxRestarts) return false;
    times.push_back(present);
    object[restartsKey] = times;
    start = true;
    return true;
  });
  return start;
}

}  // namespace mosaro::guard
