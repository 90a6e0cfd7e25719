/*
 * Puts a real engine on the fixture's platform and gives it shell components that record or do
 * nothing. The constructor installs a factory for these components, takes the shared engine and
 * registers EventSink as the callback; startEngine() is a separate step, so a test can arrange its
 * desktop in between. What the engine asks of the components lands in the shared call log, and
 * what it reports comes back through EventSink and events().
 */
#include "StartedEngine.h"

#include <nlohmann/json.hpp>

#include "Engine/MosaroInterface.h"

namespace mosaro::host::testing {
namespace {

class RecordingTray final : public Tray {
 public:
  explicit RecordingTray(CallLog& log) : log_(log) {}
  void install() override { log_.push_back("tray.install"); }

 private:
  CallLog& log_;
};

class RecordingMainMenu final : public MainMenu {
 public:
  explicit RecordingMainMenu(CallLog& log) : log_(log) {}
  void install() override { log_.emplace_back("mainMenu.install"); }

 private:
  CallLog& log_;
};

class RecordingLinkKeys final : public LinkKeys {
 public:
  explicit RecordingLinkKeys(CallLog& log) : log_(log) {}
  void setUp() override { log_.push_back("linkKeys.setUp"); }

 private:
  CallLog& log_;
};

class RecordingGuardLink final : public GuardLink {
 public:
  explicit RecordingGuardLink(CallLog& log) : log_(log) {}
  void start() override { log_.push_back("guardLink.start"); }

 private:
  CallLog& log_;
};

class RecordingUpdates final : public Updates {
 public:
  explicit RecordingUpdates(CallLog& log) : log_(log) {}
  // Updates count as switched off, yet start() is still recorded when it is called.
  bool isOn() const override { return false; }
  void start() override { log_.push_back("updates.start"); }
  void checkNow() override {}

 private:
  CallLog& log_;
};

// Finishes each animation inside apply(): every window goes straight to its end and done follows
// before the call returns, so no time has to pass. The choreography and the rectangle lookup are
// ignored.
class JumpAnimator final : public WindowAnimator {
 public:
  void apply(const std::vector<WindowMove>& moves, const std::optional<Choreography>&,
             std::function<void(const WindowMove&)> move,
             std::function<std::optional<platform::Rect>(const WindowMove&)>, std::function<void()> done) override {
    for (const WindowMove& m : moves) move(m);
    done();
  }
  void prepare(const std::vector<std::uint32_t>&) override {}
  // The body is the caller's own work, so it has to run even though nothing is covered.
  void covering(std::int32_t, std::uint32_t, const platform::Rect&, std::function<void()> body) override { body(); }
};

// Toasts that show nothing: the tests drive onButton themselves.
class SilentToasts final : public Toasts {
 public:
  void show(const std::string&, const ToastCard&, const std::optional<platform::Rect>&, double) override {}
  void hide(const std::string&, bool) override {}
};

}  // namespace

StartedEngineTest::StartedEngineTest() {
  engine.reset();
  // The raw pointers of the fixture are filled inside this factory and stay null until it has run.
  MosaroEngine::install(platform, [this](platform::Platform&) {
    EngineComponents c;
    auto hk = std::make_unique<RecordingHotkeys>(calls);
    // Taken before the move, which leaves hk empty; the component itself stays where it is, so the
    // pointer holds while its new owner keeps it.
    hotkeys = hk.get();
    c.hotkeys = std::move(hk);
    c.tray = std::make_unique<RecordingTray>(calls);
    c.mainMenu = std::make_unique<RecordingMainMenu>(calls);
    c.linkKeys = std::make_unique<RecordingLinkKeys>(calls);
    auto dm = std::make_unique<RecordingDisplays>(calls);
    displays = dm.get();
    c.displays = std::move(dm);
    auto ov = std::make_unique<RecordingOverlays>(calls);
    overlays = ov.get();
    c.overlays = std::move(ov);
    c.animator = std::make_unique<JumpAnimator>();
    c.toasts = std::make_unique<SilentToasts>();
    toasts = c.toasts.get();
    c.guardLink = std::make_unique<RecordingGuardLink>(calls);
    c.updates = std::make_unique<RecordingUpdates>(calls);
    return c;
  });
  engine = MosaroEngine::shared();
  mosaro_init(&EventSink::callback);
  // Runs what the setup posted, so that it doesn't mix with the work of the test.
  loop->runPending();
}

void StartedEngineTest::startEngine() {
  engine->start();
  loop->runPending();
}

std::vector<JsonValue> StartedEngineTest::events() {
  std::vector<JsonValue> out;
  // Text that is not JSON makes parse throw, which fails the test.
  for (const std::string& text : EventSink::take()) out.push_back(JsonValue::parse(text));
  return out;
}

std::vector<std::string> StartedEngineTest::eventTypes() {
  std::vector<std::string> out;
  // Goes through events() and so uses them up: a test that needs both types and contents takes
  // events() once and filters that list with ofType().
  for (const JsonValue& event : events()) out.push_back(event.at("type").get<std::string>());
  return out;
}

std::vector<JsonValue> StartedEngineTest::ofType(const std::vector<JsonValue>& list, const std::string& type) {
  std::vector<JsonValue> out;
  for (const JsonValue& event : list) {
    // An event without a type counts as the empty string here, where eventTypes() would throw.
    if (event.value("type", "") == type) out.push_back(event);
  }
  return out;
}

}  // namespace mosaro::host::testing
