/*
 * Keeps one process-wide animation switch and the tweens that obey it. followSystemMotion sets the
 * switch from MOSARO_REDUCED_MOTION, or else leaves it to DesktopMotion, which calls
 * setAnimationsEnabled after each reading of the desktop's settings. A change of the switch runs
 * the registered listeners. Tween::setTarget consults the switch to choose between gliding and
 * jumping to a value, and the widget is repainted either way.
 */
#include "ui/kit/Animation.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QVariantAnimation>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/kit/XSettings.h"

namespace mosaro::kit {
namespace {

struct SwitchListener {
  QPointer<QObject> owner;
  std::function<void()> run;
};

struct AnimationState {
  bool enabled = true;
  std::vector<SwitchListener> listeners;
};

AnimationState& state() {
  static AnimationState value;
  return value;
}

// The settings manager's property is small; anything far larger is not one.
constexpr std::uint32_t kSettingsWords = 64 * 1024;

// Creates the atom if it doesn't exist yet (the 0 argument), so a manager that starts later can
// still be matched. Waits for the server's reply, and gives XCB_ATOM_NONE if none comes.
xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Follows Gtk/EnableAnimations of the desktop's XSETTINGS manager over Qt's own X connection: the
// manager's property is read again when it changes, and the manager is looked up again when it goes away
// or a new one announces itself.
class DesktopMotion final : public QAbstractNativeEventFilter {
 public:
  explicit DesktopMotion(xcb_connection_t* connection) : connection_(connection) {
    // Each screen has its own manager: the one of the screen the toolkit runs on, as DISPLAY names it.
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    // A result of 0 means DISPLAY couldn't be parsed; screen 0 is then used. With ":0.1" the
    // screen is 1, the loop below steps once and the selection is _XSETTINGS_S1.
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) screen = 0;
    std::free(host);
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Stopping at rem 1 keeps the iterator on the last real screen, so roots.data stays valid.
    for (int i = 0; i < screen && roots.rem > 1; ++i) xcb_screen_next(&roots);
    root_ = roots.data->root;
    selection_ = internAtom(connection, "_XSETTINGS_S" + std::to_string(screen));
    settings_ = internAtom(connection, "_XSETTINGS_SETTINGS");
    manager_ = internAtom(connection, "MANAGER");
    // New managers announce themselves to the root window's structure listeners.
    addEvents(root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
  }

  void lookUp() {
    // Cleared first, so that a failed lookup leaves no stale owner and read() falls back to the
    // default.
    owner_ = XCB_WINDOW_NONE;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection_), nullptr),
        &std::free);
    // Events are asked for before the property is read; a change between the two steps would
    // otherwise go unnoticed.
    if (reply && reply->owner != XCB_WINDOW_NONE &&
        addEvents(reply->owner, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY)) {
      owner_ = reply->owner;
    }
    read();
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client, as manager announcements are. Without the
    // mask a client message, 33, would arrive as 161 and match no case.
    switch (event->response_type & 0x7f) {
      case XCB_PROPERTY_NOTIFY: {
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (owner_ != XCB_WINDOW_NONE && change->window == owner_ && change->atom == settings_) read();
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        const auto* gone = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (owner_ != XCB_WINDOW_NONE && gone->window == owner_) lookUp();
        break;
      }
      case XCB_CLIENT_MESSAGE: {
        const auto* note = reinterpret_cast<const xcb_client_message_event_t*>(event);
        // In a MANAGER message the second data word is the selection that was taken, so managers
        // of other selections or screens are ignored.
        if (note->window == root_ && note->type == manager_ && note->format == 32 &&
            note->data.data32[1] == selection_) {
          lookUp();
        }
        break;
      }
      default:
        break;
    }
    return false;  // Qt sees every event too
  }

 private:
  // Adds `events` to what this connection hears from `window`, keeping what Qt asked for there. False
  // when the window is gone.
  bool addEvents(xcb_window_t window, std::uint32_t events) {
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr),
        &std::free);
    if (!attributes) return false;
    // Setting an event mask replaces this connection's earlier one for the window, so Qt's bits
    // must be merged in or Qt would stop hearing its own events.
    const std::uint32_t mask = attributes->your_event_mask | events;
    xcb_generic_error_t* error = xcb_request_check(
        connection_, xcb_change_window_attributes_checked(connection_, window, XCB_CW_EVENT_MASK, &mask));
    if (error != nullptr) {
      std::free(error);
      return false;
    }
    return true;
  }

  // Every failure here, from no owner to an unreadable property, leaves the value empty, which
  // motionAllowed takes as motion allowed.
  void read() {
    std::optional<std::int32_t> value;
    if (owner_ != XCB_WINDOW_NONE) {
      std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
          xcb_get_property_reply(
              connection_,
              xcb_get_property(connection_, 0, owner_, settings_, XCB_GET_PROPERTY_TYPE_ANY, 0, kSettingsWords),
              nullptr),
          &std::free);
      // The length limit counts 4-byte units, so up to 262144 bytes are fetched; bytes_after above
      // 0 means the property was cut off, and it is ignored.
      if (reply && reply->format == 8 && reply->bytes_after == 0) {
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
        value =
            xsettingsInteger(QByteArrayView(bytes, xcb_get_property_value_length(reply.get())), "Gtk/EnableAnimations");
      }
    }
    // The variable is passed as empty because this class is only set up when it holds neither "0"
    // nor "1".
    setAnimationsEnabled(motionAllowed({}, value));
  }

  xcb_connection_t* connection_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_window_t owner_ = XCB_WINDOW_NONE;
  xcb_atom_t selection_ = XCB_ATOM_NONE;
  xcb_atom_t settings_ = XCB_ATOM_NONE;
  xcb_atom_t manager_ = XCB_ATOM_NONE;
};

}  // namespace

// The variable outranks the desktop, and any text other than "0" or "1" counts as unset. So "1"
// with desktop value 1 gives false, empty with 0 gives false, and empty with no value gives true.
bool motionAllowed(const QByteArray& reducedMotionVariable, std::optional<std::int32_t> desktopAnimations) {
  const QByteArray wish = reducedMotionVariable.trimmed();
  if (wish == "1") return false;
  if (wish == "0") return true;
  return !desktopAnimations || *desktopAnimations != 0;
}

void followSystemMotion() {
  static bool following = false;
  if (following) return;
  // Set before anything is tried, so there is no second attempt: call this once the
  // QGuiApplication exists.
  following = true;
  const QByteArray wish = qgetenv("MOSARO_REDUCED_MOTION");
  if (wish.trimmed() == "1" || wish.trimmed() == "0") {
    setAnimationsEnabled(motionAllowed(wish, std::nullopt));
    // With an explicit wish no event filter is installed, so desktop changes don't override it.
    return;
  }
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  auto* x11 = app != nullptr ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return;  // offscreen and other platforms: motion stays on
  // Lives as long as the application and its connection.
  static DesktopMotion* const desktop = new DesktopMotion(x11->connection());
  app->installNativeEventFilter(desktop);
  desktop->lookUp();
}

bool animationsEnabled() { return state().enabled; }

void setAnimationsEnabled(bool enabled) {
  AnimationState& s = state();
  if (s.enabled == enabled) return;
  // Stored before the listeners run, so they already see the new state.
  s.enabled = enabled;
  std::erase_if(s.listeners, [](const SwitchListener& l) { return l.owner.isNull(); });
  // Runs over a copy, since a listener may register another and so reallocate the vector. The
  // owner is tested again in the loop because an earlier listener may have destroyed it.
  const std::vector<SwitchListener> listeners = s.listeners;
  for (const SwitchListener& listener : listeners) {
    if (!listener.owner.isNull()) listener.run();
  }
}

// The listener isn't run now, only on later changes. It lasts as long as its owner; a null owner
// means it is never run.
void onAnimationsSwitched(QObject* owner, std::function<void()> listener) {
  state().listeners.push_back({QPointer<QObject>(owner), std::move(listener)});
}

Tween::Tween(QWidget* widget, int durationMs, double initial)
    : widget_(widget), durationMs_(durationMs), value_(initial), target_(initial) {}

Tween::~Tween() {
  // The animation belongs to the widget but its callback captures this tween, so it must not
  // outlive the tween.
  if (animation_) delete animation_.data();
}

void Tween::setTarget(double target) {
  // Asking for the same target again leaves a running animation undisturbed.
  if (target == target_) return;
  target_ = target;
  if (animation_) {
    animation_->stop();
    delete animation_.data();
  }
  // With motion off or the widget not visible, the value jumps straight to the target.
  if (!animationsEnabled() || !widget_->isVisible()) {
    value_ = target;
    widget_->update();
    return;
  }
  auto* animation = new QVariantAnimation(widget_);
  animation->setDuration(durationMs_);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  // Starts from the value now shown, so a change midway doesn't jump: turned back to 0 at 0.6, it
  // runs from 0.6 to 0 over the full duration.
  animation->setStartValue(value_);
  animation->setEndValue(target);
  QObject::connect(animation, &QVariantAnimation::valueChanged, widget_, [this](const QVariant& v) {
    value_ = v.toDouble();
    widget_->update();
  });
  animation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void Tween::finish() {
  if (animation_) {
    animation_->stop();
  }
  // Stopping leaves the value wherever it had got to, so the target is set by hand.
  value_ = target_;
  widget_->update();
}

}  // namespace mosaro::kit
