#pragma once

#include <QWidget>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/AppInfo.h"
#include "store/Pending.h"

namespace mosaro {
class MosaroController;
}

namespace mosaro::ui {

// One line of the picker's list: a heading, or an application.
struct AppPickerLine {
  enum class Kind { runningHeading, installedHeading, app };
  Kind kind = Kind::app;
  AppInfo app;
};

// Whether an application is offered for `query`: never one without a bundle id or one excluded; for a
// query of blanks every other one; else when its name, or else its bundle id, contains the query (both
// trimmed and in lower case).
bool appMatches(const AppInfo& app, const std::set<std::string>& excluded, const std::string& query);

// The running matches sorted by their lower-cased names, then the installed matches not running, in
// their own order, each group under its heading when it has any.
std::vector<AppPickerLine> appPickerLines(const std::vector<AppInfo>& running, const std::vector<AppInfo>& installed,
                                          const std::set<std::string>& excluded, const std::string& query);

// Opens the app picker over the window of `context` and completes with the chosen bundle id, or none
// when it is closed without a choice.
Pending<std::optional<std::string>> pickApp(QWidget* context, MosaroController& controller,
                                            std::set<std::string> excluded);

}  // namespace mosaro::ui
