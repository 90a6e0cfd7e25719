#pragma once

#include "json/Json.h"

namespace mosaro {

class Layout;
class MosaroConfig;

// What a save copies on the loop so that another thread can write it: serialising tens of thousands of
// presets takes about a second.

// The same preset, ids and every stored member alike, sharing no node with `layout`.
Layout snapshotOf(const Layout& layout);
// The configuration's stored form with an empty "layouts" list in its place, for a writer that adds
// the presets itself.
json::Json settingsJson(const MosaroConfig& config);

}  // namespace mosaro
