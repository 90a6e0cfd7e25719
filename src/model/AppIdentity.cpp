/*
 * Answers the bundle identifier set at build time through MOSARO_BUNDLE_ID.
 */
#include "model/AppIdentity.h"

namespace mosaro {

std::string_view ownBundleId() { return MOSARO_BUNDLE_ID; }

}  // namespace mosaro
