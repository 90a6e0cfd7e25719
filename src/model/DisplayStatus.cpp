/*
 * Reads the status of the built-in screen, writes it back out and turns its error into interface
 * text. The error stays in its raw form in the struct and in the JSON. Only errorText() takes it
 * apart, on each call, so the wording follows the texts current at that moment.
 */
#include "model/DisplayStatus.h"

#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "json/Reader.h"
#include "model/Decoding.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

// The last ":"-separated piece of `error` as a decimal integer; 0 when it does not parse or does not fit.
int errorNumber(std::string_view error) {
  const std::size_t colon = error.rfind(':');
  std::string_view last = colon == std::string_view::npos ? error : error.substr(colon + 1);
  // from_chars accepts a leading minus but no plus, so the plus is dropped first: "refused:+5"
  // gives 5.
  if (!last.empty() && last.front() == '+') last.remove_prefix(1);
  int number = 0;
  const auto result = std::from_chars(last.data(), last.data() + last.size(), number);
  // The number must fill the whole piece, so "refused:12x" gives 0 and not 12.
  if (result.ec != std::errc() || result.ptr != last.data() + last.size()) return 0;
  return number;
}

}  // namespace

DisplayStatus DisplayStatus::fromJson(const json::Reader& object) {
  object.requireObject();
  DisplayStatus status;
  for (const json::Reader& item : object.array("anchors")) status.anchors.push_back(decoding::asText(item));
  status.available = object.boolean("available");
  status.builtinDisabled = object.boolean("builtinDisabled");
  status.builtinOnline = object.boolean("builtinOnline", true);
  status.externalOnline = object.boolean("externalOnline");
  status.error = decoding::optionalText(object, "error");
  return status;
}

std::optional<std::string> DisplayStatus::errorText() const {
  if (!error) return std::nullopt;
  const std::string_view text = *error;
  // The code ends at the first colon while errorNumber() starts after the last: "refused:a:7" is
  // the code "refused" with the number 7. Without a colon the whole text is the code.
  const std::string_view code = text.substr(0, text.find(':'));
  const Texts& t = texts();
  if (code == "noExternal") return t.noExternalMonitor();
  if (code == "unsupported") return t.displayOffUnsupported();
  if (code == "noBuiltIn") return t.noBuiltInDisplay();
  if (code == "configRefused") return t.displayConfigRefused();
  if (code == "refused") return t.displayRefused(errorNumber(text));
  if (code == "notApplied") return t.displayNotApplied(errorNumber(text));
  // An unknown code is shown as it came, number included, so the failure does not vanish.
  return *error;
}

// The anchors are not written, so a status read back from this object has none.
json::Json DisplayStatus::toJson() const {
  json::Json out = json::Json::object();
  out["available"] = available;
  out["builtinDisabled"] = builtinDisabled;
  out["builtinOnline"] = builtinOnline;
  out["externalOnline"] = externalOnline;
  out["error"] = error ? json::Json(*error) : json::Json(nullptr);
  return out;
}

}  // namespace mosaro
