#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/Bounds.h"
#include "model/LayoutNode.h"
#include "model/OrderedMap.h"
#include "model/SizeLimits.h"

namespace mosaro {

// One application with windows on the screen being arranged automatically.
struct AutoApp {
  std::string bundle;
  Bounds frame;     // its largest window there, in the coordinates of the area planned for
  int windows = 1;  // how many of its windows are there
  MinSize min;      // 0 or less on an axis: not measured
  MaxSize max;      // 0 or less on an axis: no limit
  double share = 0;  // 1 for the main application, else 0 to 0.99 from its usage (0 when not counted)
};

// Sizes assumed for an application whose minimum was not measured.
inline constexpr double kAutoDefaultMinWidth = 480;
inline constexpr double kAutoDefaultMinHeight = 320;

// A tree for an automatic preset: every application gets a zone of its own where the minimums allow,
// the applications used most get more room, each stays on the side of the screen where its window is,
// and applications share a stacking zone only when the screen is too small. Node weights are lengths in
// points. `area` is the screen's visible area; every zone made has `stackInside` as given. Pure: `apps`
// may come in any order and is not changed. A share that is not a finite number counts as 0 (shares are
// kept within 0 to 1), a frame that is not finite as the whole area and such a gap as none; an area that
// is not finite gives one zone of every application. No weight of the result is ever non-finite.
NodePtr planAuto(const std::vector<AutoApp>& apps, const Bounds& area, bool stackInside, double gap);

// The main application and the shares of planAuto from usage scores (seconds of use, weighted by age).
struct AutoShares {
  std::string main;     // the application given the centre
  bool byUsage = false;  // usage decided it (it has a score and some application was used at all)
  OrderedMap<double> shares;  // bundle -> share, for every bundle given, in their order
};

// `main` is the application that would be main without usage (the focused one, say); `scores` are the
// usage scores, or nothing when usage is not counted. An application used markedly more (the main one
// has less than 0.85 of the top score) takes the main place, the earlier bundle id on equal scores; every
// other application gets its score relative to the top, at most 0.99. Scores that are not finite
// positive numbers count as 0.
AutoShares autoShares(const std::vector<std::string>& bundles, const std::string& main,
                      const OrderedMap<double>* scores);

// The steps of planAuto, exposed for tests.
namespace autoplan {

// A node with the number of applications that did not get a zone of their own.
struct Plan {
  NodePtr node;
  int stacked = 0;
};

// The applications (sorted by share) in `count` columns (1 to 3): the first application alone in its
// own column on its side (the middle one of three), the rest left or right of it by where their windows
// are, each side taking at most half of them.
std::vector<std::vector<AutoApp>> columns(const std::vector<AutoApp>& sorted, int count, const Bounds& area);

// A row of the columns over the inner area, or nothing when the widths do not fit.
std::optional<Plan> plan(const std::vector<std::vector<AutoApp>>& columns, const Bounds& inner, bool stackInside,
                         double gap);

// One column of `width` and `height`: as many zones as the heights allow, from one per application
// down to one for all, applications without a zone joining the zone nearest to them vertically.
std::optional<Plan> column(const std::vector<AutoApp>& apps, bool stackInside, double width, double height,
                           double gap);

// `length` shared by `weights`, each part within its minimum and maximum (0: none). Nothing when the
// minimums exceed the length by more than 0.5.
std::optional<std::vector<double>> share(const std::vector<double>& weights, const std::vector<double>& minimums,
                                         const std::vector<double>& maximums, double length);

// The only node, or a `row` split of the nodes.
NodePtr row(std::vector<NodePtr> nodes);

}  // namespace autoplan

}  // namespace mosaro
