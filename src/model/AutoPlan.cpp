/*
 * Turns applications and their shares into a tree of zones. planAuto() cleans and sorts a copy of
 * its input, then tries several column counts: autoplan::columns() deals out the applications,
 * plan() divides the width and column() divides each height, both through share(). An empty
 * optional means "does not fit" and sends the caller on to its next attempt. autoShares() works
 * apart from this, turning usage scores into shares of the kind planAuto() sorts by. Nothing is
 * kept between calls.
 */
#include "model/AutoPlan.h"

#include <algorithm>
#include <cmath>

#include "model/SplitNode.h"
#include "model/ZoneNode.h"

namespace mosaro {
namespace {

// Room an outside stack bar takes from a zone.
constexpr double kAutoStackBar = 40;
// How far the minimums may exceed the length and still be accepted.
constexpr double kShareSlack = 0.5;
// An application used this much less than the top one keeps a main place it already had.
constexpr double kMainUsageRatio = 0.85;
// Below the main application's 1, so that planAuto() sorts the main one first.
constexpr double kMaxUsageShare = 0.99;

bool finite(const Bounds& b) {
  return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.w) && std::isfinite(b.h);
}

// A NaN minimum fails the comparison as well and gets the default.
double minWidth(const AutoApp& app) { return app.min.w > 0 ? app.min.w : kAutoDefaultMinWidth; }
double minHeight(const AutoApp& app) { return app.min.h > 0 ? app.min.h : kAutoDefaultMinHeight; }

// One application with two windows is a stack too, as both windows share its zone.
bool stacks(const std::vector<const AutoApp*>& group) {
  return group.size() > 1 || (group.size() == 1 && group.front()->windows > 1);
}

// Stable ordering by vertical centre, top first. Frames are finite here (planAuto replaces the rest).
std::vector<const AutoApp*> byCentre(std::vector<const AutoApp*> apps) {
  std::stable_sort(apps.begin(), apps.end(),
                   [](const AutoApp* a, const AutoApp* b) { return a->frame.centerY() < b->frame.centerY(); });
  return apps;
}

ZonePtr zoneOf(const std::vector<const AutoApp*>& apps, bool stackInside, double weight) {
  std::vector<std::string> bundles;
  bundles.reserve(apps.size());
  for (const AutoApp* app : apps) bundles.push_back(app->bundle);
  return ZoneNode::make({.weight = weight, .apps = std::move(bundles), .stackInside = stackInside});
}

}  // namespace

namespace autoplan {

// Divides in proportion to the weights, fixes the parts that break a limit, and divides what is
// left again among the others. With weights 2, 1, 1, a minimum of 400 on the second and length
// 1000, the second would get 250; it is fixed at 400, and the other 600 splits into 400 and 200.
std::optional<std::vector<double>> share(const std::vector<double>& weights, const std::vector<double>& minimums,
                                         const std::vector<double>& maximums, double length) {
  const std::size_t n = weights.size();
  double needed = 0;
  for (const double m : minimums) needed += m;
  if (needed > length + kShareSlack) return std::nullopt;
  std::vector<double> lengths(n, 0.0);
  std::vector<bool> fixed(n, false);
  double remaining = length;
  // Limit lists may be shorter than the weights; a missing entry means no limit.
  const auto minimumOf = [&](std::size_t i) { return i < minimums.size() ? minimums[i] : 0.0; };
  const auto maximumOf = [&](std::size_t i) { return i < maximums.size() ? maximums[i] : 0.0; };
  // Every round fixes at least one item or ends, so this runs at most n + 1 rounds.
  for (;;) {
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!fixed[i]) total += weights[i];
    }
    // Nothing is left to divide by: every item is fixed, or the open ones weigh nothing and keep
    // length 0.
    if (total == 0) return lengths;
    bool changed = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (fixed[i]) continue;
      if (weights[i] * remaining / total < minimumOf(i)) {
        fixed[i] = true;
        lengths[i] = minimumOf(i);
        remaining -= lengths[i];
        changed = true;
      }
    }
    // Start over, because the fixed items must leave the total first. Maximums are looked at only
    // in a round that fixed no minimum.
    if (changed) continue;
    for (std::size_t i = 0; i < n; ++i) {
      if (fixed[i] || !(maximumOf(i) > 0)) continue;
      if (weights[i] * remaining / total > maximumOf(i)) {
        fixed[i] = true;
        // The minimum wins over a smaller maximum. What a capped item gives up goes to the open
        // ones; once all are capped, part of the length stays unused.
        lengths[i] = std::max(maximumOf(i), minimumOf(i));
        remaining -= lengths[i];
        changed = true;
      }
    }
    if (changed) continue;
    for (std::size_t i = 0; i < n; ++i) {
      if (!fixed[i]) lengths[i] = weights[i] * remaining / total;
    }
    return lengths;
  }
}

NodePtr row(std::vector<NodePtr> nodes) {
  if (nodes.size() == 1) return std::move(nodes.front());
  return SplitNode::make(SplitAxis::row, std::move(nodes));
}

// Expects the main application first in `sorted`. With two columns, a window exactly on the centre
// line counts as left.
std::vector<std::vector<AutoApp>> columns(const std::vector<AutoApp>& sorted, int count, const Bounds& area) {
  if (sorted.empty()) return {};
  const AutoApp& first = sorted.front();
  const std::vector<AutoApp> rest(sorted.begin() + 1, sorted.end());
  const double centre = area.centerX();
  if (count <= 1) return {sorted};
  if (count == 2) {
    if (first.frame.centerX() > centre) return {rest, {first}};
    return {{first}, rest};
  }
  // Rounded up, so both sides together hold all the rest. Of five others with four on the right,
  // the right takes three and the fourth goes left. From two others on, neither side stays empty,
  // which plan() would reject.
  const std::size_t half = (rest.size() + 1) / 2;
  std::vector<AutoApp> left;
  std::vector<AutoApp> right;
  for (const AutoApp& app : rest) {
    const bool wantsRight = app.frame.centerX() > centre;
    if (wantsRight ? right.size() < half : left.size() >= half) {
      right.push_back(app);
    } else {
      left.push_back(app);
    }
  }
  return {left, {first}, right};
}

// Each attempt lets the first `d` applications head a zone, so with `apps` sorted by share the
// least used lose their own zone first. The pointers refer into `apps` and are used only during
// the call.
std::optional<Plan> column(const std::vector<AutoApp>& apps, bool stackInside, double width, double height,
                           double gap) {
  const std::size_t n = apps.size();
  std::vector<const AutoApp*> all;
  all.reserve(n);
  for (const AutoApp& app : apps) all.push_back(&app);
  const std::vector<const AutoApp*> ordered = byCentre(all);
  for (std::size_t d = n; d >= 1; --d) {
    const std::vector<const AutoApp*> heads = byCentre(std::vector<const AutoApp*>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(d)));
    std::vector<std::vector<const AutoApp*>> groups;
    groups.reserve(d);
    for (const AutoApp* head : heads) groups.push_back({head});
    for (const AutoApp* app : ordered) {
      if (std::find(heads.begin(), heads.end(), app) != heads.end()) continue;
      std::size_t nearest = 0;
      for (std::size_t h = 1; h < d; ++h) {
        const double distance = std::fabs(heads[h]->frame.centerY() - app->frame.centerY());
        // Strictly less, so at equal distance the upper zone gets the application.
        if (distance < std::fabs(heads[nearest]->frame.centerY() - app->frame.centerY())) nearest = h;
      }
      groups[nearest].push_back(app);
    }
    std::vector<double> weights;
    std::vector<double> minimums;
    std::vector<double> maximums;
    for (const auto& group : groups) {
      const bool stacked = stacks(group);
      double minimum = 0;
      // Stacked windows occupy the same space, so the tallest minimum counts, not the sum: 300 and
      // 400 need 400, or 440 with the bar outside.
      for (const AutoApp* app : group) minimum = std::max(minimum, minHeight(*app));
      if (stacked && !stackInside) minimum += kAutoStackBar;
      // From 1 for an unused application to 2 for the main one, so before limits no zone is more
      // than twice as high as another.
      weights.push_back(1 + group.front()->share);
      minimums.push_back(minimum);
      // A maximum binds only a zone with a single window; a stack may grow freely.
      maximums.push_back(stacked || !(group.front()->max.h > 0) ? 0.0 : group.front()->max.h);
    }
    // Only the gaps between zones come off: three zones in 1000 with a gap of 10 share 980.
    const auto heights = share(weights, minimums, maximums, height - static_cast<double>(d - 1) * gap);
    if (!heights) continue;
    NodePtr node;
    if (groups.size() == 1) {
      node = zoneOf(groups.front(), stackInside, (*heights)[0]);
    } else {
      std::vector<NodePtr> zones;
      for (std::size_t g = 0; g < groups.size(); ++g) zones.push_back(zoneOf(groups[g], stackInside, (*heights)[g]));
      node = SplitNode::make(SplitAxis::column, std::move(zones));
    }
    // The zones inside carry heights, but the node itself becomes a part of the row, where its
    // weight is the column's width. For a lone zone this replaces the height set above.
    node->weight = width;
    return Plan{std::move(node), static_cast<int>(n - d)};
  }
  return std::nullopt;
}

// Settles the widths first, since each column is then built with its final width. One column that
// cannot fit its height fails the whole plan.
std::optional<Plan> plan(const std::vector<std::vector<AutoApp>>& columns, const Bounds& inner, bool stackInside,
                         double gap) {
  if (columns.empty()) return std::nullopt;
  std::vector<double> weights;
  std::vector<double> minimums;
  std::vector<double> maximums;
  for (const auto& apps : columns) {
    if (apps.empty()) return std::nullopt;
    double top = 0;
    double minimum = 0;
    double maximum = 0;
    bool allLimited = true;
    for (const AutoApp& app : apps) {
      top = std::max(top, app.share);
      minimum = std::max(minimum, minWidth(app));
      allLimited = allLimited && app.max.w > 0;
      if (app.max.w > 0) maximum = std::max(maximum, app.max.w);
    }
    weights.push_back(1 + top);
    minimums.push_back(minimum);
    // A column is capped only when all its applications are, and then at the largest cap: 600 and
    // 800 give 800, while 600 and no limit give none.
    maximums.push_back(allLimited ? maximum : 0.0);
  }
  const auto widths =
      share(weights, minimums, maximums, inner.w - static_cast<double>(columns.size() - 1) * gap);
  if (!widths) return std::nullopt;
  std::vector<NodePtr> nodes;
  int stacked = 0;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    std::optional<Plan> part = column(columns[c], stackInside, (*widths)[c], inner.h, gap);
    if (!part) return std::nullopt;
    stacked += part->stacked;
    nodes.push_back(std::move(part->node));
  }
  return Plan{row(std::move(nodes)), stacked};
}

}  // namespace autoplan

NodePtr planAuto(const std::vector<AutoApp>& apps, const Bounds& area, bool stackInside, double gap) {
  if (apps.empty()) return ZoneNode::make({.stackInside = stackInside});
  // Values that are not numbers would make the orderings below meaningless and spread into the weights.
  std::vector<AutoApp> sorted = apps;
  for (AutoApp& app : sorted) {
    app.share = std::isfinite(app.share) ? std::clamp(app.share, 0.0, 1.0) : 0.0;
    if (!finite(app.frame)) app.frame = finite(area) ? area : Bounds();
  }
  // Equal shares fall back to the bundle id, so the order of the input does not change the plan.
  std::stable_sort(sorted.begin(), sorted.end(), [](const AutoApp& a, const AutoApp& b) {
    if (a.share != b.share) return a.share > b.share;
    return a.bundle < b.bundle;
  });
  const auto everyApp = [&] {
    std::vector<const AutoApp*> all;
    for (const AutoApp& app : sorted) all.push_back(&app);
    return zoneOf(all, stackInside, 1.0);
  };
  if (!finite(area)) return everyApp();
  gap = std::isfinite(gap) ? std::max(0.0, gap) : 0.0;
  const bool wide = area.w >= 2 * area.h;
  const Bounds inner = area.deflate(gap);

  if (sorted.size() == 1) {
    const AutoApp& app = sorted.front();
    ZonePtr zone = zoneOf({&app}, stackInside, 1.0);
    const double w = inner.w;
    if (wide && w > 0) {
      const double m = minWidth(app);
      // A lone window on a wide screen takes two thirds of the width, centred. For an inner width
      // of 3000 that is 2000, leaving a margin of 500 / 3000, about 0.167, on each side. A larger
      // minimum widens it, and a maximum narrows it, though not below the minimum.
      double e = std::min(w, std::max(w * 2 / 3, m));
      if (app.max.w > 0) e = std::min(e, std::max(app.max.w, m));
      const double margin = (w - e) / 2 / w;
      if (std::isfinite(margin)) zone->places.set(app.bundle, WindowPlace(margin, 0, 1 - margin, 1));
    }
    return zone;
  }

  // In order of preference: the first count that stacks nothing wins at once.
  const std::vector<int> counts = wide ? std::vector<int>{3, 2, 1} : std::vector<int>{2, 3, 1};
  std::optional<autoplan::Plan> kept;
  for (const int count : counts) {
    // More columns than applications would leave one empty.
    if (static_cast<std::size_t>(count) > sorted.size()) continue;
    std::optional<autoplan::Plan> candidate =
        autoplan::plan(autoplan::columns(sorted, count, area), inner, stackInside, gap);
    if (!candidate) continue;
    if (candidate->stacked == 0) return candidate->node;
    // Strictly fewer, so on a tie the preferred count stays.
    if (!kept || candidate->stacked < kept->stacked) kept = std::move(candidate);
  }
  // When no count fits, one zone takes everything, whatever the minimums say.
  return kept ? kept->node : everyApp();
}

AutoShares autoShares(const std::vector<std::string>& bundles, const std::string& main,
                      const OrderedMap<double>* scores) {
  const auto scoreOf = [&](const std::string& bundle) {
    const double* score = scores ? scores->find(bundle) : nullptr;
    return score && std::isfinite(*score) && *score > 0 ? *score : 0.0;
  };
  double top = 0;
  std::string best;
  for (const std::string& bundle : bundles) {
    const double score = scoreOf(bundle);
    // The test for a positive score keeps unused applications from competing, so `best` stays
    // empty without usage.
    if (score > top || (score == top && score > 0 && bundle < best)) {
      top = score;
      best = bundle;
    }
  }
  AutoShares out;
  out.main = main;
  // With a top score of 1000, a main application at 860 stays and one at 840 is replaced.
  if (top > 0 && scoreOf(main) < kMainUsageRatio * top) out.main = best;
  out.byUsage = top > 0 && scoreOf(out.main) > 0;
  for (const std::string& bundle : bundles) {
    double value = 0;
    if (bundle == out.main) {
      value = 1;
    } else if (top > 0) {
      // If the main application stayed with 860 against 1000, the top one's ratio of 1 is cut to
      // 0.99 and it still ranks second.
      value = std::min(scoreOf(bundle) / top, kMaxUsageShare);
    }
    out.shares.set(bundle, value);
  }
  return out;
}

}  // namespace mosaro
