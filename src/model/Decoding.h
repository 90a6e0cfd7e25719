#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/Reader.h"

// Reading rules shared by the model's decoders: absent and null read alike, a required member that is
// missing fails naming its path, and every text from outside is repaired to valid UTF-8 so that no later
// save or comparison trips over it.
namespace mosaro::decoding {

// The member, which must be present and not null.
json::Reader required(const json::Reader& object, std::string_view key);

double requiredNumber(const json::Reader& object, std::string_view key);
std::int64_t requiredInteger(const json::Reader& object, std::string_view key);
std::string requiredText(const json::Reader& object, std::string_view key);

// A string member repaired to valid UTF-8; absent or null gives `fallback`.
std::string text(const json::Reader& object, std::string_view key, std::string fallback = {});
std::optional<std::string> optionalText(const json::Reader& object, std::string_view key);
// The value itself as repaired text.
std::string asText(const json::Reader& value);
// `raw` with ill-formed UTF-8 replaced by U+FFFD (member names come this way).
std::string repaired(std::string raw);

}  // namespace mosaro::decoding
