#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/Timer.h"
#include "controller/AutoRecords.h"
#include "controller/ChangeNotifier.h"
#include "controller/Drafts.h"
#include "json/Json.h"
#include "loop/Future.h"
#include "loop/Loop.h"
#include "model/AppInfo.h"
#include "model/AutoPlan.h"
#include "model/BuildInfo.h"
#include "model/ConfigEnums.h"
#include "model/DesktopInfo.h"
#include "model/DisplayMode.h"
#include "model/DisplayStatus.h"
#include "model/FreeWindow.h"
#include "model/HotkeyGroup.h"
#include "model/HotkeyMap.h"
#include "model/MosaroConfig.h"
#include "model/OrderedMap.h"
#include "model/QuickAction.h"
#include "model/ScreenInfo.h"
#include "model/SizeLimits.h"
#include "model/UsageLog.h"
#include "model/WindowInfo.h"
#include "model/DesktopBinding.h"
#include "model/KnownDisplay.h"
#include "model/LayoutEnums.h"
#include "model/LayoutSolver.h"
#include "model/WindowDrop.h"
#include "native/DesktopOverlay.h"
#include "model/OrderedSet.h"
#include "model/SizeStep.h"
#include "native/Engine.h"
#include "native/MeasureResult.h"
#include "native/Toast.h"
#include "native/ToastTile.h"
#include "native/WindowMode.h"
#include "store/Pending.h"
#include "strings/Language.h"

namespace mosaro {

class ConfigStore;
struct DraftPreset;

// What a toast's answer handler gets: the id of the pressed button, or "" when the toast closed or its
// time ran out.
using ToastHandler = std::function<void(const std::string& button)>;

// What changed in the preset list, for layoutsChanged().
struct LayoutsChange {
  std::optional<std::string> edited{};  // id of the preset edited, when one was
  bool structure = false;             // presets were added, removed or reordered
};

// The target of a window's last move and the frame it took. A window that missed the target's place
// may have missed it for a passing reason (the window manager had not taken it in yet, or the move was
// still under way when the frame was read): only a lasting refusal keeps it from being asked again.
struct PlacedReport {
  Bounds target;
  Bounds frame;
  int misses = 0;        // reports in a row in which the window missed this target's place
  int unanswered = 0;    // reports in a row read before the window manager answered the move
  bool lasting = false;  // kept a size of its own at its place, or missed the same target again and again
  bool atPlace = false;  // took the target, or a size of its own at the target's place

  // The window manager answered, and holds the window away from the target's place.
  bool heldElsewhere() const { return !atPlace && (misses > 0 || lasting); }
};

// One size a window of an application was seen to take along one axis, and how far it was from the size
// asked for.
struct SizeSample {
  double size = 0;
  double offset = 0;
};

// Zone corrections of one preset that followed one another.
struct ZoneGrowth {
  int count = 0;
  MonoTime last;
};

// What one arrange pass of a preset on a screen sends: the moves needed, and every window the preset
// placed (moved or not), in the solver's order.
struct ArrangeResult {
  std::vector<WindowTarget> moves;
  std::vector<WindowInfo> settle;
};

// Adds `from` to `into`, leaving out windows `into` already names: one batch never names a window twice,
// even when presets of two screens both take it.
void addMoves(ArrangeResult& into, ArrangeResult from);

// Options of a batch that also settles `settle` in place.
MoveOptions settling(std::vector<WindowInfo> settle, bool animate = true);

// What an overlay handle stands for: a divider on a seam piece (axis, position, along), a knob on a
// junction (x, y), or the switcher of a stacked zone.
struct OverlayGrip {
  bool junction = false;
  std::optional<std::string> stackZone{};
  SplitAxis axis = SplitAxis::row;  // row for knobs and switchers
  double position = 0;              // the seam's x (row) or y (column)
  double along = 0;                 // the middle of the piece along the seam
  double x = 0;
  double y = 0;
};

// One preset object of the list, named so that a later event can tell whether that very object is still
// listed: same id and not replaced, say by a reload.
struct PresetRef {
  std::string id;
  std::uint64_t instance = 0;
};

// A stack switcher dragged to another side of its zone.
struct SwitcherDrag {
  int count = 0;   // applications among the zone's windows
  std::string id;  // the overlay
  bool inside = false;
  PresetRef preset;
  double position = 0.5;
  Bounds rect;  // the zone
  ScreenInfo screen;
  StackSide side = StackSide::automatic;
  std::string zone;
};

struct ShownHint {
  GestureHint hint;
  MonoTime at;
};

// How _finishEdit() ends an edit: gliding the windows into released zones (after a drag shown as a
// preview), and whether tiles were added or rearranged rather than resized.
struct EditFinish {
  bool glide = false;
  bool newTiles = false;
};

struct DesktopDrag;
struct DropPlan;

// The one object that holds the library's state. It runs on the library's loop, reaches the host only
// through `engine` and the data folder only through `store`, and tells its listeners once at the end of
// every change. Presets live by value in config.layouts: hold a preset's id across an event, a timer or
// a wait, never a pointer or a reference, and look it up again with layoutById().
class MosaroController {
 public:
  // How long a configuration save and a state save wait for further changes.
  static constexpr Duration kSaveDelay = std::chrono::milliseconds(400);
  static constexpr Duration kStateSaveDelay = std::chrono::milliseconds(300);
  // A save that failed (a full or read-only disk) is tried again after the first wait, then after twice
  // as long each time up to the longest, so that the settings reach the disk once it takes them again.
  static constexpr Duration kSaveRetryFirst = std::chrono::seconds(5);
  static constexpr Duration kSaveRetryLongest = std::chrono::seconds(60);
  // How long quit() waits for the data folder's writes before it quits anyway.
  static constexpr Duration kQuitWait = std::chrono::seconds(3);
  // A click on the menu-bar icon this soon after the panel was hidden does not open it again.
  static constexpr Duration kReopenGuard = std::chrono::milliseconds(300);
  // The longest _show() waits for the view of the new mode to be drawn.
  static constexpr Duration kFrameWait = std::chrono::milliseconds(120);
  // Arranging again after an application's windows changed, and the second pass after a launch.
  static constexpr Duration kReapplyDelay = std::chrono::milliseconds(300);
  static constexpr Duration kLaunchPass = std::chrono::milliseconds(1500);
  // A window that missed its target's place is asked again this long after each miss times the misses
  // so far, until it missed kLastingMisses times in a row.
  static constexpr Duration kRetryPass = std::chrono::seconds(1);
  static constexpr int kLastingMisses = 3;
  // A move the window manager had not answered yet says nothing of the window: a window manager taking
  // in a thousand new windows may be busy for many seconds. Such a window is asked again at most
  // kLongestRetry apart, and given up only after kUnansweredMisses of them (about a minute).
  static constexpr Duration kLongestRetry = std::chrono::seconds(4);
  static constexpr int kUnansweredMisses = 16;
  // Samples kept per application and axis for learning size steps.
  static constexpr std::size_t kSizeSamples = 6;
  // Quick zone corrections in a row before they wait kGrowthPause after the last.
  static constexpr int kQuickGrowths = 3;
  static constexpr Duration kGrowthPause = std::chrono::seconds(2);
  // How long a measurement waits for its answer, and how long the measuring toast stays at least.
  static constexpr Duration kMeasureWait = std::chrono::seconds(3);
  static constexpr Duration kMeasuringToast = std::chrono::milliseconds(1500);
  // A zone without applications, or an application without a learned minimum, is at least this big.
  static constexpr double kZoneMinimumWidth = 240;
  static constexpr double kZoneMinimumHeight = 160;

  // Sets every field to its initial value and does nothing else.
  MosaroController(Engine& engine, ConfigStore& store, Loop& loop);
  ~MosaroController();
  MosaroController(const MosaroController&) = delete;
  MosaroController& operator=(const MosaroController&) = delete;

  // --- state read by the interface ---
  Engine& engine;
  ConfigStore& store;
  Loop& loop;
  MosaroConfig config;  // the defaults until start() has loaded it
  bool started = false;
  bool trusted = false;
  std::vector<ScreenInfo> screens;
  // The screens as the start or the last screen event read them: what the next event is compared with.
  // Passes read `screens` afresh for their own use, even before a change's event has come.
  std::vector<ScreenInfo> screensSeen;
  std::vector<DesktopInfo> desktops;
  std::map<std::int64_t, std::vector<DisplayMode>> displayModes;  // display id -> modes
  DisplayStatus displayStatus;
  BuildInfo buildInfo;
  std::optional<std::string> updateLabel;
  WindowMode windowMode = WindowMode::hidden;
  WindowMode shownView = WindowMode::panel;  // the view built; kept while the window is hidden
  OrderedMap<std::string> activeLayouts;     // screen uuid -> preset id; "active" in state.json
  std::optional<WindowInfo> panelFocus;
  OrderedMap<std::optional<std::string>> activeDesktops;  // preset id -> desktop key; "desktops"
  OrderedMap<std::string> lastActive;                     // screen uuid -> preset id; "lastActive"
  std::vector<AppInfo> runningApps;
  // The interface drawn as PNG bytes, none when it cannot be drawn; set by the entry point.
  std::function<std::optional<std::string>()> snapshot;
  MonoTime hiddenAt = MonoTime::min();
  std::optional<std::string> editorPage;
  std::optional<std::string> editorLayout;
  // The Settings page owes the user its command links in view: the way there was the button of a link
  // turned away.
  bool linksHelpOwed = false;
  std::map<std::string, ToastHandler> toastHandlers;  // toast id -> answer handler
  UsageLog usage;
  std::vector<WindowInfo> windows;
  double panelHeight = 0;
  Drafts drafts;
  // For a preset a drop made and nobody kept yet: the desktop binding it took the place of (binding key,
  // and the binding, none when the desktop had none), which its revert gives back.
  std::map<std::string, std::pair<std::string, std::optional<DesktopBinding>>> bindingsBeforeDrop;
  ValueNotifier<Appearance> appearance;
  ValueNotifier<Language> language;
  HotkeyMap hotkeys;

  // Remembered windows outside the tiles: note key -> windows; "freeWindows" in state.json.
  OrderedMap<std::vector<FreeWindow>> freeWindows;
  std::map<std::string, MonoTime> noteTimes;   // note key -> when its list was last written
  OrderedSet<std::string> pendingVisits;       // note keys put back on their desktop's first visit
  std::map<std::string, std::string> appNames;  // bundle id -> application name
  std::map<std::string, std::optional<std::vector<std::uint8_t>>> icons;  // bundle id -> PNG, for the run
  // Labels of the hot keys the host refused at the last registration, or lost since to another program at
  // a keyboard change ("Ctrl+Alt+2").
  std::vector<std::string> hotkeyConflicts;
  MonoTime linkToastAt = MonoTime::min();  // when the toast of a turned-away link was last shown

  // Desktop overlays: group key -> overlay id -> what the handle stands for; the groups sent and not
  // cleared, in the order first sent; zone id -> key of the window last picked in front of its stack;
  // whether rings are drawn; the gesture hint shown last.
  std::map<std::string, std::map<std::string, OverlayGrip>> grips;
  OrderedSet<std::string> overlayGroups;
  std::map<std::string, std::string> stackFronts;
  bool highlighted = false;
  std::optional<ShownHint> lastHint;
  // Desktop drags: the divider or knob drag under way; the finish of an ended drag, run when the host
  // has applied its last live frames; the stack switcher drag under way.
  std::unique_ptr<DesktopDrag> drag;
  std::function<void()> afterLive;
  std::optional<SwitcherDrag> switcherDrag;
  // Window drops: the windows listed at the first event of a drag, kept until it ends (none: no drag
  // runs); the listed preset the drag's last plan would change.
  std::optional<std::vector<WindowInfo>> dragWindows;
  std::optional<PresetRef> dropPreset;
  // The drag's last move, planned again when the desktop or the monitors change under a pointer that
  // stays put (a window held at a screen edge until the window manager turns to the next desktop, a
  // monitor unplugged under it).
  struct DragMove {
    std::int64_t pid = 0, wid = 0;
    double x = 0, y = 0;
    bool shift = false;
  };
  std::optional<DragMove> dragMove;

  // Desktop questions: desktops whose question is shown, and the one waiting for its timer.
  std::set<std::string> askedDesktops;
  std::optional<std::string> pendingQuestion;

  // Screen changes: asleep or a pass pending; screens changing (the second pass clears it); the set of
  // connected screens changed; screens that appeared since the last second pass.
  bool screensUnsettled = false;
  bool inFlux = false;
  bool screenSetChanged = false;
  OrderedSet<std::string> newScreens;
  // Windows the user dragged or resized by hand while the screens were unsettled: the passes that follow
  // leave them where the user put them.
  std::set<std::string> handMovedWhileUnsettled;
  std::map<std::string, std::string> lastModes;  // screen uuid -> choice key of the mode last noted
  std::map<std::string, int> modeTries;          // screen uuid -> switches to its mode tried
  std::set<std::string> modesMissing;            // screen uuids whose missing mode was logged
  std::set<std::string> modeToasts;              // screen uuids whose mode toast is shown
  std::set<std::string> askedDisplays;           // monitor uuids whose question is shown

  // Arranging: window key -> frame before the first move; window key -> the latest report; presets
  // taken off by clearLayouts(); presets waiting to be arranged again.
  OrderedMap<Bounds> originalFrames;
  // Each of `originalFrames` with the screens it was taken among, and the frame last put back into
  // `originalFrames` from it: a change of screens that moves the origin moves the frame with its display.
  struct KeptFrame {
    RememberedFrame kept;
    Bounds placed;
  };
  std::map<std::string, KeptFrame> keptFrames;
  // Window key -> where the last arrange put the window, among the screens of then: while screens change,
  // the window still belongs to that screen wherever the window manager pushed it.
  std::map<std::string, RememberedFrame> arrangedFrames;
  std::map<std::string, PlacedReport> placedReports;
  std::vector<std::string> clearedLayouts;
  // A clear came before start-up had read state.json (a `clear` link that launched the program): what the
  // file holds as active is cleared as it is restored.
  bool clearedBeforeRestore = false;
  OrderedSet<std::string> reapplyIds;
  // Size learning: bundle id -> axis -> the latest samples (at most kSizeSamples), oldest first.
  std::map<std::string, std::map<SplitAxis, std::vector<SizeSample>>> sizeSamples;
  std::map<std::string, ZoneGrowth> zoneGrowth;  // preset id -> corrections in a row
  std::optional<std::string> quickMoveKey;       // window key of the last quick action's window
  std::set<std::string> keepsSizeWarned;         // bundle ids told that a window keeps its size
  bool measuring = false;                        // _measureApps() runs
  // Automatic arranging: the undo of the last run, the check of its result, the application it centred.
  std::optional<AutoUndo> autoUndo;
  std::optional<AutoCheck> autoCheck;
  AutoMainApp autoMainApp;

  // Waits until the interface has drawn the view of a new mode, then runs the callback; set by the
  // interface. Without one _show() waits one turn of the loop. _show() never waits longer than
  // kFrameWait either way.
  std::function<void(Task drawn)> waitForFrame;

  // --- notifications ---
  [[nodiscard]] Subscription listen(ChangeNotifier::Listener listener) { return changes_.listen(std::move(listener)); }
  void notify() { changes_.notify(); }
  // Holds back notifications while an operation made of smaller ones runs.
  ChangeNotifier::Batch batch() { return ChangeNotifier::Batch(changes_); }
  std::uint64_t notifications() const { return changes_.sent(); }

  // --- start-up and saving ---
  // Loads the configuration, drafts, usage and state, starts the bridge and reads the host; completes
  // when `started` is true. A step that fails is logged and the next one runs. Once.
  Future<Done> start();
  void _save();
  void _saveState();
  // Runs the pending configuration and state saves at once; answers the completion of the last write
  // queued this run, or none when nothing was written.
  std::optional<Completion> flushSaves();
  // The object written to state.json.
  json::Json stateJson() const;
  // False for a run whose configuration could not be read: its file is never replaced in that run.
  bool savesConfig() const { return configWritable_; }
  void _refresh();
  Future<Done> _restoreState();
  void _migrateDesktopSets(const OrderedMap<std::optional<std::string>>& stateDesktops);

  // --- window modes ---
  void hide();
  Future<Done> showDialogWindow();
  Future<Done> _show(WindowMode mode);
  Future<Done> togglePanel();
  Future<Done> openEditor(std::optional<std::string> page = std::nullopt,
                          std::optional<std::string> layoutId = std::nullopt);
  std::optional<std::string> takeEditorPage();
  std::optional<std::string> takeEditorLayout();
  bool takeLinksHelp() { return std::exchange(linksHelpOwed, false); }
  void setPanelHeight(double height);
  void checkForUpdates();
  // Runs the pending saves, waits for the data folder (at most kQuitWait), then quits through the host.
  void quit();

  // --- toasts ---
  // Shows the toast; `onButton` (when given) answers it once, replacing any handler of the same id.
  void showToast(const Toast& toast, ToastHandler onButton = nullptr);

  // --- events ---
  void _onEvent(const json::Json& event);

  // --- presets ---
  // The first preset with that id, or null. The pointer is good until the list changes.
  Layout* layoutById(const std::string& id);
  const Layout* layoutById(const std::string& id) const;
  bool isActive(const std::string& layoutId) const;
  // Gives every automatic preset its name from its applications; true when a name changed.
  bool _renameAuto();
  // `base`, then `base 2`, `base 3`... : the first name no preset but `except` has.
  std::string _unusedName(const std::string& base, const std::optional<std::string>& except = std::nullopt) const;
  std::string _appsName(const Layout& layout);
  // The follow-up of every change of presets: naming, hot keys, tray menu, notification, save,
  // re-arranging an edited active preset and the overlays.
  void layoutsChanged(const LayoutsChange& change = {});

  // --- arranging ---
  // Applies the preset to the screen it targets now, and binds that screen's current desktop to it.
  void applyLayout(const std::string& layoutId, bool fromPanel = false);
  // Takes every preset off and puts the windows back where they were before they were first moved.
  void clearLayouts();
  void restoreLayouts();
  bool canRestoreLayouts() const;
  void _turnOn(const std::string& layoutId, const ScreenInfo& screen);
  void _activate(const std::string& layoutId, const ScreenInfo& screen);
  // The preset active on the screen, while it still belongs to the screen's current desktop.
  const Layout* _activeOn(const ScreenInfo& screen) const;
  // The pass of one preset on one screen; sends nothing.
  ArrangeResult _arrange(const std::string& layoutId, const ScreenInfo& screen);
  // Whether `window` needs a move to `target`; remembers its frame before its first move.
  bool _record(const WindowInfo& window, const Bounds& target);
  // Whether every move asks a window once more for the target it missed last time.
  bool _onlyAsksAgain(const std::vector<WindowTarget>& moves) const;
  void _fitSteps(Layout& layout, const ScreenInfo& screen);
  // The windows the preset may take on the screen: all but those another screen's preset claims there.
  std::vector<WindowInfo> _windowsFor(const Layout& layout, const ScreenInfo& screen,
                                      const std::optional<std::vector<WindowInfo>>& windows = std::nullopt);
  std::optional<DesktopInfo> _currentDesktopOf(const ScreenInfo& screen) const;
  std::optional<std::string> _currentDesktop(const ScreenInfo& screen) const;
  ZoneStepFn _desktopStep(const Layout& layout, const std::vector<WindowInfo>& windows) const;
  std::optional<SizeStep> stepAlong(const std::string& bundle, SplitAxis axis) const;
  std::vector<ZonePtr> _beside(const Layout& live, const OrderedMap<Bounds>& rects, const Bounds& zone,
                               ZoneEdge edge) const;
  void _applyByDisplay();
  void _reapplyPending();

  // --- placement reports and size learning ---
  void _noteSize(const std::string& bundle, SplitAxis axis, double size, double offset = 0);
  void _setStep(const std::string& bundle, SplitAxis axis, const std::optional<SizeStep>& step);
  void _checkQuickMove(const json::Json& reports, const std::vector<WindowInfo>& windows);

  // --- measuring and minimums ---
  std::optional<MinSize> _appMinimum(const std::string& bundle) const;
  MinSize zoneMinimum(const ZoneNode& zone) const;
  AppMinimumFn appMinimumFn() const;
  ZoneMinimumFn zoneMinimumFn() const;
  std::optional<WindowInfo> windowOf(const std::string& bundle);
  Future<MeasureResult> measureSize(const std::string& bundle);
  void measureQuietly(const std::string& bundle);
  // Answers false when a probe could not be asked; the run then ended there.
  Future<bool> _measureApps(const std::vector<WindowInfo>& windows);

  // --- automatic arranging ---
  // Windows smaller than this both ways are left alone.
  static constexpr double kAutoWindowSize = 500;
  static constexpr Duration kFromPanelDelay = std::chrono::milliseconds(150);
  // A window this much larger than planned has a minimum to learn.
  static constexpr double kAutoOversize = 20;
  static constexpr double kAutoToastTimeout = 20;
  static constexpr double kUsageAskTimeout = 60;

  // Hides the window, gives the focus back and arranges automatically kFromPanelDelay later.
  void autoArrangeFromPanel();
  std::vector<WindowInfo> _autoWindows(const ScreenInfo& screen, const std::vector<WindowInfo>& windows) const;
  std::vector<AutoApp> _autoApps(const std::vector<WindowInfo>& windows, const std::optional<WindowInfo>& focused);
  MinSize _autoMinimum(const std::string& bundle, const std::vector<MinSize>& reported) const;
  // Along one axis: 0 (no limit) unless every maximum reported is a limit, else the largest.
  static double _autoMaximum(const std::vector<double>& reported);
  // A new, empty, automatically named preset whose display target gives `screen`; none when no target
  // does.
  std::optional<Layout> _blankLayout(const ScreenInfo& screen) const;
  // The same, with the main target when no target gives `screen` (a monitor beside a larger main one, the
  // third of three): the preset made there stays on it through its desktop's binding.
  Layout _blankLayoutOn(const ScreenInfo& screen) const;
  bool _newTabBarInside() const;
  void _undoAuto();
  void _askAboutUsage();

  // --- desktops ---
  // How long a desktop switch waits for further switches before it arranges, and how long a question
  // for an unbound desktop waits before it is shown.
  static constexpr Duration kDesktopSwitchDelay = std::chrono::milliseconds(450);
  static constexpr Duration kQuestionDelay = std::chrono::seconds(1);
  static constexpr double kQuestionTimeout = 30;

  // The binding of the desktop: the one stored under its binding key, else the binding the next sync
  // will take over for it (a binding of a desktop no longer listed, at the same display and position).
  // Never moves a binding.
  const DesktopBinding* bindingOf(const DesktopInfo& desktop) const;
  // The preset the desktop's binding names, when it exists.
  const Layout* setOf(const DesktopInfo& desktop) const;
  // Stores the binding (none: no preset on purpose), replacing one taken over from an older key.
  void bindDesktop(const DesktopInfo& desktop, const std::optional<std::string>& layoutId);
  // Binding from the interface: also arranges at once when the desktop is shown.
  void setDesktopSet(const DesktopInfo& desktop, const std::optional<std::string>& layoutId);
  void forgetDesktopSet(const DesktopInfo& desktop);
  // While a start-up dialog asks the user something, the questions of the desktops and of the built-in
  // display wait; once released, those still due are asked.
  void holdQuestions(bool held);
  bool questionsHeld() const { return questionsHeld_; }
  std::string desktopName(const DesktopInfo& desktop) const;
  void renameDesktop(const std::string& desktopKey, const std::string& name);
  // "<desktop> · <display>" of every binding that names the preset.
  std::vector<std::string> desktopsOf(const Layout& layout) const;
  std::vector<DesktopInfo> userDesktops() const;
  // Display uuid -> (desktop name, preset name) of the bindings of displays not connected.
  OrderedMap<std::vector<std::pair<std::string, std::string>>> setsOnOtherDisplays() const;
  std::string setCaption(const Layout& layout) const;
  std::vector<ToastTile> _unitTiles(const Layout& layout) const;
  void _answerDesktop(const DesktopInfo& desktop, const ScreenInfo& screen, const std::string& answer);
  // Moves the binding the desktop takes over to its own key; answers the desktop's binding.
  const DesktopBinding* _adoptBinding(const DesktopInfo& desktop);
  bool _screensInFlux();
  // Whether the host's screens are no longer the ones the last screen event saw: a change whose event is
  // still to come.
  bool _screensMoved();

  // --- displays ---
  std::optional<ScreenInfo> screenForLayout(const Layout& layout) const;
  std::string displayTitle(const std::string& uuid) const;
  std::string displayTargetTitle(DisplayTarget target) const;
  std::vector<DisplayTarget> displayTargets(DisplayTarget current) const;
  double displayAspect(const std::string& uuid) const;
  std::vector<std::pair<std::string, KnownDisplay>> monitors() const;
  std::vector<std::pair<std::string, KnownDisplay>> disconnectedDisplays() const;

  // --- screen changes and display modes ---
  // The two passes after a change of screens.
  static constexpr Duration kFirstScreenPass = std::chrono::seconds(1);
  static constexpr Duration kSecondScreenPass = std::chrono::seconds(4);
  // Switches back to the picked mode tried per display between two second passes.
  static constexpr int kModeTries = 2;

  std::optional<DisplayMode> currentMode(const ScreenInfo& screen) const;
  // The screen's modes largest first, then fastest, high-resolution first, one per choice key.
  std::vector<DisplayMode> modeChoices(const ScreenInfo& screen) const;
  void setDisplayMode(const ScreenInfo& screen, const DisplayMode& mode);
  bool _restoreModes();
  void _autoApplyForScreens();
  bool _rememberMode(const ScreenInfo& screen, const DisplayMode& mode);
  void _tellModeMissing();
  void _firstScreenPass();
  void _secondScreenPass();
  void _arrangeAfterScreens();

  // --- the built-in display ---
  void setLaptopOff(const std::string& uuid, bool off);
  void toggleBuiltinDisplay();

  // --- windows outside the tiles ---
  static constexpr Duration kFreeNoteDelay = std::chrono::seconds(1);
  // The keys of the windows the preset active on the screen places in its zones.
  std::set<std::string> _arrangedOn(const ScreenInfo& screen, const std::vector<WindowInfo>& windows);
  void _restoreFreeWindows();
  void _markVisitPending();
  void _restoreVisited();
  // The note key of the screen's shown desktop that has a snapshot, else the screen's own, else none.
  std::optional<std::string> _shownNoteKey(const ScreenInfo& screen) const;
  static std::string _noteKey(const std::string& uuid, const std::optional<std::string>& desktopKey);

  // --- names and language ---
  std::string appName(const std::string& bundle);
  // The installed applications, read once per run.
  const std::vector<AppInfo>& installedApps();
  // The application's icon as PNG bytes at 64 points, or none; asked of the host once per run.
  std::optional<std::vector<std::uint8_t>> icon(const std::string& bundle);
  Language _systemLanguage();
  void _useLanguage();

  // --- the preset list and its trash ---
  // Each answers the id of the preset it made, or none when there was nothing to copy.
  std::string addLayout();
  std::optional<std::string> duplicateLayout(const std::string& layoutId);
  // Positions in the list; a `from` outside it changes nothing, a `to` past its end moves to the end.
  void moveLayout(std::size_t from, std::size_t to);
  void deleteLayout(const std::string& layoutId, bool trash = true);
  void forgetLayout(const std::string& layoutId);
  void restoreLayout(const std::string& layoutId);
  // Drops the draft, the bindings and the active entries that name the preset.
  void _forgetReferences(const std::string& layoutId);
  // The preset as last kept: its tiles from before an edit not yet kept, when it has one.
  Layout _keptVersion(Layout layout);
  json::Timestamp _wallNow() const;

  // --- settings ---
  void setLanguage(AppLanguage value);
  void setAppearance(Appearance value);
  void setAnimate(bool on);
  void setAutoMode(bool on);
  void setAutoMeasure(bool on);
  void setDividers(bool on);
  void setLiveDrag(bool on);
  void setGestureHints(bool on);
  void setRestoreWorkspace(bool on);
  void setTabBar(TabBarPlacement placement);
  void setUsageTracking(bool on);
  void setSystemTiling(bool on);
  void setLaunchAtLogin(bool on);
  void requestAccess();
  void openAccessibilitySettings();

  // --- usage counting ---
  static constexpr Duration kUsageSample = std::chrono::seconds(10);
  static constexpr double kUsageIdle = 120;  // seconds without input that count as away
  static constexpr Duration kUsageSaveDelay = std::chrono::seconds(60);
  void _countUsage();
  void _saveUsage();
  Future<Done> clearUsage();
  void excludeFromUsage(const std::string& bundle, bool exclude);

  // --- the tray menu, hot keys and quick actions ---
  json::Json trayMenuItems() const;
  void pauseHotkeys();
  // `hotkey` none switches the group off; `clearing` names the group that held the same keys.
  void setHotkey(HotkeyGroup group, const std::optional<Hotkey>& hotkey,
                 const std::optional<HotkeyGroup>& clearing = std::nullopt);
  void runQuickAction(QuickAction action, bool fromPanel = false);

  // --- command links ---
  // Throws std::invalid_argument for a text that is no link, or a parameter that should be a number and
  // is not; the diagnostic files' failures are logged as failure reports.
  Future<Done> handleUrl(const std::string& url);
  Future<Done> dump();
  json::Json dumpJson();
  // Reads config.json and drafts.json again, as the start-up does.
  Future<Done> reload();
  std::int64_t _pidOf(const std::string& bundle) const;
  bool _debugEnabled() const;
  Future<Done> _writeDiagnostic(const std::string& name, std::string bytes);
  Future<Done> _reportFailure(const Completion& write, const std::string& what);

  // --- steps of other parts, filled by their own files ---
  void _startUsage();
  void sweepSets();
  void refreshDisplayModes();
  void _noteModes(bool noteChanged);
  void _carryOverLaptopOff();
  void _sendLaptopOff();
  void _askAboutMonitors();
  void _registerHotkeys();
  bool _inForce(const HotkeyBinding& binding) const;
  void _syncTrayMenu();
  void _syncDesktopSets(bool arrange = true);
  void _refreshOverlays();
  void _rememberDisplays();
  // Rings around the application's windows (those whose title piece is `titlePiece`, when given); no
  // bundle clears them.
  void highlightWindows(const std::optional<std::string>& bundle = std::nullopt,
                        const std::optional<std::string>& titlePiece = std::nullopt);
  void _onHotkey(std::int64_t id);
  void _onHotkeyHeld(std::int64_t id, bool held);
  void _onMenu(const std::string& id);
  void _onScreensChanged(bool woke = false);
  // Brings `originalFrames`, counted among the screens `was`, to where they belong among `screens`.
  void _keepFramesOnTheirDisplays(const std::vector<ScreenInfo>& was);
  void _noteFreeWindows(const std::optional<std::vector<WindowInfo>>& windows = std::nullopt);
  void _correctMinimums(const std::vector<WindowInfo>& windows);
  void _scheduleReapply(const std::string& bundle, bool launched = false);
  // Drops the windows of a process that ended and what is kept per window (first frames, placement
  // reports): nothing can ask for them again, and a program left running for days would keep them all.
  void _forgetWindowsOf(std::int64_t pid);
  void _queueReapply(const std::vector<std::string>& ids, Duration delay);
  // Arranges again, after `delay`, the active presets that hold any of these applications.
  void _retryMissed(const std::set<std::string>& bundles, Duration delay);
  bool _checkAuto(const json::Json& reports);
  bool _dragInProgress() const;
  void _dropDesktopQuestion(const std::string& desktopKey);
  void _askForDesktop(const DesktopInfo& desktop, const ScreenInfo& screen);
  // The question for `desktop`, shown on `screen`, as the presets and texts are now.
  Toast _desktopQuestion(const DesktopInfo& desktop, const ScreenInfo& screen) const;
  // Shows the questions still open again where their presets, names or texts changed.
  void _followDesktopQuestions();
  Future<Done> autoArrange(std::optional<ScreenInfo> screen = std::nullopt);
  void _sendOverlays();
  void _onGrip(const json::Json& event);
  void _onWindowDrag(const json::Json& event);
  // Plans the Alt-drag under way again at its last move: its preview follows what changed under it.
  void _replanHeldDrop();
  void _onPlaced(const json::Json& reports);
  void _onStackPick(const std::string& id, const std::string& bundle, const std::vector<std::int64_t>& order);
  void _onUserEdit(const json::Json& windows, bool command);
  void _onDesktopChanged();
  void _onStepped(const json::Json& event);
  void learnMinSize(const std::string& bundle, const MinSize& size);
  void _gestureDone(GestureHint hint);

  // --- desktop overlays, drags and drafts ---
  static constexpr Duration kOverlayDelay = std::chrono::milliseconds(120);
  // How long a drag's finish waits for `liveDone` before it runs anyway.
  static constexpr Duration kLiveDoneWait = std::chrono::seconds(2);
  std::vector<DesktopOverlay> _overlaysFor(Layout& layout, const ScreenInfo& screen,
                                           const std::vector<WindowInfo>& windows, const std::string& group);
  // Whether the window manager holds every window of `placements` it answered for away from its place
  // (a tiling one keeps each in a tile of its own); windows it has not answered for yet count neither way.
  bool _heldElsewhere(const std::vector<Placement>& placements) const;
  void _hint(GestureHint hint, double x, double y);
  void _beginDrag(const std::string& id, std::int64_t clicks, double x, double y);
  bool _moveSwitcher(const std::string& id, const std::string& phase, double x, double y);
  ZoneMinimumFn _desktopMinimum(const Layout& layout, const ScreenInfo& screen, const std::vector<WindowInfo>& windows);
  // The preset an overlay id belongs to and the connected screen it is active on.
  std::optional<std::pair<PresetRef, ScreenInfo>> _ownerOf(const std::string& id) const;
  const OverlayGrip* _gripOf(const std::string& id) const;
  PresetRef _refOf(const Layout& layout) const { return {layout.id, layout.instance}; }
  // The very preset object `ref` names, while it is listed; else null.
  Layout* _resolve(const PresetRef& ref);
  // Ends a running divider or knob drag as the host's "cancel" does, and drops a switcher drag.
  void _cancelDrag();
  // Cancels the drags whose preset left the list or was replaced.
  void _checkDragPresets();
  // Whether the dragged preset is still the one active on the drag's screen.
  bool _dragStillShown() const;
  // Ends a drag whose preset left its screen: the drag is undone, and the windows go where the preset is
  // active now (if anywhere), never back to the screen it left.
  void _dropDrag();
  // Stores the finish of an ended drag (running one still waiting first) and asks the host for liveDone.
  void _finishAfterLive(Task finish);
  void _runAfterLive();
  // The host applied the last live frames: the waiting finish runs, unless this answer is owed to a
  // finish that already ran without it.
  void _onLiveDone();
  // Where the window would land with the pointer at (x, y): in the preset active on the screen under
  // the pointer, or in a new preset when none is; none when it would land nowhere.
  std::optional<DropPlan> _planDrop(const WindowInfo& window, const std::vector<WindowInfo>& windows, bool shift,
                                    double x, double y);
  // A drop into a zone that holds one window makes a stack: its bar goes where the tab bar setting says.
  void _newStackBar(Layout& preset, const DropTarget& target, const WindowsByZone& byZone) const;
  std::string _titlePiece(const WindowInfo& window);
  void _finishEdit(const PresetRef& preset, const ScreenInfo& screen, const json::Json& before, EditFinish options = {});
  bool hasDraft(const std::string& layoutId) const;
  bool isNewSet(const std::string& layoutId) const;
  void keepDraft(const std::string& layoutId);
  void _keepDraft(const std::string& layoutId);
  void revertDraft(const std::string& layoutId);
  // Hides the preset's edit toast and forgets its handler.
  void _dropEditToast(const std::string& layoutId);
  void _onLinkRejected();

  // --- helpers for every part ---
  // `body` as a task for the loop: guarded, and skipped once the controller is gone.
  Task _guard(Task body);
  Timer _after(Duration delay, Task body);
  // Runs `body` with the store's result on the loop, guarded, while the controller exists.
  template <class T, class Body>
  void _await(const Pending<T>& pending, Body body) {
    pending.then([alive = std::weak_ptr<int>(alive_), this, body = std::move(body)](const Pending<T>& result) mutable {
      if (alive.expired()) return;
      engine.runGuarded([&] { body(result); });
    });
  }
  // The library's debug output: one line in the host's log.
  void _log(const std::string& line);

 private:
  struct StartRun;

  void _writeConfig();
  void _writeState();
  // Tells the user once that config.json could not be read and this run's settings are not kept, with
  // a button that moves the file aside and saves again.
  void _offerFreshStart();
  void _startAfresh();
  // Tells the user that the settings could not be saved, once for each reason in a row.
  void _tellSaveFailed(const std::exception_ptr& error, const std::string& message);
  // After a failed save: tries the saves still owed again later, unless a try is due already.
  void _retrySavesLater();
  // A settings or state save has reached the disk (or failed): notes what is still owed.
  void _settleSave(bool config, const Completion& done);
  // Keeps the completion as the last write and logs its failure with `prefix`.
  void _track(const Completion& write, std::string prefix);
  // Runs one step of the start-up: a failure is logged and the start-up goes on.
  void _step(const Task& body) { engine.runGuarded(body); }
  void _startWithConfig(const std::shared_ptr<StartRun>& run);
  class DraftMerge;
  // All at once, or a slice per turn of the loop and then `then`.
  void _mergeDrafts(std::vector<DraftPreset> loaded);
  void _mergeDraftsInSlices(std::vector<DraftPreset> loaded, Task then);
  void _mergeSlice(const std::shared_ptr<DraftMerge>& merge, Task then);
  void _startBridge(const std::shared_ptr<StartRun>& run);
  void _applyState(const json::Json& state);
  void _useFresh(MosaroConfig fresh, const Pending<std::vector<DraftPreset>>& stored);
  // The arrange after measuring, with no wait: the check's re-run calls it from a report. False when
  // it stopped before changing anything.
  bool _autoArrangeNow(const ScreenInfo& screen, const std::optional<WindowInfo>& focused);
  void _hidePreview();

  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  ChangeNotifier changes_;
  EventSubscription events_;
  Debouncer saveTimer_;
  Debouncer stateTimer_;
  std::optional<Completion> lastWrite_;
  bool configWritable_ = true;
  bool draftsPending_ = false;    // the drafts of drafts.json are being read or merged
  std::string configProblem_;     // why config.json could not be read
  std::string saveFailureShown_;  // the reason of the last settings save failure shown; empty after a save
  bool configOwed_ = false;       // the last settings save failed: what is in memory is not on disk
  bool stateOwed_ = false;        // the same for state.json
  Timer saveRetryTimer_;
  Duration saveRetryDelay_ = kSaveRetryFirst;
  std::map<std::string, std::string> failureLogged_;  // log prefix -> the failure last logged with it
  std::shared_ptr<const json::Json> sentTrayMenu_;  // the menu the host has
  std::string keptAsideDrafts_;   // the unusable drafts last kept in a side file
  std::optional<std::vector<AppInfo>> installedApps_;
  bool installedAppsFailed_ = false;
  Timer sweepTimer_;
  Timer syncTimer_;
  Timer quitTimer_;
  Timer reapplyTimer_;
  Timer desktopSwitchTimer_;
  Timer questionTimer_;
  bool questionsHeld_ = false;
  bool monitorsOwed_ = false;
  std::vector<std::pair<DesktopInfo, ScreenInfo>> desktopsOwed_;  // in the order they were due
  // The desktop questions shown, by desktop key, as they were sent: an open one follows the presets
  // deleted, renamed or added behind it, where an option of a deleted one would only close it.
  struct ShownQuestion {
    DesktopInfo desktop;
    ScreenInfo screen;
    Toast toast;
  };
  std::map<std::string, ShownQuestion> shownQuestions_;
  Subscription questionsFollow_;
  Timer firstPassTimer_;
  Timer secondPassTimer_;
  Timer freeNoteTimer_;
  Timer usageTimer_;
  Timer usageSaveTimer_;
  Timer previewTimer_;
  Debouncer overlayTimer_;
  Timer liveTimer_;
  int owedLiveDones_ = 0;
  std::shared_ptr<StartRun> startRun_;
  std::uint64_t showRequest_ = 0;
};

}  // namespace mosaro
