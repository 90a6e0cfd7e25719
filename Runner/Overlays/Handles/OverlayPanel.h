#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Overlays/FloatingPanel.h"
#include "Overlays/Handles/OverlayItem.h"
#include "Overlays/Handles/OverlayView.h"

namespace mosaro::host {

class DesktopOverlayPanels;

// The floating panel of one handle: its view, the windows it belongs to and the desktop its group keeps
// to. Main thread.
class OverlayPanel final : public FloatingPanel {
 public:
  OverlayPanel(std::shared_ptr<platform::Platform> platform, std::string id, OverlayKind kind,
               DesktopOverlayPanels& owner, std::weak_ptr<bool> ownerAlive);
  ~OverlayPanel() override;

  const std::string id;
  const OverlayKind kind;
  std::set<std::uint32_t> neighbours;
  bool inside = false;
  platform::Rect spot;  // the handle's rectangle as last sent, global top-left points
  bool hiddenBySpace = false;
  std::optional<std::string> desktop;
  std::map<std::uint32_t, std::string> owners;
  // The desktops the window system reported the panel's window on when it was last asked to pin it,
  // and how often it was asked since that report: it is asked again only a few times per report.
  std::optional<std::set<std::string>> pinAskedOn;
  int pinAsks = 0;

  // The panels' owner while it exists.
  DesktopOverlayPanels* owner() const;
  OverlayView& view() const { return *view_; }

  // Takes an item sent again: the icon direction set by a move goes, a stack's applications come anew.
  // Redraws only when what it shows changed.
  void update(const OverlayItem& item);
  // Clears a stale hover; nothing when the handle is not hovered.
  void forgetHover();
  // Shows the shape the panel paints now (without a compositor).
  void reshape() { shapeChanged(); }
  // Marks the stack's application with that bundle as the front one, when it is not already.
  void showFront(const std::string& bundle);
  // A drag event of the handle: reported as a move while a drag runs and was not cancelled.
  void dragged(const PointerEvent& event);
  // Takes the panel away for good: hidden now and deleted later, never inside its own event handling.
  void close();
  bool closed() const { return closed_; }

 protected:
  // Without a compositor: the mark as it shows (the whole handle while the pointer is on it, so presses
  // land here), a stack's rounded card.
  QRegion paintedShape() const override;
  void appearanceChanged() override;
  bool holdsPress() const override { return view_->pressHeld(); }
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  DesktopOverlayPanels* owner_;
  std::weak_ptr<bool> ownerAlive_;
  OverlayView* view_;
  bool closed_ = false;
};

}  // namespace mosaro::host
