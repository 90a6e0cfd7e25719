/*
 * Starts the engine for a test and turns the text its callback receives into JSON events the test
 * can take. The callback appends to a file-wide list under a lock; takeEvents empties that list,
 * and eventsUntil keeps doing so while it pumps the loop.
 */
#include "StartedOnX11.h"

#include <fstream>
#include <mutex>

#include "Engine/MosaroInterface.h"

namespace mosaro::platform::x11 {
namespace {

// The callback is a static function that gets no object, so its texts collect here and not in a
// member.
std::mutex recordedLock;
std::vector<std::string> recorded;

}  // namespace

void StartedOnX11::record(char* text) {
  {
    std::lock_guard lock(recordedLock);
    recorded.emplace_back(text);
  }
  // The list holds its own copy by now, so the text can go back to the library.
  mosaro_free(text);
}

void StartedOnX11::SetUp() {
  EngineOnX11::SetUp();
  // A fatal assertion in the base only leaves that function; without this check the lines below
  // could use an engine that was not set up.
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
  // The stamp and its trailing space take 10+1+8+1+5+1 = 26 characters; a line no longer than that
  // is kept whole.
  std::vector<std::string> out;
  // "YYYY-MM-DD hh:mm:ss +zzzz message"
  for (std::string line; std::getline(in, line);) out.push_back(line.size() > 26 ? line.substr(26) : line);
  return out;
}

}  // namespace mosaro::platform::x11
