// The data folder's files as the store reads them back: config.json, usage.json and the presets kept in
// drafts.json. The first byte picks the file; the rest is its text. A decoder may refuse the text only
// with its decode error, and what it accepted must be written and read back the same.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "json/DateTime.h"
#include "json/Json.h"
#include "json/Reader.h"
#include "model/Layout.h"
#include "model/MosaroConfig.h"
#include "model/UsageLog.h"

namespace {

using mosaro::json::DecodeError;
using mosaro::json::Json;
using mosaro::json::Reader;

// A fixed present, so that a run decides the same way every time.
const mosaro::json::Timestamp kNow{std::chrono::microseconds(1'700'000'000'000'000)};

// Decodes, encodes, decodes the encoded text again and encodes it once more: both texts must match.
template <class Decode, class Encode>
void roundTrip(const Json& value, Decode decode, Encode encode) {
  std::string first;
  try {
    first = mosaro::json::dumpIndented(encode(decode(Reader(value))));
  } catch (const DecodeError&) {
    return;  // refused, as it may be
  }
  const Json written = mosaro::json::parse(first);
  std::string second;
  try {
    second = mosaro::json::dumpIndented(encode(decode(Reader(written))));
  } catch (const DecodeError& error) {
    std::fprintf(stderr, "%s\n%s\n", first.c_str(), error.what());
    MOSARO_FUZZ_CHECK(false, "what was written cannot be read again");
  }
  if (first != second) std::fprintf(stderr, "first:\n%s\nsecond:\n%s\n", first.c_str(), second.c_str());
  MOSARO_FUZZ_CHECK(first == second, "what was written reads back differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto value = mosaro::json::tryParse(text);
  if (!value) return 0;
  switch (data[0] % 3) {
    case 0:
      roundTrip(
          *value, [](const Reader& r) { return mosaro::MosaroConfig::fromJson(r, kNow); },
          [](const mosaro::MosaroConfig& c) { return c.toJson(); });
      break;
    case 1:
      roundTrip(
          *value, [](const Reader& r) { return mosaro::UsageLog::fromJson(r); },
          [](const mosaro::UsageLog& log) { return log.toJson(); });
      break;
    case 2:
      // drafts.json: preset id -> the preset's current form.
      if (!value->is_object()) return 0;
      for (const auto& [id, preset] : value->items()) {
        roundTrip(
            preset, [](const Reader& r) { return mosaro::Layout::fromJson(r); },
            [](const mosaro::Layout& layout) { return layout.toJson(); });
      }
      break;
  }
  return 0;
}
