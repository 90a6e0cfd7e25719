#pragma once

// The host's C interface, as the application library finds it by name in the running program.
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MOSARO_EXPORT __attribute__((visibility("default")))

MOSARO_EXPORT void mosaro_init(void (*callback)(char*));
MOSARO_EXPORT void mosaro_free(void* pointer);
MOSARO_EXPORT bool mosaro_is_main_thread(void);
MOSARO_EXPORT void mosaro_log(const char* line);
// Sets the function that writes the library's pending saves when the process ends through exit()
// without the normal quit (Qt ends the program so when the X server goes away); NULL removes it. It
// runs once, on the thread that called exit(), and must return within `milliseconds`: after that the
// process ends without it. Any thread.
MOSARO_EXPORT void mosaro_set_exit_flush(void (*flush)(int32_t milliseconds));
MOSARO_EXPORT char* mosaro_windows(void);
MOSARO_EXPORT char* mosaro_focused_window(void);
MOSARO_EXPORT bool mosaro_raise(int32_t pid, uint32_t wid);
MOSARO_EXPORT void mosaro_focus_window(int32_t pid, uint32_t wid);
MOSARO_EXPORT void mosaro_activate_app(int32_t pid);
MOSARO_EXPORT void mosaro_activate_last_app(void);
MOSARO_EXPORT void mosaro_post_key(int32_t keyCode, uint64_t flags);
MOSARO_EXPORT void mosaro_post_key_to_pid(int32_t pid, int32_t keyCode, uint64_t flags);
MOSARO_EXPORT char* mosaro_app_info(void);
MOSARO_EXPORT void mosaro_live_frames(const char* json);
MOSARO_EXPORT void mosaro_live_end(void);
MOSARO_EXPORT bool mosaro_system_tiling(void);
MOSARO_EXPORT void mosaro_set_system_tiling(bool on);
MOSARO_EXPORT char* mosaro_inspect(int32_t pid);
MOSARO_EXPORT bool mosaro_press_menu_item(int32_t pid, const char* identifier);

// Window moves and measurements.
MOSARO_EXPORT void mosaro_apply_moves(const char* json);
MOSARO_EXPORT bool mosaro_set_frame(int32_t pid, uint32_t wid, double x, double y, double w, double h);
MOSARO_EXPORT void mosaro_measure_min_size(int32_t pid, uint32_t wid);
MOSARO_EXPORT void mosaro_prepare_glide(const char* json);
MOSARO_EXPORT void mosaro_set_animation(bool on);
MOSARO_EXPORT void mosaro_raw_move(int32_t pid, double x, double y, double w, double h);
MOSARO_EXPORT char* mosaro_bench_frames(int32_t pid, int32_t steps);

// Desktops and window size limits.
MOSARO_EXPORT char* mosaro_desktops(void);
MOSARO_EXPORT char* mosaro_windows_elsewhere(void);
MOSARO_EXPORT char* mosaro_window_minimums(const char* json);
MOSARO_EXPORT char* mosaro_window_maximums(const char* json);

// Screens, applications, icons, idle time, permissions and the login item.
MOSARO_EXPORT char* mosaro_screens(void);
MOSARO_EXPORT char* mosaro_running_apps(void);
MOSARO_EXPORT char* mosaro_installed_apps(void);
MOSARO_EXPORT uint8_t* mosaro_app_icon(const char* bundle, int32_t size, int32_t* length);
MOSARO_EXPORT double mosaro_idle_seconds(void);
MOSARO_EXPORT bool mosaro_ax_trusted(bool prompt);
MOSARO_EXPORT void mosaro_open_ax_settings(void);
MOSARO_EXPORT bool mosaro_screen_capture_allowed(void);
MOSARO_EXPORT void mosaro_request_screen_capture(void);
MOSARO_EXPORT void mosaro_open_screen_capture_settings(void);
MOSARO_EXPORT bool mosaro_launch_at_login(void);
MOSARO_EXPORT bool mosaro_set_launch_at_login(bool on);

// The built-in display and display modes.
MOSARO_EXPORT char* mosaro_display_status(void);
MOSARO_EXPORT void mosaro_set_laptop_off_displays(const char* json);
MOSARO_EXPORT bool mosaro_toggle_builtin(void);
MOSARO_EXPORT void mosaro_set_display_policy(int32_t policy);
MOSARO_EXPORT char* mosaro_display_modes(uint32_t display);
MOSARO_EXPORT bool mosaro_set_display_mode(uint32_t display, int32_t modeId);

// Panels over the desktop: handles, the drop preview, window highlight rings, toasts and hints.
MOSARO_EXPORT void mosaro_set_overlays(const char* group, const char* json);
MOSARO_EXPORT void mosaro_move_overlay(const char* id, double x, double y, double w, double h, bool across);
MOSARO_EXPORT void mosaro_set_preview(const char* json);
MOSARO_EXPORT void mosaro_highlight_windows(const char* json);
MOSARO_EXPORT void mosaro_show_toast(const char* json);
MOSARO_EXPORT void mosaro_hide_toast(const char* id);
MOSARO_EXPORT void mosaro_show_hint(const char* json);
MOSARO_EXPORT void mosaro_hide_hint(void);

#ifdef __cplusplus
}
#endif
