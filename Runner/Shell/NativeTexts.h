#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

// The texts of the program's own menus and alerts, Russian until the library sends the texts of its
// interface language. Process-wide; any thread.
namespace mosaro::shell::NativeTexts {

inline constexpr std::array<std::string_view, 22> kKeys = {
    "quit", "close", "builtInOffAlert", "builtInOffAlertNote", "leaveItSo", "turnBackOn", "about",
    "checkForUpdates", "settings", "hide", "hideOthers", "showAll", "edit", "undo", "redo", "cut", "copy",
    "paste", "selectAll", "window", "minimize", "zoom"};

// The current text of `key`; "" for a key that is not one of the 22.
std::string text(std::string_view key);
// Takes the value of every one of the 22 keys the map holds; other keys are ignored and a key the map
// lacks keeps its current text.
void set(const std::map<std::string, std::string>& texts);
// Back to the built-in texts.
void reset();

}  // namespace mosaro::shell::NativeTexts
