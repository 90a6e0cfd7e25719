#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scenario.h"
#include "json/Reader.h"

namespace mosaro::testing {

// One 1440 x 900 screen (visible from y 25) with presets on it, for the handles the controller lays over
// the desktop and the drags on them.
class HandleWorld {
 public:
  static constexpr const char* kGroup = "P@S1/desktop-1";

  HandleWorld() { s.oneScreen(); }

  // Mail left and Notes right, no gap.
  static Json pair(Json extra = Json::object()) {
    Json out = Scenario::flat("P", "Pair", {{"org.mail"}, {"org.notes"}});
    for (const auto& [key, value] : extra.items()) out[key] = value;
    return out;
  }

  // A 2 x 2 table: Mail, Notes over Term (stacked with Shell), Web.
  static Json grid(Json extra = Json::object()) {
    const auto zone = [](const std::string& id, std::vector<std::string> apps) {
      return Json{{"type", "zone"}, {"id", id}, {"weight", 1.0}, {"apps", apps}};
    };
    const auto row = [](const std::string& id, Json children) {
      return Json{{"type", "split"}, {"id", id}, {"weight", 1.0}, {"axis", "row"}, {"children", children}};
    };
    Json root = {{"type", "split"}, {"id", "P-root"}, {"weight", 1.0}, {"axis", "column"},
                 {"children", {row("P-top", {zone("P-a", {"org.mail"}), zone("P-b", {"org.notes"})}),
                               row("P-bottom", {zone("P-c", {"org.term", "org.shell"}), zone("P-d", {"org.web"})})}}};
    Json out = {{"id", "P"}, {"name", "Grid"}, {"root", root}, {"gap", 10.0}, {"collapseEmpty", false}};
    for (const auto& [key, value] : extra.items()) out[key] = value;
    return out;
  }

  WindowInfo& open(std::int64_t wid, const std::string& bundle, const Bounds& frame = Bounds(100, 100, 400, 300)) {
    s.world.windows.push_back(s.window(wid, wid, bundle, frame));
    return s.world.windows.back();
  }

  void start(const std::vector<Json>& presets, Json extra = Json::object()) {
    s.writeFile("config.json", Scenario::configText(presets, std::move(extra)));
    s.start();
  }

  // Applies the preset and lets the windows take their places and the handles go out.
  void apply(const std::string& id = "P") {
    s.c().applyLayout(id);
    s.settle();
    s.advance(200ms);
  }

  // The handles the host holds for the group; empty when it holds none.
  Json handles(const std::string& group = kGroup) const {
    const auto found = s.world.overlays.find(group);
    return found == s.world.overlays.end() ? Json::array() : found->second;
  }

  // The id of the first handle of that kind ("divider", "knob", "stack") whose frame holds the point.
  std::string handleAt(const std::string& kind, double x, double y, const std::string& group = kGroup) const {
    for (const Json& handle : handles(group)) {
      const Bounds frame = Bounds::fromJson(json::Reader(handle["frame"]));
      if (handle["kind"] == kind && x >= frame.x && x <= frame.right() && y >= frame.y && y <= frame.bottom()) {
        return handle["id"];
      }
    }
    ADD_FAILURE() << "no " << kind << " at " << x << ", " << y;
    return "";
  }

  Bounds frameOf(std::int64_t wid) {
    const WindowInfo* window = s.world.window(wid);
    return window ? window->frame : Bounds();
  }

  Json rootOf(const std::string& id = "P") {
    const Layout* layout = s.c().layoutById(id);
    return layout ? layout->root->toJson() : Json();
  }

  // The root's children's weights.
  std::vector<double> weights(const std::string& id = "P") {
    std::vector<double> out;
    for (const Json& child : rootOf(id)["children"]) out.push_back(child["weight"]);
    return out;
  }

  // A press, moves through the given points and a release on a handle.
  void dragHandle(const std::string& id, double x, double y, const std::vector<std::pair<double, double>>& path) {
    s.world.grip(id, "down", x, y);
    s.settle();
    for (const auto& [px, py] : path) {
      s.world.grip(id, "move", px, py);
      s.settle();
    }
    s.world.grip(id, "up", path.empty() ? x : path.back().first, path.empty() ? y : path.back().second);
    s.settle();
  }

  std::size_t count(const std::string& function) const { return s.world.callsOf(function).size(); }

  Scenario s;
};

class HandleScenario : public ::testing::Test, public HandleWorld {};

// The share of the first of two children of a split.
inline double leftShare(const Json& split) {
  const double a = split["children"][0]["weight"];
  const double b = split["children"][1]["weight"];
  return a / (a + b);
}

}  // namespace mosaro::testing
