#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

#include "Overlays/RingPanel.h"

namespace mosaro::host {

// Rings around windows: the rings of the last list shown, one per rectangle, reused from one list to the
// next. Main thread.
class WindowHighlight {
 public:
  using PlatformSource = std::function<std::shared_ptr<platform::Platform>()>;

  // The process-wide instance, on the shared engine's platform; made on first use, never destroyed.
  static WindowHighlight& shared();
  explicit WindowHighlight(PlatformSource platform);
  ~WindowHighlight();
  WindowHighlight(const WindowHighlight&) = delete;
  WindowHighlight& operator=(const WindowHighlight&) = delete;

  // Rings exactly these windows (global top-left points): the first rings move to the first rectangles,
  // surplus rings fade out from the end and missing ones are made. An empty list fades them all out.
  void show(const std::vector<platform::Rect>& windows);

  const std::vector<QPointer<RingPanel>>& rings() const { return rings_; }

 private:
  PlatformSource platform_;
  std::vector<QPointer<RingPanel>> rings_;
};

}  // namespace mosaro::host
