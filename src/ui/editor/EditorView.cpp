/*
 * Builds the editor's content, a toolbar, a rail and a stack of pages, and brings it in line with
 * the controller on each sync. The constructor creates the widgets mostly without text or
 * callbacks; sync settles the page, preset, zone and tab choices, derives state_ from them and
 * then hands the parts their content. Choices made by the user are stored and followed by
 * requestSync, rather than written to the widgets. Menus and alerts finish later, so their
 * handlers hold the view through QPointer and find the preset again by id.
 */
#include "ui/editor/EditorView.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>

#include <array>
#include <unordered_map>
#include <utility>

#include "controller/MosaroController.h"
#include "model/LayoutTemplate.h"
#include "strings/CurrentTexts.h"
#include "ui/editor/EditorToolbar.h"
#include "ui/editor/LayoutEditor.h"
#include "ui/editor/PresetStrip.h"
#include "ui/editor/PresetTitle.h"
#include "ui/kit/ChoiceMenu.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PresetDrawing.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/RailItem.h"
#include "ui/kit/SegmentedChoice.h"
#include "ui/kit/Sheet.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/Theme.h"
#include "ui/views/ControllerData.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui {
namespace {

using kit::Glyph;
using kit::Palette;
using kit::Role;

// The rail's items in their order, with their glyphs and labels.
struct RailEntry {
  EditorPage page;
  Glyph glyph;
  // A member function rather than a text, so each sync reads the label from the texts then
  // current.
  std::string (Texts::*label)() const;
};
constexpr std::array<RailEntry, 5> kRail{{
    {EditorPage::spaces, Glyph::presets, &Texts::presets},
    {EditorPage::desktops, Glyph::desktops, &Texts::desktopsShort},
    {EditorPage::displays, Glyph::displays, &Texts::displays},
    {EditorPage::settings, Glyph::settings, &Texts::settings},
    {EditorPage::trash, Glyph::trash, &Texts::trash},
}};

// The rail's column: the surface colour with a line along its right edge.
class RailColumn : public QWidget {
 public:
  explicit RailColumn(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("EditorRail"));
    setFixedWidth(76);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const Palette& colors = Palette::current();
    painter.fillRect(rect(), colors[Role::surface]);
    painter.fillRect(QRect(width() - 1, 0, 1, height()), colors[Role::border]);
  }
};

// A gap is a widget instead of layout spacing so that it can be hidden along with the control it
// precedes.
QWidget* fixedGap(int width, QWidget* parent) {
  auto* gap = new QWidget(parent);
  gap->setFixedSize(width, 1);
  return gap;
}

// Where a page's view goes once the page is first shown; empty until then, or when the page has none.
QWidget* pageSlot(QWidget* parent) {
  auto* slot = new QWidget(parent);
  auto* fill = new QVBoxLayout(slot);
  fill->setContentsMargins(0, 0, 0, 0);
  return slot;
}

}  // namespace

EditorView::EditorView(MosaroController& controller, QWidget* parent) : ControllerView(controller, parent) {
  setObjectName(QStringLiteral("EditorView"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Must exist before buildToolbar, which fills its row and registers controls with it.
  toolbar_ = new EditorToolbar(*this, this);
  column->addWidget(toolbar_);
  buildToolbar();
  auto* below = new QHBoxLayout();
  below->setSpacing(0);
  below->addWidget(buildRail());
  pages_ = new QStackedWidget(this);
  pages_->addWidget(buildPresetsPage());
  // The stack's indexes are the values of EditorPage: Presets is 0 and each other page gets an
  // empty slot at its own value, which syncPages relies on to find it.
  for (int page = 1; page < static_cast<int>(pageViews_.size()); ++page) pages_->addWidget(pageSlot(pages_));
  below->addWidget(pages_, 1);
  column->addLayout(below, 1);
  kit::Theme::subscribe(this, [this] { QWidget::update(); });
}

EditorView::~EditorView() { releaseChildren(); }

// Lays out the row once, from the left: title area, desktop tabs, display tabs, templates button
// and apply button. The controls start without labels or callbacks, and syncToolbar and
// syncDesktopTabs decide what shows.
void EditorView::buildToolbar() {
  QHBoxLayout* row = toolbar_->row();
  titleArea_ = new QWidget(toolbar_);
  titleArea_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* title = new QHBoxLayout(titleArea_);
  title->setContentsMargins(0, 0, 0, 0);
  title->setSpacing(0);
  pageTitle_ = new kit::TextLabel({}, {15, kit::Weight::semibold}, Role::text, titleArea_);
  pageTitle_->setHeading(true);
  title->addWidget(pageTitle_, 1);
  presetTitle_ = std::make_unique<KeyedChildren<PresetTitle>>(title, 1, Qt::AlignVCenter);
  title->addStretch(1);
  toolbar_->setTitleArea(titleArea_);
  // Stretch 1 gives the spare width to the title area, which pushes the tabs and buttons to the
  // right.
  row->addWidget(titleArea_, 1);

  desktopTabsGap_ = fixedGap(16, toolbar_);
  row->addWidget(desktopTabsGap_);
  desktopTabs_ = new kit::SegmentedChoice<std::string>(
      {}, std::nullopt, {}, false,
      [this](const std::string& id) -> std::optional<Glyph> {
        // Looked up when the glyph is asked for, so syncDesktopTabs must fill desktopTabList_
        // before it sets the items; an id not in the list has no glyph.
        for (const DesktopTab& tab : desktopTabList_) {
          if (tab.id == id) return tab.glyph;
        }
        return std::nullopt;
      },
      toolbar_);
  desktopTabs_->setObjectName(QStringLiteral("desktopDisplayTabs"));
  row->addWidget(desktopTabs_, 0, Qt::AlignVCenter);

  tabsGap_ = fixedGap(16, toolbar_);
  row->addWidget(tabsGap_);
  tabs_ = new kit::SegmentedChoice<DisplayTarget>({}, std::nullopt, {}, false,
                                                  [](const DisplayTarget& target) -> std::optional<Glyph> {
                                                    return target == DisplayTarget::builtin ? Glyph::builtIn
                                                                                            : Glyph::monitor;
                                                  },
                                                  toolbar_);
  tabs_->setObjectName(QStringLiteral("displayTabs"));
  row->addWidget(tabs_, 0, Qt::AlignVCenter);
  templatesGap_ = fixedGap(12, toolbar_);
  row->addWidget(templatesGap_);
  templates_ = new kit::PushButton({}, {}, kit::ButtonKind::secondary, toolbar_);
  templates_->setCompact(true);
  row->addWidget(templates_, 0, Qt::AlignVCenter);
  applyGap_ = fixedGap(8, toolbar_);
  row->addWidget(applyGap_);
  apply_ = new kit::PushButton({}, {}, kit::ButtonKind::primary, toolbar_);
  apply_->setCompact(true);
  row->addWidget(apply_, 0, Qt::AlignVCenter);
  row->addStretch(0);
  // Registered once, when the view is built, and reported in this order; preset titles join behind
  // them as syncToolbar makes them. Hidden ones may stay registered, as the toolbar leaves them
  // out of its report.
  for (QWidget* control : {static_cast<QWidget*>(desktopTabs_), static_cast<QWidget*>(tabs_),
                           static_cast<QWidget*>(templates_), static_cast<QWidget*>(apply_)}) {
    toolbar_->registerControl(control);
  }
}

// Only the column is made here; syncRail fills it, because the trash item comes and goes.
QWidget* EditorView::buildRail() {
  auto* rail = new RailColumn(this);
  auto* items = new QVBoxLayout(rail);
  items->setContentsMargins(2, 14, 2, 14);
  items->setSpacing(4);
  items->addStretch(1);
  rail_ = std::make_unique<KeyedChildren<kit::RailItem>>(items, 0);
  return rail;
}

QWidget* EditorView::buildPresetsPage() {
  presetsPage_ = new QWidget();
  presetsPage_->setObjectName(QStringLiteral("PresetsPage"));
  auto* stack = new QVBoxLayout(presetsPage_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  // The preset pane and the empty state take the same place: syncPresetsPage shows one and hides
  // the other, according to whether there is a preset.
  presetPane_ = new QWidget(presetsPage_);
  auto* pane = new QVBoxLayout(presetPane_);
  pane->setContentsMargins(0, 0, 0, 0);
  pane->setSpacing(0);
  strip_ = new PresetStrip(&data(), presetPane_);
  layoutEditor_ = new LayoutEditor(*this, strip_, presetPane_);
  pane->addWidget(layoutEditor_, 1);
  stack->addWidget(presetPane_, 1);

  emptyState_ = new QWidget(presetsPage_);
  emptyState_->setObjectName(QStringLiteral("NoPresets"));
  auto* empty = new QVBoxLayout(emptyState_);
  empty->addStretch(1);
  emptyText_ = new kit::TextLabel({}, {13}, Role::textSecondary, emptyState_);
  emptyText_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  empty->addWidget(emptyText_);
  empty->addSpacing(12);
  createButton_ = new kit::PushButton({}, {}, kit::ButtonKind::primary, emptyState_);
  createButton_->setGlyph(Glyph::plus);
  empty->addWidget(createButton_, 0, Qt::AlignHCenter);
  empty->addStretch(1);
  stack->addWidget(emptyState_, 1);
  return presetsPage_;
}

PresetTitle* EditorView::presetTitle() const {
  // Null when state_ has no preset; otherwise the title is looked up by the preset's id, the key
  // syncToolbar gave it.
  return state_.preset ? presetTitle_->find(*state_.preset) : nullptr;
}

kit::RailItem* EditorView::railItem(EditorPage page) const { return rail_->find(editorPageName(page)); }

QWidget* EditorView::currentPage() const {
  if (page_ == EditorPage::spaces) return presetsPage_;
  // Null for a page that has not been shown yet, since syncPages makes the view on first showing.
  return pageViews_[static_cast<std::size_t>(page_)];
}

// --- sync ---

void EditorView::sync() {
  MosaroController& c = controller();
  // After the view was hidden by its parent the choices start over. This comes before the
  // controller's requests, so a page or preset they ask for still takes effect.
  if (std::exchange(afresh_, false)) {
    page_ = EditorPage::spaces;
    selectedPreset_.reset();
    selectedZone_.reset();
    handTab_.reset();
    chosenDesktopTab_.reset();
  }
  if (const std::optional<std::string> page = c.takeEditorPage()) {
    if (const std::optional<EditorPage> named = editorPageNamed(*page)) page_ = *named;
  }
  if (std::optional<std::string> id = c.takeEditorLayout()) {
    selectedPreset_ = std::move(id);
    // The zone belonged to the preset shown before, and dropping the hand-chosen tab lets the tab
    // follow the requested preset's kind.
    selectedZone_.reset();
    handTab_.reset();
  }
  // The steps below read state_, so it is derived once all choices are settled. syncDesktopTabs
  // has to come before syncPages, which passes on the display it picks.
  state_ = presetsPage(c, selectedPreset_, handTab_);
  syncToolbar();
  syncDesktopTabs();
  syncRail();
  syncPresetsPage();
  syncPages();
}

void EditorView::synced() { toolbar_->scheduleReport(); }

void EditorView::syncToolbar() {
  MosaroController& c = controller();
  const Texts& t = texts();
  const bool presets = page_ == EditorPage::spaces;
  // Null on the other pages as well, which hides the preset's title, the templates button and the
  // apply button there together.
  const Layout* preset = presets && state_.preset ? c.layoutById(*state_.preset) : nullptr;

  std::vector<std::string> titleKeys;
  if (preset) titleKeys.push_back(preset->id);
  // The list holds one id or none. Each title is made for one preset and keeps its id, so showing
  // another preset takes another title, which registers with the toolbar when it is made.
  const std::vector<PresetTitle*> titles = presetTitle_->sync(titleKeys, [this](const std::string& id) {
    auto* title = new PresetTitle(
        *this, id, [this](const std::string& presetId) { duplicatePreset(presetId); },
        [this](const std::string& presetId) { confirmDelete(presetId); }, titleArea_);
    title->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    toolbar_->registerControl(title);
    return title;
  });
  for (PresetTitle* title : titles) title->refresh();

  switch (page_) {
    case EditorPage::spaces: pageTitle_->setText(q(t.presets())); break;
    case EditorPage::desktops: pageTitle_->setText(q(t.desktops())); break;
    case EditorPage::displays: pageTitle_->setText(q(t.displays())); break;
    case EditorPage::settings: pageTitle_->setText(q(t.settings())); break;
    case EditorPage::trash: pageTitle_->setText(q(t.trash())); break;
  }
  pageTitle_->setVisible(!preset);

  const bool showTabs = presets && !state_.tabs.empty();
  if (showTabs) {
    kit::SegmentedChoice<DisplayTarget>::Items items;
    for (const DisplayTab& tab : state_.tabs) items.emplace_back(tab.target, q(tab.title));
    tabs_->setItems(std::move(items));
    tabs_->setValue(state_.tab);
    tabs_->setOnChanged(guarded([this](const DisplayTarget& tab) { chooseTab(tab); }));
  }
  tabsGap_->setVisible(showTabs);
  tabs_->setVisible(showTabs);

  templates_->setLabel(q(t.templates()));
  templates_->setAccessibleLabel(q(t.templates()));
  templates_->setGlyph(Glyph::templateGlyph);
  templates_->setOnPressed(act([this] { openTemplates(); }));
  apply_->setLabel(q(t.apply()));
  apply_->setAccessibleLabel(q(t.apply()));
  // The id is copied, not the pointer, because the preset may be gone from the list by the time
  // the button is pressed.
  if (preset) apply_->setOnPressed(act([&c, id = preset->id] { c.applyLayout(id); }));
  for (QWidget* part : {templatesGap_, static_cast<QWidget*>(templates_), applyGap_, static_cast<QWidget*>(apply_)}) {
    part->setVisible(preset != nullptr);
  }
  // The editor shows another preset than the one the templates menu was opened for (that one was
  // deleted, or another was chosen elsewhere): a template picked now would change nothing the user sees.
  if (templatesFor_ && (!preset || preset->id != *templatesFor_)) {
    // Cleared before the menu closes, so a completion that runs during the closing finds the mark
    // already gone.
    templatesFor_.reset();
    kit::closeChoiceMenusOf(templates_);
  }
  templatesGap_->setVisible(showTabs);
}

void EditorView::syncDesktopTabs() {
  const bool desktops = page_ == EditorPage::desktops;
  desktopTabList_ = desktops ? desktopTabsOf(controller()) : std::vector<DesktopTab>{};
  std::vector<std::string> ids;
  for (const DesktopTab& tab : desktopTabList_) ids.push_back(tab.id);
  // chosenDesktopTab_ is kept even when its display is not in the list, so the choice counts again
  // once the display returns.
  shownDesktopTab_ = ui::desktopTab(ids, chosenDesktopTab_, controller().screens);
  const bool show = desktops && !desktopTabList_.empty();
  if (show) {
    kit::SegmentedChoice<std::string>::Items items;
    for (const DesktopTab& tab : desktopTabList_) items.emplace_back(tab.id, q(tab.title));
    desktopTabs_->setItems(std::move(items));
    desktopTabs_->setValue(shownDesktopTab_);
    desktopTabs_->setOnChanged(guarded([this](const std::string& id) { chooseDesktopTab(id); }));
  }
  desktopTabsGap_->setVisible(show);
  desktopTabs_->setVisible(show);
}

void EditorView::syncPages() {
  const auto index = static_cast<std::size_t>(page_);
  if (page_ != EditorPage::spaces && !pageViews_[index]) {
    // Made when first shown, so that opening the editor builds only the page it opens on.
    QWidget* slot = pages_->widget(static_cast<int>(index));
    // A page without a view leaves its slot empty and the entry null, and is asked for again at
    // the next sync.
    if (QWidget* view = makeEditorPage(page_, controller(), slot)) {
      slot->layout()->addWidget(view);
      pageViews_[index] = view;
    }
  }
  if (page_ == EditorPage::desktops && pageViews_[index]) showDesktopsOf(pageViews_[index], shownDesktopTab_);
  pages_->setCurrentIndex(static_cast<int>(index));
}

void EditorView::syncRail() {
  const Texts& t = texts();
  // The trash item shows while there is something in the trash, and stays while its page is open,
  // so emptying the trash there does not take away the selected item.
  const bool trash = !controller().config.trash.empty() || page_ == EditorPage::trash;
  std::vector<std::string> keys;
  for (const RailEntry& entry : kRail) {
    if (entry.page != EditorPage::trash || trash) keys.emplace_back(editorPageName(entry.page));
  }
  const std::vector<kit::RailItem*> items = rail_->sync(keys, [](const std::string&) {
    return new kit::RailItem({}, Glyph::presets, false, {});
  });
  // Counts only the entries that got a key. With an empty trash and another page open there are
  // four items for five entries, and the loop must skip by the same condition as above or it would
  // read past the end of items.
  std::size_t next = 0;
  for (const RailEntry& entry : kRail) {
    if (entry.page == EditorPage::trash && !trash) continue;
    kit::RailItem* item = items[next++];
    item->setLabel(q((t.*entry.label)()));
    item->setIcon(entry.glyph);
    item->setSelectedItem(entry.page == page_);
    item->setOnTap(act([this, page = entry.page] { choosePage(page); }));
  }
}

void EditorView::syncPresetsPage() {
  // Behind another page the strip and canvas wait: showing the page again syncs them, and a thousand
  // presets made every sync of the other pages as slow as this one.
  if (page_ != EditorPage::spaces) return;
  MosaroController& c = controller();
  const Texts& t = texts();
  const Layout* preset = state_.preset ? c.layoutById(*state_.preset) : nullptr;
  presetPane_->setVisible(preset != nullptr);
  emptyState_->setVisible(preset == nullptr);
  if (!preset) {
    emptyText_->setText(q(t.noPresetsForDisplay()));
    createButton_->setLabel(q(t.createPreset()));
    createButton_->setAccessibleLabel(q(t.createPreset()));
    createButton_->setOnPressed(act([this] { addPreset(); }));
    return;
  }
  // Each shown preset found in one pass over the list, the first of an id as layoutById() finds it.
  std::unordered_map<std::string_view, const Layout*> byId;
  byId.reserve(c.config.layouts.size());
  // The keys are views of the ids inside the list, which holds as long as the list is not changed
  // during this method; emplace ignores an id already present.
  for (const Layout& layout : c.config.layouts) byId.emplace(layout.id, &layout);
  std::vector<PresetStrip::Entry> entries;
  for (const std::string& id : state_.shown) {
    const auto found = byId.find(id);
    if (const Layout* shown = found != byId.end() ? found->second : nullptr) {
      const Bounds area = kit::layoutScreenArea(data(), *shown);
      entries.push_back({shown, thumbnailWidth(area.w, area.h)});
    }
  }
  // The strip gets the presets under the tab with their thumbnail widths, and the drop callback
  // brings back the ids it showed, so that a list changed meanwhile can be noticed.
  strip_->setContent(
      entries, state_.preset, guarded([this](const std::string& id) { selectPreset(id); }),
      guarded([this](const std::string& dragged, const std::vector<std::string>& shown, std::size_t to) {
        dropped(dragged, shown, to);
      }),
      act([this] { addPreset(); }));
  strip_->newTile()->setLabel(q(t.newPresetTile()));
  // The zone selection counts only while it names a zone of the shown preset.
  std::optional<std::string> zone;
  // selectedZone_ itself is left as it is, and only the value passed on is filtered.
  if (selectedZone_ && preset->find(*selectedZone_)) zone = selectedZone_;
  layoutEditor_->setContent(preset->id, zone, guarded([this](const std::optional<std::string>& zoneId) {
                              selectZone(zoneId);
                            }));
  const QString tip = q(t.createPreset());
  // Compared first because setToolTip sends a change event even for the same text.
  if (strip_->newTile()->toolTip() != tip) strip_->newTile()->setToolTip(tip);
}

// --- the view's choices ---

void EditorView::selectPreset(const std::string& id) {
  selectedPreset_ = id;
  selectedZone_.reset();
  page_ = EditorPage::spaces;
  // Without this a tab chosen earlier would stay current even for a preset of the other kind.
  handTab_.reset();
  requestSync();
}

std::optional<EditorView::Choices> EditorView::choices() const {
  // The choices are due to be dropped at the next sync, so there is nothing to hand over.
  if (afresh_) return std::nullopt;
  return Choices{page_, selectedPreset_, selectedZone_, handTab_, chosenDesktopTab_};
}

void EditorView::takeChoices(const Choices& choices) {
  // Otherwise the next sync would throw away the choices just taken.
  afresh_ = false;
  page_ = choices.page;
  selectedPreset_ = choices.preset;
  selectedZone_ = choices.zone;
  handTab_ = choices.handTab;
  chosenDesktopTab_ = choices.desktopTab;
  requestSync();
}

void EditorView::selectZone(const std::optional<std::string>& zoneId) {
  selectedZone_ = zoneId;
  requestSync();
}

void EditorView::addPreset() {
  MosaroController& c = controller();
  const std::string id = c.addLayout();
  // A new preset takes the kind of the current tab, so it appears in the strip the user is looking
  // at; without tabs it keeps the display it was made with.
  if (state_.tab) {
    if (Layout* added = c.layoutById(id)) {
      added->display = *state_.tab;
      c.layoutsChanged();
    }
  }
  selectPreset(id);
}

void EditorView::duplicatePreset(const std::string& presetId) {
  if (const std::optional<std::string> copy = controller().duplicateLayout(presetId)) selectPreset(*copy);
}

void EditorView::choosePage(EditorPage page) {
  page_ = page;
  requestSync();
}

void EditorView::chooseTab(DisplayTarget tab) {
  handTab_ = tab;
  selectedZone_.reset();
  // presetsPage prefers a selected preset over those under the tab, so the old selection has to
  // go. The first preset of the new kind replaces it, and with none the empty state appears.
  selectedPreset_.reset();
  const MosaroController& c = controller();
  for (const Layout& preset : c.config.layouts) {
    if (presetKind(preset, c.screens) == tab) {
      selectedPreset_ = preset.id;
      break;
    }
  }
  requestSync();
}

void EditorView::chooseDesktopTab(const std::string& displayId) {
  chosenDesktopTab_ = displayId;
  requestSync();
}

void EditorView::openTemplates() {
  if (!state_.preset) return;
  // Fixed at the opening, so the template goes to the preset the menu was opened for.
  const std::string id = *state_.preset;
  std::vector<std::pair<LayoutTemplate, QString>> items;
  for (const LayoutTemplate kind : kLayoutTemplates) items.emplace_back(kind, q(title(kind)));
  QPointer<EditorView> self(this);
  templatesFor_ = id;
  kit::showChoiceMenu(templates_, items).then([self, id](const Pending<std::optional<LayoutTemplate>>& done) {
    // The mark is cleared only if it is still for this menu's preset; a menu opened later for
    // another one keeps its own.
    if (self && self->templatesFor_ == id) self->templatesFor_.reset();
    if (!self || !done.get()) return;
    const LayoutTemplate chosen = *done.get();
    self->runGuarded([&] {
      MosaroController& c = self->controller();
      // The preset may have gone while the menu was open.
      Layout* preset = c.layoutById(id);
      if (!preset) return;
      // The apps are collected before the old tree is replaced, or they would be lost with it.
      // Three zones holding a, nothing, and b with c give two lists, because empty zones are left
      // out.
      std::vector<std::vector<std::string>> lists;
      for (const ZonePtr& zone : preset->zones()) {
        if (!zone->apps.empty()) lists.push_back(zone->apps);
      }
      preset->root = build(chosen, lists);
      // The selection named a zone of the tree just replaced.
      self->selectedZone_.reset();
      c.layoutsChanged(LayoutsChange{.edited = id});
    });
  });
}

void EditorView::confirmDelete(const std::string& presetId) {
  const Layout* preset = controller().layoutById(presetId);
  if (!preset) return;
  const Texts& t = texts();
  QPointer<EditorView> self(this);
  kit::showAlert(this, q(t.deleteQuestion(preset->name)), q(t.deleteNote()),
                 {kit::AlertButton{QStringLiteral("no"), q(t.cancel()), kit::ButtonKind::secondary},
                  kit::AlertButton{QStringLiteral("yes"), q(t.delete_()), kit::ButtonKind::primary}})
      .then([self, presetId](const Pending<std::optional<QString>>& done) {
        // An alert closed without an answer completes with none, which also differs from yes.
        if (!self || done.get() != QStringLiteral("yes")) return;
        self->runGuarded([&] {
          MosaroController& c = self->controller();
          // Found again by id: a preset deleted while the alert was open is not deleted twice.
          if (!c.layoutById(presetId)) return;
          c.deleteLayout(presetId);
          // presetsPage then falls back to the first preset under the tab; handTab_ stays, so a
          // tab chosen by hand remains current.
          self->selectedPreset_.reset();
          self->selectedZone_.reset();
          self->requestSync();
        });
      });
}

void EditorView::dropped(const std::string& dragged, const std::vector<std::string>& shown, std::size_t to) {
  // Both places are taken from the list as it is at the drop, by id.
  const std::optional<ListMove> move = stripMove(controller().config.layouts, shown, dragged, to);
  if (move) controller().moveLayout(move->from, move->to);
}

// Only a mark is set on hiding; the choices are dropped by the next sync, and until then choices()
// gives none.
bool EditorView::event(QEvent* event) {
  // Hidden by its parent: the window shows another view now (a hidden window keeps its view shown).
  if (event->type() == QEvent::HideToParent) afresh_ = true;
  return ControllerView::event(event);
}

void EditorView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Palette::current()[Role::background]);
}

}  // namespace mosaro::ui
