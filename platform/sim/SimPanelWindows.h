#pragma once

#include <map>
#include <optional>
#include <vector>

#include "platform/PanelWindows.h"
#include "platform/sim/SimHandlers.h"

namespace mosaro::platform::sim {

// Our own panels on the simulated desktop: it records what the host asks of each window and lets tests
// switch the compositor off and on (it is on at first, as on the system the program was designed for).
// Main thread.
class SimPanelWindows final : public PanelWindows {
 public:
  bool compositing() override { return compositing_; }
  Subscription onCompositingChanged(Task handler) override;
  void setHints(std::uint32_t wid, const PanelHints& hints) override {
    hints_[wid] = hints;
    ++hintsSet_[wid];
  }
  void setInputShape(std::uint32_t wid, const std::optional<std::vector<Rect>>& shape) override {
    inputShapes_[wid] = shape;
  }
  void placeOnCurrentDesktop(std::uint32_t wid) override { ++placedOnCurrent_[wid]; }
  Point windowOrigin() override { return origin_; }
  void placeAbove(std::uint32_t wid, std::uint32_t windowNumber) override { placedAbove_[wid] = windowNumber; }

  // --- Tests
  // Tells the listeners at once when it changes.
  void setCompositing(bool on);
  void setWindowOrigin(Point origin) { origin_ = origin; }
  // The hints last set on the window; none when never set.
  std::optional<PanelHints> hints(std::uint32_t wid) const;
  // How often hints were set on the window: over a slow link each costs the server's answers.
  int hintsSet(std::uint32_t wid) const {
    const auto it = hintsSet_.find(wid);
    return it == hintsSet_.end() ? 0 : it->second;
  }
  // The input shape last set on the window (none inside: the whole window); none when never set.
  std::optional<std::optional<std::vector<Rect>>> inputShape(std::uint32_t wid) const;
  // The window that `wid` was last placed directly above; none when never placed so.
  std::optional<std::uint32_t> placedAbove(std::uint32_t wid) const {
    const auto it = placedAbove_.find(wid);
    return it == placedAbove_.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
  }
  // How often the window was put on the current desktop before mapping.
  int placedOnCurrentDesktop(std::uint32_t wid) const {
    const auto it = placedOnCurrent_.find(wid);
    return it == placedOnCurrent_.end() ? 0 : it->second;
  }

 private:
  bool compositing_ = true;
  Point origin_;
  std::map<std::uint32_t, PanelHints> hints_;
  std::map<std::uint32_t, int> hintsSet_;
  std::map<std::uint32_t, std::optional<std::vector<Rect>>> inputShapes_;
  std::map<std::uint32_t, std::uint32_t> placedAbove_;
  std::map<std::uint32_t, int> placedOnCurrent_;
  SimHandlers<> handlers_;
};

}  // namespace mosaro::platform::sim
