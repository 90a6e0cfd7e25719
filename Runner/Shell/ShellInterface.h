/*
 * Declares the shell's functions with C linkage, so that callers need no C++ types: structured
 * arguments arrive as JSON text, and texts go back as char pointers.
 */
#pragma once

// The shell's part of the host's C interface.
#include "Engine/MosaroInterface.h"

#ifdef __cplusplus
extern "C" {
#endif

MOSARO_EXPORT void mosaro_quit(void);
MOSARO_EXPORT void mosaro_set_language(const char* json);
MOSARO_EXPORT char* mosaro_system_languages(void);
MOSARO_EXPORT void mosaro_check_for_updates(void);
// False also when the engine has no hot-key component.
MOSARO_EXPORT bool mosaro_register_hotkey(int32_t id, int32_t keyCode, int32_t modifiers);
MOSARO_EXPORT void mosaro_unregister_hotkeys(void);
MOSARO_EXPORT void mosaro_set_tray_menu(const char* json);
MOSARO_EXPORT char* mosaro_command_path(void);
MOSARO_EXPORT char* mosaro_disk_image_app(void);
MOSARO_EXPORT char* mosaro_move_to_applications(void);
MOSARO_EXPORT void mosaro_reveal_in_finder(const char* path);

#ifdef __cplusplus
}
#endif
