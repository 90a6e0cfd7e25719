/*
 * Plays the native side for the tests by defining the mosaro_ C functions and sending events back.
 * Such a function usually turns its arguments into text and records the call through note(); where
 * a result is due, an installed HostWorld is asked first and the scripted answers are the
 * fallback. Text handed out is allocated by track() and expected back through mosaro_free, so
 * leaked and stray buffers can be counted. Events run the other way, from raise() to the installed
 * callback, or into a waiting list until there is one. One mutex guards the records, and it is
 * released before a world or the callback is called, because either may call back in.
 */
#include "FakeHost.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "model/Bounds.h"

namespace mosaro::testing {

// The C functions receive no object, so they and the tests meet in this one instance, created on
// first use.
FakeHost& FakeHost::get() {
  static FakeHost host;
  return host;
}

// The tracked buffers and the count of stray frees survive a reset. A buffer handed out earlier
// can thus still be released properly afterwards.
void FakeHost::reset() {
  std::lock_guard lock(mutex_);
  calls_.clear();
  answers_.clear();
  raw_.clear();
  iconBytes_.reset();
  iconLength_ = 0;
  world_ = nullptr;
  callback_ = nullptr;
  kept_.clear();
  idleSeconds = 0;
}

// Stores the pointer without taking ownership. The world must live until it is replaced here or
// dropped by reset().
void FakeHost::setWorld(HostWorld* world) {
  std::lock_guard lock(mutex_);
  world_ = world;
}

HostWorld* FakeHost::world() const {
  std::lock_guard lock(mutex_);
  return world_;
}

std::vector<HostCall> FakeHost::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

// Reads and empties the record under one lock, so a call arriving from another thread lands either
// in this result or in the next.
std::vector<HostCall> FakeHost::takeCalls() {
  std::lock_guard lock(mutex_);
  return std::exchange(calls_, {});
}

// The answer is kept under the function's name and serves every call of it, whatever the
// arguments, until replaced. An empty optional makes the function return NULL, as does having no
// entry.
void FakeHost::answer(const std::string& function, std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  answers_[function] = std::move(text);
}

void FakeHost::answerRaw(const std::string& function, std::uint32_t value) {
  std::lock_guard lock(mutex_);
  raw_[function] = value;
}

std::uint32_t FakeHost::rawAnswer(const std::string& function) const {
  std::lock_guard lock(mutex_);
  const auto found = raw_.find(function);
  // Without a scripted value the answer is 0, which the boolean functions turn into false.
  return found == raw_.end() ? 0 : found->second;
}

// The length is given apart from the bytes, so a test can report one that does not match them.
void FakeHost::answerIcon(std::optional<std::string> bytes, std::int32_t length) {
  std::lock_guard lock(mutex_);
  iconBytes_ = std::move(bytes);
  iconLength_ = length;
}

void FakeHost::record(HostCall call) {
  HostWorld* world;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
    world = world_;
  }
  // Called after the lock is released: the world may raise events or read the record, and
  // std::mutex cannot be locked twice by one thread.
  if (world) world->called(call);
}

// Allocates with malloc() because release() ends in free(). Copying by size() keeps zero bytes
// inside icon data, and the extra byte holds the terminator that readers of C strings need.
char* FakeHost::track(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  std::lock_guard lock(mutex_);
  live_.insert(copy);
  return copy;
}

char* FakeHost::answerFor(const HostCall& call) {
  if (HostWorld* world = this->world()) {
    // Two levels of optional: an empty outer one means the world has nothing to say and the
    // scripted answer applies, while an empty inner one means the world answers NULL. Testing just
    // one level would mix the two up.
    if (auto answer = world->text(call)) return *answer ? track(**answer) : nullptr;
  }
  std::optional<std::string> text;
  {
    std::lock_guard lock(mutex_);
    const auto found = answers_.find(call.function);
    if (found != answers_.end()) text = found->second;
  }
  return text ? track(*text) : nullptr;
}

bool FakeHost::flagFor(const HostCall& call) {
  if (HostWorld* world = this->world()) {
    if (auto answer = world->flag(call)) return *answer;
  }
  // A C++ bool comes back in the low byte, so the bits above it are ignored: a raw 0x100 reads as
  // false, 0x101 as true.
  return rawAnswer(call.function) & 0xFF;
}

double FakeHost::numberFor(const HostCall& call, double scripted) {
  if (HostWorld* world = this->world()) {
    if (auto answer = world->number(call)) return *answer;
  }
  return scripted;
}

std::uint8_t* FakeHost::icon(std::int32_t* length) {
  std::optional<std::string> bytes;
  {
    // Bytes and length are read under the same lock, so they come from the same call of
    // answerIcon().
    std::lock_guard lock(mutex_);
    bytes = iconBytes_;
    // A NULL answer leaves the length alone, so a reader of it would see this mark.
    *length = bytes ? iconLength_ : -999;
  }
  return bytes ? reinterpret_cast<std::uint8_t*>(track(*bytes)) : nullptr;
}

void FakeHost::release(void* pointer) {
  if (!pointer) return;
  {
    std::lock_guard lock(mutex_);
    // erase() returns 0 for a pointer that track() did not hand out or that was released before.
    // It is counted and left alone, so a double free shows up as a number a test can check instead
    // of damaging the heap.
    if (!live_.erase(pointer)) {
      ++strayFrees_;
      return;
    }
  }
  // Freed after its entry is gone. The other way round, another thread's track() could get the
  // same address from malloc() and lose its new entry to this erase.
  std::free(pointer);
}

std::size_t FakeHost::liveBuffers() const {
  std::lock_guard lock(mutex_);
  return live_.size();
}

std::size_t FakeHost::strayFrees() const {
  std::lock_guard lock(mutex_);
  return strayFrees_;
}

NativeEventCallback FakeHost::callback() const {
  std::lock_guard lock(mutex_);
  return callback_;
}

// Runs the callback on the calling thread, which lets tests raise events from several threads at
// once.
void FakeHost::raise(const std::string& event) {
  NativeEventCallback callback;
  {
    std::lock_guard lock(mutex_);
    callback = callback_;
    if (!callback) {
      kept_.push_back(event);
      return;
    }
  }
  // Has to happen outside the lock, since track() takes the same mutex and the callback may
  // release the buffer at once.
  callback(track(event));
}

void FakeHost::setCallback(NativeEventCallback callback) {
  std::vector<std::string> kept;
  {
    std::lock_guard lock(mutex_);
    callback_ = callback;
    // Clearing the callback leaves the waiting list as it is; events raised from now on are added
    // to it until a new callback arrives.
    if (!callback) return;
    // Swapping empties the list while the lock is held, so no kept event is delivered twice.
    kept.swap(kept_);
  }
  // The replay happens inside mosaro_init, on its caller's thread and in the order the events were
  // raised.
  for (const std::string& event : kept) callback(track(event));
}

}  // namespace mosaro::testing

namespace {

using mosaro::testing::FakeHost;
using mosaro::testing::HostCall;
using mosaro::testing::HostWorld;

// The overloads fix the text form that expected calls in tests must use. A null string becomes
// NULL, which looks the same as a string with those letters.
std::string arg(const char* text) { return text ? std::string(text) : std::string("NULL"); }
std::string arg(bool value) { return value ? "true" : "false"; }
std::string arg(double value) { return mosaro::formatDouble(value); }
// Each integer type the functions pass has its own overload; without an exact match the call would
// be ambiguous between the others.
std::string arg(std::int32_t value) { return std::to_string(value); }
std::string arg(std::uint32_t value) { return std::to_string(value); }
std::string arg(std::uint64_t value) { return std::to_string(value); }

template <class... Args>
HostCall note(const char* function, Args... args) {
  // Arguments keep their order in the list: pid 10 and wid 101 give {"mosaro_measure_min_size",
  // {"10", "101"}}. A call without arguments gets an empty list.
  HostCall call{function, {arg(args)...}};
  // Recorded before any answer is looked up, so a world hears of the call through called() before
  // it is asked for the result.
  FakeHost::get().record(call);
  return call;
}

char* answer(const HostCall& call) { return FakeHost::get().answerFor(call); }

bool flag(const HostCall& call) { return FakeHost::get().flagFor(call); }

}  // namespace

// C linkage keeps the names unmangled, and default visibility exports them even in a build that
// hides its symbols, so they can be looked up by name.
#define FAKE extern "C" __attribute__((visibility("default")))

FAKE void mosaro_init(void (*callback)(char*)) {
  // Noted before setCallback(), which may replay kept events at once. Calls caused by those events
  // therefore come later in the record.
  note("mosaro_init", callback ? "callback" : nullptr);
  FakeHost::get().setCallback(callback);
}
// Releases are left out of the call record, so expected call lists need not mention them;
// liveBuffers() and strayFrees() show their effect.
FAKE void mosaro_free(void* pointer) { FakeHost::get().release(pointer); }
FAKE bool mosaro_is_main_thread() { return flag(note("mosaro_is_main_thread")); }
// Answers the whole register, so that a test can set bits beyond the boolean's byte.
FAKE std::uint32_t mosaro_ax_trusted(bool prompt) {
  const HostCall call = note("mosaro_ax_trusted", prompt);
  if (HostWorld* world = FakeHost::get().world()) {
    // A world's answer becomes a plain 1 or 0. A scripted value goes out whole: 0x100 stays 0x100
    // here, where flagFor() would make it false.
    if (const auto trusted = world->flag(call)) return *trusted ? 1 : 0;
  }
  return FakeHost::get().rawAnswer("mosaro_ax_trusted");
}
FAKE void mosaro_open_ax_settings() { note("mosaro_open_ax_settings"); }
FAKE char* mosaro_screens() { return answer(note("mosaro_screens")); }
FAKE char* mosaro_windows() { return answer(note("mosaro_windows")); }
FAKE char* mosaro_desktops() { return answer(note("mosaro_desktops")); }
FAKE char* mosaro_windows_elsewhere() { return answer(note("mosaro_windows_elsewhere")); }
FAKE double mosaro_idle_seconds() {
  // The idleSeconds member is the fallback; a world that returns a number overrides it.
  return FakeHost::get().numberFor(note("mosaro_idle_seconds"), FakeHost::get().idleSeconds);
}
FAKE char* mosaro_window_minimums(const char* json) {
  return answer(note("mosaro_window_minimums", json));
}
FAKE char* mosaro_window_maximums(const char* json) {
  return answer(note("mosaro_window_maximums", json));
}
FAKE char* mosaro_display_modes(std::uint32_t display) {
  return answer(note("mosaro_display_modes", display));
}
FAKE bool mosaro_set_display_mode(std::uint32_t display, std::int32_t mode) {
  return flag(note("mosaro_set_display_mode", display, mode));
}
FAKE void mosaro_set_panel_height(double height) { note("mosaro_set_panel_height", height); }
FAKE void mosaro_set_dialog_size(double width, double height) { note("mosaro_set_dialog_size", width, height); }
FAKE char* mosaro_disk_image_app() { return answer(note("mosaro_disk_image_app")); }
FAKE char* mosaro_move_to_applications() { return answer(note("mosaro_move_to_applications")); }
FAKE void mosaro_reveal_in_finder(const char* path) { note("mosaro_reveal_in_finder", path); }
FAKE char* mosaro_focused_window() { return answer(note("mosaro_focused_window")); }
FAKE char* mosaro_running_apps() { return answer(note("mosaro_running_apps")); }
FAKE char* mosaro_installed_apps() { return answer(note("mosaro_installed_apps")); }
FAKE std::uint8_t* mosaro_app_icon(const char* bundle, std::int32_t size, std::int32_t* length) {
  // The length pointer is an output and is not recorded. The world hears of this call but is not
  // asked for the icon, which comes from answerIcon() alone.
  note("mosaro_app_icon", bundle, size);
  return FakeHost::get().icon(length);
}
// Returns nothing, as the result is due later as a "measured" event. A test or a world has to
// raise it, or the request stays open until its timeout.
FAKE void mosaro_measure_min_size(std::int32_t pid, std::uint32_t wid) { note("mosaro_measure_min_size", pid, wid); }
FAKE void mosaro_apply_moves(const char* json) { note("mosaro_apply_moves", json); }
FAKE void mosaro_prepare_glide(const char* json) { note("mosaro_prepare_glide", json); }
FAKE void mosaro_set_animation(bool on) { note("mosaro_set_animation", on); }
FAKE bool mosaro_screen_capture_allowed() {
  return flag(note("mosaro_screen_capture_allowed"));
}
FAKE void mosaro_request_screen_capture() { note("mosaro_request_screen_capture"); }
FAKE void mosaro_open_screen_capture_settings() { note("mosaro_open_screen_capture_settings"); }
FAKE bool mosaro_launch_at_login() { return flag(note("mosaro_launch_at_login")); }
// The result is the scripted flag, not the value passed in: setting true returns false unless a
// test or a world says otherwise.
FAKE bool mosaro_set_launch_at_login(bool on) {
  return flag(note("mosaro_set_launch_at_login", on));
}
FAKE bool mosaro_system_tiling() { return flag(note("mosaro_system_tiling")); }
FAKE void mosaro_set_system_tiling(bool on) { note("mosaro_set_system_tiling", on); }
FAKE void mosaro_set_overlays(const char* group, const char* json) { note("mosaro_set_overlays", group, json); }
FAKE void mosaro_move_overlay(const char* id, double x, double y, double w, double h, bool across) {
  note("mosaro_move_overlay", id, x, y, w, h, across);
}
FAKE void mosaro_set_preview(const char* json) { note("mosaro_set_preview", json); }
FAKE void mosaro_focus_window(std::int32_t pid, std::uint32_t wid) { note("mosaro_focus_window", pid, wid); }
FAKE void mosaro_live_frames(const char* json) { note("mosaro_live_frames", json); }
FAKE void mosaro_live_end() { note("mosaro_live_end"); }
FAKE void mosaro_show_toast(const char* json) { note("mosaro_show_toast", json); }
FAKE void mosaro_hide_toast(const char* id) { note("mosaro_hide_toast", id); }
// Registration fails by default, because an unscripted flag is false; a test that needs a working
// hotkey must script the answer.
FAKE bool mosaro_register_hotkey(std::int32_t id, std::int32_t keyCode, std::int32_t modifiers) {
  return flag(note("mosaro_register_hotkey", id, keyCode, modifiers));
}
FAKE void mosaro_unregister_hotkeys() { note("mosaro_unregister_hotkeys"); }
FAKE void mosaro_set_tray_menu(const char* json) { note("mosaro_set_tray_menu", json); }
FAKE void mosaro_set_mode(std::int32_t mode) { note("mosaro_set_mode", mode); }
FAKE void mosaro_set_toolbar_controls(const char* json) { note("mosaro_set_toolbar_controls", json); }
FAKE void mosaro_activate_last_app() { note("mosaro_activate_last_app"); }
// The test fixture finds the engine's log lines through this record, with the whole line, stack
// included, as the single argument.
FAKE void mosaro_log(const char* line) { note("mosaro_log", line); }
FAKE void mosaro_set_display_policy(std::int32_t policy) { note("mosaro_set_display_policy", policy); }
FAKE void mosaro_show_hint(const char* json) { note("mosaro_show_hint", json); }
FAKE void mosaro_hide_hint() { note("mosaro_hide_hint"); }
FAKE void mosaro_highlight_windows(const char* json) { note("mosaro_highlight_windows", json); }
FAKE void mosaro_set_appearance(std::int32_t appearance) { note("mosaro_set_appearance", appearance); }
FAKE void mosaro_set_language(const char* json) { note("mosaro_set_language", json); }
FAKE char* mosaro_system_languages() { return answer(note("mosaro_system_languages")); }
FAKE char* mosaro_app_info() { return answer(note("mosaro_app_info")); }
FAKE void mosaro_check_for_updates() { note("mosaro_check_for_updates"); }
FAKE void mosaro_set_laptop_off_displays(const char* json) { note("mosaro_set_laptop_off_displays", json); }
FAKE bool mosaro_toggle_builtin() { return flag(note("mosaro_toggle_builtin")); }
FAKE char* mosaro_display_status() { return answer(note("mosaro_display_status")); }
FAKE char* mosaro_inspect(std::int32_t pid) { return answer(note("mosaro_inspect", pid)); }
FAKE bool mosaro_press_menu_item(std::int32_t pid, const char* item) {
  return flag(note("mosaro_press_menu_item", pid, item));
}
FAKE void mosaro_post_key(std::int32_t keyCode, std::uint64_t flags) { note("mosaro_post_key", keyCode, flags); }
FAKE void mosaro_post_key_to_pid(std::int32_t pid, std::int32_t keyCode, std::uint64_t flags) {
  note("mosaro_post_key_to_pid", pid, keyCode, flags);
}
FAKE char* mosaro_bench_frames(std::int32_t pid, std::int32_t steps) {
  return answer(note("mosaro_bench_frames", pid, steps));
}
FAKE void mosaro_raw_move(std::int32_t pid, double x, double y, double w, double h) {
  note("mosaro_raw_move", pid, x, y, w, h);
}
FAKE void mosaro_activate_app(std::int32_t pid) { note("mosaro_activate_app", pid); }
// Records the call and lets the process go on. It does not clear the callback; that takes a
// mosaro_init with NULL beforehand.
FAKE void mosaro_quit() { note("mosaro_quit"); }
