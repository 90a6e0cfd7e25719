/*
 * Matches rings to rectangles by position: show() drops or fades the rings it can't use, makes the
 * missing ones, then places ring i around rectangle i. The list holds QPointers, so a ring
 * destroyed elsewhere reads as null here instead of dangling.
 */
#include "Overlays/WindowHighlight.h"

#include "Engine/MosaroEngine.h"

namespace mosaro::host {

WindowHighlight& WindowHighlight::shared() {
  // Never destroyed: its panels may not outlive the widget toolkit.
  static WindowHighlight* instance = new WindowHighlight([]() -> std::shared_ptr<platform::Platform> {
    const auto engine = MosaroEngine::shared();
    return engine ? engine->sharedPlatform() : nullptr;
  });
  return *instance;
}

WindowHighlight::WindowHighlight(PlatformSource platform) : platform_(std::move(platform)) {}

WindowHighlight::~WindowHighlight() {
  for (const auto& ring : rings_)
    if (ring) ring->deleteLater();
}

void WindowHighlight::show(const std::vector<platform::Rect>& windows) {
  const std::shared_ptr<platform::Platform> platform = platform_();
  // Null entries go first, since the lines below call through front() and back().
  std::erase_if(rings_, [](const QPointer<RingPanel>& ring) { return ring.isNull(); });
  // Rings of another desktop (a platform installed since) are dropped at once.
  if (!rings_.empty() && rings_.front()->sharedPlatform() != platform) {
    for (const auto& ring : rings_) ring->deleteLater();
    rings_.clear();
  }
  while (rings_.size() > windows.size()) {
    QPointer<RingPanel> ring = rings_.back();
    rings_.pop_back();
    // The ring has already left the list, so a show() during its fade can't reuse it.
    ring->fadeOut([ring] {
      if (ring) ring->deleteLater();
    });
  }
  if (!platform) return;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (rings_.size() == i) rings_.push_back(new RingPanel(platform));
    rings_[i]->showAround(windows[i]);
  }
}

}  // namespace mosaro::host
