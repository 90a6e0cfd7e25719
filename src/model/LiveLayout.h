#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/Layout.h"
#include "model/SplitNode.h"

namespace mosaro {

// A preset as it is shown when its empty zones give their room to the others. With nothing to hide it
// is the preset itself; otherwise a pruned copy whose zones are the preset's own objects (so a drag on it
// changes their weights directly) and whose splits are new objects with the ids, axes and weights of the
// preset's splits, until writeBack() copies their weights into the preset. Holds a reference to the
// preset, which must outlive it; used on the library's event loop only.
class LiveLayout {
 public:
  // `shown` holds the ids of the zones shown (shownZones()).
  LiveLayout(Layout& source, const std::vector<std::string>& shown);
  LiveLayout(LiveLayout&&) = default;
  LiveLayout& operator=(LiveLayout&&) = default;

  Layout& source() const { return *source_; }
  // The preset as shown: the source itself, or the pruned copy.
  Layout& layout() { return pruned_ ? *pruned_ : *source_; }
  const Layout& layout() const { return pruned_ ? *pruned_ : *source_; }
  // The splits made for the pruned copy; empty when layout() is the source.
  const std::vector<SplitPtr>& splits() const { return splits_; }

  // Gives each split of the source the weight of its pruned copy (found by id).
  void writeBack();

  // The root as shown: the source's own root when nothing is hidden, else a pruned tree as above (a new
  // empty zone when no zone is shown). `splits`, when given, receives the splits made for it.
  static NodePtr shownRoot(const Layout& source, const std::vector<std::string>& shown,
                           std::vector<SplitPtr>* splits = nullptr);

 private:
  Layout* source_;
  std::optional<Layout> pruned_;
  std::vector<SplitPtr> splits_;
};

}  // namespace mosaro
