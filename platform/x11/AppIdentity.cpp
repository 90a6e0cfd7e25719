/*
 * Turns a window's hints into one identifier, trying what the window states outright before
 * looking in the index of desktop entries.
 */
#include "platform/x11/AppIdentity.h"

#include "common/AsciiCase.h"

namespace mosaro::platform::x11 {

std::string applicationIdentifier(const IdentityHints& hints, const DesktopEntryIndex& entries) {
  if (!hints.gtkApplicationId.empty()) return hints.gtkApplicationId;
  if (!hints.kdeDesktopFile.empty()) {
    std::string name = hints.kdeDesktopFile;
    if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    // The suffix has 8 characters: "/a/org.x.editor.desktop" gives "org.x.editor".
    if (name.ends_with(".desktop")) name.resize(name.size() - 8);
    if (!name.empty()) return name;
  }
  for (const std::string* cls : {&hints.wmClass, &hints.wmInstance}) {
    if (const DesktopEntry* e = entries.byStartupWMClass(*cls)) return e->id;
  }
  // Instance before class here, the reverse of the loop above.
  for (const std::string* cls : {&hints.wmInstance, &hints.wmClass}) {
    if (cls->empty()) continue;
    if (const DesktopEntry* e = entries.byId(text::asciiLower(*cls))) return e->id;
  }
  return hints.wmClass.empty() ? hints.wmInstance : hints.wmClass;
}

}  // namespace mosaro::platform::x11
