#pragma once

#include <functional>
#include <string>
#include <string_view>

// Texts of the host's panels in the library's language. The shell keeps the texts the library sends and
// gives its lookup here; until it does, the built-in ones stand. Any thread.
namespace mosaro::host::PanelTexts {

// The text of `key`: "close" is the title of close buttons ("Закрыть" built in).
std::string text(std::string_view key);
// Where texts come from from now on; an empty answer falls back to the built-in text.
void setSource(std::function<std::string(std::string_view key)> source);

}  // namespace mosaro::host::PanelTexts
