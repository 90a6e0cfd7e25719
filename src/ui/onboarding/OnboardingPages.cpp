/*
 * Builds the wizard's six pages and the strip that slides between them. PageStrip turns one eased
 * position into page geometry, asks its make function for a page once that page comes within one
 * position of the view, and drops the page when it leaves that range. A page lays out its column
 * once, in its constructor, with empty labels; refresh then fills in texts and state and can run
 * again after a change of either. Taps leave through the PageActions callbacks. A resize of a
 * page's viewport passes through WizardPage's event filter, which sets the side margins and hands
 * the remaining width to fitPictures.
 */
#include "ui/onboarding/OnboardingPages.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "strings/AccountTexts.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/DialogFrame.h"
#include "ui/kit/GlyphIcon.h"
#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/TabOrder.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/Typography.h"

namespace mosaro::ui {

// These names are what gets stored, so changing one makes values already stored under it unknown
// to stepNamed. The switch has no default, which lets a compiler warn about a step without a name;
// the return after it covers values outside the enum.
std::string_view stepName(OnboardingStep step) {
  switch (step) {
    case OnboardingStep::welcome:
      return "welcome";
    case OnboardingStep::access:
      return "access";
    case OnboardingStep::record:
      return "record";
    case OnboardingStep::preset:
      return "preset";
    case OnboardingStep::gestures:
      return "gestures";
    case OnboardingStep::done:
      return "done";
  }
  return "welcome";
}

// Searches through stepName itself, so the two directions cannot drift apart. The match is exact:
// "record" gives the third step, while "Record" or an empty name gives nullopt.
std::optional<OnboardingStep> stepNamed(std::string_view name) {
  for (const OnboardingStep step : kOnboardingSteps) {
    if (stepName(step) == name) return step;
  }
  return std::nullopt;
}

namespace onboarding {
namespace {

using kit::Palette;
using kit::Role;

// Reads the text as UTF-8, which is what QString::fromStdString expects.
QString q(const std::string& text) { return QString::fromStdString(text); }

// Starts empty, as bodyLabel does: the pages set their texts in refresh, so a change of language
// needs another refresh and no new widgets.
kit::TextLabel* titleLabel(QWidget* parent) {
  auto* label = new kit::TextLabel({}, kit::textStyle(kit::TextStyle::titleLarge), Role::text, parent);
  label->setMaxLines(0);
  label->setAlignment(Qt::AlignHCenter);
  label->setHeading(true);
  return label;
}

// Callers add it with Qt::AlignHCenter, so that a label held to maxWidth stands in the middle of a
// wider column.
kit::TextLabel* bodyLabel(int maxWidth, QWidget* parent) {
  auto* label = new kit::TextLabel({}, kit::TextStyleSpec{13, kit::Weight::regular, 1.5}, Role::textSecondary, parent);
  label->setMaxLines(0);
  label->setAlignment(Qt::AlignHCenter);
  label->setMaximumWidth(maxWidth);
  return label;
}

// A filled rounded card behind its children.
class Card : public QWidget {
 public:
  Card(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour is looked up at each paint, so a changed palette needs no more than a repaint.
    kit::paintRoundedBox(painter, rect(), radius_, Palette::current()[Role::sunken]);
  }

 private:
  double radius_;
};

// The 34-point status row of a permission: granted, or waiting with a way to the system's settings.
class StatusRow final : public QWidget {
 public:
  StatusRow(bool spinner, std::function<void()> open, QWidget* parent) : QWidget(parent) {
    setFixedHeight(34);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // This stretch and the one at the end centre whichever half is visible. A hidden widget takes
    // no room in a layout, so the granted and the waiting half can share the row.
    row->addStretch(1);
    granted_ = new QWidget(this);
    auto* grantedRow = new QHBoxLayout(granted_);
    grantedRow->setContentsMargins(0, 0, 0, 0);
    grantedRow->setSpacing(6);
    auto* check = new kit::GlyphIcon(kit::Glyph::check, 14, granted_);
    check->setColorRole(Role::success);
    grantedRow->addWidget(check, 0, Qt::AlignVCenter);
    grantedText_ = new kit::TextLabel({}, kit::TextStyleSpec{13, kit::Weight::semibold}, Role::success, granted_);
    grantedText_->setObjectName(QStringLiteral("grantedText"));
    grantedRow->addWidget(grantedText_, 0, Qt::AlignVCenter);
    row->addWidget(granted_);

    waiting_ = new QWidget(this);
    auto* waitingRow = new QHBoxLayout(waiting_);
    waitingRow->setContentsMargins(0, 0, 0, 0);
    waitingRow->setSpacing(8);
    if (spinner) waitingRow->addWidget(new Spinner(waiting_), 0, Qt::AlignVCenter);
    waitingText_ = new kit::TextLabel({}, kit::TextStyleSpec{13}, Role::textSecondary, waiting_);
    waitingRow->addWidget(waitingText_, 1, Qt::AlignVCenter);
    waitingRow->addSpacing(4);
    // The callback is copied here, not moved, because the visibility test below still reads it.
    open_ = new kit::GrayButton({}, open, false, waiting_);
    // Without a way to the permission there is no button: one that does nothing would only mislead.
    open_->setVisible(static_cast<bool>(open));
    waitingRow->addWidget(open_, 0, Qt::AlignVCenter);
    row->addWidget(waiting_);
    row->addStretch(1);
  }

  // Shows exactly one of the two halves. Both get their texts regardless, so the hidden one is
  // already in the current language when a later refresh reveals it.
  void refresh(bool granted, const QString& waitingText) {
    const AccountTexts& t = accountTexts();
    grantedText_->setText(q(t.granted()));
    waitingText_->setText(waitingText);
    open_->setLabel(q(t.openSystemSettings()));
    granted_->setVisible(granted);
    waiting_->setVisible(!granted);
  }

 private:
  QWidget* granted_;
  QWidget* waiting_;
  kit::TextLabel* grantedText_;
  kit::TextLabel* waitingText_;
  kit::GrayButton* open_;
};

class WelcomePage final : public WizardPage {
 public:
  explicit WelcomePage(QWidget* parent) : WizardPage(OnboardingStep::welcome, parent) {
    column()->addWidget(art_ = new WelcomeArt(this), 0, Qt::AlignHCenter);
    column()->addSpacing(22);
    column()->addWidget(title_ = titleLabel(this));
    column()->addSpacing(8);
    column()->addWidget(text_ = bodyLabel(470, this), 0, Qt::AlignHCenter);
    column()->addStretch(1);
  }
  // The texts depend on the language alone, so the state goes unused.
  void refresh(const PageState&) override {
    const AccountTexts& t = accountTexts();
    title_->setText(q(t.welcomeTitle()));
    text_->setText(q(t.welcomeText()));
  }

 protected:
  void fitPictures(int width) override { art_->fitWidth(width); }

 private:
  WelcomeArt* art_;
  kit::TextLabel* title_;
  kit::TextLabel* text_;
};

// One flag, state.trusted, drives both the picture and the status row, so the two change together
// in refresh. An empty openAccessSettings leaves the row without its button.
class AccessPage final : public WizardPage {
 public:
  AccessPage(const PageActions& actions, QWidget* parent) : WizardPage(OnboardingStep::access, parent) {
    art_ = new AccessArt(false, this);
    column()->addWidget(art_, 0, Qt::AlignHCenter);
    column()->addSpacing(22);
    column()->addWidget(title_ = titleLabel(this));
    column()->addSpacing(8);
    column()->addWidget(text_ = bodyLabel(480, this), 0, Qt::AlignHCenter);
    column()->addSpacing(8);
    column()->addWidget(status_ = new StatusRow(true, actions.openAccessSettings, this));
    column()->addStretch(1);
  }
  void refresh(const PageState& state) override {
    const AccountTexts& t = accountTexts();
    art_->setGranted(state.trusted);
    title_->setText(q(t.accessStepTitle()));
    text_->setText(q(t.accessStepText()));
    status_->refresh(state.trusted, q(t.waitingPermission()));
  }

 private:
  AccessArt* art_;
  kit::TextLabel* title_;
  kit::TextLabel* text_;
  StatusRow* status_;
};

class RecordPage final : public WizardPage {
 public:
  explicit RecordPage(QWidget* parent) : WizardPage(OnboardingStep::record, parent) {
    // Not kept in a member because neither refresh nor a resize touches it; the page owns it as
    // its parent.
    column()->addWidget(new RecordArt(this), 0, Qt::AlignHCenter);
    column()->addSpacing(22);
    column()->addWidget(title_ = titleLabel(this));
    column()->addSpacing(8);
    column()->addWidget(text_ = bodyLabel(540, this), 0, Qt::AlignHCenter);
    column()->addSpacing(8);
    // Window pictures need the X server's Composite extension, which nothing in the session can grant.
    column()->addWidget(status_ = new StatusRow(false, {}, this));
    // Belongs to the waiting state: refresh hides it once recording is allowed, and the column
    // then closes up over its place.
    note_ = new kit::TextLabel({}, kit::TextStyleSpec{11, kit::Weight::regular, 1.4}, Role::textSecondary, this);
    note_->setMaxLines(0);
    note_->setAlignment(Qt::AlignHCenter);
    note_->setMaximumWidth(540);
    column()->addWidget(note_, 0, Qt::AlignHCenter);
    column()->addStretch(1);
  }
  void refresh(const PageState& state) override {
    const AccountTexts& t = accountTexts();
    title_->setText(q(t.recordTitle()));
    text_->setText(q(t.recordText()));
    status_->refresh(state.recordingAllowed, q(t.recordNotGranted()));
    note_->setText(q(t.recordRestartNote()));
    note_->setVisible(!state.recordingAllowed);
  }

 private:
  kit::TextLabel* title_;
  kit::TextLabel* text_;
  StatusRow* status_;
  kit::TextLabel* note_;
};

// A tap on a card only reports the mode through chooseMode. The picture, the note and the marked
// card follow when refresh runs with the new state.mode, so the caller has to refresh the page
// after storing the choice.
class PresetPage final : public WizardPage {
 public:
  PresetPage(const PageActions& actions, QWidget* parent) : WizardPage(OnboardingStep::preset, parent) {
    art_ = new PresetArt(PresetMode::smart, this);
    column()->addWidget(art_, 0, Qt::AlignHCenter);
    column()->addSpacing(22);
    column()->addWidget(title_ = titleLabel(this));
    column()->addSpacing(8);
    note_ = bodyLabel(460, this);
    // One- and two-line notes take the same room, so the cards below do not jump.
    note_->setMinimumHeight(40);
    column()->addWidget(note_, 0, Qt::AlignHCenter);
    column()->addSpacing(14);
    auto* cards = new QHBoxLayout();
    cards->setSpacing(10);
    for (std::size_t i = 0; i < kModes.size(); ++i) {
      const PresetMode mode = kModes[i];
      // The lambda holds its own copies of the callback and the mode, so the PageActions passed in
      // need not outlive the constructor. chooseMode must be set, since it is called without a
      // test.
      choices_[i] = new Choice({}, {}, mode == PresetMode::smart, [choose = actions.chooseMode, mode] { choose(mode); }, this);
      cards->addWidget(choices_[i], 1);
    }
    column()->addLayout(cards);
    column()->addSpacing(12);
    launch_ = new LaunchRow(true, actions.setLaunchAtLogin, this);
    column()->addWidget(launch_);
    column()->addStretch(1);
  }
  void refresh(const PageState& state) override {
    const AccountTexts& t = accountTexts();
    art_->setMode(state.mode);
    title_->setText(q(t.presetTitle()));
    switch (state.mode) {
      case PresetMode::smart:
        note_->setText(q(t.smartNote()));
        break;
      case PresetMode::template_:
        note_->setText(q(t.templateNote()));
        break;
      case PresetMode::draw:
        note_->setText(q(t.drawNote()));
        break;
    }
    // The indices follow kModes: 0 is smart, 1 is template_, 2 is draw. Reordering kModes without
    // these lines would put texts on cards that choose another mode.
    choices_[0]->setTexts(q(t.smart()), q(t.smartSub()));
    choices_[1]->setTexts(q(t.template_()), q(t.templateSub()));
    choices_[2]->setTexts(q(t.draw()), q(t.drawSub()));
    for (std::size_t i = 0; i < kModes.size(); ++i) choices_[i]->setChosen(kModes[i] == state.mode);
    launch_->setLabel(q(t.launchAtLogin()));
    launch_->setValue(state.launchAtLogin);
  }

 private:
  static constexpr std::array<PresetMode, 3> kModes = {PresetMode::smart, PresetMode::template_, PresetMode::draw};
  PresetArt* art_;
  kit::TextLabel* title_;
  kit::TextLabel* note_;
  std::array<Choice*, 3> choices_{};
  LaunchRow* launch_;
};

// One gesture: its picture, name and note on a sunken card.
class GestureCard final : public Card {
 public:
  GestureCard(Gesture gesture, QWidget* parent) : Card(14, parent) {
    auto* column = new QVBoxLayout(this);
    // The side margins of 6 and 6 are the 12 that fitPicture takes off the card's width; change
    // them together.
    column->setContentsMargins(6, 12, 6, 14);
    column->setSpacing(0);
    column->addWidget(art_ = new GestureArt(gesture, this), 0, Qt::AlignHCenter);
    column->addSpacing(10);
    name_ = new kit::TextLabel({}, kit::TextStyleSpec{13, kit::Weight::semibold}, Role::text, this);
    name_->setAlignment(Qt::AlignHCenter);
    column->addWidget(name_);
    column->addSpacing(4);
    note_ = new kit::TextLabel({}, kit::TextStyleSpec{11, kit::Weight::regular, 1.4}, Role::textSecondary, this);
    note_->setMaxLines(0);
    note_->setAlignment(Qt::AlignHCenter);
    column->addWidget(note_);
    column->addStretch(1);
  }
  void setTexts(const QString& name, const QString& note) {
    name_->setText(name);
    note_->setText(note);
  }
  // Its picture no wider than the card's `width` leaves inside its margins.
  void fitPicture(int width) { art_->fitWidth(width - 12); }

 private:
  GestureArt* art_;
  kit::TextLabel* name_;
  kit::TextLabel* note_;
};

class GesturesPage final : public WizardPage {
 public:
  explicit GesturesPage(QWidget* parent) : WizardPage(OnboardingStep::gestures, parent) {
    column()->addSpacing(22);
    column()->addWidget(title_ = titleLabel(this));
    column()->addSpacing(8);
    column()->addWidget(text_ = bodyLabel(500, this), 0, Qt::AlignHCenter);
    column()->addSpacing(22);
    auto* cards = new QHBoxLayout();
    cards->setSpacing(kCardSpacing);
    // refresh sets the texts by index, so this order must match its three setTexts calls.
    const std::array<Gesture, 3> gestures = {Gesture::optionDrag, Gesture::divider, Gesture::stack};
    for (std::size_t i = 0; i < gestures.size(); ++i) {
      cards_[i] = new GestureCard(gestures[i], this);
      // Equal widths; the row's height is the tallest card's, and every card fills it.
      cards->addWidget(cards_[i], 1);
    }
    column()->addLayout(cards);
    column()->addStretch(1);
  }
  void refresh(const PageState&) override {
    const AccountTexts& t = accountTexts();
    title_->setText(q(t.gesturesTitle()));
    text_->setText(q(t.gesturesText()));
    cards_[0]->setTexts(q(t.optionDrag()), q(t.optionDragNote()));
    cards_[1]->setTexts(q(t.divider()), q(t.dividerNote()));
    cards_[2]->setTexts(q(t.stack()), q(t.stackNote()));
  }

 protected:
  void fitPictures(int width) override {
    // Takes off the two gaps between three cards and shares out the rest. At a width of 576 each
    // card gets (576 - 24) / 3 = 184, and its picture 172 after the card's margins.
    for (GestureCard* card : cards_) card->fitPicture((width - 2 * kCardSpacing) / 3);
  }

 private:
  kit::TextLabel* title_;
  kit::TextLabel* text_;
  static constexpr int kCardSpacing = 12;
  std::array<GestureCard*, 3> cards_{};
};

class DonePage final : public WizardPage {
 public:
  DonePage(const PageActions& actions, QWidget* parent) : WizardPage(OnboardingStep::done, parent) {
    // The clock is read once, while the page is built; refresh does not read it again. Without a
    // clock callback the picture gets an empty text.
    column()->addWidget(art_ = new MenuBarArt(actions.clock ? actions.clock() : QString(), this), 0, Qt::AlignHCenter);
    column()->addSpacing(16);
    column()->addWidget(title_ = titleLabel(this));
    column()->addSpacing(8);
    column()->addWidget(text_ = bodyLabel(460, this), 0, Qt::AlignHCenter);
    column()->addSpacing(14);
    // Centred between stretches, not by alignment: a layout asks an aligned widget's height for the whole
    // column's width, and the card's wrapped lines would get the height of fewer lines.
    auto* centred = new QHBoxLayout();
    centred->addStretch(1);
    centred->addWidget(shortcuts_ = new Shortcuts(this));
    centred->addStretch(1);
    column()->addLayout(centred);
    column()->addStretch(1);
  }
  void refresh(const PageState& state) override {
    const AccountTexts& t = accountTexts();
    title_->setText(q(t.doneTitle()));
    text_->setText(q(t.doneText()));
    shortcuts_->relabel(state.refusedHotkeys);
    // New texts and the notes under refused keys can change the column's height without any resize
    // of the viewport, so the picture has to be fitted here too.
    fitArt();
  }

 protected:
  void fitPictures(int width) override {
    // Kept so that refresh can fit the picture again between resizes.
    width_ = width;
    fitArt();
  }

 private:
  // The picture gives up height before the page scrolls: the notes of keys another program holds lengthen
  // the shortcut card past the dialog's own height.
  void fitArt() {
    // No width is known until the first viewport resize, and refresh may run before that.
    if (width_ <= 0) return;
    // Back to the full size for this width first, so that the measurement below does not start
    // from an earlier reduction and the picture can grow again when notes disappear.
    art_->fitWidth(width_);
    const int room = viewport()->height();
    // The wrapped labels make the column's height depend on its width, so it is measured at the
    // viewport's width, side margins included.
    const int needed = column()->hasHeightForWidth() ? column()->totalHeightForWidth(viewport()->width())
                                                     : column()->totalSizeHint().height();
    // The picture alone absorbs the excess: a column needing 430 in a viewport 400 high asks for a
    // picture 30 lower than its full height.
    if (needed > room) art_->fitWidth(width_, art_->height() - (needed - room));
  }

 private:
  MenuBarArt* art_;
  kit::TextLabel* title_;
  kit::TextLabel* text_;
  Shortcuts* shortcuts_;
  int width_ = 0;
};

}  // namespace

// --- WizardPage ---

WizardPage::WizardPage(OnboardingStep step, QWidget* parent) : QWidget(parent), step_(step) {
  kit::installKitAccessibility();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  kit::setUpScrollingColumn(*scroll);
  // A dialog narrower than its pages (a small screen at a large interface scale) lets them scroll
  // sideways rather than cut off their right part.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport_ = scroll->viewport();
  // The margins and pictures depend on the viewport's size, which the page's own resize event does
  // not give, so the page listens to the viewport itself.
  viewport_->installEventFilter(this);
  auto* content = new QWidget();
  column_ = new QVBoxLayout(content);
  // The same 72 and 16 appear in eventFilter, which rewrites these margins when the sides change;
  // keep them equal.
  column_->setContentsMargins(72, 0, 72, 16);
  column_->setSpacing(0);
  // The dialog's backdrop shows through.
  kit::setScrollingContent(*scroll, content);
  outer->addWidget(scroll);
}

bool WizardPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport_ && event->type() == QEvent::Resize) {
    // Below the dialog's own width the sides shrink until the widest page content (the gesture cards)
    // fits; from the viewport, whose width the sides never change.
    constexpr int kOwnWidth = 720, kWidest = 570, kNarrowest = 4, kFull = 72;
    // A page at least 720 wide keeps full sides. Below that the viewport's spare width is halved:
    // 640 gives (640 - 570) / 2 = 35 a side, and 500 gives a negative number that the clamp raises
    // to 4.
    const int side = width() >= kOwnWidth ? kFull : std::clamp((viewport_->width() - kWidest) / 2, kNarrowest, kFull);
    if (column_->contentsMargins().left() != side) column_->setContentsMargins(side, 0, side, 16);
    // Runs even when the margins stay as they were, because the width between them, or the height
    // DonePage fits to, may have changed. At a width of 640 with sides of 35 the pictures get 570.
    fitPictures(viewport_->width() - 2 * side);
  }
  // The event is only observed; the base class returns false, so the viewport still handles its
  // own resize.
  return QWidget::eventFilter(watched, event);
}

void WizardPage::setCurrent(bool current) {
  // current_ starts as true, which matches a new widget's enabled state, so the early return is
  // right for the first call as well.
  if (current == current_) return;
  current_ = current;
  // Only the current page takes the pointer and the keyboard.
  setEnabled(current);
}

// During a slide two pages are on screen. Reporting the other one as both hidden and childless
// keeps its controls from being reached along with those of the current page.
kit::AccessibleFacts WizardPage::accessibleFacts() const {
  kit::AccessibleFacts facts;
  facts.role = QAccessible::Pane;
  facts.hidden = !current_;
  facts.childless = !current_;
  return facts;
}

// The page comes back with empty titles and needs a refresh before it is shown to the user. Its
// parent owns it. Null comes back only for a value outside the enum.
WizardPage* WizardPage::make(OnboardingStep step, const PageActions& actions, QWidget* parent) {
  switch (step) {
    case OnboardingStep::welcome:
      return new WelcomePage(parent);
    case OnboardingStep::access:
      return new AccessPage(actions, parent);
    case OnboardingStep::record:
      return new RecordPage(parent);
    case OnboardingStep::preset:
      return new PresetPage(actions, parent);
    case OnboardingStep::gestures:
      return new GesturesPage(parent);
    case OnboardingStep::done:
      return new DonePage(actions, parent);
  }
  return nullptr;
}

// --- PageStrip ---

PageStrip::PageStrip(int current, Make make, QWidget* parent)
    : QWidget(parent), make_(std::move(make)), current_(current), slide_(this, kSlideMs, current, [this] { place(); }) {
  // slide_ is declared after make_, current_ and pages_, so what its callback reaches through
  // place is constructed before it and destroyed after it.
  setObjectName(QStringLiteral("wizardPages"));
  // The slide starts at current, so this builds that one page.
  place();
}

// The index must be a position in kOnboardingSteps, 0 to 5. A call during a slide turns it from
// where it stands: going back to 0 at position 0.5 eases from 0.5.
void PageStrip::setCurrent(int index) {
  if (index == current_) return;
  // Set before the slide's target, because a jump runs place at once and place reads current_.
  current_ = index;
  slide_.setTarget(index);
  // A jump or a slide already under way placed the pages; the current flags follow at once.
  place();
}

// Looks up by enum value, while place fills pages_ by position in kOnboardingSteps, so both must
// keep the same order. The result is null for a page more than a slide's reach away, including the
// target of a long slide that has not come near yet.
WizardPage* PageStrip::page(OnboardingStep step) const { return pages_[static_cast<std::size_t>(stepIndex(step))]; }

// In step order: one page at rest, two during a slide. The pointers hold only until place drops
// their page.
std::vector<WizardPage*> PageStrip::pages() const {
  std::vector<WizardPage*> built;
  for (WizardPage* page : pages_) {
    if (page) built.push_back(page);
  }
  return built;
}

// The pages are positioned by hand, not by a layout, so a new size has to be passed on here; it
// then reaches their viewports and fitPictures.
void PageStrip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

// Runs on each step of the slide, on a resize and on a change of the current page. On a slide from
// 0 to 2, at 0.4 pages 0 and 1 exist with offsets -0.4 and 0.6; page 2 is built once the position
// passes 1.
void PageStrip::place() {
  const double v = slide_.value();
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    const double offset = static_cast<double>(i) - v;
    WizardPage*& page = pages_[i];
    // An offset of exactly 1 counts as gone, so a strip at rest on a page keeps no neighbours.
    if (std::abs(offset) >= 1) {
      if (page) {
        page->hide();
        // Deferred, so that a page whose own control led to this call survives until that handler
        // returns. Clearing the pointer makes a later return build a fresh page, without the old
        // one's scroll position.
        page->deleteLater();
        page = nullptr;
      }
      continue;
    }
    if (!page) {
      page = make_(kOnboardingSteps[i], this);
      // A child created under a parent that is already visible stays hidden until it is shown.
      page->show();
    }
    page->setCurrent(static_cast<int>(i) == current_);
    // Rounded to the nearest pixel, as truncation pulls both sides towards zero: at a width of 720
    // and position 0.3333 the pages stand at -240 and 480, exactly 720 apart, where truncation
    // would give -239 and overlap them by one.
    page->setGeometry(static_cast<int>(std::lround(offset * width())), 0, width(), height());
  }
}

}  // namespace onboarding
}  // namespace mosaro::ui
