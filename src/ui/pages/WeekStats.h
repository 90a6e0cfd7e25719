#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "json/DateTime.h"
#include "ui/views/ControllerView.h"
#include "ui/views/KeyedChildren.h"

class QScrollArea;

namespace mosaro {
class UsageLog;
template <class T>
class OrderedSet;
}  // namespace mosaro

namespace mosaro::kit {
class KitData;
class AppIcon;
class PushButton;
class TextLabel;
class TickBox;
}  // namespace mosaro::kit

namespace mosaro::ui {

// One application of the weekly statistics.
struct WeekStatsEntry {
  std::string bundle;
  std::int64_t today = 0;
  std::int64_t week = 0;
  bool excluded = false;
  bool operator==(const WeekStatsEntry&) const = default;
};

// The applications the sheet lists at `now`: those counted this week and every excluded one (so that it
// can be unticked), by week total, largest first, cut to the first 12. An excluded application counts
// 0 and so can fall off behind 12 counted ones.
std::vector<WeekStatsEntry> weekStatsEntries(const UsageLog& usage, const OrderedSet<std::string>& excluded,
                                             json::Timestamp now);

// One application's row: icon and name, today, this week, and the Don't Count tick.
class WeekStatsRow : public QWidget {
 public:
  WeekStatsRow(kit::KitData* data, QWidget* parent = nullptr);
  void setContent(const std::string& bundle, const QString& name, const QString& today, const QString& week,
                  bool excluded, std::function<void(bool)> onExclude, const QString& tickLabel);

  kit::TextLabel* name() const { return name_; }
  kit::TextLabel* today() const { return today_; }
  kit::TextLabel* week() const { return week_; }
  kit::TickBox* tick() const { return tick_; }

 private:
  kit::AppIcon* icon_;
  kit::TextLabel* name_;
  kit::TextLabel* today_;
  kit::TextLabel* week_;
  kit::TickBox* tick_;
};

// The weekly statistics sheet's content, synced with the controller while it is open.
class WeekStats final : public ControllerView {
 public:
  static constexpr int kMaxApps = 12;
  static constexpr int kNarrowColumn = 104;

  WeekStats(MosaroController& controller, std::function<void()> onDone, QWidget* parent = nullptr);
  ~WeekStats() override;

  std::vector<WeekStatsRow*> rows() const;
  kit::TextLabel* emptyText() const { return empty_; }
  kit::PushButton* eraseButton() const { return erase_; }
  kit::PushButton* doneButton() const { return done_; }
  kit::TextLabel* todayHeader() const { return todayHeader_; }
  kit::TextLabel* weekHeader() const { return weekHeader_; }

 protected:
  void sync() override;

 private:
  std::function<void()> onDone_;
  kit::TextLabel* title_;
  kit::TextLabel* note_;
  QWidget* table_;
  kit::TextLabel* appHeader_;
  kit::TextLabel* todayHeader_;
  kit::TextLabel* weekHeader_;
  kit::TextLabel* skipHeader_;
  QScrollArea* scroll_;
  QWidget* list_;
  std::unique_ptr<KeyedChildren<WeekStatsRow>> rows_;
  kit::TextLabel* empty_;
  kit::PushButton* erase_;
  kit::PushButton* done_;
};

}  // namespace mosaro::ui
