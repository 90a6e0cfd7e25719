#include "StartedOnX11.h"

#include <xcb/xtest.h>

#include <fstream>
#include <mutex>

#include "Engine/MosaroInterface.h"

namespace mosaro::platform::x11 {
namespace {

std::mutex recordedLock;
std::vector<std::string> recorded;

}  // namespace

void StartedOnX11::record(char* text) {
  {
    std::lock_guard lock(recordedLock);
    recorded.emplace_back(text);
  }
  mosaro_free(text);
}

void StartedOnX11::SetUp() {
  EngineOnX11::SetUp();
  if (HasFatalFailure()) return;
  {
    std::lock_guard lock(recordedLock);
    recorded.clear();
  }
  engine->setCallback(&StartedOnX11::record);
  engine->start();
  loop->runPending();
}

void StartedOnX11::TearDown() {
  if (engine) engine->setCallback(nullptr);
  EngineOnX11::TearDown();
}

std::vector<nlohmann::json> StartedOnX11::takeEvents() {
  std::vector<std::string> texts;
  {
    std::lock_guard lock(recordedLock);
    texts.swap(recorded);
  }
  std::vector<nlohmann::json> out = std::move(seen_);
  seen_.clear();
  for (const auto& t : texts) out.push_back(nlohmann::json::parse(t));
  return out;
}

std::vector<nlohmann::json> StartedOnX11::eventsUntil(const std::string& type, std::chrono::milliseconds timeout) {
  std::vector<nlohmann::json> out;
  const bool seen = pump(
      [&] {
        for (auto& e : takeEvents()) out.push_back(std::move(e));
        for (const auto& e : out)
          if (e.value("type", "") == type) return true;
        return false;
      },
      timeout);
  EXPECT_TRUE(seen) << "no " << type << " event";
  return out;
}

std::vector<std::string> StartedOnX11::typesOf(const std::vector<nlohmann::json>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.value("type", ""));
  return out;
}

std::vector<std::string> StartedOnX11::logLines() {
  std::ifstream in(temp.path() + "/Library/Application Support/Mosaro/native.log");
  std::vector<std::string> out;
  // "YYYY-MM-DD hh:mm:ss +zzzz message"
  for (std::string line; std::getline(in, line);) out.push_back(line.size() > 26 ? line.substr(26) : line);
  return out;
}

void StartedOnX11::fakeButton(bool down, std::uint8_t button) {
  xcb_test_fake_input(x->raw(), down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0,
                      0, 0);
  x->roundTrip();
}

void StartedOnX11::fakeKey(std::uint32_t keysym, bool down) {
  const xcb_setup_t* setup = xcb_get_setup(x->raw());
  auto* reply = xcb_get_keyboard_mapping_reply(
      x->raw(), xcb_get_keyboard_mapping(x->raw(), setup->min_keycode, setup->max_keycode - setup->min_keycode + 1),
      nullptr);
  ASSERT_TRUE(reply);
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
  const int per = reply->keysyms_per_keycode;
  const int count = xcb_get_keyboard_mapping_keysyms_length(reply);
  xcb_keycode_t key = 0;
  for (int i = 0; i < count && !key; ++i)
    if (syms[i] == keysym) key = static_cast<xcb_keycode_t>(setup->min_keycode + i / per);
  std::free(reply);
  ASSERT_NE(key, 0) << "no key for symbol " << keysym;
  xcb_test_fake_input(x->raw(), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  x->roundTrip();
}

void StartedOnX11::fakeMotion(int px, int py) {
  xcb_test_fake_input(x->raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x->root(), static_cast<std::int16_t>(px),
                      static_cast<std::int16_t>(py), 0);
  x->roundTrip();
}

}  // namespace mosaro::platform::x11
