#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Geometry.h"

namespace mosaro::platform {

// Results of accessibility calls, with the values their callers compare against.
enum class AXError : int {
  success = 0,
  failure = -25200,
  illegalArgument = -25201,
  invalidUIElement = -25202,
  invalidUIElementObserver = -25203,
  cannotComplete = -25204,  // the application did not answer within the messaging time-out
  attributeUnsupported = -25205,
  actionUnsupported = -25206,
  notificationUnsupported = -25207,
  notImplemented = -25208,
  notificationAlreadyRegistered = -25209,
  notificationNotRegistered = -25210,
  apiDisabled = -25211,  // this process is not trusted for accessibility
  noValue = -25212,
};

// One user-interface element of an application: the application itself (`id` 0) or a window or other
// element inside it. A plain value; two elements are equal when they name the same thing, whatever their
// time-outs.
struct AXElement {
  std::int32_t pid = 0;
  std::uint64_t id = 0;          // backend-defined; 0 for the application element
  double messagingTimeout = 0;   // seconds; 0 means the backend's default

  bool isApplication() const { return id == 0; }
  friend bool operator==(const AXElement& a, const AXElement& b) { return a.pid == b.pid && a.id == b.id; }
};

// An attribute value. Points and sizes are in screen points, top-left origin of the main screen.
using AXValue =
    std::variant<bool, std::int64_t, double, std::string, Point, Size, Rect, AXElement, std::vector<AXElement>>;

class AXObserver;

// Called on the main thread for every notification registered with `refcon`.
using AXObserverCallback = void (*)(AXObserver& observer, const AXElement& element,
                                    const std::string& notification, void* refcon);

// Watches the elements of one application. Deliveries start with addToMainRunLoop() and stop with
// removeFromMainRunLoop() or destruction; after either returns on the main thread nothing more is
// delivered.
class AXObserver {
 public:
  virtual ~AXObserver() = default;
  // Any thread. `refcon` is handed to the callback untouched; it is not owned.
  virtual AXError addNotification(const AXElement& element, const std::string& notification, void* refcon) = 0;
  virtual AXError removeNotification(const AXElement& element, const std::string& notification) = 0;
  virtual void addToMainRunLoop() = 0;
  virtual void removeFromMainRunLoop() = 0;
};

// Other applications' elements, read and written by attribute and action names ("AXPosition",
// "AXSize", "AXMain", "AXRaise", ...). Every call may come from any thread and may wait up to the
// element's messaging time-out for a slow application; an application that does not answer in time gives
// AXError::cannotComplete.
class Accessibility {
 public:
  virtual ~Accessibility() = default;

  // Whether this process may use accessibility; with `prompt` the system may ask the user.
  virtual bool isProcessTrusted(bool prompt) = 0;
  // Why access is missing, for the log; empty where nothing more can be said.
  virtual std::string untrustedReason() { return {}; }

  virtual AXElement createApplication(std::int32_t pid) = 0;
  virtual AXError setMessagingTimeout(AXElement& element, double seconds) = 0;

  virtual AXError copyAttributeValue(const AXElement& element, std::string_view attribute, AXValue& value) = 0;
  virtual AXError copyAttributeNames(const AXElement& element, std::vector<std::string>& names) = 0;
  // "AXPosition" and "AXSize" of each of these windows as one rectangle, read together where the backend
  // can; nothing for a window either cannot be read of.
  virtual std::vector<std::optional<Rect>> copyFrames(const std::vector<AXElement>& windows) {
    std::vector<std::optional<Rect>> out;
    out.reserve(windows.size());
    for (const AXElement& window : windows) {
      AXValue position, size;
      const bool read = copyAttributeValue(window, "AXPosition", position) == AXError::success &&
                        std::holds_alternative<Point>(position) &&
                        copyAttributeValue(window, "AXSize", size) == AXError::success &&
                        std::holds_alternative<Size>(size);
      out.push_back(read ? std::optional<Rect>(Rect{std::get<Point>(position), std::get<Size>(size)}) : std::nullopt);
    }
    return out;
  }
  virtual AXError setAttributeValue(const AXElement& element, std::string_view attribute, const AXValue& value) = 0;
  virtual AXError performAction(const AXElement& element, std::string_view action) = 0;
  // Returns once the positions and sizes written to these windows so far have reached their
  // applications and been answered, all together where the backend can. One result per window:
  // cannotComplete for a window that was not answered within the messaging time-out (its move may still be
  // under way). Backends that carry out each write before it returns have nothing to wait for.
  virtual std::vector<AXError> finishWrites(const std::vector<AXElement>& windows) {
    return std::vector<AXError>(windows.size(), AXError::success);
  }
  AXError finishWrites(const AXElement& window) { return finishWrites(std::vector<AXElement>{window}).front(); }
  // With `true`, the calling thread sends the positions and sizes it writes from then on itself, with
  // finishWrites(), and nobody else sends them meanwhile: a batch written window by window goes out whole.
  // Backends that carry out each write before it returns ignore it.
  virtual void sendOwnWrites(bool) {}

  virtual AXError pid(const AXElement& element, std::int32_t& pid) = 0;
  // The window server's number of a window element.
  virtual AXError windowNumber(const AXElement& element, std::uint32_t& wid) = 0;
  // The window numbered `wid` among the windows ("AXWindows") of the application element `app`; nothing
  // when it has none of that number. Backends that know the element from the number need not list them.
  virtual std::optional<AXElement> windowWithNumber(const AXElement& app, std::uint32_t wid) {
    AXValue value;
    if (copyAttributeValue(app, "AXWindows", value) != AXError::success) return std::nullopt;
    const auto* windows = std::get_if<std::vector<AXElement>>(&value);
    if (!windows || wid == 0) return std::nullopt;
    for (const AXElement& window : *windows) {
      std::uint32_t number = 0;
      if (windowNumber(window, number) == AXError::success && number == wid) return window;
    }
    return std::nullopt;
  }

  // An observer of the application `pid`; null (with `error` set) when none can be made.
  virtual std::shared_ptr<AXObserver> createObserver(std::int32_t pid, AXObserverCallback callback,
                                                     AXError& error) = 0;
};

}  // namespace mosaro::platform
