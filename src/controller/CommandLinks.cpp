// Commands carried by verified mosaro:// links, the diagnostic files some of them write, and the toast for
// a link that was turned away.
#include <sys/stat.h>

#include <cctype>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "controller/CommandLink.h"
#include "controller/MosaroController.h"
#include "json/DateTime.h"
#include "model/QuickAction.h"
#include "native/UncaughtError.h"
#include "store/ConfigStore.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

constexpr Duration kLinkToastPause = std::chrono::seconds(10);

// Commands that touch other programs or the host's insides: only with the marker file in the data folder.
const std::set<std::string>& debugCommands() {
  // These names must match the branches in handleUrl: a command added there runs without the
  // marker file unless it is listed here too.
  static const std::set<std::string> commands = {"key", "menu", "activate", "inspect", "bench", "rawmove", "measure"};
  return commands;
}

// "left-two-thirds" as the action's own name, "leftTwoThirds".
std::string camelCased(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    // A dash goes only when a letter, digit or underscore follows, so a trailing dash stays and
    // "a--b" becomes "a-B". `next` is an unsigned char because isalnum and toupper are undefined
    // for negative values.
    if (text[i] == '-' && (std::isalnum(next) || next == '_')) {
      out += static_cast<char>(std::toupper(next));
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The fallback stands in only for an absent parameter; one given without a value, as in "code=",
// is an empty text and throws.
long long wholeParameter(const CommandLink& link, const std::string& name, const std::string& fallback) {
  const std::string text = link.parameter(name, fallback);
  const auto value = wholeNumber(text);
  if (!value) throw std::invalid_argument("link parameter " + name + " is not a whole number: " + text);
  return *value;
}

double decimalParameter(const CommandLink& link, const std::string& name) {
  const std::string text = link.parameter(name, "0");
  const auto value = decimalNumber(text);
  if (!value) throw std::invalid_argument("link parameter " + name + " is not a number: " + text);
  return *value;
}

const char* modeName(WindowMode mode) {
  switch (mode) {
    case WindowMode::hidden: return "hidden";
    case WindowMode::panel: return "panel";
    case WindowMode::editor: return "editor";
    case WindowMode::dialog: return "dialog";
  }
  return "hidden";
}

// For commands that finish, or turn out to have nothing to do, before handleUrl returns: the
// caller still gets a future it can wait for.
Future<Done> completed() {
  Future<Done> done;
  done.complete(Done{});
  return done;
}

}  // namespace

// Gives 0 when no running application with this bundle has a pid, which includes a link without
// the parameter unless an application has an empty bundle. Callers have to reckon with that 0.
std::int64_t MosaroController::_pidOf(const std::string& bundle) const {
  for (const AppInfo& app : runningApps) {
    if (app.bundle == bundle && app.pid) return *app.pid;
  }
  return 0;
}

// Looks at the disk on each call, so creating or removing the marker takes effect without a
// restart. An empty folder is ruled out first, as the path would otherwise be "/debug" at the
// root.
bool MosaroController::_debugEnabled() const {
  const std::string& folder = store.folder();
  struct stat info {};
  return !folder.empty() && ::stat((folder + "/debug").c_str(), &info) == 0;
}

// Runs one link. Malformed links and unreadable numbers throw straight from here, before a future
// exists; unknown commands and names that match nothing complete quietly. Branches that write a
// file, open a window, reload or measure return the future of that work, the others fall through
// to a completed one.
Future<Done> MosaroController::handleUrl(const std::string& url) {
  const CommandLink link = CommandLink::parse(url);
  const std::string command = link.command();
  if (command.empty()) return completed();
  if (debugCommands().contains(command) && !_debugEnabled()) return completed();
  const std::optional<std::string> argument = link.argument();

  if (command == "action") {
    if (!argument) return completed();
    if (const auto action = quickActionNames().find(camelCased(*argument))) runQuickAction(*action);
  } else if (command == "layout") {
    const std::string wanted = argument ? *argument : link.parameter("name");
    const Layout* found = nullptr;
    // A numeric argument is a position counted from 1, so "layout/2" takes config.layouts[1], and
    // one out of range is not tried as a name. A layout whose name is itself a number is reached
    // with "layout?name=2", since the parameter is compared only with names.
    if (const auto position = argument ? wholeNumber(*argument) : std::nullopt) {
      // The lower bound comes first: a negative position cast to unsigned would become a huge
      // number.
      if (*position >= 1 && static_cast<unsigned long long>(*position) <= config.layouts.size()) {
        found = &config.layouts[static_cast<std::size_t>(*position - 1)];
      }
    } else {
      for (const Layout& layout : config.layouts) {
        if (layout.name == wanted) {
          found = &layout;
          break;
        }
      }
    }
    // `found` points into config.layouts, so the id is handed over as a copy that stays valid even
    // if the list changes while the layout is applied.
    if (found) applyLayout(std::string(found->id));
  } else if (command == "clear") {
    clearLayouts();
  } else if (command == "panel") {
    return _show(WindowMode::panel);
  } else if (command == "editor") {
    return openEditor();
  } else if (command == "hide") {
    hide();
  } else if (command == "reload") {
    return reload();
  } else if (command == "dump") {
    return dump();
  } else if (command == "snapshot") {
    // `snapshot` may be unset, and it may also yield no bytes; in both cases nothing is written
    // and the link still completes.
    if (!snapshot) return completed();
    if (auto bytes = snapshot()) return _writeDiagnostic("snapshot.png", std::move(*bytes));
  } else if (command == "inspect") {
    const json::Json answer = engine.inspect(_pidOf(link.parameter("bundle")));
    // Texts from other programs may hold invalid UTF-8, on which dump() throws by default; the
    // replace handler writes a substitute character instead.
    return _writeDiagnostic("inspect.json", answer.dump(2, ' ', false, json::Json::error_handler_t::replace));
  } else if (command == "key") {
    const long long code = wholeParameter(link, "code", "0");
    const long long flags = wholeParameter(link, "flags", "0");
    // Checked before the cast below, which would turn -1 into a value with all 64 bits set.
    if (flags < 0) throw std::invalid_argument("link parameter flags is negative");
    engine.postKey(code, static_cast<std::uint64_t>(flags), _pidOf(link.parameter("bundle")));
  } else if (command == "bench") {
    const long long steps = wholeParameter(link, "steps", "12");
    const json::Json answer = engine.benchFrames(_pidOf(link.parameter("bundle")), steps);
    return _writeDiagnostic("bench.json", answer.dump(-1, ' ', false, json::Json::error_handler_t::replace));
  } else if (command == "activate") {
    engine.activateApp(_pidOf(link.parameter("bundle")));
  } else if (command == "measure") {
    Future<Done> done;
    // The measurement itself is dropped here; the link's future only waits for it to end.
    measureSize(link.parameter("bundle")).then([done](const MeasureResult&) { done.complete(Done{}); });
    return done;
  } else if (command == "rawmove") {
    // A coordinate left out of the link counts as 0, the width and height included.
    const Bounds rect(decimalParameter(link, "x"), decimalParameter(link, "y"), decimalParameter(link, "w"),
                      decimalParameter(link, "h"));
    engine.rawMove(_pidOf(link.parameter("bundle")), rect);
  } else if (command == "menu") {
    if (const std::int64_t pid = _pidOf(link.parameter("bundle")); pid > 0) {
      engine.pressMenuItem(pid, link.parameter("item"));
    }
  }
  return completed();
}

Future<Done> MosaroController::_writeDiagnostic(const std::string& name, std::string bytes) {
  return _reportFailure(store.writeFile(name, std::move(bytes)), "could not write " + name);
}

// Turns a write into a future that completes either way: a failure goes to the log and is not
// passed on, so whoever waits learns only that the write is over.
Future<Done> MosaroController::_reportFailure(const Completion& write, const std::string& what) {
  Future<Done> done;
  _await(write, [this, done, what](const Completion& result) {
    if (result.failed()) _log(failureReport(what + ": " + result.errorMessage(), ""));
    done.complete(Done{});
  });
  return done;
}

// Gathers the state for dump.json. Screens, windows, desktops and the display status are asked of
// the engine anew instead of taken from the controller's copies, while the mode, active layouts,
// panel height and hotkey conflicts are the controller's own.
json::Json MosaroController::dumpJson() {
  using json::Json;
  Json out = Json::object();
  out["time"] = json::formatLocalDateTime(_wallNow());
  out["trusted"] = engine.trusted(false);
  out["screenCapture"] = engine.screenCaptureAllowed();
  out["libraryOnMainThread"] = engine.isMainThread();
  out["mode"] = modeName(windowMode);
  Json list = Json::array();
  for (const ScreenInfo& screen : engine.screens()) list.push_back(screen.toJson());
  out["screens"] = std::move(list);
  const auto focused = engine.focusedWindow();
  out["focused"] = focused ? focused->toJson() : Json(nullptr);
  const std::vector<WindowInfo> all = engine.windows();
  list = Json::array();
  // The window numbers are collected along the way because windowMinimums further down takes them
  // as one list.
  std::vector<std::int64_t> numbers;
  for (const WindowInfo& window : all) {
    list.push_back(window.toJson());
    numbers.push_back(window.wid);
  }
  out["windows"] = std::move(list);
  Json active = Json::object();
  for (const auto& [uuid, id] : activeLayouts) active[uuid] = id;
  out["activeLayouts"] = std::move(active);
  out["display"] = engine.displayStatus().toJson();
  list = Json::array();
  for (const DesktopInfo& desktop : engine.desktops()) list.push_back(desktop.toJson());
  out["desktops"] = std::move(list);
  Json minimums = Json::object();
  // JSON keys are strings, so the window number is written as text: window 42 with a minimum of
  // 300 by 200 becomes "42": [300, 200].
  for (const auto& [wid, size] : engine.windowMinimums(numbers)) minimums[std::to_string(wid)] = Json::array({size.w, size.h});
  out["minimums"] = std::move(minimums);
  list = Json::array();
  for (const auto& [desktop, window] : engine.windowsElsewhere()) {
    Json entry = Json::object();
    entry["desktop"] = desktop;
    // Held in a variable because items() only refers to the object it walks; called on a
    // temporary, it would outlive it in the loop.
    const Json fields = window.toJson();
    for (const auto& [key, value] : fields.items()) entry[key] = value;
    list.push_back(std::move(entry));
  }
  out["elsewhere"] = std::move(list);
  out["panelHeight"] = panelHeight;
  out["hotkeyConflicts"] = hotkeyConflicts;
  return out;
}

Future<Done> MosaroController::dump() { return _reportFailure(store.writeDump(dumpJson()), "could not write dump.json"); }

void MosaroController::_onLinkRejected() {
  const MonoTime now = loop.now();
  // MonoTime::min() stands for no toast so far and is tested first, as subtracting it from the
  // present time would overflow. The pause runs from the last toast shown, and links rejected
  // meanwhile do not extend it: after one at 0 s, a link at 9 s stays silent and one at 10 s is
  // told.
  if (linkToastAt != MonoTime::min() && now - linkToastAt < kLinkToastPause) return;
  linkToastAt = now;
  Toast toast;
  toast.id = "link";
  toast.title = texts().linkNotRun();
  toast.text = texts().linkNotRunNote();
  toast.icon = "shield";
  toast.buttons = {{"settings", texts().howToSetUp()}};
  toast.closable = true;
  toast.timeout = 8;
  showToast(toast, [this](const std::string& button) {
    if (button != "settings") return;
    // Set before openEditor, so that the request already stands while the editor opens.
    linksHelpOwed = true;
    openEditor(std::string("settings"));
  });
}

}  // namespace mosaro
