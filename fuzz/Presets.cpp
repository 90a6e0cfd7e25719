// A preset decoded, solved on a fixed screen with windows of the applications it names, and written
// again. Every frame must be finite and every written preset must read back the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "json/Json.h"
#include "json/Reader.h"
#include "model/Layout.h"
#include "model/LayoutSolver.h"
#include "model/SplitNode.h"
#include "model/ZoneNode.h"

namespace {

using namespace mosaro;

// Gathers application names depth first, in child order and with duplicates kept. The depth limit
// bounds the recursion on deeply nested input; zones below it add no names.
void collectApps(const LayoutNode& node, std::vector<std::string>& apps, int depth) {
  if (depth > 64) return;
  if (const ZoneNode* zone = node.asZone()) {
    for (const std::string& app : zone->apps) apps.push_back(app);
  } else if (const SplitNode* split = node.asSplit()) {
    for (const NodePtr& child : split->children) {
      if (child) collectApps(*child, apps, depth + 1);
    }
  }
}

bool finite(const Bounds& b) { return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.w) && std::isfinite(b.h); }

}  // namespace

// Input that is not JSON, or that the decoder refuses with DecodeError, ends the run quietly. What
// is accepted must pass both the solving and the writing checks.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = json::tryParse(text);
  if (!value) return 0;
  std::optional<Layout> layout;
  try {
    layout = Layout::fromJson(json::Reader(*value));
  } catch (const json::DecodeError&) {
    return 0;
  }

  // Two windows of every application named (a few at most), one minimized, and one nobody names.
  std::vector<std::string> apps;
  if (layout->root) collectApps(*layout->root, apps, 0);
  std::vector<WindowInfo> windows;
  std::int64_t wid = 1;
  // Eight names give at most 16 windows, which bounds the solving work per input. Each list
  // position gets its own pid, so a name listed twice stands for two processes of the same
  // application.
  for (std::size_t i = 0; i < apps.size() && i < 8; ++i) {
    for (int copy = 0; copy < 2; ++copy) {
      WindowInfo w;
      w.pid = 100 + static_cast<std::int64_t>(i);
      w.wid = wid++;
      w.bundle = w.app = apps[i];
      w.title = copy == 0 ? "main" : "second";
      w.frame = Bounds(10, 10, 400, 300);
      // Only the second window of the second name is minimized, so a preset naming fewer than two
      // applications has none.
      w.minimized = i == 1 && copy == 1;
      windows.push_back(w);
    }
  }
  WindowInfo stranger;
  stranger.pid = 99;
  // `wid` is already one past the last number handed out, so it is unique: 1 with no names, 17
  // with eight.
  stranger.wid = wid;
  stranger.bundle = stranger.app = "org.example.nobody";
  windows.push_back(stranger);

  const auto minimum = [](const std::string& bundle) -> std::optional<MinSize> {
    // Depends on the name's length alone, so a given input repeats exactly. "org.example.nobody"
    // has 18 characters and gets the minimum; a name of 19 gets none.
    if (bundle.size() % 3 == 0) return MinSize(500, 400);
    return std::nullopt;
  };
  // An area below a 25-point strip, one with negative x, and one of 100 by 80, smaller than the
  // 500 by 400 minimum.
  for (const Bounds& area : {Bounds(0, 25, 1440, 875), Bounds(-1920, 0, 1920, 1080), Bounds(0, 0, 100, 80)}) {
    for (const Placement& p : solveLayout(*layout, area, windows, minimum)) {
      MOSARO_FUZZ_CHECK(finite(p.frame), "a frame that is not finite");
      MOSARO_FUZZ_CHECK(finite(p.slot), "a slot that is not finite");
    }
    if (layout->root) {
      for (const auto& [id, rect] : nodeRects(*layout->root, area, layout->gap)) {
        MOSARO_FUZZ_CHECK(finite(rect), "a node rectangle that is not finite");
      }
    }
  }

  // The comparison starts from this first written text, not from the input, whose spacing and key
  // order may differ.
  const std::string first = json::dumpIndented(layout->toJson());
  const json::Json again = json::parse(first);
  std::string second;
  try {
    second = json::dumpIndented(Layout::fromJson(json::Reader(again)).toJson());
  } catch (const json::DecodeError& error) {
    // Printed before the check, because the check aborts the process.
    std::fprintf(stderr, "%s\n%s\n", first.c_str(), error.what());
    MOSARO_FUZZ_CHECK(false, "a written preset cannot be read again");
  }
  MOSARO_FUZZ_CHECK(first == second, "a written preset reads back differently");
  return 0;
}
