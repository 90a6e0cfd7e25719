/*
 * Shows the deleted presets kept in the config's trash, each with the days it has left and buttons
 * to restore it or delete it now. sync() builds the list anew from the config but reuses the row
 * widgets, found by preset id in rows_, so a row that stays keeps its widget and its focus. When
 * the focused row goes, sync() picks a neighbour to take the focus before it hands the new rows to
 * the card.
 */
#include "ui/pages/TrashView.h"

#include <QApplication>
#include <QBoxLayout>
#include <QScrollArea>

#include <algorithm>
#include <chrono>

#include "controller/MosaroController.h"
#include "model/TrashedSet.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/PresetDrawing.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SettingsRow.h"
#include "ui/kit/TextLabel.h"
#include "ui/views/ControllerData.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui {

using kit::Role;

// An entry is counted as kept for seven days, that is 168 hours. One deleted 30 hours ago has 138
// left, and (138 + 23) / 24 gives 6 days.
int trashDaysLeft(json::Timestamp deletedAt, json::Timestamp now) {
  using namespace std::chrono;
  const auto left = duration_cast<hours>(days(7) - (now - deletedAt)).count();  // toward zero
  // Rounded up: integer division rounds toward zero, which is upward for the negative case.
  const auto days = left > 0 ? (left + 23) / 24 : left / 24;
  // Keeps the label sensible at both ends: an entry already due still reads 1, and a deletion time
  // ahead of the clock, as after the clock was set back, reads 7 at most.
  return static_cast<int>(std::clamp<decltype(left)>(days, 1, 7));
}

TrashRow::TrashRow(kit::KitData* data, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(12);
  auto* box = new QWidget(this);
  // The box is equally wide in each row, so the names line up even where a drawing is narrower.
  box->setFixedSize(64, 28);
  auto* boxRow = new QHBoxLayout(box);
  boxRow->setContentsMargins(0, 0, 0, 0);
  // An empty layout stands in until setContent() supplies the preset.
  drawing_ = new kit::PresetDrawing(data, Layout("", nullptr), 28, true, box);
  boxRow->addWidget(drawing_, 0, Qt::AlignCenter);
  row->addWidget(box, 0, Qt::AlignVCenter);

  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  name_ = new kit::TextLabel({}, {13, kit::Weight::semibold}, Role::text, this);
  // With its width hint ignored, a long name cannot widen the row or push the buttons out; it gets
  // the width left between the drawing and the buttons.
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(name_);
  days_ = new kit::TextLabel({}, {11}, Role::textSecondary, this);
  days_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(days_);
  row->addLayout(texts, 1);

  restore_ = new kit::PushButton({}, {}, kit::ButtonKind::soft, this);
  restore_->setCompact(true);
  row->addWidget(restore_, 0, Qt::AlignVCenter);
  delete_ = new kit::PushButton({}, {}, kit::ButtonKind::danger, this);
  delete_->setCompact(true);
  row->addWidget(delete_, 0, Qt::AlignVCenter);
}

void TrashRow::setContent(const Layout& preset, int daysLeft, std::function<void()> onRestore,
                          std::function<void()> onDelete) {
  const Texts& t = texts();
  // The miniature keeps the width the preset's screen gives it at that height, within the box.
  drawing_->setLayout(preset);
  // Must come after setLayout(), since the hint is read from the new preset: a hint of 50 gives 50
  // by 28, one of 80 is cut to 64 by 28.
  drawing_->setFixedSize(std::min(64, drawing_->sizeHint().width()), 28);
  name_->setText(q(preset.name));
  days_->setText(q(t.deletesIn(daysLeft)));
  restore_->setLabel(q(t.restore()));
  restore_->setAccessibleLabel(q(t.restore()));
  // Replaced on each call, because a reused row must act on the entry it shows now.
  restore_->setOnPressed(std::move(onRestore));
  delete_->setLabel(q(t.deleteNow()));
  delete_->setAccessibleLabel(q(t.deleteNow()));
  delete_->setOnPressed(std::move(onDelete));
}

TrashView::TrashView(MosaroController& controller, QWidget* parent) : PageView(controller, parent) {
  setObjectName(QStringLiteral("TrashView"));
  body_ = new QWidget(content());
  body_->setMaximumWidth(kMaxWidth);
  auto* list = new QVBoxLayout(body_);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(14);
  note_ = noteLabel(body_);
  list->addWidget(note_);
  card_ = new kit::SettingsGroup({}, body_);
  list->addWidget(card_);
  empty_ = noteLabel(body_, 13);
  list->addWidget(empty_);
  railNote_ = noteLabel(body_);
  list->addWidget(railNote_);
  // Held left by a stretch, not by alignment: a layout asks an aligned widget's height for the whole
  // page's width, and the column's wrapped notes would get the height of fewer lines.
  auto* left = new QHBoxLayout();
  left->addWidget(body_, 1);
  left->addStretch(0);
  column()->addLayout(left);
  column()->addStretch(1);
}

TrashView::~TrashView() { releaseChildren(); }

// Null for an id without a row, and also for a row whose widget has been destroyed, as the map
// holds QPointers.
TrashRow* TrashView::row(const std::string& presetId) const {
  const auto found = rows_.find(presetId);
  return found == rows_.end() ? nullptr : found->second.data();
}

void TrashView::sync() {
  MosaroController& c = controller();
  const Texts& t = texts();
  // Follows the page's inner width up to kMaxWidth, then stays at that width on the left.
  body_->setFixedWidth(std::min(kMaxWidth, innerWidth()));
  note_->setText(q(t.trashNote()));
  railNote_->setText(q(t.trashRailNote()));
  empty_->setText(q(t.trashEmpty()));

  // Pointers into the config's trash, good only during this call; the buttons' callbacks therefore
  // copy the id instead.
  std::vector<const TrashedSet*> entries;
  for (const TrashedSet& entry : c.config.trash) entries.push_back(&entry);
  // Latest deletion first; entries with equal times keep their order from the config.
  std::stable_sort(entries.begin(), entries.end(), [](const TrashedSet* a, const TrashedSet* b) { return a->at > b->at; });

  const json::Timestamp now = c._wallNow();
  std::map<std::string, QPointer<TrashRow>> kept;
  std::vector<QWidget*> rows;
  for (const TrashedSet* entry : entries) {
    const std::string id = entry->set.id;
    // Because of the sort, the entry kept for a repeated id is its latest deletion.
    if (kept.contains(id)) continue;  // one row per preset id
    TrashRow* row = this->row(id);
    if (!row) row = new TrashRow(&data(), card_);
    row->setContent(entry->set, trashDaysLeft(entry->at, now), act([&c, id] { c.restoreLayout(id); }),
                    act([&c, id] { c.forgetLayout(id); }));
    kept.emplace(id, row);
    rows.push_back(row);
  }
  // A focused row that goes takes the keyboard focus with it to the window's first control: the same
  // button of the row after it (else the one before) takes it, or the page when none is left.
  QPointer<QWidget> takesFocus;
  const QWidget* focused = QApplication::focusWidget();
  const std::vector<QWidget*> shown = card_->rows();
  // Looks for a row shown until now that holds the focus but is not in the new list. The focus is
  // in one widget, so at most one row fits.
  const auto gone = std::find_if(shown.begin(), shown.end(), [&](QWidget* row) {
    return focused && row->isAncestorOf(focused) && std::find(rows.begin(), rows.end(), row) == rows.end();
  });
  if (gone != shown.end()) {
    // The cast holds because the card's rows are set only below, from a list of TrashRows.
    const bool restoring = focused == static_cast<TrashRow*>(*gone)->restoreButton();
    auto stays = [&](QWidget* row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
    auto after = std::find_if(gone + 1, shown.end(), stays);
    // The reverse search starts at the row just before the one that goes. With A, B, C shown and B
    // removed, C takes the focus; if C goes too, A does.
    auto before = std::find_if(std::make_reverse_iterator(gone), shown.rend(), stays);
    TrashRow* next = after != shown.end() ? static_cast<TrashRow*>(*after)
                     : before != shown.rend() ? static_cast<TrashRow*>(*before)
                                              : nullptr;
    if (next) {
      takesFocus = restoring ? static_cast<QWidget*>(next->restoreButton()) : next->deleteButton();
    } else {
      takesFocus = scrollArea();
    }
  }
  // From here on the map holds only the rows in the new list.
  rows_ = std::move(kept);
  card_->setRows(rows);
  // Waits until setRows() has put the new rows in place. The QPointer skips the step if the chosen
  // widget no longer exists.
  if (takesFocus) takesFocus->setFocus(Qt::TabFocusReason);
  // Either the card or the empty note is visible, never both.
  card_->setVisible(!rows.empty());
  empty_->setVisible(rows.empty());
}

}  // namespace mosaro::ui
