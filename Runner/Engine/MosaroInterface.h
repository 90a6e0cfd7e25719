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
MOSARO_EXPORT char* mosaro_windows(void);
MOSARO_EXPORT char* mosaro_focused_window(void);
MOSARO_EXPORT bool mosaro_raise(int32_t pid, uint32_t wid);
MOSARO_EXPORT void mosaro_focus_window(int32_t pid, uint32_t wid);
MOSARO_EXPORT void mosaro_activate_app(int32_t pid);
MOSARO_EXPORT void mosaro_activate_last_app(void);
MOSARO_EXPORT void mosaro_post_key(int32_t keyCode, uint64_t flags);
MOSARO_EXPORT void mosaro_post_key_to_pid(int32_t pid, int32_t keyCode, uint64_t flags);
MOSARO_EXPORT char* mosaro_app_info(void);

#ifdef __cplusplus
}
#endif
