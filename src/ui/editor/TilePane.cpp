/*
 * Builds the inspector for one zone of a preset and keeps its widgets in line with the model.
 * State flows one way through refresh(), which looks up the preset and the zone by id and pushes
 * their values into the widgets together with fresh callbacks. Input flows back through edit(),
 * which changes the zone and calls edits_.changed() only when something differed, or through the
 * other calls on edits_. The free functions work out the window rows and the size text from the
 * controller, so the list and row widgets only show what they are given.
 */
#include "ui/editor/TilePane.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QLayout>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <map>

#include "controller/MosaroController.h"
#include "model/LayoutSolver.h"
#include "model/SplitBlocker.h"
#include "model/WindowTitle.h"
#include "model/ZoneNode.h"
#include "strings/CurrentTexts.h"
#include "ui/editor/SliderRow.h"
#include "ui/kit/AppIcon.h"
#include "ui/kit/GlyphIcon.h"
#include "ui/kit/MenuField.h"
#include "ui/kit/NumberInput.h"
#include "ui/kit/PresetDrawing.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/Section.h"
#include "ui/kit/SegmentedChoice.h"
#include "ui/kit/SettingsRow.h"
#include "ui/kit/Sheet.h"
#include "ui/kit/TextLabel.h"
#include "ui/views/ControllerData.h"
#include "ui/views/ControllerView.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui {
namespace {

using kit::Glyph;
using kit::Role;

std::string rounded(double value) { return std::to_string(std::lround(value)); }

kit::TextLabel* smallNote(QWidget* parent, double lineHeight = 1.3) {
  auto* label = new kit::TextLabel({}, {11, kit::Weight::regular, lineHeight}, Role::textSecondary, parent);
  label->setMaxLines(0);
  return label;
}

// A window row: a settings row whose hover rings the matching windows. A row that goes while hovered
// clears the rings, since no leave event reaches a deleted widget.
class WindowRow : public kit::SettingsRow {
 public:
  WindowRow(MosaroController& controller, std::string bundle, std::optional<std::string> piece, QWidget* parent)
      : kit::SettingsRow({}, parent), controller_(controller), bundle_(std::move(bundle)), piece_(std::move(piece)) {
    // A window title can be any length; one line keeps the rows of the list alike.
    setTitleLines(1);
    // Both glyphs share the one trailing place: the first shows while the row is hovered, the
    // check while the row is the selected one.
    auto* trailing = new QWidget(this);
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    highlighted_ = new kit::GlyphIcon(Glyph::templateGlyph, 13, trailing);
    highlighted_->setColorRole(Role::accent);
    highlighted_->setToolTip(q(texts().highlightedOnScreen()));
    highlighted_->hide();
    row->addWidget(highlighted_);
    check_ = new kit::GlyphIcon(Glyph::check, 13, trailing);
    check_->setColorRole(Role::accent);
    row->addWidget(check_);
    setTrailing(trailing);
  }
  ~WindowRow() override {
    // Only a row that still rings clears the highlight; otherwise deleting an old row would put
    // out the rings another row has just asked for.
    if (ringing_) controller_.highlightWindows(std::nullopt, std::nullopt);
  }
  void setModel(const WindowRowModel& model, Tap onTap) {
    setTitle(q(model.label));
    setNote(q(model.status));
    check_->setVisible(model.selected);
    setOnTap(std::move(onTap));
  }

 protected:
  void enterEvent(QEnterEvent* event) override {
    kit::SettingsRow::enterEvent(event);
    ringing_ = true;
    highlighted_->show();
    controller_.highlightWindows(bundle_, piece_);
  }
  void leaveEvent(QEvent* event) override {
    kit::SettingsRow::leaveEvent(event);
    stopRinging();
  }
  void hideEvent(QHideEvent* event) override {
    // Hiding ends the rings just as leaving does. When both events arrive, ringing_ lets only the
    // first one reach the controller.
    kit::SettingsRow::hideEvent(event);
    stopRinging();
  }

 private:
  void stopRinging() {
    highlighted_->hide();
    if (!ringing_) return;
    ringing_ = false;
    controller_.highlightWindows(std::nullopt, std::nullopt);
  }

  MosaroController& controller_;
  std::string bundle_;
  // Empty in the row that stands for any window of the application; the highlight is then asked
  // for by bundle alone.
  std::optional<std::string> piece_;
  kit::GlyphIcon* highlighted_;
  kit::GlyphIcon* check_;
  // True from entering until leaving or hiding, that is, while the controller's highlight is owed
  // to this row.
  bool ringing_ = false;
};

}  // namespace

// --- what the inspector shows ---

std::vector<std::string> titlePieces(MosaroController& c, const std::string& bundle) {
  const std::string name = c.appName(bundle);
  std::vector<std::string> pieces;
  for (const WindowInfo& window : c.windows) {
    if (window.bundle != bundle) continue;
    std::string piece = windowTitlePiece(window.title, name);
    // Windows without a piece are skipped and equal pieces count once, in the order of the
    // controller's windows: A, B, A gives A, B.
    if (piece.empty() || std::find(pieces.begin(), pieces.end(), piece) != pieces.end()) continue;
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

bool windowListShown(MosaroController& c, const Layout& preset, const ZoneNode& zone, const std::string& bundle) {
  // A title already chosen keeps the list in view even when no window of the application is open,
  // so that the choice can still be seen and taken back.
  if (zone.titles.contains(bundle)) return true;
  // Two different pieces are the least that leaves something to choose between.
  if (titlePieces(c, bundle).size() >= 2) return true;
  int zones = 0;
  for (const ZonePtr& other : preset.zones()) {
    if (std::find(other->apps.begin(), other->apps.end(), bundle) != other->apps.end()) ++zones;
  }
  // An application in several zones needs the list even with a single window, since the question
  // is then which zone takes it.
  return zones > 1;
}

std::vector<WindowRowModel> windowRows(MosaroController& c, const Layout& preset, const ZoneNode& zone,
                                       const std::string& bundle) {
  const Texts& t = texts();
  // An empty optional means the zone has no title set for this application, which is kept apart
  // from a title that is set.
  const std::optional<std::string> filter =
      zone.titles.contains(bundle) ? std::optional<std::string>(zone.titleFor(bundle)) : std::nullopt;
  std::vector<std::string> pieces = titlePieces(c, bundle);
  // The chosen piece gets a row even when no open window carries it now; without it no row would
  // appear selected.
  if (filter && std::find(pieces.begin(), pieces.end(), *filter) == pieces.end()) pieces.push_back(*filter);
  std::vector<WindowRowModel> rows;
  for (const std::string& piece : pieces) {
    // The status starts as not in the preset and is replaced below when this zone or another one
    // holds the piece. Comparing with an empty filter is false, so then no piece is selected.
    WindowRowModel row{piece, piece, t.notInPreset(), filter == piece};
    if (row.selected) {
      row.status = t.inThisTile();
    } else {
      for (const ZonePtr& other : preset.zones()) {
        // Only a zone that names this very piece counts; one that holds the application without a
        // title does not claim it.
        if (other->id == zone.id || !other->titles.contains(bundle) || other->titleFor(bundle) != piece) continue;
        std::string names;
        for (const std::string& app : other->apps) names += (names.empty() ? "" : ", ") + c.appName(app);
        row.status = t.inOtherTile(names);
        // The first zone found gives the status, so a piece named in two other zones tells of the
        // earlier one.
        break;
      }
    }
    rows.push_back(std::move(row));
  }
  // This last row is added in every case and has no piece; it is selected when the zone has no
  // title set. The result is therefore never empty, and syncWindowLists() subtracts this row when
  // it counts windows.
  rows.push_back({std::nullopt, t.anyWindowOf(c.appName(bundle)), t.inTurn(), !filter});
  return rows;
}

std::string sizeLine(const MosaroConfig& config, const std::string& bundle) {
  const Texts& t = texts();
  std::vector<std::string> parts;
  if (const MinSize* min = config.minSizes.find(bundle)) {
    // A side that is not above 0 is unknown: a minimum of 400 by 0 is told as 400 and "?".
    parts.push_back(t.minSize(min->w > 0 ? rounded(min->w) : "?", min->h > 0 ? rounded(min->h) : "?"));
  } else {
    parts.push_back(t.minUnknown());
  }
  // A maximum without a limit on either side is left out altogether; with one limit, the free side
  // reads as ∞.
  if (const MaxSize* max = config.maxSizes.find(bundle); max && (max->w > 0 || max->h > 0)) {
    parts.push_back(t.maxSize(max->w > 0 ? rounded(max->w) : "∞", max->h > 0 ? rounded(max->h) : "∞"));
  }
  if (const WindowSteps* steps = config.steps.find(bundle); steps && !steps->empty()) {
    // A side without a step of its own is worded as any step, so one stepped side is enough for
    // this part to appear.
    parts.push_back(t.stepSize(steps->w() ? rounded(steps->w()->step) : t.anyStep(),
                               steps->h() ? rounded(steps->h()->step) : t.anyStep()));
  }
  // The minimum part, known or not, is present in every case, so the line is never empty; the dots
  // stand only between parts.
  std::string line;
  for (const std::string& part : parts) line += (line.empty() ? "" : " · ") + part;
  return line;
}

double snapStackPosition(double value) {
  // The start, the middle and the end attract within 0.04: 0.47 becomes 0.5, while 0.45 stays. The
  // marks are 0.5 apart, so at most one of them can match.
  for (const double mark : {0.0, 0.5, 1.0}) {
    if (std::abs(value - mark) <= 0.04) return mark;
  }
  return value;
}

// --- window list ---

WindowList::WindowList(ControllerView& view, QWidget* parent) : QWidget(parent), view_(view) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  section_ = new kit::Section({}, nullptr, nullptr, this);
  column->addWidget(section_);
}

WindowList::~WindowList() = default;

QString WindowList::title() const { return section_->title(); }

// Before the first setContent() the section has no content, and the result is empty.
std::vector<QWidget*> WindowList::rowWidgets() const {
  auto* group = section_->content() ? section_->content()->findChild<kit::SettingsGroup*>() : nullptr;
  return group ? group->rows() : std::vector<QWidget*>{};
}

void WindowList::setContent(const std::string& bundle, const std::string& title, std::vector<WindowRowModel> rows,
                            std::function<void(const std::optional<std::string>&)> onPick) {
  bundle_ = bundle;
  section_->setTitle(q(title));
  // Replaced before the early return below: rows that are kept must call the newest callback, not
  // the one they were made with.
  onPick_ = std::move(onPick);
  // Equal rows keep their widgets, so a sync that changes nothing here does not end a hover or
  // drop its rings.
  if (rows == models_ && section_->content()) return;
  models_ = std::move(rows);
  // Made again only when what the rows say changed; a row that goes while hovered clears the rings.
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  std::vector<QWidget*> rowWidgets;
  for (const WindowRowModel& model : models_) {
    auto* row = new WindowRow(view_.controller(), bundle_, model.piece, nullptr);
    // The row goes through onPick_ at the time of the tap instead of holding a copy, which is what
    // lets kept rows follow a new callback. The piece is copied, since models_ may be replaced
    // later.
    row->setModel(model, [this, piece = model.piece] {
      if (onPick_) onPick_(piece);
    });
    rowWidgets.push_back(row);
  }
  column->addWidget(new kit::SettingsGroup(rowWidgets, content));
  // One row alone is the row for any window; the hint about hovering is worth its space only when
  // there are pieces to tell apart.
  if (models_.size() > 1) {
    kit::TextLabel* hint = smallNote(content);
    hint->setText(q(texts().hoverToHighlight()));
    column->addWidget(hint);
  }
  section_->setContent(content);
}

// --- application row ---

class AppRow::Parts {
 public:
  // Plain pointers: the widgets are made with the row as their parent, and this class deletes none
  // of them.
  kit::AppIcon* icon;
  kit::TextLabel* name;
  kit::TextLabel* sizes;
  kit::Link* measure;
  kit::Link* reset;
  kit::Pressable* removeButton;
};

namespace {

// Its items left to right, `spacing` apart, starting a new line where the next would not fit, and an
// item wider than the row as wide as the row: the links of an application row stand side by side where
// they fit and wrap where not (in Russian), instead of widening the whole inspector past its edge.
class WrappingRow final : public QLayout {
 public:
  explicit WrappingRow(int spacing) : spacing_(spacing) { setContentsMargins(0, 0, 0, 0); }
  // A QLayout subclass has to delete its own items, as the base class does not know where they are
  // kept. The call is qualified because a destructor does not dispatch to a further subclass.
  ~WrappingRow() override {
    while (QLayoutItem* item = WrappingRow::takeAt(0)) delete item;
  }

  void addItem(QLayoutItem* item) override { items_.push_back(item); }
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override {
    // Qt walks a layout by raising the index until it gets null, so an index past the end is an
    // ordinary question and not an error.
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
  }
  QLayoutItem* takeAt(int index) override {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    // The item leaves the list but is not deleted: by Qt's rule the caller of takeAt() owns it
    // from here on.
    items_.erase(items_.begin() + index);
    return item;
  }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  // The same pass as the real placement, only without moving anything, so the height promised and
  // the height used cannot differ.
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  // Items narrower than their line wrap themselves, so the row asks for no width of its own.
  QSize minimumSize() const override { return {0, heightForWidth(0)}; }
  // The size with all items on one line: widths of 60 and 80 with a spacing of 6 ask for 146.
  // Hidden items add neither width nor spacing.
  QSize sizeHint() const override {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
      if (item->isEmpty()) continue;
      const QSize size = item->sizeHint();
      width += (width > 0 ? spacing_ : 0) + size.width();
      height = std::max(height, size.height());
    }
    return {width, height};
  }
  // The base class stores the rectangle that geometry() returns; the items are placed by
  // arrange().
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    arrange(rect, true);
  }

 private:
  static constexpr int kLineGap = 2;

  // The height the items take in `rect`'s width; placed there when `place` is set.
  int arrange(const QRect& rect, bool place) const {
    int x = rect.x();
    int y = rect.y();
    int line = 0;
    for (QLayoutItem* item : items_) {
      // The item of a hidden widget is empty, so the hidden Reset link leaves no gap.
      if (item->isEmpty()) continue;
      QSize size = item->sizeHint();
      // An item wider than the whole row is cut to the row's width and, where it can wrap its
      // text, asked for the height it needs at that width.
      if (size.width() > rect.width()) {
        size.setWidth(std::max(rect.width(), 0));
        if (item->hasHeightForWidth()) size.setHeight(item->heightForWidth(size.width()));
      }
      // The first item of a line never wraps, or one as wide as the row would leave an empty line
      // above it. In a width of 100 with spacing 6, items of 60 and 50 by 16 break: 66 + 50 is
      // over 100, so the second goes to y = 18 and the height is 34.
      if (x > rect.x() && x + size.width() > rect.x() + rect.width()) {
        x = rect.x();
        y += line + kLineGap;
        line = 0;
      }
      if (place) item->setGeometry(QRect(QPoint(x, y), size));
      x += size.width() + spacing_;
      line = std::max(line, size.height());
    }
    // The last line is not yet part of y, so its height is added here; without items the result is
    // 0.
    return y + line - rect.y();
  }

  std::vector<QLayoutItem*> items_;
  int spacing_;
};

// The small close glyph that removes the application from the zone.
class GlyphButton : public kit::Pressable {
 public:
  explicit GlyphButton(QWidget* parent) : kit::Pressable(parent) { setFixedSize(22, 22); }

 protected:
  void paintContent(QPainter& painter, bool, bool) override {
    kit::paintGlyph(painter, Glyph::close, QPointF(6, 6), 10, kit::Palette::current()[Role::textSecondary]);
  }
};

}  // namespace

AppRow::AppRow(ControllerView& view, QWidget* parent) : QWidget(parent), view_(view), parts_(std::make_unique<Parts>()) {
  auto* row = new QHBoxLayout(this);
  // The links at the bottom carry room for their focus rings inside them, so the margin below is
  // smaller by that much and the row looks evenly padded.
  row->setContentsMargins(12, 8, 8, 8 - kit::Pressable::kFocusRingRoom);
  row->setSpacing(10);
  parts_->icon = new kit::AppIcon(&view.data(), {}, 22, this);
  row->addWidget(parts_->icon, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout();
  column->setSpacing(2);
  parts_->name = new kit::TextLabel({}, {13}, Role::text, this);
  column->addWidget(parts_->name);
  parts_->sizes = new kit::TextLabel({}, {11}, Role::textSecondary, this);
  parts_->sizes->setMaxLines(0);
  column->addWidget(parts_->sizes);
  // The links keep room for their focus rings inside: the gaps give it back.
  auto* links = new WrappingRow(10 - 2 * kit::Pressable::kFocusRingRoom);
  parts_->measure = new kit::Link({}, {}, this);
  links->addWidget(parts_->measure);
  parts_->reset = new kit::Link({}, {}, this);
  links->addWidget(parts_->reset);
  column->addLayout(links);
  row->addLayout(column, 1);
  parts_->removeButton = new GlyphButton(this);
  row->addWidget(parts_->removeButton, 0, Qt::AlignTop);
}

AppRow::~AppRow() = default;

QString AppRow::sizeText() const { return parts_->sizes->text(); }
QWidget* AppRow::measureLink() const { return parts_->measure; }
// isHidden() asks for the link's own state, so the answer is right even while the inspector itself
// is not on screen.
QWidget* AppRow::resetLink() const { return parts_->reset->isHidden() ? nullptr : parts_->reset; }
QWidget* AppRow::removeButton() const { return parts_->removeButton; }

// Runs again for the same row at every sync, so it sets every text and callback anew. Both
// callbacks are fixed to one application by the caller, and measure() reads bundle_ at the tap.
void AppRow::setContent(const std::string& bundle, const std::string& name, const std::string& sizes, bool hasPlace,
                        std::function<void()> onResetPlace, std::function<void()> onRemove) {
  const Texts& t = texts();
  bundle_ = bundle;
  parts_->icon->setBundle(bundle);
  parts_->name->setText(q(name));
  // Each application's row has its own Measure and Remove: the row's name tells whose they are.
  setAccessibleName(q(name));
  parts_->sizes->setText(q(sizes));
  parts_->measure->setLabel(q(t.measure()));
  parts_->measure->setToolTip(q(t.measureNote()));
  parts_->measure->setOnTap(view_.act([this] { measure(); }));
  parts_->reset->setLabel(q(t.resetOwnSize()));
  parts_->reset->setOnTap(view_.act(std::move(onResetPlace)));
  // There is something to reset only while the zone holds a place for the application.
  parts_->reset->setVisible(hasPlace);
  parts_->removeButton->setToolTip(q(t.removeFromTile()));
  parts_->removeButton->setAccessibleLabel(q(t.removeFromTile()));
  parts_->removeButton->setOnTap(view_.act(std::move(onRemove)));
}

void AppRow::measure() {
  MosaroController& c = view_.controller();
  // The answer may come after the row is deleted or given other content, so the callback holds a
  // guarded pointer and its own copy of the bundle.
  QPointer<AppRow> self(this);
  const std::string bundle = bundle_;
  c.measureSize(bundle).then([self, bundle](const MeasureResult& result) {
    // Told only while the row still shows: the inspector may have moved on meanwhile.
    if (result == MeasureResult::done || !self || !self->isVisible()) return;
    self->view_.runGuarded([&] {
      MosaroController& controller = self->view_.controller();
      const Texts& t = texts();
      const std::string name = controller.appName(bundle);
      std::string message;
      std::vector<kit::AlertButton> buttons;
      switch (result) {
        case MeasureResult::noAccess:
          message = t.measureNoAccess();
          // Only missing access offers a second button; its id is what the answer is compared with
          // below.
          buttons.push_back({QStringLiteral("allow"), q(t.allow()), kit::ButtonKind::primary});
          break;
        case MeasureResult::noWindow: message = t.measureNoWindow(name); break;
        case MeasureResult::failed:
        // A finished measurement has returned before this point; its case only keeps the switch
        // complete.
        case MeasureResult::done: message = t.measureFailed(name); break;
      }
      buttons.push_back({QStringLiteral("ok"), q(t.ok()), kit::ButtonKind::secondary});
      ControllerView* view = &self->view_;
      // The alert can stay open longer than the row lives, so its answer depends on the view and
      // not on self.
      QPointer<ControllerView> alive(view);
      kit::showAlert(self, q(message), {}, std::move(buttons)).then([alive](const Pending<std::optional<QString>>& done) {
        // An alert closed without a choice gives an empty optional, which is unequal to any id and
        // ends here as well.
        if (!alive || done.get() != QStringLiteral("allow")) return;
        alive->runGuarded([&] { alive->controller().requestAccess(); });
      });
    });
  });
}

// --- inspector ---

TileInspector::TileInspector(ControllerView& view, TileEdits edits, std::string presetId, std::string zoneId,
                             QWidget* parent)
    : Inspector(view, std::move(presetId), parent), edits_(std::move(edits)), zoneId_(std::move(zoneId)) {
  setObjectName(QStringLiteral("TileInspector"));
  QWidget* content = widget();
  QVBoxLayout* col = column();

  back_ = new kit::PushButton({}, view.act([this] { edits_.close(); }), kit::ButtonKind::quiet, content);
  back_->setCompact(true);
  col->addWidget(back_, 0, Qt::AlignLeft);
  col->addSpacing(6);
  auto* headingRow = new QHBoxLayout();
  headingRow->setSpacing(8);
  headingIcon_ = new kit::AppIcon(&view.data(), {}, 22, content);
  headingRow->addWidget(headingIcon_);
  heading_ = new kit::TextLabel({}, {15, kit::Weight::semibold}, Role::text, content);
  heading_->setHeading(true);
  headingRow->addWidget(heading_, 1);
  col->addLayout(headingRow);

  windowListsBox_ = new QWidget(content);
  auto* lists = new QVBoxLayout(windowListsBox_);
  lists->setContentsMargins(0, 0, 0, 0);
  lists->setSpacing(0);
  windowLists_ = std::make_unique<KeyedChildren<WindowList>>(lists, 0);
  col->addWidget(windowListsBox_);

  appsBox_ = new QWidget(content);
  auto* appColumn = new QVBoxLayout(appsBox_);
  appColumn->setContentsMargins(0, 0, 0, 0);
  appColumn->setSpacing(0);
  noApps_ = new kit::TextLabel({}, {13}, Role::textSecondary, appsBox_);
  noApps_->setMaxLines(0);
  appColumn->addWidget(noApps_);
  appGroup_ = new kit::SettingsGroup({}, appsBox_);
  appColumn->addWidget(appGroup_);
  add_ = new kit::PushButton({}, {}, kit::ButtonKind::plain);
  add_->setCompact(true);
  add_->setObjectName(QStringLiteral("addApp"));
  appsSection_ = new kit::Section({}, appsBox_, add_, content);
  col->addWidget(appsSection_);

  auto* sizes = new QWidget(content);
  auto* sizeRow = new QHBoxLayout(sizes);
  sizeRow->setContentsMargins(0, 0, 0, 0);
  sizeRow->setSpacing(0);
  width_ = new kit::NumberInput(0, {}, 0, 72, {}, sizes);
  width_->setObjectName(QStringLiteral("zoneWidth"));
  sizeRow->addWidget(width_);
  sizeRow->addSpacing(6);
  sizeRow->addWidget(new kit::TextLabel(QStringLiteral("×"), {13}, Role::textSecondary, sizes));
  sizeRow->addSpacing(6);
  height_ = new kit::NumberInput(0, {}, 0, 72, {}, sizes);
  height_->setObjectName(QStringLiteral("zoneHeight"));
  sizeRow->addWidget(height_);
  sizeRow->addSpacing(6);
  sizeRow->addWidget(new kit::TextLabel(QStringLiteral("pt"), {13}, Role::textSecondary, sizes));
  sizeRow->addStretch(1);
  sizeSection_ = new kit::Section({}, sizes, nullptr, content);
  col->addWidget(sizeSection_);

  auto* splits = new QWidget(content);
  auto* splitColumn = new QVBoxLayout(splits);
  splitColumn->setContentsMargins(0, 0, 0, 0);
  splitColumn->setSpacing(6);
  splitRow_ = new kit::PushButton({}, {}, kit::ButtonKind::secondary, splits);
  splitColumn_ = new kit::PushButton({}, {}, kit::ButtonKind::secondary, splits);
  for (kit::PushButton* button : {splitRow_, splitColumn_}) {
    button->setCompact(true);
    button->setExpand(true);
    splitColumn->addWidget(button);
  }
  // The glyphs seem crossed but are not: splitting along a row puts the parts left and right,
  // which looks like columns, and splitting along a column puts them one above the other.
  splitRow_->setGlyph(Glyph::splitColumns);
  splitColumn_->setGlyph(Glyph::splitRows);
  splitSection_ = new kit::Section({}, splits, nullptr, content);
  col->addWidget(splitSection_);

  auto* stacking = new QWidget(content);
  auto* stackColumn = new QVBoxLayout(stacking);
  stackColumn->setContentsMargins(0, 0, 0, 0);
  stackColumn->setSpacing(0);
  stack_ = new kit::SegmentedChoice<bool>({}, true, {}, true, {}, stacking);
  stack_->setObjectName(QStringLiteral("severalWindows"));
  stackColumn->addWidget(stack_);
  stackDetails_ = new QWidget(stacking);
  auto* details = new QVBoxLayout(stackDetails_);
  details->setContentsMargins(0, 8, 0, 0);
  details->setSpacing(6);
  side_ = new kit::MenuField<StackSide>(StackSide::automatic, {}, {}, stackDetails_);
  side_->setObjectName(QStringLiteral("stackSide"));
  details->addWidget(side_);
  auto* along = new QHBoxLayout();
  along->setSpacing(10);
  alongEdge_ = new kit::TextLabel({}, {11}, Role::textSecondary, stackDetails_);
  along->addWidget(alongEdge_);
  // A share of the edge from 0 to 1, without steps; the pull towards the ends and the middle is
  // added by the callback set in refresh().
  position_ = new InspectorSlider(0, 1, 0, stackDetails_);
  position_->setObjectName(QStringLiteral("stackPosition"));
  along->addWidget(position_, 1);
  details->addLayout(along);
  stackColumn->addWidget(stackDetails_);
  stackColumn->addSpacing(6);
  stackNote_ = smallNote(stacking, 1.35);
  stackColumn->addWidget(stackNote_);
  stackSection_ = new kit::Section({}, stacking, nullptr, content);
  col->addWidget(stackSection_);

  col->addSpacing(18);
  delete_ = new kit::PushButton({}, {}, kit::ButtonKind::danger, content);
  delete_->setCompact(true);
  delete_->setObjectName(QStringLiteral("deleteTile"));
  col->addWidget(delete_, 0, Qt::AlignLeft);
  col->addStretch(1);
  // The widgets above are made without texts, values or most of their callbacks, and this fills
  // them in. It must come last, as it touches them all. Called from the constructor, it runs this
  // class's own version.
  refresh();
}

TileInspector::~TileInspector() = default;

ZoneNode* TileInspector::zone() const {
  // Looked up anew at each call, as the preset may change between events. The result is null when
  // the preset is gone, the id is not found or the node is not a zone. The pointer does not keep
  // the node alive, so use it at once and do not store it.
  Layout* shown = preset();
  const NodePtr node = shown ? shown->find(zoneId_) : nullptr;
  return dynamic_cast<ZoneNode*>(node.get());
}

void TileInspector::edit(const std::function<bool(ZoneNode&)>& change) {
  view_.runGuarded([&] {
    ZoneNode* z = zone();
    // The change tells whether it altered anything. A drag over 0.47, 0.49 and 0.52 snaps to 0.5
    // each time, so only the first of them is announced.
    if (!z || !change(*z)) return;
    edits_.changed();
  });
}

std::vector<WindowList*> TileInspector::windowLists() const {
  std::vector<WindowList*> out;
  for (QObject* child : windowListsBox_->children()) {
    if (auto* list = dynamic_cast<WindowList*>(child); list && !list->isHidden()) out.push_back(list);
  }
  return out;
}

std::vector<AppRow*> TileInspector::appRows() const {
  std::vector<AppRow*> out;
  // The cast holds because syncApps() fills the group with AppRow widgets only.
  for (QWidget* widget : appGroup_->rows()) out.push_back(static_cast<AppRow*>(widget));
  return out;
}

void TileInspector::refresh() {
  Layout* shown = preset();
  ZoneNode* z = zone();
  // With the preset or the zone gone, the widgets keep what they last showed.
  if (!shown || !z) return;
  MosaroController& c = view_.controller();
  const Texts& t = texts();

  back_->setLabel(q("‹ " + t.wholePreset()));
  back_->setAccessibleLabel(q(t.wholePreset()));
  headingIcon_->setVisible(!z->apps.empty());
  // The first application lends the tile its icon and its name; an empty tile has a plain heading
  // and no icon.
  if (!z->apps.empty()) headingIcon_->setBundle(z->apps.front());
  heading_->setText(q(z->apps.empty() ? t.tile() : t.tile() + " «" + c.appName(z->apps.front()) + "»"));

  syncWindowLists(*shown, *z);
  syncApps(*z);

  const Bounds area = kit::layoutScreenArea(view_.data(), *shown);
  sizeSection_->setTitle(q(t.size()));
  // Both fields stand under one title: a screen reader needs the axis to tell them apart.
  width_->setAccessibleLabel(q(t.tileWidth()));
  height_->setAccessibleLabel(q(t.tileHeight()));
  syncSize();
  // Makes the submit handler for one axis. It goes by axis and id and keeps no zone pointer, since
  // the tree may have changed by the time a size is submitted.
  const auto resize = [this](SplitAxis axis) {
    return [this, axis](double size) {
      view_.runGuarded([&] {
        edits_.resize(axis, size);
        // At once, so that the field's own reset after the submission shows the size it now has and a
        // focus loss that follows submits nothing more.
        syncSize();
      });
    };
  };
  // A row lays its parts side by side, so the width is the size along SplitAxis::row and the
  // height the one along SplitAxis::column.
  width_->setOnSubmit(resize(SplitAxis::row));
  height_->setOnSubmit(resize(SplitAxis::column));

  splitSection_->setTitle(q(t.split()));
  const ZoneMinimumFn minimum = c.zoneMinimumFn();
  for (const auto& [button, axis, label] :
       {std::tuple{splitRow_, SplitAxis::row, t.leftAndRight()}, std::tuple{splitColumn_, SplitAxis::column, t.topAndBottom()}}) {
    button->setLabel(q(label));
    button->setAccessibleLabel(q(label));
    // Asked again at each refresh, since a resize or another application can make a split possible
    // or rule it out. The answer is the reason in words, or nothing when the split can be made.
    const std::optional<std::string> blocker = splitBlocker(*shown, area, zoneId_, axis, minimum);
    button->setToolTip(blocker ? q(*blocker) : QString());
    if (blocker) {
      // A blocked button loses its callback and shows the reason as its tooltip. Clearing it
      // matters, because the button may still hold the callback from an earlier refresh.
      button->setOnPressed({});
    } else {
      // The axis is captured under a new name because a structured binding cannot be captured
      // directly before C++20; the copy also outlives this loop.
      button->setOnPressed(view_.act([this, axis = axis] { edits_.split(axis); }));
    }
  }

  stackSection_->setTitle(q(t.severalWindows()));
  stack_->setItems({{true, q(t.asTabs())}, {false, q(t.sideBySide())}});
  stack_->setValue(z->stack);
  // The callbacks find the zone again through edit() instead of capturing z, which may be gone by
  // the time they run.
  stack_->setOnChanged([this](const bool& stack) { edit([&](ZoneNode& target) { return assign(target.stack, stack); }); });
  // Side and position matter only while the windows are stacked as tabs.
  stackDetails_->setVisible(z->stack);
  kit::MenuField<StackSide>::Items sides;
  for (const StackSide side : {StackSide::automatic, StackSide::top, StackSide::bottom, StackSide::left, StackSide::right}) {
    sides.emplace_back(side, q(title(side)));
  }
  side_->setItems(std::move(sides));
  side_->setAccessibleLabel(q(t.severalWindows()));
  side_->setValue(z->stackSide);
  side_->setOnChanged([this](const StackSide& side) { edit([&](ZoneNode& target) { return assign(target.stackSide, side); }); });
  alongEdge_->setText(q(t.alongEdge()));
  position_->setAccessibleLabel(q(t.alongEdge()));
  position_->setValue(z->stackPosition);
  position_->setOnMoved([this](double value) {
    // The slider reports the raw value, and the snapped one goes into the zone. The thumb follows
    // when a refresh reads the zone back, so it settles on the mark and not under the pointer.
    const double position = snapStackPosition(value);
    edit([&](ZoneNode& target) { return assign(target.stackPosition, position); });
  });
  stackNote_->setText(q(z->stack ? t.tabsNote() : t.sideBySideNote()));

  delete_->setLabel(q(t.deleteTile()));
  delete_->setAccessibleLabel(q(t.deleteTile()));
  // A root that is itself a zone means the preset has this one tile, and deleting it would leave
  // no tile; the button then has no callback.
  const bool single = std::dynamic_pointer_cast<ZoneNode>(shown->root) != nullptr;
  if (single) {
    delete_->setOnPressed({});
  } else {
    delete_->setOnPressed(view_.act([this] { edits_.deleteZone(); }));
  }
}

// Kept apart from refresh() because a submitted size needs it at once, without the rest of the
// inspector being synced.
void TileInspector::syncSize() {
  const Layout* shown = preset();
  if (!shown || !shown->root) return;
  const Bounds area = kit::layoutScreenArea(view_.data(), *shown);
  // The size is not read from the zone: the whole tree is laid out in the screen area with the
  // preset's gap, and this zone's rectangle is picked out by id.
  const OrderedMap<Bounds> rects = nodeRects(*shown->root, area, shown->gap);
  const Bounds* rect = rects.find(zoneId_);
  // The limits go first, so that the new values meet the present screen area and not the one
  // before it.
  width_->setMaximum(area.w);
  height_->setMaximum(area.h);
  width_->setValue(rect ? rect->w : 0);
  height_->setValue(rect ? rect->h : 0);
}

void TileInspector::syncWindowLists(const Layout& shown, const ZoneNode& z) {
  MosaroController& c = view_.controller();
  std::vector<std::string> keys;
  for (const std::string& bundle : z.apps) {
    if (windowListShown(c, shown, z, bundle)) keys.push_back(bundle);
  }
  // The lists come back in the order of the keys, so lists[i] below belongs to keys[i].
  const std::vector<WindowList*> lists =
      windowLists_->sync(keys, [this](const std::string&) { return new WindowList(view_, windowListsBox_); });
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string& bundle = keys[i];
    std::vector<WindowRowModel> rows = windowRows(c, shown, z, bundle);
    // The row for any window is not a window: two pieces make three rows and a count of 2.
    const int pieces = static_cast<int>(rows.size()) - 1;
    // With a single application the heading of the inspector already names it, so the list's title
    // gives only the count.
    const std::string title = z.apps.size() <= 1 ? texts().windowOpen(pieces) : texts().windowsOf(c.appName(bundle), pieces);
    // The bundle is captured by value, as the keys end with this function while the callback stays
    // with the list.
    lists[i]->setContent(bundle, title, std::move(rows), [this, bundle](const std::optional<std::string>& piece) {
      edit([&](ZoneNode& target) {
        // The row without a piece removes the title; erase() tells whether there was one, so
        // picking it twice is no second change.
        if (!piece) return target.titles.erase(bundle);
        // Picking the piece that is already set changes nothing and must not be announced as an
        // edit.
        if (target.titles.contains(bundle) && target.titleFor(bundle) == *piece) return false;
        target.titles.set(bundle, *piece);
        return true;
      });
    });
  }
}

void TileInspector::syncApps(const ZoneNode& z) {
  MosaroController& c = view_.controller();
  const Texts& t = texts();
  appsSection_->setTitle(q(t.apps()));
  add_->setLabel(q("+ " + t.add()));
  add_->setAccessibleLabel(q(t.add()));
  add_->setOnPressed(view_.act([this] { edits_.addApp(zoneId_); }));
  noApps_->setText(q(t.noAppsYet()));
  noApps_->setVisible(z.apps.empty());
  // Rows kept by application; the group deletes those it no longer holds.
  std::map<std::string, QPointer<AppRow>> kept;
  std::vector<QWidget*> rows;
  for (const std::string& bundle : z.apps) {
    const auto found = appRows_.find(bundle);
    // The pointer is guarded because the group may have deleted the row; a null one is treated
    // like a new application and gets a new row.
    AppRow* row = found != appRows_.end() && found->second ? found->second.data() : new AppRow(view_, appGroup_);
    kept[bundle] = row;
    rows.push_back(row);
    // The callbacks hold the bundle and not the row or the zone, so they stay right when rows are
    // reordered or the tree changes.
    row->setContent(
        bundle, c.appName(bundle), sizeLine(c.config, bundle), z.places.contains(bundle),
        [this, bundle] { edit([&](ZoneNode& target) { return target.places.erase(bundle); }); },
        [this, bundle] { edits_.removeApp(bundle); });
  }
  // Applications no longer in the zone drop out of the map here, and their rows go when the group
  // takes the new list below. The rows follow the order of the zone's applications.
  appRows_ = std::move(kept);
  appGroup_->setRows(std::move(rows));
  // The empty group gives way to the note about no applications; exactly one of the two is set to
  // show.
  appGroup_->setVisible(!z.apps.empty());
}

}  // namespace mosaro::ui
