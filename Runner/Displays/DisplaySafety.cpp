/*
 * Reads and switches the system's displays through platform::Displays and keeps nothing between
 * calls. The queries about online displays each take a fresh list through online(), which turns a
 * failed read into an empty list, so a failure looks like nothing found. setEnabled() is the one
 * function that changes anything: it checks support, id and remaining displays in that order, then
 * opens, fills and completes one configuration.
 */
#include "Displays/DisplaySafety.h"

#include <cmath>
#include <limits>

namespace mosaro::displays::DisplaySafety {
namespace {

std::vector<platform::OnlineDisplay> online(platform::Displays& displays) noexcept {
  try {
    return displays.onlineDisplays();
  } catch (...) {
    return {};
  }
}

// The separator goes before each part but the first, so no parts give an empty text and a single
// part stands without one.
std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

// One text per attached external display: its product attributes as "key=value" sorted by key and
// joined by ",", or "empty" when it gives none.
std::vector<std::string> externalConnectors(platform::Displays& displays) {
  std::optional<std::vector<platform::Framebuffer>> framebuffers;
  try {
    framebuffers = displays.framebuffers();
  } catch (...) {
  }
  std::vector<std::string> out;
  // A read that threw leaves the optional unset as well, so both kinds of failure end here with no
  // texts.
  if (!framebuffers) return out;
  for (const platform::Framebuffer& f : *framebuffers) {
    if (!f.external) continue;
    if (!f.attributes) {
      out.push_back("empty");
      continue;
    }
    std::vector<std::string> pairs;
    for (const auto& [key, value] : *f.attributes) pairs.push_back(key + "=" + value);
    out.push_back(joined(pairs, ","));
  }
  return out;
}

// Gives for example "2 ext 10/20 ABCDEF01 1920x1080@60"; a display without a UUID shows "?" in its
// place, and one without a current mode ends in "no mode".
std::string piece(const platform::OnlineDisplay& d) {
  std::string text = std::to_string(d.id) + (d.builtin ? " builtin " : " ext ") + std::to_string(d.vendor) + "/" +
                     std::to_string(d.model) + " " + (d.uuid ? d.uuid->substr(0, 8) : std::string("?")) + " ";
  if (!d.currentMode) return text + "no mode";
  // std::lround has no defined result for infinity or NaN, so such a rate is written as 0; 59.94
  // is written as 60.
  const double rate = std::isfinite(d.currentMode->refreshRate) ? d.currentMode->refreshRate : 0;
  return text + std::to_string(d.currentMode->width) + "x" + std::to_string(d.currentMode->height) + "@" +
         std::to_string(std::lround(rate));
}

}  // namespace

const char* defaultsSuite() { return MOSARO_BUNDLE_ID; }

std::uint32_t displayIdFrom(std::optional<std::int64_t> stored) {
  // The range is checked before the cast, which would otherwise wrap: 4294967295 is kept, while
  // 4294967296 would turn into 0 and 4294967297 into the id 1.
  if (!stored || *stored < 0 || *stored > std::numeric_limits<std::uint32_t>::max()) return 0;
  return static_cast<std::uint32_t>(*stored);
}

bool available(platform::Displays& displays) {
  try {
    return displays.canSwitchDisplays();
  } catch (...) {
    return false;
  }
}

std::optional<std::string> setEnabled(platform::Displays& displays, std::uint32_t id, bool enabled) {
  if (!available(displays)) return "unsupported";
  if (id == 0) return "noBuiltIn";
  if (!enabled) {
    // Never leave the user without a lit display, whoever asks.
    bool another = false;
    // With displays 1 and 2 online, switching off 1 passes because of 2. An unreadable list is
    // empty, so switching off is then refused; switching on skips this check.
    for (const auto& d : online(displays)) another = another || d.id != id;
    if (!another) return "noExternal";
  }
  try {
    const auto configuration = displays.beginConfiguration();
    if (!configuration) return "configRefused";
    // A refused change cancels the configuration instead of completing it, and the system's code
    // goes into the answer: 5 gives "refused:5".
    if (const std::int32_t code = configuration->setEnabled(id, enabled); code != 0) {
      configuration->cancel();
      return "refused:" + std::to_string(code);
    }
    if (const std::int32_t code = configuration->complete(platform::ConfigurationScope::session); code != 0) {
      return "notApplied:" + std::to_string(code);
    }
  } catch (...) {
    // An exception from any step of the sequence, complete() included, is reported the same way as
    // a configuration that could not be opened.
    return "configRefused";
  }
  return std::nullopt;
}

std::vector<std::uint32_t> onlineDisplays(platform::Displays& displays) {
  std::vector<std::uint32_t> out;
  for (const auto& d : online(displays)) out.push_back(d.id);
  return out;
}

bool anyDisplayAsleep(platform::Displays& displays) {
  for (const auto& d : online(displays)) {
    if (d.asleep) return true;
  }
  return false;
}

std::set<std::string> externalUUIDs(platform::Displays& displays) {
  std::set<std::string> out;
  for (const auto& d : online(displays)) {
    if (!d.builtin && d.uuid) out.insert(*d.uuid);
  }
  return out;
}

bool anchoredMonitorOnline(platform::Displays& displays, const std::set<std::string>& anchors) {
  if (anchors.empty()) return false;
  for (const std::string& external : externalUUIDs(displays)) {
    if (anchors.contains(external)) return true;
  }
  return false;
}

std::optional<std::string> uuid(platform::Displays& displays, std::uint32_t id) {
  for (const auto& d : online(displays)) {
    // Nothing is returned both for an id that is not online and for an online display without a
    // UUID; callers cannot tell the two apart.
    if (d.id == id) return d.uuid;
  }
  return std::nullopt;
}

std::string describe(platform::Displays& displays) {
  std::vector<std::string> pieces;
  for (const auto& d : online(displays)) pieces.push_back(piece(d));
  return "displays: " + joined(pieces, "; ") + " | connectors: " + joined(externalConnectors(displays), "; ");
}

}  // namespace mosaro::displays::DisplaySafety
