#pragma once

#include <string>

#include "platform/x11/DesktopEntries.h"

namespace mosaro::platform::x11 {

// What a window tells about the application that owns it.
struct IdentityHints {
  std::string gtkApplicationId;  // _GTK_APPLICATION_ID
  std::string kdeDesktopFile;    // _KDE_NET_WM_DESKTOP_FILE
  std::string wmInstance, wmClass;
};

// The application identifier, the first that applies: the GTK application id; the KDE desktop file
// name; the desktop entry whose StartupWMClass is the window's class (or instance); the desktop entry
// whose id is the class instance or class, lower-cased; else the class itself (the instance when the
// class is empty). Empty only when the window names nothing at all.
std::string applicationIdentifier(const IdentityHints& hints, const DesktopEntryIndex& entries);

}  // namespace mosaro::platform::x11
