#pragma once

#include <string_view>

namespace mosaro {

// This program's own application identifier, as its windows report it; its windows are never arranged.
std::string_view ownBundleId();

}  // namespace mosaro
