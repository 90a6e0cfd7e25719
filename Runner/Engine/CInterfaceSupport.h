#pragma once

#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "Engine/HostJson.h"
#include "Engine/MosaroEngine.h"
#include "Engine/NativeLog.h"

// The frame every C function of the interface is written in: no exception and no bad argument crosses
// it, and the work runs on the thread its class asks for.
namespace mosaro::host::cinterface {

// Runs `body` with the shared engine and answers its result; answers `failure` when no engine exists or
// the body throws (the failure is logged with the function's name).
template <class Result, class Body>
Result withEngine(const char* function, Result failure, Body&& body) noexcept {
  try {
    std::shared_ptr<MosaroEngine> engine = MosaroEngine::shared();
    if (!engine) return failure;
    return body(*engine);
  } catch (const std::exception& error) {
    debugLog(std::string("interface: ") + function + " failed: " + error.what());
  } catch (...) {
    debugLog(std::string("interface: ") + function + " failed");
  }
  return failure;
}

template <class Body>
void withEngine(const char* function, Body&& body) noexcept {
  withEngine(function, 0, [&](MosaroEngine& engine) {
    body(engine);
    return 0;
  });
}

// Class M: runs `work` on the main thread, at once when called there; otherwise the caller waits for it.
template <class Work>
auto onMain(MosaroEngine& engine, Work&& work) -> std::invoke_result_t<Work&> {
  using Result = std::invoke_result_t<Work&>;
  if constexpr (std::is_void_v<Result>) {
    engine.platform().mainLoop().runSync([&] { work(); });
  } else {
    Result result{};
    engine.platform().mainLoop().runSync([&] { result = work(); });
    return result;
  }
}

// Class A: posts `work` to the main thread and returns at once. The work keeps the engine alive.
void posted(MosaroEngine& engine, std::function<void(MosaroEngine&)> work);

// A text argument: NULL reads as empty, ill-formed UTF-8 as U+FFFD.
std::string readText(const char* text);

// A JSON argument that must be an array, or an object: text that is not JSON, NULL, or another top
// level gives the empty array or object.
JsonValue readJsonArray(const char* text);
JsonValue readJsonObject(const char* text);
// An object argument, or nothing for anything else.
std::optional<JsonValue> readJsonObjectIfAny(const char* text);

// The records' JSON forms as one array, in text the caller frees. The caller includes nlohmann/json.hpp.
template <class Records>
char* jsonList(const Records& records) {
  // Named through the records so that the JSON type is needed only where this is used.
  using Json = std::decay_t<decltype(std::begin(records)->toJson())>;
  Json list = Json::array();
  for (const auto& record : records) list.push_back(record.toJson());
  return jsonString(list);
}

}  // namespace mosaro::host::cinterface
