#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Engine/HostJson.h"
#include "platform/Platform.h"

namespace mosaro::host {

// A running application with the process id to use for it.
using AppPair = std::pair<std::int32_t, platform::RunningApplication>;

// One window as the library sees it (the nine members of its JSON object).
struct WindowRecord {
  std::int32_t pid = 0;
  std::uint32_t wid = 0;
  std::string bundle;
  std::string app;
  std::string title;
  platform::Rect frame;
  bool minimized = false;
  bool fullscreen = false;
  bool focused = false;

  JsonValue toJson() const;
  bool operator==(const WindowRecord&) const = default;
};

// What measureSize found: the smallest size, the growth of the probes and the largest size (0 in a
// dimension without a limit found).
struct SizeProbe {
  platform::Size smallest;
  std::vector<platform::Size> growth;
  platform::Size largest;
};

// One window of a batch of frames to set.
struct FrameRequest {
  std::int32_t pid = 0;
  std::uint32_t wid = 0;
  platform::Rect target;
};

// What setting one frame came to.
struct FrameOutcome {
  bool set = false;      // the window was found and written (false: left alone, gone or no usable target)
  bool settled = true;   // the writes were answered in time; else the window may still be on its way
  platform::Rect frame;  // the frame read afterwards (the target when it could not be read)
};

// Access to other applications' windows through accessibility: listing, observing, finding, reading,
// raising, setting and measuring frames. Frames are in top-left screen coordinates.
//
// Threads: list, focusedWindow, raise, window, frame, step and setFrame may run on any thread;
// observer notifications, the debounces, unobserve and the callbacks run on the main thread (work done
// elsewhere posts its callbacks there). One lock guards the maps; it is never held across an
// accessibility call or a callback.
class AXWindows {
 public:
  static constexpr const char* enhancedUI = "AXEnhancedUserInterface";
  static constexpr std::array<const char*, 6> appNotifications = {
      "AXWindowMoved", "AXWindowResized", "AXWindowCreated", "AXFocusedWindowChanged", "AXWindowMiniaturized",
      "AXWindowDeminiaturized"};

  explicit AXWindows(platform::Platform& platform);
  // Stops every observer; pending debounces never run.
  ~AXWindows();
  AXWindows(const AXWindows&) = delete;
  AXWindows& operator=(const AXWindows&) = delete;

  // Callbacks, called on the main thread; set them there.
  std::function<void(std::int32_t pid)> onChange;
  std::function<void(std::int32_t pid)> onFocusChange;
  std::function<void(std::int32_t pid, std::uint32_t wid, platform::Rect target, platform::Rect actual,
                     platform::Rect before)>
      onPlaced;
  std::function<void(std::int32_t pid, double width, double height)> onMinimumSize;
  std::function<void(std::int32_t pid, std::uint32_t wid)> onMoved;
  std::function<void(std::int32_t pid, std::uint32_t wid, bool resized)> onMotion;

  // The standard windows of the applications that are on screen or minimized, in the order of `apps`
  // and then of each application's window list. Only a window of `frontPid` can be focused. An
  // application that does not answer is left alone for 10 s and its previous windows stand in for it.
  std::vector<WindowRecord> list(const std::vector<AppPair>& apps, std::int32_t frontPid);
  void observe(std::int32_t pid);
  // Main thread.
  void unobserve(std::int32_t pid);
  bool isUnresponsive(std::int32_t pid) const;
  // The application's focused window, else its main window, marked focused.
  std::optional<WindowRecord> focusedWindow(std::int32_t pid);
  std::optional<platform::Rect> frame(const platform::AXElement& element);
  // The frames of these windows, read together where the platform can, after the writes waiting for
  // them went out; nothing for a window or frame that cannot be read.
  std::vector<std::optional<platform::Rect>> frames(const std::vector<std::pair<std::int32_t, std::uint32_t>>& windows);
  std::optional<platform::AXElement> window(std::int32_t pid, std::uint32_t wid);
  std::optional<std::uint32_t> mainWindowId(std::int32_t pid);
  bool raise(std::int32_t pid, std::uint32_t wid);
  // The usable area (without menu bar and Dock) of the screen under the rectangle's centre, else of the
  // main screen.
  std::optional<platform::Rect> visibleArea(const platform::Rect& around);
  std::set<std::uint32_t> onScreenWindows();

  // Puts one window into `target` as well as it allows, correcting the usual refusals, and reports
  // through onPlaced and onMinimumSize. False when the application is left alone, the window is not
  // found or the target is not a usable frame (not finite, or smaller than 1 point).
  bool setFrame(std::int32_t pid, std::uint32_t wid, const platform::Rect& target);
  // setFrame for many windows at once: each round of writes (the targets, then the corrections of the
  // windows that need them) goes out for all windows together and is waited for once. A window whose
  // writes were not answered in time gets no correction and no minimum report: it may still be on its
  // way, and its frame says nothing yet of what it refuses. One outcome per request, in order.
  std::vector<FrameOutcome> setFrames(const std::vector<FrameRequest>& requests);
  // Probes the window's smallest size, its growth and, with `grow`, its largest size, then restores it.
  // Nothing when the window or its frames cannot be read, or the application is left alone.
  std::optional<SizeProbe> measureSize(std::int32_t pid, std::uint32_t wid, bool grow);
  // Whether the window stands where this program put it less than a second ago: a change of it then is
  // the program's own move, not the user's hand. Position and size are checked as far as they were set.
  bool placedByProgram(std::int32_t pid, std::uint32_t wid);
  // The owner and bounds of the frontmost normal window under a point (top-left coordinates).
  static std::optional<std::pair<std::int32_t, platform::Rect>> frontWindowAt(platform::Platform& platform,
                                                                               platform::Point at);
  // One step of a live move: writes only what changed, position or size first as suits the change.
  void step(const platform::AXElement& window, const std::optional<platform::Rect>& from,
            const platform::Rect& to);

  // Delivered by the observers of every application; forwards to handle().
  static void axCallback(platform::AXObserver& observer, const platform::AXElement& element,
                         const std::string& notification, void* refcon);

 private:
  void handle(const platform::AXElement& element, const std::string& name);
  std::optional<WindowRecord> describe(const platform::AXElement& window, std::int32_t pid,
                                       const platform::RunningApplication& app,
                                       const std::optional<platform::AXElement>& focused, std::int32_t frontPid);
  // The window number of a standard window; nothing for other windows.
  std::optional<std::uint32_t> standardWindowNumber(const platform::AXElement& window);
  // describe() of a standard window whose number and frame were read already.
  WindowRecord describeAt(const platform::AXElement& window, std::uint32_t wid, const platform::Rect& rect,
                          std::int32_t pid, const platform::RunningApplication& app,
                          const std::optional<platform::AXElement>& focused, std::int32_t frontPid);
  // frame() of each of these windows, read together where the platform can.
  std::vector<std::optional<platform::Rect>> readFrames(const std::vector<platform::AXElement>& windows);
  std::set<std::uint32_t> countWindows(std::int32_t pid);
  void scheduleChange(std::int32_t pid);
  void changed(std::int32_t pid);
  // Runs `callback` now on the main thread, else posts it there.
  void onMain(std::function<void()> callback);
  void writeFrame(const platform::AXElement& window, const platform::Size* size, const platform::Point* position);
  bool turnOffEnhancedUI(const platform::AXElement& app);

  platform::Platform& platform_;
  platform::Accessibility& ax_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  mutable std::mutex mutex_;
  std::map<std::int32_t, std::shared_ptr<platform::AXObserver>> observers_;
  std::map<std::int32_t, Timer> changeWork_;
  std::map<std::int32_t, std::set<std::uint32_t>> knownWindows_;
  std::map<std::int32_t, MonoTime> unresponsive_;
  std::map<std::int32_t, std::vector<WindowRecord>> lastListed_;
  // The position and size last written to each window element (pid, element id), and when.
  struct Written {
    std::optional<platform::Point> position;
    std::optional<platform::Size> size;
    MonoTime at{};
  };
  std::map<std::pair<std::int32_t, std::uint64_t>, Written> written_;
};

}  // namespace mosaro::host
