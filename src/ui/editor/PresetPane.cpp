/*
 * Shows the settings of a whole preset and writes each choice back to it. The constructor builds
 * the controls without texts, and refresh fills in texts, values and handlers from the preset, so
 * it can run again after each change. Fields of the preset are written through edit, which finds
 * the preset by id and calls onChanged_ when something changed. Desktop rows take another path:
 * they bind or release a desktop directly at the controller.
 */
#include "ui/editor/PresetPane.h"

#include <QBoxLayout>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "controller/MosaroController.h"
#include "strings/CurrentTexts.h"
#include "ui/editor/SliderRow.h"
#include "ui/kit/MenuField.h"
#include "ui/kit/NumberInput.h"
#include "ui/kit/Section.h"
#include "ui/kit/SegmentedChoice.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/views/ControllerData.h"
#include "ui/views/ControllerView.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui {
namespace {

using kit::Role;

// The slider ends at 24 while the field goes up to 64. A gap of 40 therefore shows as a slider at
// its end and 40 in the field.
constexpr double kSliderGap = 24;
constexpr double kFieldGap = 64;

kit::TextLabel* note(QWidget* parent, double lineHeight = 1.3) {
  auto* label = new kit::TextLabel({}, {11, kit::Weight::regular, lineHeight}, Role::textSecondary, parent);
  label->setMaxLines(0);
  return label;
}

}  // namespace

// --- desktop row ---

class DesktopRow::Parts {
 public:
  // Plain pointers, because the row is the Qt parent of all three and deletes them.
  kit::TickBox* tick;
  kit::TextLabel* name;
  kit::TextLabel* other;
};

DesktopRow::DesktopRow(QWidget* parent) : QWidget(parent), parts_(std::make_unique<Parts>()) {
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(8);
  parts_->tick = new kit::TickBox(false, {}, this);
  row->addWidget(parts_->tick, 0, Qt::AlignVCenter);
  parts_->name = new kit::TextLabel({}, {13}, Role::text, this);
  row->addWidget(parts_->name, 0);
  parts_->other = new kit::TextLabel({}, {13}, Role::textTertiary, this);
  parts_->other->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The stretch gives this label the width that the name leaves, so its right aligned text ends at
  // the row's edge.
  row->addWidget(parts_->other, 1);
}

void DesktopRow::setContent(bool ticked, const QString& name, const QString& other, std::function<void()> onToggle) {
  onToggle_ = std::move(onToggle);
  parts_->tick->setValue(ticked);
  parts_->tick->setAccessibleLabel(name);
  // The box's new value is ignored: a click on the box and a click elsewhere on the row both end
  // in toggle, and the handler given to setContent knows what to do.
  parts_->tick->setOnChanged([this](bool) { toggle(); });
  parts_->name->setText(name);
  parts_->other->setText(other);
  parts_->other->setVisible(!other.isEmpty());
}

bool DesktopRow::ticked() const { return parts_->tick->value(); }
QString DesktopRow::name() const { return parts_->name->text(); }
// isHidden tells whether the label itself was hidden. isVisible would also be false while the
// window is not shown yet, and the name would be lost.
QString DesktopRow::otherPreset() const { return parts_->other->isHidden() ? QString() : parts_->other->text(); }

void DesktopRow::toggle() {
  if (onToggle_) {
    // The handler can lead to a new setContent, which replaces onToggle_. Calling a copy keeps the
    // running function and its captures alive until it returns.
    const std::function<void()> toggled = onToggle_;
    toggled();
  }
}

void DesktopRow::mouseReleaseEvent(QMouseEvent* event) {
  // Counts on release, with the left button and inside the row, so a press can be called off by
  // dragging away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggle();
}

// --- inspector ---

PresetInspector::PresetInspector(ControllerView& view, std::string presetId, std::function<void()> onChanged,
                                 QWidget* parent)
    : Inspector(view, std::move(presetId), parent), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("PresetInspector"));
  QWidget* content = widget();
  QVBoxLayout* col = column();
  heading_ = new kit::TextLabel({}, {15, kit::Weight::semibold}, Role::text, content);
  heading_->setHeading(true);
  col->addWidget(heading_);

  screen_ = new kit::MenuField<DisplayTarget>(DisplayTarget::main, {}, {}, content);
  screen_->setObjectName(QStringLiteral("screenField"));
  // The order in which sections are added here must match the order of the titles in refresh,
  // which pairs them by index.
  sections_.push_back(new kit::Section({}, screen_, nullptr, content));

  desktopBox_ = new QWidget(content);
  auto* desktopColumn = new QVBoxLayout(desktopBox_);
  desktopColumn->setContentsMargins(0, 0, 0, 0);
  desktopColumn->setSpacing(0);
  noDesktop_ = new kit::TextLabel({}, {13, kit::Weight::regular, 1.35}, Role::textSecondary, desktopBox_);
  noDesktop_->setMaxLines(0);
  desktopColumn->addWidget(noDesktop_);
  desktops_ = std::make_unique<KeyedChildren<DesktopRow>>(desktopColumn, 1);
  sections_.push_back(new kit::Section({}, desktopBox_, nullptr, content));

  auto* gaps = new QWidget(content);
  auto* gapRow = new QHBoxLayout(gaps);
  gapRow->setContentsMargins(0, 0, 0, 0);
  gapRow->setSpacing(10);
  gapSlider_ = new InspectorSlider(0, kSliderGap, static_cast<int>(kSliderGap), gaps);
  gapSlider_->setObjectName(QStringLiteral("gapSlider"));
  gapRow->addWidget(gapSlider_, 1);
  gapField_ = new kit::NumberInput(0, {}, kFieldGap, 64, QStringLiteral("pt"), gaps);
  gapField_->setObjectName(QStringLiteral("gapField"));
  gapRow->addWidget(gapField_);
  sections_.push_back(new kit::Section({}, gaps, nullptr, content));

  closed_ = new kit::MenuField<bool>(true, {}, {}, content);
  closed_->setObjectName(QStringLiteral("whenAppClosed"));
  sections_.push_back(new kit::Section({}, closed_, nullptr, content));

  auto* edgeBox = new QWidget(content);
  auto* edgeColumn = new QVBoxLayout(edgeBox);
  edgeColumn->setContentsMargins(0, 0, 0, 0);
  edgeColumn->setSpacing(5);
  edge_ = new kit::MenuField<bool>(true, {}, {}, edgeBox);
  edge_->setObjectName(QStringLiteral("windowEdge"));
  edgeColumn->addWidget(edge_);
  edgeNote_ = note(edgeBox);
  edgeColumn->addWidget(edgeNote_);
  sections_.push_back(new kit::Section({}, edgeBox, nullptr, content));

  edits_ = new kit::SegmentedChoice<bool>({}, false, {}, true, {}, content);
  edits_->setObjectName(QStringLiteral("desktopEdits"));
  sections_.push_back(new kit::Section({}, edits_, nullptr, content));
  for (QWidget* section : sections_) col->addWidget(section);

  col->addSpacing(16);
  hint_ = note(content, 1.4);
  col->addWidget(hint_);
  col->addStretch(1);
  // Comes last because refresh uses every control made above.
  refresh();
}

PresetInspector::~PresetInspector() = default;

std::vector<DesktopRow*> PresetInspector::desktopRows() const {
  std::vector<DesktopRow*> rows;
  // The cast skips the layout and the label, which are children of the box as well. The order is
  // that of the child list, which need not be the order on screen.
  for (QObject* child : desktopBox_->children()) {
    if (auto* row = dynamic_cast<DesktopRow*>(child); row && !row->isHidden()) rows.push_back(row);
  }
  return rows;
}

// Runs `change` on the preset and calls onChanged_ only if it returns true. A preset that is gone
// ends the edit silently.
void PresetInspector::edit(const std::function<bool(Layout&)>& change) {
  view_.runGuarded([&] {
    // Found again by id: the control outlives any one sync. A value picked again reports nothing.
    Layout* shown = preset();
    if (!shown || !change(*shown)) return;
    if (onChanged_) onChanged_();
  });
}

// Brings all controls in line with the preset as it is now. When the preset is gone they keep what
// they last showed.
void PresetInspector::refresh() {
  const Layout* shown = preset();
  if (!shown) return;
  MosaroController& c = view_.controller();
  const Texts& t = texts();
  heading_->setText(q(t.wholePreset()));
  const std::string titles[] = {t.screen(), t.desktops(), t.gaps(), t.whenAppClosed(), t.windowEdge(), t.desktopEdits()};
  // One title for each of the six sections, in the order they were added. A section added without
  // its title would read past the end of the array. The cast relies on sections_ holding nothing
  // but kit::Section.
  for (std::size_t i = 0; i < sections_.size(); ++i) static_cast<kit::Section*>(sections_[i])->setTitle(q(titles[i]));
  // A section's title is the one text that names its controls; the menus say their choice as their value.
  gapSlider_->setAccessibleLabel(q(t.gaps()));
  gapField_->setAccessibleLabel(q(t.gaps()));
  screen_->setAccessibleLabel(q(t.screen()));
  closed_->setAccessibleLabel(q(t.whenAppClosed()));
  edge_->setAccessibleLabel(q(t.windowEdge()));

  kit::MenuField<DisplayTarget>::Items targets;
  for (const DisplayTarget target : c.displayTargets(shown->display)) {
    targets.emplace_back(target, q(c.displayTargetTitle(target)));
  }
  screen_->setItems(std::move(targets));
  screen_->setValue(shown->display);
  screen_->setOnChanged([this](const DisplayTarget& target) { edit([&](Layout& p) { return assign(p.display, target); }); });

  syncDesktops(*shown);

  // Only the slider's position is limited; the field below gets the gap as stored.
  gapSlider_->setValue(std::clamp(shown->gap, 0.0, kSliderGap));
  gapSlider_->setOnMoved([this](double value) {
    // Whole points only: 7.6 becomes 8. Moving on to 8.3 gives 8 again, so that step changes
    // nothing and is not reported.
    const double gap = std::round(value);
    edit([&](Layout& p) { return assign(p.gap, gap); });
  });
  gapField_->setValue(shown->gap);
  gapField_->setOnSubmit([this](double gap) {
    edit([&](Layout& p) { return assign(p.gap, gap); });
    // At once, so that a focus loss after Enter submits nothing more.
    gapField_->setValue(gap);
  });

  // True stands for the first choice in this menu and the next, while the choice for saveEdits
  // below lists false first.
  closed_->setItems({{true, q(t.neighboursGrow())}, {false, q(t.placeStaysEmpty())}});
  closed_->setValue(shown->collapseEmpty);
  closed_->setOnChanged([this](const bool& collapse) { edit([&](Layout& p) { return assign(p.collapseEmpty, collapse); }); });
  edge_->setItems({{true, q(t.movesNeighbours())}, {false, q(t.onlyThisWindow())}});
  edge_->setValue(shown->edgeFollow);
  edge_->setOnChanged([this](const bool& follow) { edit([&](Layout& p) { return assign(p.edgeFollow, follow); }); });
  edgeNote_->setText(q(t.windowEdgeNote()));
  edits_->setItems({{false, q(t.ask())}, {true, q(t.remember())}});
  edits_->setValue(shown->saveEdits);
  edits_->setOnChanged([this](const bool& save) { edit([&](Layout& p) { return assign(p.saveEdits, save); }); });
  hint_->setText(q(t.presetHint()));
}

// Gives each ordinary desktop of the preset's screen a row with a tick. Without such a desktop, a
// text takes the place of the rows.
void PresetInspector::syncDesktops(const Layout& shown) {
  MosaroController& c = view_.controller();
  std::vector<DesktopInfo> list;
  // Without a screen the list stays empty, which leads to the text at the end.
  if (const std::optional<ScreenInfo> screen = c.screenForLayout(shown)) {
    for (const DesktopInfo& desktop : c.desktops) {
      if (!desktop.fullscreen && desktop.display == screen->uuid) list.push_back(desktop);
    }
  }
  // Stable, so desktops with the same index keep the controller's order.
  std::stable_sort(list.begin(), list.end(), [](const DesktopInfo& a, const DesktopInfo& b) { return a.index < b.index; });
  std::vector<std::string> keys;
  for (const DesktopInfo& desktop : list) keys.push_back(desktop.key);
  // The keys are in the order of the list, and the loop below relies on rows[i] belonging to
  // list[i].
  const std::vector<DesktopRow*> rows = desktops_->sync(keys, [this](const std::string&) { return new DesktopRow(desktopBox_); });
  for (std::size_t i = 0; i < list.size(); ++i) {
    const DesktopInfo& desktop = list[i];
    // There are three cases: bound to this preset gives a tick and no other name, bound to another
    // gives that preset's name without a tick, and unbound gives neither.
    const Layout* bound = c.setOf(desktop);
    const bool ticked = bound && bound->id == shown.id;
    const QString other = bound && !ticked ? q(bound->name) : QString();
    // The key is copied since the list ends with this call, while the handler lives on in the row.
    // The tick is the state shown to the user, and a click turns that around.
    rows[i]->setContent(ticked, q(c.desktopName(desktop)), other, [this, key = desktop.key, ticked] {
      view_.runGuarded([&] {
        MosaroController& controller = view_.controller();
        Layout* p = preset();
        if (!p) return;
        // The desktop is found again by its key; if it has gone meanwhile, the click does nothing.
        for (const DesktopInfo& d : controller.desktops) {
          if (d.key != key) continue;
          if (ticked) {
            controller.forgetDesktopSet(d);
          } else {
            controller.setDesktopSet(d, p->id);
          }
          // Leaves the loop right after the call, so the list is not walked any further once the
          // controller may have changed it.
          return;
        }
      });
    });
  }
  std::string names;
  if (list.empty()) {
    // Joins the names the controller still knows for this preset, such as "One, Two", with the
    // comma only from the second name on. If there are none, the text says so.
    for (const std::string& name : c.desktopsOf(shown)) names += (names.empty() ? "" : ", ") + name;
    if (names.empty()) names = texts().onNoDesktop();
  }
  noDesktop_->setText(q(names));
  noDesktop_->setVisible(list.empty());
}

}  // namespace mosaro::ui
