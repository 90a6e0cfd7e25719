/*
 * Answers accessibility calls from the state of the simulated desktop, under that desktop's lock.
 * Reads, writes and actions are logged first and then pass one gate, which checks trust, the
 * application, its response time and the element's owner; after that they go to the menu, window
 * or application branch. Position and size writes use the desktop's own helpers, so a window's
 * limits and notifications apply as they do to a user's move. An observer shares an entry with the
 * desktop, and posted notifications find the living observer through that entry.
 */
#include "platform/sim/SimAccessibility.h"

#include <algorithm>

namespace mosaro::platform::sim {
namespace {

// Calls are recorded by window number; menu elements count as calls to the application.
std::uint32_t recordedWid(const AXElement& element) {
  // An application element has id 0, so it is recorded as 0 just like a menu element.
  return SimDesktop::isMenuId(element.id) ? 0 : static_cast<std::uint32_t>(element.id);
}

}  // namespace

// An observer of one simulated application.
class SimObserver final : public AXObserver {
 public:
  // The entry is shared because deliveries already posted may still hold it after the observer is
  // gone.
  SimObserver(SimDesktop& desktop, std::shared_ptr<SimDesktop::ObserverEntry> entry)
      : desktop_(desktop), entry_(std::move(entry)) {}

  // Clearing the owner makes deliveries that are already queued skip this observer, which erasing
  // the entry from the list alone would not do. The desktop must outlive its observers, as its
  // lock is taken here.
  ~SimObserver() override {
    std::lock_guard lock(desktop_.mutex_);
    entry_->owner = nullptr;
    entry_->attached = false;
    std::erase(desktop_.observers_, entry_);
  }

  AXError addNotification(const AXElement& element, const std::string& notification, void* refcon) override {
    std::lock_guard lock(desktop_.mutex_);
    // An observer serves one process, so elements of another are refused before anything is looked
    // up.
    if (element.pid != entry_->pid) return AXError::illegalArgument;
    if (!desktop_.apps_.contains(element.pid)) return AXError::invalidUIElement;
    // The application must still run, and a window must exist at the time of registration. Later
    // closing does not remove the registration.
    if (!element.isApplication() && !desktop_.windows_.contains(static_cast<std::uint32_t>(element.id))) {
      return AXError::invalidUIElement;
    }
    // The key is the element's id with the notification's name. A repeated registration keeps the
    // first refcon, since try_emplace leaves an existing entry untouched.
    auto [it, added] = entry_->registrations.try_emplace({element.id, notification}, refcon);
    return added ? AXError::success : AXError::notificationAlreadyRegistered;
  }

  AXError removeNotification(const AXElement& element, const std::string& notification) override {
    std::lock_guard lock(desktop_.mutex_);
    return entry_->registrations.erase({element.id, notification}) ? AXError::success
                                                                    : AXError::notificationNotRegistered;
  }

  // Registrations can be made before this call, but notifyAX passes over an entry until it is
  // attached.
  void addToMainRunLoop() override {
    std::lock_guard lock(desktop_.mutex_);
    entry_->attached = true;
  }

  void removeFromMainRunLoop() override {
    std::lock_guard lock(desktop_.mutex_);
    entry_->attached = false;
  }

 private:
  SimDesktop& desktop_;
  std::shared_ptr<SimDesktop::ObserverEntry> entry_;
};

bool SimAccessibility::isProcessTrusted(bool prompt) {
  std::lock_guard lock(desktop_.mutex_);
  // Counts a prompt only while trust is missing, as a trusted process has nothing to ask for.
  if (prompt && !desktop_.trusted_) ++desktop_.trustPrompts_;
  return desktop_.trusted_;
}

// The pid is not checked here; a wrong one shows up as invalidUIElement on the first call that
// uses the element.
AXElement SimAccessibility::createApplication(std::int32_t pid) { return AXElement{pid, 0, 0}; }

AXError SimAccessibility::setMessagingTimeout(AXElement& element, double seconds) {
  // Written as a negation so that NaN is refused along with negative values. Zero is accepted and
  // makes admitCall use its default limit.
  if (!(seconds >= 0)) return AXError::illegalArgument;
  element.messagingTimeout = seconds;
  return AXError::success;
}

// The gate for element calls, to be entered with the lock held. On success app is set, and window
// is set just for window elements, so a null window means the application or a menu element. The
// pointers lead into the desktop's maps and hold only while the lock is kept.
AXError SimAccessibility::enter(const AXElement& element, SimApp*& app, SimWindow*& window) {
  app = nullptr;
  window = nullptr;
  if (!desktop_.trusted_) return AXError::apiDisabled;
  auto a = desktop_.apps_.find(element.pid);
  if (a == desktop_.apps_.end()) return AXError::invalidUIElement;
  // The response time is charged before the element itself is looked up, so a hanging application
  // answers cannotComplete even for a window that has closed.
  if (const AXError admitted = desktop_.admitCall(a->second, element.messagingTimeout); admitted != AXError::success) {
    return admitted;
  }
  app = &a->second;
  if (SimDesktop::isMenuId(element.id)) {
    auto m = desktop_.menus_.find(element.id);
    // An id that exists but belongs to another process counts as invalid too.
    if (m == desktop_.menus_.end() || m->second.pid != element.pid) return AXError::invalidUIElement;
    return AXError::success;
  }
  if (!element.isApplication()) {
    auto w = desktop_.windows_.find(static_cast<std::uint32_t>(element.id));
    if (w == desktop_.windows_.end() || w->second.pid != element.pid) return AXError::invalidUIElement;
    window = &w->second;
  }
  return AXError::success;
}

AXError SimAccessibility::copyAttributeValue(const AXElement& element, std::string_view attribute, AXValue& value) {
  std::lock_guard lock(desktop_.mutex_);
  // Logged before the checks, so refused calls appear in the record as well.
  desktop_.calls_.push_back({AXCall::Kind::read, element.pid, recordedWid(element),
                             std::string(attribute), std::nullopt});
  SimApp* app;
  SimWindow* window;
  if (const AXError error = enter(element, app, window); error != AXError::success) return error;
  // Menu elements are told apart by id first, because enter leaves window null for them and they
  // would otherwise be read as the application.
  if (SimDesktop::isMenuId(element.id)) return readMenu(desktop_.menus_.at(element.id), attribute, value);
  return window ? readWindow(*window, attribute, value) : readApp(*app, attribute, value);
}

AXError SimAccessibility::readMenu(const SimDesktop::MenuNode& node, std::string_view attribute, AXValue& value) {
  const SimMenuElement& e = node.element;
  // Optional texts share this answer: an unset one gives noValue, which differs from
  // attributeUnsupported for a name that menus do not know.
  const auto text = [&](const std::optional<std::string>& t) {
    if (!t) return AXError::noValue;
    value = *t;
    return AXError::success;
  };
  if (attribute == "AXRole") {
    value = e.role;
  } else if (attribute == "AXTitle") {
    return text(e.title);
  } else if (attribute == "AXMenuItemCmdChar") {
    return text(e.key);
  } else if (attribute == "AXIdentifier") {
    return text(e.identifier);
  } else if (attribute == "AXEnabled") {
    // Unset differs from false: an element without this fact answers noValue.
    if (!e.enabled) return AXError::noValue;
    value = *e.enabled;
  } else if (attribute == "AXMenuItemCmdModifiers") {
    if (!e.modifiers) return AXError::noValue;
    value = *e.modifiers;
  } else if (attribute == "AXChildren") {
    std::vector<AXElement> children;
    // Children are handed out as fresh elements with a timeout of 0, so a timeout set on the
    // parent does not carry over.
    for (std::uint64_t id : node.children) children.push_back(AXElement{node.pid, id, 0});
    value = std::move(children);
  } else {
    return AXError::attributeUnsupported;
  }
  return AXError::success;
}

AXError SimAccessibility::readApp(SimApp& app, std::string_view attribute, AXValue& value) {
  const auto windowElement = [&](std::uint32_t wid) { return AXElement{app.pid, wid, 0}; };
  if (attribute == "AXWindows") {
    std::vector<AXElement> list;
    // windowsOf follows the stacking order, so the list starts with the frontmost window.
    for (std::uint32_t wid : desktop_.windowsOf(app.pid)) list.push_back(windowElement(wid));
    value = std::move(list);
  } else if (attribute == "AXFocusedWindow" || attribute == "AXMainWindow") {
    const std::uint32_t wid = attribute == "AXFocusedWindow" ? app.focusedWindow : app.mainWindow;
    // Zero means no such window. The lookup also covers a number that was set without a matching
    // window.
    if (wid == 0 || !desktop_.windows_.contains(wid)) return AXError::noValue;
    value = windowElement(wid);
  } else if (attribute == "AXTitle") {
    if (!app.name) return AXError::noValue;
    value = *app.name;
  } else if (attribute == "AXMenuBar") {
    auto bar = desktop_.menuBars_.find(app.pid);
    if (bar == desktop_.menuBars_.end()) return AXError::noValue;
    value = AXElement{app.pid, bar->second, 0};
  } else if (attribute == "AXRole") {
    value = std::string("AXApplication");
  } else if (attribute == "AXFrontmost") {
    value = desktop_.frontmost_ == app.pid;
  } else if (attribute == "AXEnhancedUserInterface") {
    // An application without this setting reports the attribute as unsupported, and writes to it
    // are answered in the same way.
    if (!app.enhancedUI) return AXError::attributeUnsupported;
    value = *app.enhancedUI;
  } else {
    return AXError::attributeUnsupported;
  }
  return AXError::success;
}

AXError SimAccessibility::readWindow(SimWindow& window, std::string_view attribute, AXValue& value) {
  // The window's application is sure to exist here, since enter found it by the same pid under the
  // same lock.
  const SimApp& app = desktop_.apps_.at(window.pid);
  if (attribute == "AXPosition" || attribute == "AXSize") {
    // A spent count makes position and size fail alike. Without a count, frame reads do not run
    // out.
    if (window.frameReadsLeft && *window.frameReadsLeft <= 0) return AXError::failure;
    if (attribute == "AXPosition") {
      // Only position reads use up the count. With a count of 1 the first position read succeeds
      // and leaves 0, and the next read of either attribute fails.
      if (window.frameReadsLeft) --*window.frameReadsLeft;
      value = window.frame.origin;
    } else {
      value = window.frame.size;
    }
  } else if (attribute == "AXRole") {
    value = std::string("AXWindow");
  } else if (attribute == "AXSubrole") {
    if (!window.subrole) return AXError::noValue;
    value = *window.subrole;
  } else if (attribute == "AXTitle") {
    value = window.title;
  } else if (attribute == "AXMinimized") {
    value = window.minimized;
  } else if (attribute == "AXFullScreen") {
    value = window.fullscreen;
  } else if (attribute == "AXMain") {
    // Main and focused are kept on the application as window numbers, so at most one of its
    // windows can answer true.
    value = app.mainWindow == window.wid;
  } else if (attribute == "AXFocused") {
    value = app.focusedWindow == window.wid;
  } else {
    return AXError::attributeUnsupported;
  }
  return AXError::success;
}

AXError SimAccessibility::copyAttributeNames(const AXElement& element, std::vector<std::string>& names) {
  std::lock_guard lock(desktop_.mutex_);
  SimApp* app;
  SimWindow* window;
  if (const AXError error = enter(element, app, window); error != AXError::success) return error;
  if (SimDesktop::isMenuId(element.id)) {
    names = {"AXRole", "AXTitle", "AXEnabled", "AXMenuItemCmdChar", "AXMenuItemCmdModifiers", "AXIdentifier",
             "AXChildren"};
  } else if (window) {
    names = {"AXRole", "AXSubrole", "AXTitle", "AXPosition", "AXSize", "AXMinimized", "AXFullScreen", "AXMain",
             "AXFocused"};
  } else {
    names = {"AXRole", "AXTitle", "AXWindows", "AXFocusedWindow", "AXMainWindow", "AXFrontmost"};
    // These names are listed only when the application has them, in step with what readApp would
    // answer.
    if (app->enhancedUI) names.push_back("AXEnhancedUserInterface");
    if (desktop_.menuBars_.contains(app->pid)) names.push_back("AXMenuBar");
  }
  return AXError::success;
}

AXError SimAccessibility::setAttributeValue(const AXElement& element, std::string_view attribute,
                                            const AXValue& value) {
  std::lock_guard lock(desktop_.mutex_);
  // The value is recorded as it was asked for, before limits or refusals change what the window
  // takes.
  desktop_.calls_.push_back({AXCall::Kind::write, element.pid, recordedWid(element),
                             std::string(attribute), value});
  SimApp* app;
  SimWindow* window;
  if (const AXError error = enter(element, app, window); error != AXError::success) return error;
  // Menu elements accept no writes, and this must come before the test for a null window, which
  // would take them for the application.
  if (SimDesktop::isMenuId(element.id)) return AXError::attributeUnsupported;
  const bool* flag = std::get_if<bool>(&value);
  if (!window) {
    if (attribute == "AXFrontmost" && flag) {
      // Writing false succeeds without effect: an application leaves the front only when another
      // is activated.
      if (*flag) desktop_.activateLocked(app->pid);
      return AXError::success;
    }
    if (attribute == "AXEnhancedUserInterface" && flag) {
      // The setting can be changed but not created by a write.
      if (!app->enhancedUI) return AXError::attributeUnsupported;
      app->enhancedUI = *flag;
      return AXError::success;
    }
    return AXError::attributeUnsupported;
  }
  if (attribute == "AXPosition") {
    const Point* point = std::get_if<Point>(&value);
    if (!point) return AXError::illegalArgument;
    // A refused or unchanged position still answers success, so callers learn the real frame only
    // by reading it back.
    desktop_.applyPosition(*window, *point);
  } else if (attribute == "AXSize") {
    const Size* size = std::get_if<Size>(&value);
    if (!size) return AXError::illegalArgument;
    // The window may settle on another size than the one asked for; acceptedSize decides.
    desktop_.applySize(*window, *size);
  } else if (attribute == "AXMain" && flag) {
    // False is accepted without effect here and for focus, since it does not say which window
    // should take over.
    if (*flag) app->mainWindow = window->wid;
  } else if (attribute == "AXFocused" && flag) {
    // Only a real change notifies, so writing the same focus twice gives one notification.
    if (*flag && app->focusedWindow != window->wid) {
      app->focusedWindow = window->wid;
      desktop_.notifyAX(app->pid, window->wid, "AXFocusedWindowChanged");
    }
  } else if (attribute == "AXMinimized" && flag) {
    // The comparison keeps a repeated write from sending a second notification.
    if (window->minimized != *flag) {
      window->minimized = *flag;
      desktop_.notifyAX(app->pid, window->wid, *flag ? "AXWindowMiniaturized" : "AXWindowDeminiaturized");
    }
  } else {
    return AXError::attributeUnsupported;
  }
  return AXError::success;
}

AXError SimAccessibility::performAction(const AXElement& element, std::string_view action) {
  std::lock_guard lock(desktop_.mutex_);
  desktop_.calls_.push_back({AXCall::Kind::action, element.pid, recordedWid(element),
                             std::string(action), std::nullopt});
  SimApp* app;
  SimWindow* window;
  if (const AXError error = enter(element, app, window); error != AXError::success) return error;
  if (SimDesktop::isMenuId(element.id)) {
    SimDesktop::MenuNode& node = desktop_.menus_.at(element.id);
    if (action != "AXPress") return AXError::actionUnsupported;
    // The optional must hold true: an element whose enabled state is unset cannot be pressed, just
    // like a disabled one.
    if (node.element.enabled != true) return AXError::cannotComplete;
    ++node.presses;
    // The action runs later from the loop, when this lock is no longer held, so it can call the
    // desktop itself. It is copied, so replacing it after the press does not affect this run.
    if (node.action) desktop_.loop_.post([alive = std::weak_ptr<bool>(desktop_.alive_), act = node.action] {
      if (alive.lock()) act();
    });
    return AXError::success;
  }
  if (window && action == "AXRaise") {
    // Raising changes the order and the main window but neither activates the application nor
    // moves the focus.
    desktop_.raiseInStack(window->wid);
    app->mainWindow = window->wid;
    return AXError::success;
  }
  return AXError::actionUnsupported;
}

AXError SimAccessibility::pid(const AXElement& element, std::int32_t& pid) {
  std::lock_guard lock(desktop_.mutex_);
  // Only the application is looked up, without the trust check or any charge for response time.
  if (!desktop_.apps_.contains(element.pid)) return AXError::invalidUIElement;
  pid = element.pid;
  return AXError::success;
}

std::vector<AXError> SimAccessibility::finishWrites(const std::vector<AXElement>& windows) {
  std::lock_guard lock(desktop_.mutex_);
  std::vector<AXError> out;
  for (const AXElement& element : windows) {
    auto it = desktop_.windows_.find(static_cast<std::uint32_t>(element.id));
    // One answer per element, in the order given. A window that is no longer there counts as
    // success.
    out.push_back(it != desktop_.windows_.end() && it->second.answersLate ? AXError::cannotComplete : AXError::success);
  }
  return out;
}

AXError SimAccessibility::windowNumber(const AXElement& element, std::uint32_t& wid) {
  std::lock_guard lock(desktop_.mutex_);
  // Only windows have a number; the test comes before the cast to 32 bits so that a menu id is not
  // cut down to some window's number.
  if (element.isApplication() || SimDesktop::isMenuId(element.id)) return AXError::illegalArgument;
  auto it = desktop_.windows_.find(static_cast<std::uint32_t>(element.id));
  if (it == desktop_.windows_.end()) return AXError::invalidUIElement;
  wid = it->second.wid;
  return AXError::success;
}

std::shared_ptr<AXObserver> SimAccessibility::createObserver(std::int32_t pid, AXObserverCallback callback,
                                                             AXError& error) {
  std::lock_guard lock(desktop_.mutex_);
  // Missing trust is reported ahead of bad arguments.
  if (!desktop_.trusted_) {
    error = AXError::apiDisabled;
    return nullptr;
  }
  if (!callback || !desktop_.apps_.contains(pid)) {
    error = AXError::illegalArgument;
    return nullptr;
  }
  auto entry = std::make_shared<SimDesktop::ObserverEntry>();
  entry->pid = pid;
  entry->callback = callback;
  auto observer = std::make_shared<SimObserver>(desktop_, entry);
  // The owner can be filled in only now, as the entry had to exist before the observer. The
  // desktop keeps the entry but not the observer, so releasing the returned pointer ends the
  // observation.
  entry->owner = observer.get();
  desktop_.observers_.push_back(entry);
  error = AXError::success;
  return observer;
}

}  // namespace mosaro::platform::sim
