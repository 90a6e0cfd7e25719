#pragma once

#include "Engine/EngineComponents.h"

class QWidget;

namespace mosaro::shell {

// The program's components: the shell's real ones over the quiet stand-ins of those not built yet.
// `window` is the main window the main menu belongs to. Main thread.
host::EngineComponents makeShellComponents(platform::Platform& platform, QWidget* window);

// Qt's own translation of its standard texts (dialog buttons and the like) for the language the library
// chose at the last run ("AppleLanguages" in the program's domain), where that translation is installed.
void installStandardTranslation(platform::Platform& platform);

}  // namespace mosaro::shell
