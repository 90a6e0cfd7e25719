#include "ShellFixture.h"

#include <nlohmann/json.hpp>

#include "Engine/MosaroInterface.h"
#include "Shell/MainMenu.h"
#include "Shell/NativeTexts.h"
#include "Shell/ShellSetup.h"

namespace mosaro::shell::testing {

ShellTest::ShellTest() {
  NativeTexts::reset();
  engine.reset();
  host::MosaroEngine::install(platform, [this](platform::Platform& p) {
    host::EngineComponents c = makeShellComponents(p, &window);
    c.tray = std::make_unique<RecordingTray>(calls);
    c.linkKeys = std::make_unique<StandInLinkKeys>();
    c.displays = std::make_unique<RecordingDisplays>(calls);
    c.guardLink = std::make_unique<RecordingGuardLink>(calls);
    return c;
  });
  engine = host::MosaroEngine::shared();
  delegate = std::make_unique<AppDelegate>(nullptr, [this] { calls.push_back("loop ends"); });
  mosaro_init(&host::testing::EventSink::callback);
  loop->runPending();
}

ShellTest::~ShellTest() {
  delegate.reset();
  NativeTexts::reset();
}

void ShellTest::startEngine() {
  engine->start();
  loop->runPending();
}

std::vector<host::JsonValue> ShellTest::events() {
  std::vector<host::JsonValue> out;
  // Taking empties the sink, so the next call returns just the events raised since this one.
  for (const std::string& text : host::testing::EventSink::take()) out.push_back(host::JsonValue::parse(text));
  return out;
}

MainMenu& ShellTest::menu() { return dynamic_cast<MainMenu&>(*engine->mainMenu); }

}  // namespace mosaro::shell::testing
