/*
 * Ranks the applications of the usage log and shows them as a table in a sheet, with buttons to
 * erase the counts and to close. The constructor builds the widgets with empty texts; sync fills
 * them, so it has to run before the sheet reads properly. On each sync weekStatsEntries computes
 * the list, the keyed rows are matched to it by bundle id, and the scroll area's height is worked
 * out from the rows. Ticks and the erase button act on the controller, while Done goes to the
 * callback given at construction.
 */
#include "ui/pages/WeekStats.h"

#include <QBoxLayout>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>

#include "controller/MosaroController.h"
#include "model/UsageLog.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/AppIcon.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/TabOrder.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/pages/PageView.h"
#include "ui/views/ControllerData.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui {

using kit::Role;

// Merges two sources into one list: the week's totals first, then the excluded set. With totals A
// 600 and B 1200 and the excluded set A and C, the list starts as A, B, C and ends as B 1200, A
// 600 (excluded), C 0 (excluded).
std::vector<WeekStatsEntry> weekStatsEntries(const UsageLog& usage, const OrderedSet<std::string>& excluded,
                                             json::Timestamp now) {
  const OrderedMap<std::int64_t> totals = usage.totals(now);
  std::vector<WeekStatsEntry> entries;
  auto add = [&](const std::string& bundle) {
    // An id that is already listed is skipped, so an application found in both sources gets one
    // entry and its bundle can serve as a unique row key.
    for (const WeekStatsEntry& entry : entries) {
      if (entry.bundle == bundle) return;
    }
    // Null for an application that is excluded but has no total this week; its week then reads 0.
    const std::int64_t* week = totals.find(bundle);
    entries.push_back({bundle, usage.today(bundle, now), week ? *week : 0, excluded.contains(bundle)});
  };
  for (const auto& [bundle, seconds] : totals) add(bundle);
  for (const std::string& bundle : excluded) add(bundle);
  // The sort is stable, so equal totals keep the order in which they were added: counted
  // applications stay ahead of excluded ones that also have 0.
  std::stable_sort(entries.begin(), entries.end(), [](const WeekStatsEntry& a, const WeekStatsEntry& b) { return a.week > b.week; });
  // The size test matters because resize would pad a shorter list with blank entries up to the
  // limit.
  if (entries.size() > static_cast<std::size_t>(WeekStats::kMaxApps)) entries.resize(WeekStats::kMaxApps);
  return entries;
}

namespace {

// A line across the sheet.
class Divider : public QWidget {
 public:
  explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  // The colour is read from the palette at each paint, not stored, so a repaint is enough to pick
  // up a changed palette.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), kit::Palette::current()[Role::border]);
  }
};

// The table's columns: a wide first one, then three narrow ones of equal width.
QHBoxLayout* tableRow(QWidget* owner) {
  // Giving the owner to the layout installs it there, so callers must not set another layout on
  // that widget. The header and the rows both start from this spacing, which keeps their columns
  // in line.
  auto* row = new QHBoxLayout(owner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  return row;
}

// The fixed width makes a header cell and the cell below it line up although they sit in separate
// layouts, one of them inside the scroll area. The text stays empty until a sync sets it.
kit::TextLabel* narrowCell(QWidget* parent, Role role, bool centred, kit::Weight weight = kit::Weight::regular) {
  auto* cell = new kit::TextLabel({}, {12, weight}, role, parent);
  cell->setFixedWidth(WeekStats::kNarrowColumn);
  // "less than a minute" takes two lines rather than an ellipsis.
  cell->setMaxLines(2);
  if (centred) cell->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  return cell;
}

}  // namespace

WeekStatsRow::WeekStatsRow(kit::KitData* data, QWidget* parent) : QWidget(parent) {
  QHBoxLayout* row = tableRow(this);
  // Replaces the zero margins of tableRow. Only top and bottom may differ from the header's: a
  // side margin here would shift the columns against it.
  row->setContentsMargins(0, 5, 0, 5);
  auto* first = new QHBoxLayout();
  first->setSpacing(8);
  icon_ = new kit::AppIcon(data, "", 18, this);
  first->addWidget(icon_, 0, Qt::AlignVCenter);
  name_ = new kit::TextLabel({}, {13}, Role::text, this);
  // With the horizontal size hint ignored, a long name cannot widen the row; the name gets what
  // the three fixed columns leave.
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  first->addWidget(name_, 1, Qt::AlignVCenter);
  row->addLayout(first, 1);
  today_ = narrowCell(this, Role::textSecondary, false);
  row->addWidget(today_, 0, Qt::AlignVCenter);
  week_ = narrowCell(this, Role::text, false);
  row->addWidget(week_, 0, Qt::AlignVCenter);
  // The tick box sits centred in a cell as wide as the other narrow columns, which puts it under
  // its centred heading.
  auto* tickCell = new QWidget(this);
  tickCell->setFixedWidth(WeekStats::kNarrowColumn);
  auto* tickRow = new QHBoxLayout(tickCell);
  tickRow->setContentsMargins(0, 0, 0, 0);
  tick_ = new kit::TickBox(false, {}, tickCell);
  tickRow->addWidget(tick_, 0, Qt::AlignCenter);
  row->addWidget(tickCell, 0, Qt::AlignVCenter);
}

// Sets each part again, the callback included, so a row that is reused keeps nothing from its
// previous content.
void WeekStatsRow::setContent(const std::string& bundle, const QString& name, const QString& today,
                              const QString& week, bool excluded, std::function<void(bool)> onExclude,
                              const QString& tickLabel) {
  icon_->setBundle(bundle);
  name_->setText(name);
  today_->setText(today);
  week_->setText(week);
  tick_->setValue(excluded);
  tick_->setAccessibleLabel(tickLabel);
  tick_->setOnChanged(std::move(onExclude));
}

WeekStats::WeekStats(MosaroController& controller, std::function<void()> onDone, QWidget* parent)
    : ControllerView(controller, parent), onDone_(std::move(onDone)) {
  setObjectName(QStringLiteral("WeekStats"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(22, 20, 22, 16);
  column->setSpacing(0);
  title_ = new kit::TextLabel({}, {15, kit::Weight::semibold}, Role::text, this);
  title_->setHeading(true);
  column->addWidget(title_);
  column->addSpacing(4);
  note_ = noteLabel(this);
  column->addWidget(note_);
  column->addSpacing(14);

  // Header, line and list share this parent so that sync can swap the whole table for the empty
  // text with one call.
  table_ = new QWidget(this);
  auto* tableColumn = new QVBoxLayout(table_);
  tableColumn->setContentsMargins(0, 0, 0, 0);
  tableColumn->setSpacing(0);
  auto* header = new QWidget(table_);
  QHBoxLayout* headerRow = tableRow(header);
  headerRow->setContentsMargins(0, 0, 0, 6);
  appHeader_ = new kit::TextLabel({}, {11, kit::Weight::semibold}, Role::textSecondary, header);
  appHeader_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  headerRow->addWidget(appHeader_, 1);
  todayHeader_ = narrowCell(header, Role::textSecondary, false, kit::Weight::semibold);
  headerRow->addWidget(todayHeader_);
  weekHeader_ = narrowCell(header, Role::textSecondary, false, kit::Weight::semibold);
  headerRow->addWidget(weekHeader_);
  skipHeader_ = narrowCell(header, Role::textSecondary, true, kit::Weight::semibold);
  headerRow->addWidget(skipHeader_);
  tableColumn->addWidget(header);
  tableColumn->addWidget(new Divider(table_));
  scroll_ = new QScrollArea(table_);
  kit::setUpScrollingColumn(*scroll_);
  list_ = new QWidget();
  auto* listColumn = new QVBoxLayout(list_);
  // These 4 points above and 4 below are the 8 that sync starts its height count from; change them
  // together.
  listColumn->setContentsMargins(0, 4, 0, 4);
  listColumn->setSpacing(0);
  listColumn->addStretch(1);
  rows_ = std::make_unique<KeyedChildren<WeekStatsRow>>(listColumn, 0);
  kit::setScrollingContent(*scroll_, list_);
  tableColumn->addWidget(scroll_);
  column->addWidget(table_);

  empty_ = new kit::TextLabel({}, {13}, Role::textSecondary, this);
  empty_->setContentsMargins(0, 12, 0, 12);
  column->addWidget(empty_);
  column->addSpacing(12);
  column->addWidget(new Divider(this));
  column->addSpacing(14);
  auto* footer = new QHBoxLayout();
  footer->setSpacing(8);
  erase_ = new kit::PushButton({}, {}, kit::ButtonKind::danger, this);
  footer->addWidget(erase_);
  footer->addStretch(1);
  done_ = new kit::PushButton({}, {}, kit::ButtonKind::primary, this);
  footer->addWidget(done_);
  column->addLayout(footer);
}

// Runs while rows_ and onDone_ still exist. Child widgets left to Qt are deleted in the QWidget
// destructor, after the members of this class are gone.
WeekStats::~WeekStats() { releaseChildren(); }

// Walks the layout rather than the entries, so the rows come in the order they have on screen. The
// stretch has no widget, so the cast gives null and it is skipped; hidden rows are left out too.
std::vector<WeekStatsRow*> WeekStats::rows() const {
  std::vector<WeekStatsRow*> out;
  for (int i = 0; i < list_->layout()->count(); ++i) {
    if (auto* row = dynamic_cast<WeekStatsRow*>(list_->layout()->itemAt(i)->widget()); row && !row->isHidden()) {
      out.push_back(row);
    }
  }
  return out;
}

void WeekStats::sync() {
  MosaroController& c = controller();
  const Texts& t = texts();
  title_->setText(q(t.weekStats()));
  note_->setText(q(t.weekStatsNote()));
  appHeader_->setText(q(t.app()));
  todayHeader_->setText(q(t.today()));
  weekHeader_->setText(q(t.thisWeek()));
  skipHeader_->setText(q(t.dontCount()));
  empty_->setText(q(t.nothingCounted()));

  // One reading of the clock serves both columns, so today and the week refer to the same moment.
  const std::vector<WeekStatsEntry> entries = weekStatsEntries(c.usage, c.config.usageExcluded, c._wallNow());
  std::vector<std::string> keys;
  for (const WeekStatsEntry& entry : entries) keys.push_back(entry.bundle);
  // The loop below pairs rows[i] with entries[i], so it relies on getting one row per key, in the
  // order of the keys.
  const std::vector<WeekStatsRow*> rows =
      rows_->sync(keys, [this](const std::string&) { return new WeekStatsRow(&data(), list_); });
  int listHeight = 8;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const WeekStatsEntry& entry = entries[i];
    // The bundle is copied into the callback because the entries are local to this call and the
    // tick may change long after it.
    rows[i]->setContent(entry.bundle, q(c.appName(entry.bundle)), q(usageLabel(entry.today)), q(usageLabel(entry.week)),
                        entry.excluded,
                        guarded([&c, bundle = entry.bundle](bool exclude) { c.excludeFromUsage(bundle, exclude); }),
                        q(t.dontCount()));
    // A row counts for at least 28 points. Hints of 28, 33 and 20 give 8 + 28 + 33 + 28 = 97; ten
    // rows of 30 would give 308, which the cap below cuts to 248.
    listHeight += std::max(rows[i]->sizeHint().height(), 28);
  }
  // The list is as high as its rows, and scrolls inside the sheet beyond eight of them.
  scroll_->setFixedHeight(std::min(listHeight, 8 * 30 + 8));
  table_->setVisible(!entries.empty());
  empty_->setVisible(entries.empty());

  erase_->setLabel(q(t.eraseCounted()));
  erase_->setAccessibleLabel(erase_->label());
  // With an empty list there is nothing to erase and the button gets an empty action. A list of
  // excluded applications alone still counts as not empty.
  erase_->setOnPressed(entries.empty() ? kit::Pressable::Tap() : act([&c] { c.clearUsage(); }));
  done_->setLabel(q(t.done()));
  done_->setAccessibleLabel(done_->label());
  // The callback is tested when pressed, since the constructor accepts an empty one and calling
  // that would throw.
  done_->setOnPressed(act([this] {
    if (onDone_) onDone_();
  }));
}

}  // namespace mosaro::ui
