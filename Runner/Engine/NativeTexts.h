#pragma once

#include <string>

namespace mosaro::host {

// Texts of the host's own interface in the library's language. Built-in values until the library sends
// its table with mosaro_set_language. Main thread.
struct NativeTexts {
  std::string close = "Закрыть";  // the title of close buttons

  static NativeTexts& current();
};

}  // namespace mosaro::host
