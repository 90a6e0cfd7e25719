/*
 * Turns C string arguments into UTF-8 text and JSON values, and hands work to the main loop. The
 * JSON readers share parse(), which passes the text through readText() first, and differ in what a
 * wrong top level gives: an empty container or nothing. With the first two, a caller can't tell
 * bad input from an empty array or object: both "[1" and "[]" read as [].
 */
#include "Engine/CInterfaceSupport.h"

#include <nlohmann/json.hpp>

#include "common/OrderedJson.h"
#include "common/Utf8.h"

namespace mosaro::host::cinterface {
namespace {

constexpr int kMaxDepth = 512;

// Parses without recursing past kMaxDepth; nothing when the text is not JSON.
std::optional<JsonValue> parse(const char* text) {
  if (!text) return std::nullopt;
  try {
    return text::parseOrderedJson(readText(text), kMaxDepth);
  } catch (const text::JsonSyntaxError&) {
    return std::nullopt;
  }
}

}  // namespace

void posted(MosaroEngine& engine, std::function<void(MosaroEngine&)> work) {
  std::shared_ptr<MosaroEngine> keep = engine.shared_from_this();
  engine.platform().mainLoop().post([keep, work = std::move(work)] {
    // Runs after the posting function may have returned, so withEngine() can't catch what the work
    // throws.
    try {
      work(*keep);
    } catch (const std::exception& error) {
      debugLog(std::string("interface: posted work failed: ") + error.what());
    } catch (...) {
      debugLog("interface: posted work failed");
    }
  });
}

std::string readText(const char* text) {
  if (!text) return {};
  const std::string_view view(text);
  return text::isValidUtf8(view) ? std::string(view) : text::repairUtf8(view);
}

JsonValue readJsonArray(const char* text) {
  auto value = parse(text);
  return value && value->is_array() ? std::move(*value) : JsonValue::array();
}

JsonValue readJsonObject(const char* text) {
  auto value = parse(text);
  return value && value->is_object() ? std::move(*value) : JsonValue::object();
}

std::optional<JsonValue> readJsonObjectIfAny(const char* text) {
  auto value = parse(text);
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

}  // namespace mosaro::host::cinterface
