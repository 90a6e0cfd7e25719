#pragma once

#include <nlohmann/json_fwd.hpp>

#include <stdexcept>
#include <string_view>

namespace mosaro::text {

// Text that parseOrderedJson() refused: not JSON, or nested too deep.
class JsonSyntaxError : public std::runtime_error {
 public:
  JsonSyntaxError(const std::string& message, bool tooDeep) : std::runtime_error(message), tooDeep_(tooDeep) {}
  bool tooDeep() const { return tooDeep_; }

 private:
  bool tooDeep_;
};

// Parses strict JSON `text` into an ordered value in time linear in its size (nlohmann's own ordered
// parse looks every new member up among the earlier ones). Members keep their order; a key met again
// keeps its first position and takes its last value. Arrays and objects nested deeper than `maxDepth`
// are refused before anything recursive sees them. Throws JsonSyntaxError.
nlohmann::ordered_json parseOrderedJson(std::string_view text, int maxDepth);

}  // namespace mosaro::text
