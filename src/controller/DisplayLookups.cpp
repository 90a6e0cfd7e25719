// Which screen a preset targets and how displays are titled: lookups without side effects.
#include <cmath>

#include "controller/MosaroController.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

// Falls back to the first screen when none is marked main, so null means the list is empty. The
// pointer leads into the caller's list.
const ScreenInfo* mainOf(const std::vector<ScreenInfo>& screens) {
  for (const ScreenInfo& screen : screens) {
    if (screen.main) return &screen;
  }
  return screens.empty() ? nullptr : &screens.front();
}

// The largest screen that is not built in; the earlier one of equal areas.
const ScreenInfo* largestExternal(const std::vector<ScreenInfo>& screens) {
  const ScreenInfo* best = nullptr;
  for (const ScreenInfo& screen : screens) {
    if (screen.builtin) continue;
    if (!best || screen.frame.w * screen.frame.h > best->frame.w * best->frame.h) best = &screen;
  }
  return best;
}

}  // namespace

// A target that is not connected falls back to the main screen, so the result is empty only when
// there are no screens at all.
std::optional<ScreenInfo> MosaroController::screenForLayout(const Layout& layout) const {
  const ScreenInfo* main = mainOf(screens);
  if (!main) return std::nullopt;
  switch (layout.display) {
    case DisplayTarget::main:
      return *main;
    case DisplayTarget::builtin:
      for (const ScreenInfo& screen : screens) {
        if (screen.builtin) return screen;
      }
      return *main;
    case DisplayTarget::external:
      if (const ScreenInfo* external = largestExternal(screens)) return *external;
      return *main;
  }
  // Each case above returns, so only a value that none of them names gets here.
  return *main;
}

// The remembered title comes before the name the screen reports, and a screen without a name gets
// the general word for a monitor. A display that is not connected can thus still have its own
// title.
std::string MosaroController::displayTitle(const std::string& uuid) const {
  if (const KnownDisplay* known = config.knownDisplays.find(uuid)) return known->title();
  for (const ScreenInfo& screen : screens) {
    if (screen.uuid == uuid && !screen.name.empty()) return screen.name;
  }
  return texts().monitor();
}

// A case that finds no display breaks out and ends in the target's general title. For the main
// target only a screen marked main counts, without the fallback to the first screen that `mainOf`
// has.
std::string MosaroController::displayTargetTitle(DisplayTarget target) const {
  switch (target) {
    case DisplayTarget::main:
      for (const ScreenInfo& screen : screens) {
        if (screen.main) return displayTitle(screen.uuid);
      }
      break;
    case DisplayTarget::external:
      if (const ScreenInfo* external = largestExternal(screens)) return displayTitle(external->uuid);
      // Not connected: the first monitor remembered, never the built-in screen.
      if (const auto remembered = monitors(); !remembered.empty()) return remembered.front().second.title();
      break;
    case DisplayTarget::builtin:
      return texts().builtInDisplay();
  }
  return title(target);
}

// With a built-in screen the choices are built-in and external; without one they are main and
// external. The current target is added in either case, so a choice made with other displays
// connected does not vanish from the list.
std::vector<DisplayTarget> MosaroController::displayTargets(DisplayTarget current) const {
  const bool builtin = std::any_of(screens.begin(), screens.end(), [](const ScreenInfo& s) { return s.builtin; });
  std::vector<DisplayTarget> out;
  for (const DisplayTarget target : {DisplayTarget::main, DisplayTarget::builtin, DisplayTarget::external}) {
    const bool offered = target == current || target == DisplayTarget::external ||
                         (target == DisplayTarget::main && !builtin) || (target == DisplayTarget::builtin && builtin);
    if (offered) out.push_back(target);
  }
  return out;
}

// Uses the connected screen's frame, else the remembered size: 2560 by 1440 gives about 1.78. A
// display with no usable size gets 1.6, so callers need not handle zero.
double MosaroController::displayAspect(const std::string& uuid) const {
  std::optional<std::pair<double, double>> size;
  for (const ScreenInfo& screen : screens) {
    if (screen.uuid == uuid) {
      size.emplace(screen.frame.w, screen.frame.h);
      break;
    }
  }
  if (!size) {
    if (const KnownDisplay* known = config.knownDisplays.find(uuid)) size.emplace(known->w, known->h);
  }
  // Written as "not greater than zero" so that NaN is turned away too; a test for "zero or less"
  // would let it through.
  if (!size || !(size->first > 0) || !(size->second > 0)) return 1.6;
  const double aspect = size->first / size->second;
  // Two positive sizes can still give no finite ratio, when one of them is infinite.
  return std::isfinite(aspect) ? aspect : 1.6;
}

// Lists remembered displays whether or not they are connected, in the config's order;
// `displayTargetTitle` relies on that order when it takes the first.
std::vector<std::pair<std::string, KnownDisplay>> MosaroController::monitors() const {
  std::vector<std::pair<std::string, KnownDisplay>> out;
  for (const auto& [uuid, display] : config.knownDisplays) {
    if (!display.builtin) out.emplace_back(uuid, display);
  }
  return out;
}

std::vector<std::pair<std::string, KnownDisplay>> MosaroController::disconnectedDisplays() const {
  std::vector<std::pair<std::string, KnownDisplay>> out;
  // `monitors()` returns a fresh list that lives as long as the loop, so its entries can be moved
  // out without touching the config.
  for (auto& entry : monitors()) {
    const bool connected =
        std::any_of(screens.begin(), screens.end(), [&](const ScreenInfo& s) { return s.uuid == entry.first; });
    if (!connected) out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace mosaro
