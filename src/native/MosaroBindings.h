#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace mosaro {

// Clang's sanitizer checks that a call goes through the callee's own type; HostFunction reads a C
// boolean through a byte-returning pointer on purpose.
#if defined(__clang__)
#define MOSARO_BYTE_RESULT_CALL __attribute__((no_sanitize("function")))
#else
#define MOSARO_BYTE_RESULT_CALL
#endif

// A host function that the running process does not export.
class MissingHostFunction : public std::runtime_error {
 public:
  explicit MissingHostFunction(const std::string& name)
      : std::runtime_error("host function " + name + " not found"), name_(name) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// Finds a C function by name; answers null when there is none.
using SymbolLookup = void* (*)(const char* name);

// The address of `name` among the global symbols of the running process (the program exports the
// host's functions), or null.
void* lookUpHostSymbol(const char* name);

// One host function, looked up by name on first use. A failed lookup throws MissingHostFunction and is
// tried again at the next use; a found address is kept for good.
template <class Signature>
class HostFunction;

template <class Result, class... Args>
class HostFunction<Result(Args...)> {
  // A C boolean is read by its low byte only, whatever the host left in the rest of the register.
  using CResult = std::conditional_t<std::is_same_v<Result, bool>, std::uint8_t, Result>;

 public:
  using Pointer = CResult (*)(Args...);

  HostFunction(const char* name, SymbolLookup lookup) : name_(name), lookup_(lookup) {}
  HostFunction(const HostFunction&) = delete;
  HostFunction& operator=(const HostFunction&) = delete;

  Pointer get() const {
    Pointer bound = bound_.load(std::memory_order_acquire);
    if (bound) return bound;
    void* address = lookup_(name_);
    if (!address) throw MissingHostFunction(name_);
    bound = reinterpret_cast<Pointer>(address);
    bound_.store(bound, std::memory_order_release);
    return bound;
  }
  MOSARO_BYTE_RESULT_CALL Result operator()(Args... args) const {
    if constexpr (std::is_same_v<Result, bool>) {
      return get()(args...) != 0;
    } else {
      return get()(args...);
    }
  }
  bool isBound() const { return bound_.load(std::memory_order_acquire) != nullptr; }
  const char* name() const { return name_; }

 private:
  const char* name_;
  SymbolLookup lookup_;
  mutable std::atomic<Pointer> bound_{nullptr};
};

// The callback the host calls with each event text, which the receiver owns.
using NativeEventCallback = void (*)(char* text);

// The host's C interface as the library calls it: one field per function, named after the C name
// without its prefix (`mosaro_app_info` is `buildInfo`). Text results are host-allocated JSON that the
// caller releases with `free`; window numbers and display ids are unsigned 32-bit, process ids and
// other integers signed 32-bit. Making the table looks nothing up.
struct MosaroBindings {
  explicit MosaroBindings(SymbolLookup lookup = lookUpHostSymbol) : lookup_(lookup) {}
  MosaroBindings(const MosaroBindings&) = delete;
  MosaroBindings& operator=(const MosaroBindings&) = delete;

 private:
  SymbolLookup lookup_;  // declared first: every field below is made with it

 public:
  HostFunction<void(NativeEventCallback)> init{"mosaro_init", lookup_};
  HostFunction<void(void*)> free{"mosaro_free", lookup_};
  HostFunction<bool()> isMainThread{"mosaro_is_main_thread", lookup_};
  HostFunction<bool(bool prompt)> axTrusted{"mosaro_ax_trusted", lookup_};
  HostFunction<void()> openAxSettings{"mosaro_open_ax_settings", lookup_};
  HostFunction<char*()> screens{"mosaro_screens", lookup_};
  HostFunction<char*()> windows{"mosaro_windows", lookup_};
  HostFunction<char*()> desktops{"mosaro_desktops", lookup_};
  HostFunction<char*()> windowsElsewhere{"mosaro_windows_elsewhere", lookup_};
  HostFunction<double()> idleSeconds{"mosaro_idle_seconds", lookup_};
  HostFunction<char*(const char* json)> windowMinimums{"mosaro_window_minimums", lookup_};
  HostFunction<char*(const char* json)> windowMaximums{"mosaro_window_maximums", lookup_};
  HostFunction<char*(std::uint32_t display)> displayModes{"mosaro_display_modes", lookup_};
  HostFunction<bool(std::uint32_t display, std::int32_t mode)> setDisplayMode{"mosaro_set_display_mode", lookup_};
  HostFunction<void(double height)> setPanelHeight{"mosaro_set_panel_height", lookup_};
  HostFunction<char*()> focusedWindow{"mosaro_focused_window", lookup_};
  HostFunction<char*()> runningApps{"mosaro_running_apps", lookup_};
  HostFunction<char*()> installedApps{"mosaro_installed_apps", lookup_};
  HostFunction<std::uint8_t*(const char* bundle, std::int32_t size, std::int32_t* length)> appIcon{
      "mosaro_app_icon", lookup_};
  HostFunction<void(std::int32_t pid, std::uint32_t wid)> measureMinSize{"mosaro_measure_min_size", lookup_};
  HostFunction<void(const char* json)> applyMoves{"mosaro_apply_moves", lookup_};
  HostFunction<void(const char* json)> prepareGlide{"mosaro_prepare_glide", lookup_};
  HostFunction<void(bool on)> setAnimation{"mosaro_set_animation", lookup_};
  HostFunction<bool()> screenCaptureAllowed{"mosaro_screen_capture_allowed", lookup_};
  HostFunction<void()> requestScreenCapture{"mosaro_request_screen_capture", lookup_};
  HostFunction<void()> openScreenCaptureSettings{"mosaro_open_screen_capture_settings", lookup_};
  HostFunction<bool()> launchAtLogin{"mosaro_launch_at_login", lookup_};
  HostFunction<bool(bool on)> setLaunchAtLogin{"mosaro_set_launch_at_login", lookup_};
  HostFunction<bool()> systemTiling{"mosaro_system_tiling", lookup_};
  HostFunction<void(bool on)> setSystemTiling{"mosaro_set_system_tiling", lookup_};
  HostFunction<void(const char* group, const char* json)> setOverlays{"mosaro_set_overlays", lookup_};
  HostFunction<void(const char* id, double x, double y, double w, double h, bool across)> moveOverlay{
      "mosaro_move_overlay", lookup_};
  HostFunction<void(const char* json)> setPreview{"mosaro_set_preview", lookup_};
  HostFunction<void(std::int32_t pid, std::uint32_t wid)> focusWindow{"mosaro_focus_window", lookup_};
  HostFunction<void(const char* json)> liveFrames{"mosaro_live_frames", lookup_};
  HostFunction<void()> liveEnd{"mosaro_live_end", lookup_};
  HostFunction<void(const char* json)> showToast{"mosaro_show_toast", lookup_};
  HostFunction<void(const char* id)> hideToast{"mosaro_hide_toast", lookup_};
  HostFunction<bool(std::int32_t id, std::int32_t keyCode, std::int32_t modifiers)> registerHotkey{
      "mosaro_register_hotkey", lookup_};
  HostFunction<void()> unregisterHotkeys{"mosaro_unregister_hotkeys", lookup_};
  HostFunction<void(const char* json)> setTrayMenu{"mosaro_set_tray_menu", lookup_};
  HostFunction<void(std::int32_t mode)> setMode{"mosaro_set_mode", lookup_};
  HostFunction<void(const char* json)> setToolbarControls{"mosaro_set_toolbar_controls", lookup_};
  HostFunction<void()> activateLastApp{"mosaro_activate_last_app", lookup_};
  HostFunction<void(const char* line)> log{"mosaro_log", lookup_};
  HostFunction<void(std::int32_t policy)> setDisplayPolicy{"mosaro_set_display_policy", lookup_};
  HostFunction<void(const char* json)> showHint{"mosaro_show_hint", lookup_};
  HostFunction<void()> hideHint{"mosaro_hide_hint", lookup_};
  HostFunction<void(const char* json)> highlightWindows{"mosaro_highlight_windows", lookup_};
  HostFunction<void(std::int32_t appearance)> setAppearance{"mosaro_set_appearance", lookup_};
  HostFunction<void(const char* json)> setLanguage{"mosaro_set_language", lookup_};
  HostFunction<char*()> systemLanguages{"mosaro_system_languages", lookup_};
  HostFunction<char*()> buildInfo{"mosaro_app_info", lookup_};
  HostFunction<void()> checkForUpdates{"mosaro_check_for_updates", lookup_};
  HostFunction<void(const char* json)> setLaptopOffDisplays{"mosaro_set_laptop_off_displays", lookup_};
  HostFunction<bool()> toggleBuiltin{"mosaro_toggle_builtin", lookup_};
  HostFunction<char*()> displayStatus{"mosaro_display_status", lookup_};
  HostFunction<char*(std::int32_t pid)> inspect{"mosaro_inspect", lookup_};
  HostFunction<bool(std::int32_t pid, const char* item)> pressMenuItem{"mosaro_press_menu_item", lookup_};
  HostFunction<void(std::int32_t keyCode, std::uint64_t flags)> postKey{"mosaro_post_key", lookup_};
  HostFunction<void(std::int32_t pid, std::int32_t keyCode, std::uint64_t flags)> postKeyToPid{
      "mosaro_post_key_to_pid", lookup_};
  HostFunction<char*(std::int32_t pid, std::int32_t steps)> benchFrames{"mosaro_bench_frames", lookup_};
  HostFunction<void(std::int32_t pid, double x, double y, double w, double h)> rawMove{"mosaro_raw_move", lookup_};
  HostFunction<void(std::int32_t pid)> activateApp{"mosaro_activate_app", lookup_};
  HostFunction<void()> quit{"mosaro_quit", lookup_};
};

}  // namespace mosaro
