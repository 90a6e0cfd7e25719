/*
 * Builds the small controls of the onboarding wizard and the eased motion behind them. EasedValue
 * moves a number to its target and calls back at each step; Dots uses one as the progress of a
 * blend between its old and new pills. Choice and LaunchRow only report a tap: what they show
 * changes when the owner calls setChosen() or setValue(). Shortcuts builds its rows once and
 * refills their texts through relabel(). With the kit's animations off, eased values jump to their
 * targets and the spinner stands still.
 */
#include "ui/onboarding/OnboardingControls.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "model/HotkeyMap.h"
#include "strings/AccountTexts.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/Animation.h"
#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/ToggleSwitch.h"

namespace mosaro::ui::onboarding {
namespace {

using kit::Palette;
using kit::Role;

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Built at the first call and shared afterwards. The curve leaves 0 and reaches 1 with a flat
// tangent, so motion starts and ends gently.
const QEasingCurve& wizardCurve() {
  static const QEasingCurve curve = [] {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0.45, 0), QPointF(0.2, 1), QPointF(1, 1));
    return c;
  }();
  return curve;
}

// --- EasedValue ---

EasedValue::EasedValue(QWidget* owner, int durationMs, double initial, std::function<void()> changed)
    : owner_(owner), durationMs_(durationMs), from_(initial), to_(initial), value_(initial), changed_(std::move(changed)) {}

// The animation belongs to the owner widget but calls step() on this object, so it must be gone
// before this object is.
EasedValue::~EasedValue() { stop(); }

bool EasedValue::running() const { return animation_ && animation_->state() == QAbstractAnimation::Running; }

void EasedValue::stop() {
  if (!animation_) return;
  QVariantAnimation* animation = animation_.data();
  // Cleared first, so that running() is already false for whatever reacts to the stop below.
  animation_.clear();
  animation->stop();
  // An animation started with DeleteWhenStopped is only scheduled for deletion when it stops;
  // deleting it here cuts its connection to step() at once. The value stays where the last step
  // left it.
  delete animation;
}

// Ends any motion and makes start, target and value equal. The callback runs even when the value
// is the same as before.
void EasedValue::jump(double value) {
  stop();
  from_ = to_ = value_ = value;
  if (changed_) changed_();
}

void EasedValue::setTarget(double target) {
  // Repeating the target leaves a running animation alone instead of starting its time afresh. If
  // the motion was stopped halfway, the value differs from the target and the call goes on.
  if (target == to_ && (running() || value_ == target)) return;
  // A hidden owner has nobody to show the motion to, so it takes the end value directly.
  if (!kit::animationsEnabled() || !owner_->isVisible()) {
    jump(target);
    return;
  }
  stop();
  // Starting from the present value avoids a leap when the target changes midway: at 0.6 on the
  // way to 1, a new target of 0 runs from 0.6 down to 0, over the full duration.
  from_ = value_;
  to_ = target;
  auto* animation = new QVariantAnimation(owner_);
  animation->setDuration(durationMs_);
  // The animation counts evenly from 0 to 1; the easing is applied in step(). A curve set here as
  // well would ease twice.
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  QObject::connect(animation, &QVariantAnimation::valueChanged, owner_,
                   [this](const QVariant& progress) { step(progress.toDouble()); });
  animation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Moves a current animation to a given time, held within its duration; without one it does
// nothing.
void EasedValue::seek(int ms) {
  if (animation_) animation_->setCurrentTime(std::clamp(ms, 0, durationMs_));
}

void EasedValue::step(double progress) {
  // The end takes to_ itself rather than a computed sum, so that setTarget()'s exact comparison
  // finds the value at its target.
  value_ = progress >= 1 ? to_ : from_ + (to_ - from_) * wizardCurve().valueForProgress(progress);
  if (changed_) changed_();
}

// --- Dots ---

Dots::Dots(int count, int index, QWidget* parent)
    : QWidget(parent), count_(count), index_(index), progress_(this, kDurationMs, 1, [this] { update(); }) {
  kit::installKitAccessibility();
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Progress begins at 1 and the start mixes equal the targets, so the first paint shows the pills
  // at rest. mixOf() needs one entry here per pill.
  for (int i = 0; i < count_; ++i) from_.push_back(targetMix(i));
}

// Three weights that add up to 1: current, already passed, still to come. pillColor() lists its
// colours in the same order, and pillWidth() uses the first weight.
Dots::Mix Dots::targetMix(int i) const {
  if (i == index_) return {1, 0, 0};
  return i < index_ ? Mix{0, 1, 0} : Mix{0, 0, 1};
}

// Blends weight by weight: a pill going from current {1, 0, 0} to passed {0, 1, 0} stands at
// {0.75, 0.25, 0} when progress is 0.25.
Dots::Mix Dots::mixOf(int i) const {
  const double p = progress_.value();
  const Mix to = targetMix(i);
  Mix mix{};
  for (std::size_t k = 0; k < mix.size(); ++k) mix[k] = from_[i][k] + (to[k] - from_[i][k]) * p;
  return mix;
}

void Dots::setIndex(int index) {
  // An index outside the row goes to the nearest end: 5 among 4 pills becomes 3.
  index = std::clamp(index, 0, count_ - 1);
  if (index == index_) return;
  // The next transition starts from the pills as they stand.
  for (int i = 0; i < count_; ++i) from_[i] = mixOf(i);
  // Changed only after the pills have been recorded, because mixOf() works out its targets from
  // index_.
  index_ = index;
  // Progress must be back at 0 before it gets its target; still at 1, it would count as arrived
  // and nothing would move. The recording above comes before both, since mixOf() also reads
  // progress.
  progress_.jump(0);
  progress_.setTarget(1);
}

double Dots::pillWidth(int i) const {
  const Mix mix = mixOf(i);
  return kOtherWidth + (kCurrentWidth - kOtherWidth) * mix[0];
}

QColor Dots::pillColor(int i) const {
  const Palette& colors = Palette::current();
  const Mix mix = mixOf(i);
  const QColor parts[3] = {colors[Role::accent], kit::withOpacity(colors[Role::textSecondary], 0.5), colors[Role::track]};
  double r = 0, g = 0, b = 0, a = 0;
  for (int k = 0; k < 3; ++k) {
    // Premultiplied, so that a fading colour does not darken on its way.
    const double alpha = parts[k].alphaF() * mix[k];
    r += parts[k].redF() * alpha;
    g += parts[k].greenF() * alpha;
    b += parts[k].blueF() * alpha;
    a += alpha;
  }
  // A fully transparent mix has no colour to recover, and the division below would be by zero.
  if (a <= 0) return QColor(0, 0, 0, 0);
  // Divides the alpha out again, as QColor takes plain components. Half of an opaque colour and
  // half of one with alpha 0.5 give 0.5 + 0.25 = 0.75, so the first makes up two thirds of the
  // result.
  return QColor::fromRgbF(static_cast<float>(r / a), static_cast<float>(g / a), static_cast<float>(b / a),
                          static_cast<float>(std::min(1.0, a)));
}

QSize Dots::sizeHint() const {
  // Holds during a transition too: the "current" weights of all pills add up to 1 throughout, so
  // one pill widens by as much as others narrow.
  const double width = kCurrentWidth + (count_ - 1) * (kOtherWidth + 6);
  return {static_cast<int>(std::ceil(width)), 7};
}

kit::AccessibleFacts Dots::accessibleFacts() const {
  kit::AccessibleFacts facts;
  facts.role = QAccessible::StaticText;
  // Steps are counted from 1 for the reader: index 0 of 4 is step 1 of 4.
  facts.name = q(accountTexts().stepOf(index_ + 1, count_));
  facts.childless = true;
  return facts;
}

void Dots::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double top = (height() - 7) / 2.0;
  double x = 0;
  for (int i = 0; i < count_; ++i) {
    const double width = pillWidth(i);
    kit::paintRoundedBox(painter, QRectF(x, top, width, 7), 3.5, pillColor(i));
    x += width + 6;
  }
}

// --- Choice ---

Choice::Choice(const QString& title, const QString& subtitle, bool selected, Tap onTap, QWidget* parent)
    : kit::Pressable(parent), chosen_(!selected) {
  auto* column = new QVBoxLayout(this);
  column->setSpacing(2);
  title_ = new kit::TextLabel(title, kit::TextStyleSpec{13, kit::Weight::semibold}, Role::text, this);
  subtitle_ = new kit::TextLabel(subtitle, kit::TextStyleSpec{11, kit::Weight::regular, 1.35}, Role::textSecondary, this);
  subtitle_->setMaxLines(0);
  column->addWidget(title_);
  column->addWidget(subtitle_);
  column->addStretch(1);
  setAccessibleLabel(title);
  setOnTap(std::move(onTap));
  // chosen_ was initialised to the opposite, so this call gets past the early return and sets the
  // first margins.
  setChosen(selected);
}

void Choice::setTexts(const QString& title, const QString& subtitle) {
  title_->setText(title);
  subtitle_->setText(subtitle);
  setAccessibleLabel(title);
}

void Choice::setChosen(bool selected) {
  if (selected == chosen_) return;
  chosen_ = selected;
  // The thicker border takes one point of the inner space, so the text stays where it is.
  if (selected) {
    // Border and margin together stay the same in both states: 2 + 12 = 1 + 13 = 14 at the sides,
    // 2 + 11 = 1 + 12 = 13 above and below.
    layout()->setContentsMargins(12, 11, 12, 11);
  } else {
    layout()->setContentsMargins(13, 12, 13, 12);
  }
  update();
}

kit::AccessibleFacts Choice::accessibleFacts() const {
  kit::AccessibleFacts facts = Pressable::accessibleFacts();
  facts.role = QAccessible::Button;
  facts.selectable = true;
  facts.selected = chosen_;
  // Title and subtitle are labels of their own, but to assistive tools the card is one button.
  facts.childless = true;
  return facts;
}

void Choice::paintContent(QPainter& painter, bool, bool) {
  const Palette& colors = Palette::current();
  if (chosen_) {
    kit::paintRoundedBox(painter, rect(), 12, colors[Role::accentSoft], colors[Role::accent], 2);
  } else {
    kit::paintRoundedBox(painter, rect(), 12, colors[Role::sunken], colors[Role::border], 1);
  }
}

// --- Shortcuts ---

namespace {

// One fixed key cap: at least 22 x 22, 6 of space at its sides.
class KeyCap final : public QWidget {
 public:
  KeyCap(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    const QFontMetricsF metrics(kit::kitFont(13, kit::Weight::semibold));
    // A text 9 wide would need 21 and gets the minimum of 22; one 50 wide gets 62.
    return {static_cast<int>(std::max(22.0, std::ceil(metrics.horizontalAdvance(text_)) + 12)), 22};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette& colors = Palette::current();
    kit::paintRoundedBox(painter, rect(), 6, colors[Role::keyCap], colors[Role::keyCapBorder], 1);
    painter.setFont(kit::kitFont(13, kit::Weight::semibold));
    painter.setPen(colors[Role::text]);
    painter.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
};

}  // namespace

Shortcuts::Shortcuts(QWidget* parent) : QWidget(parent) {
  setFixedWidth(kWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 0, 14, 0);
  column->setSpacing(0);
  // The row order is shared: caps, labels_, taken_ and the groups in relabel() belong together by
  // index, so a row must be moved in all of them.
  const std::array<std::array<const char*, 2>, 3> caps = {{{"Ctrl+Alt", "1…9"}, {"Ctrl+Alt+Super", "A"}, {"Ctrl+Alt", "← →"}}};
  for (std::size_t i = 0; i < caps.size(); ++i) {
    auto* block = new QVBoxLayout();
    block->setContentsMargins(0, 9, 0, 9);
    block->setSpacing(3);
    auto* row = new QHBoxLayout();
    row->setSpacing(4);
    labels_[i] = new kit::TextLabel({}, kit::TextStyleSpec{13}, Role::text, this);
    labels_[i]->setMaxLines(0);
    row->addWidget(labels_[i], 1);
    row->addSpacing(6);
    for (const char* cap : caps[i]) row->addWidget(new KeyCap(QString::fromUtf8(cap), this), 0, Qt::AlignVCenter);
    block->addLayout(row);
    taken_[i] = new kit::TextLabel({}, kit::TextStyleSpec{11, kit::Weight::regular, 1.35}, Role::danger, this);
    taken_[i]->setMaxLines(0);
    taken_[i]->setVisible(false);
    block->addWidget(taken_[i]);
    column->addLayout(block);
  }
  // The labels were created empty; this gives them their first texts.
  relabel();
}

// Reads the texts of the current language, so it also serves after a language change. A key counts
// as refused when its text equals an entry exactly. All three rows are rewritten, so an empty list
// hides earlier notes.
void Shortcuts::relabel(const std::vector<std::string>& refused) {
  const AccountTexts& t = accountTexts();
  labels_[0]->setText(q(t.applyPreset()));
  labels_[1]->setText(q(t.smart()));
  labels_[2]->setText(q(t.halves()));
  // The keys each row teaches are the default ones of its group.
  const std::array<HotkeyGroup, 3> groups = {HotkeyGroup::layouts, HotkeyGroup::smartPreset, HotkeyGroup::leftRight};
  for (std::size_t i = 0; i < groups.size(); ++i) {
    std::string held;
    for (const HotkeyBinding& binding : defaults(groups[i])) {
      const std::string text = binding.hotkey.text();
      if (std::find(refused.begin(), refused.end(), text) == refused.end()) continue;
      // Several refused keys of one group share a single note, separated by commas.
      if (!held.empty()) held += ", ";
      held += text;
    }
    taken_[i]->setText(held.empty() ? QString() : q(texts().hotkeysTaken(held)));
    taken_[i]->setVisible(!held.empty());
  }
}

void Shortcuts::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Palette& colors = Palette::current();
  kit::paintRoundedBox(painter, rect(), 10, colors[Role::sunken]);
  painter.setPen(QPen(colors[Role::border], 1));
  // Thin lines between the rows, halfway between one row's bottom and the next one's top.
  auto* column = static_cast<QVBoxLayout*>(layout());
  // Starts at 1, as the first row has no line above it. The cast relies on the layout made in the
  // constructor.
  for (int i = 1; i < column->count(); ++i) {
    const double y = column->itemAt(i)->geometry().top() + 0.5;
    painter.drawLine(QPointF(14, y), QPointF(width() - 14, y));
  }
}

// --- Spinner ---

Spinner::Spinner(QWidget* parent) : QWidget(parent) {
  setFixedSize(16, 16);
  kit::onAnimationsSwitched(this, [this] { refresh(); });
}

// Brings the animation in line with visibility and the kit's switch; showing, hiding and switching
// all end here. The check of turn_ keeps a repeated call from starting a second animation.
void Spinner::refresh() {
  const bool turning = isVisible() && kit::animationsEnabled();
  if (turning && !turn_) {
    auto* turn = new QVariantAnimation(this);
    turn->setStartValue(0.0);
    turn->setEndValue(360.0);
    // One turn takes 900 ms, so a quarter turn takes 225 ms. The loop count of -1 never ends by
    // itself, which is why hiding has to stop it.
    turn->setDuration(900);
    turn->setLoopCount(-1);
    connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& angle) {
      angle_ = angle.toDouble();
      update();
    });
    turn_ = turn;
    turn->start(QAbstractAnimation::DeleteWhenStopped);
  } else if (!turning && turn_) {
    turn_->stop();
  }
}

void Spinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refresh();
}

void Spinner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // isVisible() is already false when a hidden widget gets this event, so refresh() stops the
  // turning.
  refresh();
}

void Spinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Palette& colors = Palette::current();
  // A pen 2 wide reaches 1 to either side of its path; the inset keeps the ring inside the widget.
  const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
  painter.setPen(QPen(colors[Role::track], 2));
  painter.drawEllipse(ring);
  QPen arc(colors[Role::accent], 2);
  arc.setCapStyle(Qt::RoundCap);
  painter.setPen(arc);
  // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock. Starting at 90
  // - angle_ puts angle 0 at the top and turns clockwise, and the negative span covers a clockwise
  // quarter: at 90 the arc runs from three to six o'clock.
  painter.drawArc(ring, static_cast<int>((90 - angle_) * 16), -90 * 16);
}

// --- LaunchRow ---

LaunchRow::LaunchRow(bool value, Changed changed, QWidget* parent)
    : kit::Pressable(parent), changed_(std::move(changed)), value_(value) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(10);
  label_ = new kit::TextLabel({}, kit::TextStyleSpec{13}, Role::text, this);
  row->addWidget(label_, 1);
  toggle_ = new kit::ToggleSwitch(value, [this](bool on) { if (changed_) changed_(on); }, this);
  // The row is the one control, named and checkable: the switch in it is no second, nameless Tab stop.
  toggle_->setFocusPolicy(Qt::NoFocus);
  row->addWidget(toggle_, 0, Qt::AlignVCenter);
  // A tap on the row asks for the opposite of value_, while the switch passes on its own new
  // state; both go through the same callback, and value_ waits for setValue().
  setOnTap([this] {
    if (changed_) changed_(!value_);
  });
}

void LaunchRow::setValue(bool value) {
  if (value == value_) return;
  value_ = value;
  // Keeps the switch in step with value_, which the row's accessible state and its next tap are
  // based on.
  toggle_->setValue(value);
  update();
}

void LaunchRow::setLabel(const QString& label) {
  label_->setText(label);
  setAccessibleLabel(label);
}

kit::AccessibleFacts LaunchRow::accessibleFacts() const {
  kit::AccessibleFacts facts = Pressable::accessibleFacts();
  facts.role = QAccessible::CheckBox;
  facts.checkable = true;
  facts.checked = value_;
  facts.childless = true;
  return facts;
}

void LaunchRow::paintContent(QPainter& painter, bool, bool) {
  kit::paintRoundedBox(painter, rect(), 10, Palette::current()[Role::sunken]);
}

}  // namespace mosaro::ui::onboarding
