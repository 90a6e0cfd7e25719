#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/Timer.h"
#include "json/Json.h"
#include "loop/Future.h"
#include "loop/Loop.h"
#include "model/AppInfo.h"
#include "model/Bounds.h"
#include "model/BuildInfo.h"
#include "model/DesktopInfo.h"
#include "model/DisplayMode.h"
#include "model/DisplayStatus.h"
#include "model/OrderedMap.h"
#include "model/ScreenInfo.h"
#include "model/SizeLimits.h"
#include "model/WindowInfo.h"
#include "native/DesktopOverlay.h"
#include "native/MosaroBindings.h"
#include "native/NativeEventStream.h"
#include "native/Toast.h"
#include "native/WindowMode.h"

namespace mosaro {

class NativeEventInbox;

// The size limits a measurement found.
struct MeasuredLimits {
  MaxSize max;
  MinSize min;
};

// The answer to Engine::measureSize: the limits, or none when the window could not be measured.
using MeasureAnswer = std::optional<MeasuredLimits>;

// One window and the frame it is to take.
struct WindowTarget {
  WindowInfo window;
  Bounds frame;
};

// The outlines a batch of moves draws while it glides, and the order of the windows in it.
struct ArrangeHint {
  std::vector<std::int64_t> order;  // window numbers
  std::vector<Bounds> outlines;
};

struct MoveOptions {
  bool animate = true;
  std::optional<ArrangeHint> arrange;
  std::optional<std::vector<Bounds>> release;
  std::vector<WindowInfo> settle;  // windows to settle in place without a move
};

struct PreviewOptions {
  std::optional<Bounds> hot;
  std::optional<std::string> label;
  std::optional<Bounds> area;  // where the label goes
};

// The one object through which library code reaches the host. Every method runs on the library's loop
// and calls the host synchronously; JSON answers are decoded into records before anyone reads them,
// and every host buffer is released right after it is copied. A missing host function fails its
// method with MissingHostFunction; an answer of the wrong shape fails it with json::DecodeError.
class Engine {
 public:
  // How long a measurement waits for its `measured` event before it completes with none.
  static constexpr Duration kMeasureTimeout = std::chrono::seconds(15);

  explicit Engine(Loop& loop, SymbolLookup lookup = lookUpHostSymbol);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Every native event except `measured`, on the loop. Subscribe before start() so that the events
  // the host kept until then find a listener.
  NativeEventStream& events() { return events_; }

  // Registers the event callback with the host, which then hands over the events it kept. Once only.
  void start();
  // Clears the host's callback, closes the library's side (events not yet handled are dropped), then
  // asks the host to quit.
  void quit();
  bool started() const { return started_; }

  // Asks the host to measure a window's size limits. A window still being measured is not asked again:
  // the same pending answer is given. With no `measured` event within kMeasureTimeout the answer is
  // none, and the window may be measured again.
  Future<MeasureAnswer> measureSize(const WindowInfo& window);

  // Runs `body` on the spot; an exception stops here and is logged through the host with its stack.
  // Every entry from the loop into library code goes through this.
  void runGuarded(const Task& body) noexcept;
  // `body` wrapped in runGuarded, for timers and posted work.
  Task guarded(Task body);

  // Queries answered with JSON. A list query answered by NULL or null gives an empty list.
  std::vector<WindowInfo> windows();
  std::vector<ScreenInfo> screens();
  std::vector<DesktopInfo> desktops();
  std::vector<AppInfo> runningApps();
  std::vector<AppInfo> installedApps();
  // Windows on desktops not shown, each with the key of its desktop.
  std::vector<std::pair<std::string, WindowInfo>> windowsElsewhere();
  std::vector<DisplayMode> displayModes(std::int64_t displayId);
  std::vector<std::string> systemLanguages();
  // None when the host has no focused window.
  std::optional<WindowInfo> focusedWindow();
  // A NULL answer is an error.
  DisplayStatus displayStatus();
  // NULL or null gives the defaults.
  BuildInfo buildInfo();
  // The host's diagnostic answers as they are; NULL is an error.
  json::Json inspect(std::int64_t pid);
  json::Json benchFrames(std::int64_t pid, std::int64_t steps);
  // Size limits by window number; members whose names are not numbers are skipped.
  std::map<std::int64_t, MinSize> windowMinimums(const std::vector<std::int64_t>& windowNumbers);
  std::map<std::int64_t, MaxSize> windowMaximums(const std::vector<std::int64_t>& windowNumbers);
  // The application's icon as PNG bytes, 64 points; none when the host has none.
  std::optional<std::vector<std::uint8_t>> appIcon(const std::string& bundle);

  // Queries and commands with plain values.
  double idleSeconds();
  bool trusted(bool prompt = false);
  bool screenCaptureAllowed();
  bool launchAtLogin();
  bool systemTiling();
  bool isMainThread();
  bool setLaunchAtLogin(bool on);
  bool setDisplayMode(std::int64_t displayId, std::int64_t modeId);
  bool toggleBuiltinDisplay();
  // False when the combination is taken.
  bool registerHotkey(std::int64_t id, std::int64_t keyCode, std::int64_t modifiers);
  bool pressMenuItem(std::int64_t pid, const std::string& item);
  void setMode(WindowMode mode);
  void setAppearance(std::int64_t index);
  void setDisplayPolicy(std::int64_t index);
  void setPanelHeight(double height);
  void setAnimation(bool on);
  void setSystemTiling(bool on);
  void focusWindow(const WindowInfo& window);
  void moveOverlay(const std::string& id, const Bounds& rect, bool across);
  void activateApp(std::int64_t pid);
  void rawMove(std::int64_t pid, const Bounds& rect);
  // To process `pid` when it is 1 or more, else to the whole system.
  void postKey(std::int64_t keyCode, std::uint64_t flags, std::int64_t pid = 0);
  void hideToast(const std::string& id);
  void log(const std::string& line);
  void activateLastApp();
  void endLive();
  void hideHint();
  void unregisterHotkeys();
  void checkForUpdates();
  void openAccessibilitySettings();
  void requestScreenCapture();
  void openScreenCaptureSettings();

  // Commands that send JSON.
  // Sends nothing when there are neither moves nor windows to settle; else the host answers `placed`.
  void applyMoves(const std::vector<WindowTarget>& moves, const MoveOptions& options = {});
  // The frame the window (by its key) was last asked to take, if it ever was. A batch that glides answers
  // when its glide ends, which may be after a later batch moved the same window: the later target is the
  // one its answer is about.
  const Bounds* lastTarget(const std::string& windowKey) const;
  // Forgets the targets of the windows of a process that ended.
  void forgetTargetsOf(std::int64_t pid);
  void setPreview(const std::vector<Bounds>& zones, const PreviewOptions& options = {});
  // An empty list clears the group.
  void setOverlays(const std::string& group, const std::vector<DesktopOverlay>& overlays);
  void prepareGlide(const std::vector<WindowInfo>& windows);
  void setLiveFrames(const std::vector<WindowTarget>& moves);
  // An empty list removes the rings.
  void highlightWindows(const std::vector<Bounds>& rects);
  void setToolbarControls(const std::vector<Bounds>& rects);
  void setLaptopOffDisplays(const std::vector<std::string>& uuids);
  // `items` is an array of menu item objects, sent as it is.
  void setTrayMenu(const json::Json& items);
  // `hint` is an object, sent as it is.
  void showHint(const json::Json& hint);
  void showToast(const Toast& toast);
  // The texts of the host's own menus and alerts, and the language its system texts follow (none: the
  // system's).
  void setLanguage(const OrderedMap<std::string>& texts, const std::optional<std::string>& apple);

 private:
  std::map<std::string, Bounds> lastTargets_;

  struct Measurement {
    Future<MeasureAnswer> answer;
    Timer expiry;
  };

  // The host's text answer decoded; none for NULL or the text null. The buffer is released first.
  std::optional<json::Json> take(char* answer);
  // A list answer decoded element by element; `decode` gets each element, which must be an object.
  template <class Record, class Decode>
  std::vector<Record> list(char* answer, const char* function, Decode decode);
  std::optional<json::Json> takeObject(char* answer, const char* function);
  template <class Size>
  std::map<std::int64_t, Size> sizesByWindow(char* answer, const char* function);

  // Runs on the loop with each event text the host raised.
  void receive(char* text);
  // The event decoded; none when the bridge consumed it.
  std::optional<json::Json> decodeEvent(char* text);
  void completeMeasurement(const json::Json& event);
  void expireMeasurement(const std::string& key, const Future<MeasureAnswer>& answer);

  Loop& loop_;
  MosaroBindings bindings_;
  NativeEventStream events_;
  std::shared_ptr<NativeEventInbox> inbox_;
  std::unordered_map<std::string, Measurement> measurements_;
  bool started_ = false;
  // The last window list the host gave, as text and decoded: the same text decodes the same, and the
  // controller asks for the list several times in one reaction.
  std::string windowsText_;
  std::vector<WindowInfo> windowsRead_;
};

}  // namespace mosaro
