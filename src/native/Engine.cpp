/*
 * Carries calls between the application and the host's functions: integers are narrowed to the
 * host's argument widths, structured values go out as compact JSON, and text answers are copied,
 * freed and decoded. Events come in through a NativeEventInbox once `start` has run; `receive`
 * decodes them and either completes a pending measurement or hands them to `events_`. Measurements
 * also end by a timer. Errors in events and timers are logged by `runGuarded` instead of reaching
 * the loop, while errors in direct calls reach the caller.
 */
#include "native/Engine.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "json/Reader.h"
#include "model/Decoding.h"
#include "native/NativeEventInbox.h"
#include "native/UncaughtError.h"

namespace mosaro {
namespace {

using json::Json;

// Only the low 32 bits of a library integer reach a 32-bit argument.
std::int32_t int32(std::int64_t value) { return static_cast<std::int32_t>(value); }
// Negative values wrap around: -1 becomes 4294967295.
std::uint32_t uint32(std::int64_t value) { return static_cast<std::uint32_t>(value); }

// The form [x, y, w, h] serves moves, outlines and released areas, while previews, highlights and
// toolbar controls take the objects made by rectObjects. The two are not interchangeable in the
// messages.
Json rectArray(const Bounds& rect) {
  Json out = Json::array();
  out.push_back(json::jd(rect.x));
  out.push_back(json::jd(rect.y));
  out.push_back(json::jd(rect.w));
  out.push_back(json::jd(rect.h));
  return out;
}

Json rectObjects(const std::vector<Bounds>& rects) {
  Json out = Json::array();
  for (const Bounds& rect : rects) out.push_back(rect.toJson());
  return out;
}

Json rectArrays(const std::vector<Bounds>& rects) {
  Json out = Json::array();
  for (const Bounds& rect : rects) out.push_back(rectArray(rect));
  return out;
}

// [pid, wid, x, y, w, h]
Json moveArray(const WindowTarget& move) {
  Json out = Json::array({move.window.pid, move.window.wid});
  for (Json& member : rectArray(move.frame)) out.push_back(std::move(member));
  return out;
}

Json moveArrays(const std::vector<WindowTarget>& moves) {
  Json out = Json::array();
  for (const WindowTarget& move : moves) out.push_back(moveArray(move));
  return out;
}

std::string text(const Json& value) { return json::dumpCompact(value); }

// The whole name must be consumed: "42" gives 42, while "42a", " 42", "+42", an empty name and a
// number too large for 64 bits give nothing.
std::optional<std::int64_t> decimal(const std::string& name) {
  std::int64_t value = 0;
  const char* end = name.data() + name.size();
  const auto [stop, error] = std::from_chars(name.data(), end, value);
  if (error != std::errc() || stop != end || name.empty()) return std::nullopt;
  return value;
}

}  // namespace

Engine::Engine(Loop& loop, SymbolLookup lookup) : loop_(loop), bindings_(lookup) {}

Engine::~Engine() {
  // The host may still hold the callback; a closed inbox releases whatever it still sends.
  if (inbox_) inbox_->close();
  // The timers' tasks capture `this`, so none may fire after the engine is gone.
  for (auto& [key, measurement] : measurements_) measurement.expiry.cancel();
}

// --- lifecycle and events ---

void Engine::start() {
  // The flag is set only after init has succeeded, so a failed start can be tried again. Since
  // quit leaves it set, a start after quit does nothing.
  if (started_) return;
  auto inbox = NativeEventInbox::make(loop_, bindings_.free.get(), [this](char* text) { receive(text); });
  // Routing comes before init, so that the inbox is in place by the time the host first learns of
  // the callback.
  inbox->route();
  inbox_ = inbox;
  try {
    bindings_.init(NativeEventInbox::callback());
  } catch (...) {
    // Undoing the inbox here also keeps a later quit from telling the host to forget a callback it
    // never accepted.
    inbox->close();
    inbox_.reset();
    throw;
  }
  started_ = true;
}

void Engine::quit() {
  if (inbox_) {
    // The host forgets the callback before the library's side closes, so no event can reach it after.
    bindings_.init(nullptr);
    inbox_->close();
  }
  bindings_.quit();
}

// Decoding and delivery are guarded apart. A text that does not decode is logged and leaves
// `event` empty, so nothing is delivered; the calls that `events_` makes through the given
// function each run under their own guard, so one failing does not unwind through the delivery.
void Engine::receive(char* text) {
  std::optional<Json> event;
  runGuarded([&] { event = decodeEvent(text); });
  if (event) events_.deliver(*event, [this](const Task& call) { runGuarded(call); });
}

std::optional<Json> Engine::decodeEvent(char* text) {
  if (!text) throw json::DecodeError("event", "no text");
  // The text is copied and freed before parsing, so a parse error cannot leak the host's memory.
  const std::string copy(text);
  bindings_.free(text);
  Json event = json::parse(copy);
  if (!event.is_object()) throw json::DecodeError("event", "expected an object");
  // An object without a textual `type` is still passed on; only "measured" is held back here.
  const auto type = event.find("type");
  if (type == event.end() || !type->is_string() || type->get_ref<const std::string&>() != "measured") return event;
  completeMeasurement(event);
  // Nothing is returned because the measurement's future has already carried the answer to those
  // waiting.
  return std::nullopt;
}

void Engine::completeMeasurement(const Json& event) {
  const json::Reader reader(event, "measured");
  const std::string key = windowKey(reader.integer<std::int64_t>("pid"), reader.integer<std::int64_t>("wid"));
  const auto found = measurements_.find(key);
  // An answer that comes after the timeout finds no entry and is dropped.
  if (found == measurements_.end()) return;
  // The entry leaves the map before the future completes, so whatever the completion sets off can
  // start a new measurement of the same window instead of being given the finished one.
  Measurement measurement = std::move(found->second);
  measurements_.erase(found);
  measurement.expiry.cancel();
  MeasureAnswer answer;
  try {
    // Without `w` the answer stays empty, which waiting callers see just as they see a timeout.
    if (reader.has("w")) {
      answer = MeasuredLimits{MaxSize(reader.number("maxW"), reader.number("maxH")),
                              MinSize(reader.number("w"), reader.number("h"))};
    }
  } catch (...) {
    // An answer that cannot be read still ends the wait, so that the window can be measured again.
    measurement.answer.complete(std::nullopt);
    // The error travels on to the guard in `receive`, which logs it.
    throw;
  }
  measurement.answer.complete(answer);
}

// Runs at most one measurement per window at a time: a caller asking while one is pending shares
// its future. The wait ends with the host's "measured" event or with the timeout, whichever comes
// first; if the request itself throws, the caller gets the exception instead of a future.
Future<MeasureAnswer> Engine::measureSize(const WindowInfo& window) {
  const std::string key = window.key();
  if (const auto found = measurements_.find(key); found != measurements_.end()) return found->second.answer;
  Future<MeasureAnswer> answer;
  // The entry and its timer are in place before the host is asked, so the answer finds them
  // however soon it arrives.
  Measurement& measurement = measurements_[key];
  measurement.answer = answer;
  measurement.expiry = loop_.after(kMeasureTimeout, guarded([this, key, answer] { expireMeasurement(key, answer); }));
  try {
    bindings_.measureMinSize(int32(window.pid), uint32(window.wid));
  } catch (...) {
    // A request that failed will bring no answer. Left in the map, its entry would make later
    // callers wait for the timeout instead of asking again.
    measurements_[key].expiry.cancel();
    measurements_.erase(key);
    throw;
  }
  return answer;
}

void Engine::expireMeasurement(const std::string& key, const Future<MeasureAnswer>& answer) {
  const auto found = measurements_.find(key);
  // The key alone is not enough, because the window may have been answered and measured anew since
  // this timer was set. Comparing the futures keeps an old timer from ending the newer
  // measurement.
  if (found == measurements_.end() || !(found->second.answer == answer)) return;
  measurements_.erase(found);
  answer.complete(std::nullopt);
}

// `line` lives outside the inner try so that the fallback can still print it when only the host's
// log failed. If describing the error failed as well, it is empty and a fixed text is printed.
void Engine::runGuarded(const Task& body) noexcept {
  try {
    body();
  } catch (...) {
    std::string line;
    try {
      line = describeCurrentException();
      bindings_.log(line.c_str());
    } catch (...) {
      // Without the host's log the error still must not stop the loop.
      std::fprintf(stderr, "%s\n", line.empty() ? "app error" : line.c_str());
    }
  }
}

Task Engine::guarded(Task body) {
  return [this, body = std::move(body)] { runGuarded(body); };
}

// --- answers ---

std::optional<Json> Engine::take(char* answer) {
  // Takes over the answer and frees it before parsing, so callers must not touch the pointer
  // afterwards. A null pointer and a JSON null both count as no answer.
  if (!answer) return std::nullopt;
  const std::string copy(answer);
  bindings_.free(answer);
  Json value = json::parse(copy);
  if (value.is_null()) return std::nullopt;
  return value;
}

// No answer gives an empty list, but a single item that is not an object or does not decode fails
// the whole list. `function` goes to the reader as the name of the value being read.
template <class Record, class Decode>
std::vector<Record> Engine::list(char* answer, const char* function, Decode decode) {
  const std::optional<Json> value = take(answer);
  std::vector<Record> records;
  if (!value) return records;
  const json::Reader reader(*value, function);
  for (const json::Reader& item : reader.asArray()) {
    item.requireObject();
    records.push_back(decode(item));
  }
  return records;
}

std::optional<Json> Engine::takeObject(char* answer, const char* function) {
  std::optional<Json> value = take(answer);
  // The reader is built just to raise its usual error under the function's name; an absent answer
  // passes through for the caller to judge.
  if (value && !value->is_object()) json::Reader(*value, function).requireObject();
  return value;
}

// The host answers with an object whose member names are window numbers. Names that are not plain
// decimals are skipped, and if two names mean the same number, such as "7" and "07", the later one
// wins.
template <class Size>
std::map<std::int64_t, Size> Engine::sizesByWindow(char* answer, const char* function) {
  const std::optional<Json> value = takeObject(answer, function);
  std::map<std::int64_t, Size> sizes;
  if (!value) return sizes;
  for (const auto& [name, item] : json::Reader(*value, function).asEntries()) {
    const std::optional<std::int64_t> wid = decimal(name);
    if (!wid) continue;
    sizes.insert_or_assign(*wid, Size::fromJson(item));
  }
  return sizes;
}

std::vector<WindowInfo> Engine::windows() {
  char* answer = bindings_.windows();
  // When the host repeats the previous text byte for byte, the records decoded then are returned
  // without parsing again. This path skips `take`, so it has to free the answer itself.
  if (answer && !windowsText_.empty() && windowsText_ == answer) {
    bindings_.free(answer);
    return windowsRead_;
  }
  // The copy must be made now, because `list` frees the answer. A null answer is kept as empty
  // text, which the check above does not accept as a match.
  std::string text = answer ? std::string(answer) : std::string();
  // Decoded first: a list that does not decode is not kept.
  std::vector<WindowInfo> records = list<WindowInfo>(answer, "windows", WindowInfo::fromJson);
  windowsText_ = std::move(text);
  windowsRead_ = records;
  return records;
}

std::vector<ScreenInfo> Engine::screens() {
  return list<ScreenInfo>(bindings_.screens(), "screens", ScreenInfo::fromJson);
}

std::vector<DesktopInfo> Engine::desktops() {
  return list<DesktopInfo>(bindings_.desktops(), "desktops", DesktopInfo::fromJson);
}

std::vector<AppInfo> Engine::runningApps() {
  return list<AppInfo>(bindings_.runningApps(), "runningApps", AppInfo::fromJson);
}

std::vector<AppInfo> Engine::installedApps() {
  return list<AppInfo>(bindings_.installedApps(), "installedApps", AppInfo::fromJson);
}

std::vector<std::pair<std::string, WindowInfo>> Engine::windowsElsewhere() {
  return list<std::pair<std::string, WindowInfo>>(bindings_.windowsElsewhere(), "windowsElsewhere",
                                                  WindowInfo::fromJsonWithDesktop);
}

std::vector<DisplayMode> Engine::displayModes(std::int64_t displayId) {
  return list<DisplayMode>(bindings_.displayModes(uint32(displayId)), "displayModes", DisplayMode::fromJson);
}

std::vector<std::string> Engine::systemLanguages() {
  const std::optional<Json> value = take(bindings_.systemLanguages());
  std::vector<std::string> codes;
  if (!value) return codes;
  // The items here are plain texts, so `list`, which insists on objects, does not fit.
  for (const json::Reader& item : json::Reader(*value, "systemLanguages").asArray()) {
    codes.push_back(decoding::asText(item));
  }
  return codes;
}

std::optional<WindowInfo> Engine::focusedWindow() {
  // `take` is enough, since WindowInfo::fromJson itself requires an object.
  const std::optional<Json> value = take(bindings_.focusedWindow());
  if (!value) return std::nullopt;
  return WindowInfo::fromJson(json::Reader(*value, "focusedWindow"));
}

DisplayStatus Engine::displayStatus() {
  const std::optional<Json> value = takeObject(bindings_.displayStatus(), "displayStatus");
  // There is no default to fall back on here, so a missing answer is an error, unlike in
  // buildInfo, which then returns an empty record.
  if (!value) throw json::DecodeError("displayStatus", "no answer");
  return DisplayStatus::fromJson(json::Reader(*value, "displayStatus"));
}

BuildInfo Engine::buildInfo() {
  const std::optional<Json> value = takeObject(bindings_.buildInfo(), "buildInfo");
  if (!value) return BuildInfo();
  return BuildInfo::fromJson(json::Reader(*value, "buildInfo"));
}

json::Json Engine::inspect(std::int64_t pid) {
  std::optional<Json> value = takeObject(bindings_.inspect(int32(pid)), "inspect");
  if (!value) throw json::DecodeError("inspect", "no answer");
  return std::move(*value);
}

json::Json Engine::benchFrames(std::int64_t pid, std::int64_t steps) {
  std::optional<Json> value = takeObject(bindings_.benchFrames(int32(pid), int32(steps)), "benchFrames");
  if (!value) throw json::DecodeError("benchFrames", "no answer");
  return std::move(*value);
}

std::map<std::int64_t, MinSize> Engine::windowMinimums(const std::vector<std::int64_t>& windowNumbers) {
  const std::string sent = text(Json(windowNumbers));
  return sizesByWindow<MinSize>(bindings_.windowMinimums(sent.c_str()), "windowMinimums");
}

std::map<std::int64_t, MaxSize> Engine::windowMaximums(const std::vector<std::int64_t>& windowNumbers) {
  const std::string sent = text(Json(windowNumbers));
  return sizesByWindow<MaxSize>(bindings_.windowMaximums(sent.c_str()), "windowMaximums");
}

std::optional<std::vector<std::uint8_t>> Engine::appIcon(const std::string& bundle) {
  std::int32_t length = 0;
  std::uint8_t* bytes = bindings_.appIcon(bundle.c_str(), 64, &length);
  if (!bytes) return std::nullopt;
  // A negative length would make an invalid range for the copy below. The bytes are freed before
  // the throw, because the normal release further down is then not reached.
  if (length < 0) {
    bindings_.free(bytes);
    throw json::DecodeError("appIcon", "negative length " + std::to_string(length));
  }
  // The vector owns its own copy, so the host's buffer can be released before returning.
  std::vector<std::uint8_t> copy(bytes, bytes + length);
  bindings_.free(bytes);
  return copy;
}

// --- plain values ---

double Engine::idleSeconds() { return bindings_.idleSeconds(); }
bool Engine::trusted(bool prompt) { return bindings_.axTrusted(prompt); }
bool Engine::screenCaptureAllowed() { return bindings_.screenCaptureAllowed(); }
bool Engine::launchAtLogin() { return bindings_.launchAtLogin(); }
bool Engine::systemTiling() { return bindings_.systemTiling(); }
bool Engine::isMainThread() { return bindings_.isMainThread(); }
bool Engine::setLaunchAtLogin(bool on) { return bindings_.setLaunchAtLogin(on); }

bool Engine::setDisplayMode(std::int64_t displayId, std::int64_t modeId) {
  return bindings_.setDisplayMode(uint32(displayId), int32(modeId));
}

bool Engine::toggleBuiltinDisplay() { return bindings_.toggleBuiltin(); }

bool Engine::registerHotkey(std::int64_t id, std::int64_t keyCode, std::int64_t modifiers) {
  return bindings_.registerHotkey(int32(id), int32(keyCode), int32(modifiers));
}

bool Engine::pressMenuItem(std::int64_t pid, const std::string& item) {
  return bindings_.pressMenuItem(int32(pid), item.c_str());
}

void Engine::setMode(WindowMode mode) { bindings_.setMode(windowModeIndex(mode)); }
void Engine::setAppearance(std::int64_t index) { bindings_.setAppearance(int32(index)); }
void Engine::setDisplayPolicy(std::int64_t index) { bindings_.setDisplayPolicy(int32(index)); }
void Engine::setPanelHeight(double height) { bindings_.setPanelHeight(height); }
void Engine::setAnimation(bool on) { bindings_.setAnimation(on); }
void Engine::setSystemTiling(bool on) { bindings_.setSystemTiling(on); }

void Engine::focusWindow(const WindowInfo& window) { bindings_.focusWindow(int32(window.pid), uint32(window.wid)); }

void Engine::moveOverlay(const std::string& id, const Bounds& rect, bool across) {
  bindings_.moveOverlay(id.c_str(), rect.x, rect.y, rect.w, rect.h, across);
}

void Engine::activateApp(std::int64_t pid) { bindings_.activateApp(int32(pid)); }

void Engine::rawMove(std::int64_t pid, const Bounds& rect) {
  bindings_.rawMove(int32(pid), rect.x, rect.y, rect.w, rect.h);
}

void Engine::postKey(std::int64_t keyCode, std::uint64_t flags, std::int64_t pid) {
  // Process ids from 1 up receive the key directly; zero and negative values select the call that
  // names no process.
  if (pid >= 1) {
    bindings_.postKeyToPid(int32(pid), int32(keyCode), flags);
  } else {
    bindings_.postKey(int32(keyCode), flags);
  }
}

void Engine::hideToast(const std::string& id) { bindings_.hideToast(id.c_str()); }
void Engine::log(const std::string& line) { bindings_.log(line.c_str()); }
void Engine::activateLastApp() { bindings_.activateLastApp(); }
void Engine::endLive() { bindings_.liveEnd(); }
void Engine::hideHint() { bindings_.hideHint(); }
void Engine::unregisterHotkeys() { bindings_.unregisterHotkeys(); }
void Engine::checkForUpdates() { bindings_.checkForUpdates(); }
void Engine::openAccessibilitySettings() { bindings_.openAxSettings(); }
void Engine::requestScreenCapture() { bindings_.requestScreenCapture(); }
void Engine::openScreenCaptureSettings() { bindings_.openScreenCaptureSettings(); }

// --- JSON commands ---

void Engine::applyMoves(const std::vector<WindowTarget>& moves, const MoveOptions& options) {
  // A batch may consist of windows to settle alone. With neither moves nor windows to settle
  // nothing is sent, even if the options hold an arrangement or released areas.
  if (moves.empty() && options.settle.empty()) return;
  // Recorded before the host acts, so lastTarget tells where a window was last asked to go, not
  // where it ended up.
  for (const WindowTarget& move : moves) lastTargets_[move.window.key()] = move.frame;
  Json batch = Json::object();
  batch["moves"] = moveArrays(moves);
  Json settle = Json::array();
  for (const WindowInfo& window : options.settle) settle.push_back(Json::array({window.pid, window.wid}));
  batch["settle"] = std::move(settle);
  batch["animate"] = options.animate;
  // `arrange` and `release` are left out altogether when unset, whereas `settle` is sent even when
  // empty.
  if (options.arrange) {
    Json arrange = Json::object();
    arrange["order"] = options.arrange->order;
    arrange["outlines"] = rectArrays(options.arrange->outlines);
    batch["arrange"] = std::move(arrange);
  }
  if (options.release) batch["release"] = rectArrays(*options.release);
  const std::string sent = text(batch);
  bindings_.applyMoves(sent.c_str());
}

// The pointer leads into `lastTargets_`: a later applyMoves can change the rectangle behind it and
// forgetTargetsOf can remove it, so copy the value to keep it.
const Bounds* Engine::lastTarget(const std::string& windowKey) const {
  const auto found = lastTargets_.find(windowKey);
  return found == lastTargets_.end() ? nullptr : &found->second;
}

void Engine::forgetTargetsOf(std::int64_t pid) {
  // The colon belongs to the prefix: "12:" matches the windows of process 12 but not "123:4".
  const std::string prefix = std::to_string(pid) + ":";
  std::erase_if(lastTargets_, [&](const auto& entry) { return entry.first.starts_with(prefix); });
}

void Engine::setPreview(const std::vector<Bounds>& zones, const PreviewOptions& options) {
  Json preview = Json::object();
  preview["zones"] = rectObjects(zones);
  // Members that are not set are omitted rather than sent as null.
  if (options.hot) preview["hot"] = options.hot->toJson();
  if (options.label) preview["label"] = *options.label;
  if (options.area) preview["area"] = options.area->toJson();
  const std::string sent = text(preview);
  bindings_.setPreview(sent.c_str());
}

void Engine::setOverlays(const std::string& group, const std::vector<DesktopOverlay>& overlays) {
  // An empty list is sent as an empty array instead of being skipped, so the host hears that the
  // group now has no handles.
  Json items = Json::array();
  for (const DesktopOverlay& overlay : overlays) items.push_back(overlay.toJson());
  const std::string sent = text(items);
  bindings_.setOverlays(group.c_str(), sent.c_str());
}

void Engine::prepareGlide(const std::vector<WindowInfo>& windows) {
  Json numbers = Json::array();
  for (const WindowInfo& window : windows) numbers.push_back(window.wid);
  const std::string sent = text(numbers);
  bindings_.prepareGlide(sent.c_str());
}

// Uses the same array form as applyMoves but leaves `lastTargets_` alone, so frames sent this way
// do not count as a window's last target. An empty list is sent too.
void Engine::setLiveFrames(const std::vector<WindowTarget>& moves) {
  const std::string sent = text(moveArrays(moves));
  bindings_.liveFrames(sent.c_str());
}

void Engine::highlightWindows(const std::vector<Bounds>& rects) {
  const std::string sent = text(rectObjects(rects));
  bindings_.highlightWindows(sent.c_str());
}

void Engine::setToolbarControls(const std::vector<Bounds>& rects) {
  const std::string sent = text(rectObjects(rects));
  bindings_.setToolbarControls(sent.c_str());
}

void Engine::setLaptopOffDisplays(const std::vector<std::string>& uuids) {
  const std::string sent = text(Json(uuids));
  bindings_.setLaptopOffDisplays(sent.c_str());
}

void Engine::setTrayMenu(const json::Json& items) {
  // Only the outer shape is checked before the host is called; the items themselves go out as the
  // caller built them.
  if (!items.is_array()) throw json::EncodeError("tray menu: expected an array of items");
  const std::string sent = text(items);
  bindings_.setTrayMenu(sent.c_str());
}

void Engine::showHint(const json::Json& hint) {
  // As with the tray menu, a value of the wrong shape throws here and the host is not called.
  if (!hint.is_object()) throw json::EncodeError("hint: expected an object");
  const std::string sent = text(hint);
  bindings_.showHint(sent.c_str());
}

void Engine::showToast(const Toast& toast) {
  const std::string sent = text(toast.toJson());
  bindings_.showToast(sent.c_str());
}

void Engine::setLanguage(const OrderedMap<std::string>& texts, const std::optional<std::string>& apple) {
  Json table = Json::object();
  for (const auto& [key, value] : texts) table[key] = value;
  Json language = Json::object();
  language["texts"] = std::move(table);
  // Unlike the optional members of a preview, `apple` is present in every message and is null when
  // no value was given.
  language["apple"] = apple ? Json(*apple) : Json(nullptr);
  const std::string sent = text(language);
  bindings_.setLanguage(sent.c_str());
}

}  // namespace mosaro
