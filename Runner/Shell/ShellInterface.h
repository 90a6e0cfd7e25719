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

#ifdef __cplusplus
}
#endif
