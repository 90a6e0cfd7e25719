/*
 * Tests the onboarding wizard from its stored step to its pixels, with a fixture that hosts it in
 * the account dialog over a fake host. A test sets up the fake world, opens or reopens the wizard
 * at a step, presses footer buttons by their visible label, and then checks the view, the
 * controller, the host's calls and the account file. Time and events come from the fixture, so
 * polls and permission changes happen when a test asks for them. Animation, theme and language
 * outlive a single test and have to be put back. The template planning is tested on its own,
 * without a window.
 */
#include <QApplication>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ViewTesting.h"
#include "controller/MosaroController.h"
#include "model/AppIdentity.h"
#include "model/ConfigEnums.h"
#include "model/Hotkey.h"
#include "model/Layout.h"
#include "model/ZoneNode.h"
#include "strings/AccountTexts.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/Animation.h"
#include "ui/kit/DialogFrame.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/onboarding/AccessController.h"
#include "ui/onboarding/AccountDialogView.h"
#include "ui/onboarding/AccountScope.h"
#include "ui/onboarding/AccountWindows.h"
#include "ui/onboarding/LoopArt.h"
#include "ui/onboarding/NativeAccount.h"
#include "ui/onboarding/OnboardingControls.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/pages/SettingsView.h"

namespace mosaro::ui::test {
namespace {

using onboarding::Choice;
using onboarding::LaunchRow;

QString q(const std::string& text) { return QString::fromStdString(text); }

// The wizard in the dialog window over the fake host, with the kit's transitions off so that every
// move lands at once.
class Wizard : public ViewFixture {
 protected:
  Wizard() { kit::setAnimationsEnabled(false); }
  // Both settings are reached without an object, so they outlast the fixture; a test that left
  // them changed would alter those that run after it.
  ~Wizard() override {
    kit::setAnimationsEnabled(true);
    kit::Theme::setAppearance(Appearance::light);
  }

  // Starts the controller with the stored step and shows the wizard the host opens.
  OnboardingView* open(std::optional<std::string> stored = std::nullopt) {
    start();
    // The file has to exist before access.start(), which takes the stored step from it. Without an
    // argument no file is written, as on a first launch.
    if (stored) s.writeFile("account.json", R"({"onboarding":")" + *stored + R"("})");
    access.start();
    scope = new AccountScope(access, nullptr, windows, window.get());
    windows.start(false);
    dialog = new AccountDialogView(s.c(), scope);
    scope->layout()->addWidget(dialog);
    window->resize(720, 520);
    showWindow();
    pump(s);
    return wizard();
  }
  // The host's wizard again at `step`, freshly made as after closing and reopening the window.
  void reopenAt(const std::string& step) {
    // The first call has nothing to reopen and goes through open(), which reads the step from the
    // file. Later calls set the step on the running AccessController, then close and show the
    // dialog, so the wizard is built anew while the controller and its settings stay as they were.
    if (!dialog) {
      open(step);
      return;
    }
    access.setOnboardingStep(step);
    windows.close();
    // Lets the closing finish before the dialog is asked for again, so that what is shown next is
    // a new wizard.
    pump(s);
    windows.show(AccountDialog::onboarding);
    pump(s);
  }
  // Null once the dialog shows no wizard, as after the last step is finished. The dialog itself
  // must exist, so call it after open() or reopenAt().
  OnboardingView* wizard() const { return dynamic_cast<OnboardingView*>(dialog->content()); }
  std::optional<std::string> stored() const {
    // Read from disk rather than from `access`, so the tests see what a next launch would find. A
    // missing file or key gives nullopt.
    const Json file = s.readJson("account.json");
    if (!file.is_object() || !file.contains("onboarding")) return std::nullopt;
    return file["onboarding"].get<std::string>();
  }
  // Presses a footer button by its label.
  void press(const std::string& label) {
    // The label has to be in the language now in use. A failed ASSERT leaves this function only,
    // and the calling test runs on.
    auto* button = one<kit::PushButton>(wizard()->frame()->footerBar(), q(label));
    ASSERT_NE(button, nullptr) << label;
    ASSERT_TRUE(tappable(button)) << label;
    click(s, button);
  }
  std::vector<QString> footerLabels() const {
    std::vector<QString> labels;
    for (auto* button : below<kit::PushButton>(wizard()->frame()->footerBar())) labels.push_back(button->label());
    return labels;
  }
  // Goes from the welcome page to the preset page with both permissions.
  void toPreset() {
    // Works from the welcome page only, and needs trust and screen capture granted: without them
    // the primary button of the access or record step is disabled and press() fails.
    const AccountTexts& t = accountTexts();
    press(t.start());
    press(t.next());
    press(t.next());
    ASSERT_EQ(wizard()->step(), OnboardingStep::preset);
  }
  // Counts since the test began, so callers compare it with an earlier count.
  int loginCalls() const { return static_cast<int>(calls(s, "mosaro_set_launch_at_login").size()); }

  // `windows` is built from `access` and `native`, so it has to stay declared after them: members
  // are built in this order and destroyed in reverse.
  AccessController access{DataFolder(s.folder)};
  NativeAccount native;
  AccountWindows windows{access, s.c(), native};
  AccountScope* scope = nullptr;
  // Null until open() has run. Tests with loops use it to tell whether the controller is already
  // started.
  AccountDialogView* dialog = nullptr;
};

TEST_F(Wizard, StartsAtTheStoredStepAndStoresNothingOnTheWayIn) {
  struct Case {
    std::optional<std::string> stored;
    OnboardingStep step;
  };
  // An unknown step such as "nonsense" shows the welcome page, yet stays in the store as it was:
  // the fallback belongs to the view and is not written back.
  const std::vector<Case> cases = {
      {std::nullopt, OnboardingStep::welcome},
      {"gestures", OnboardingStep::gestures},
      {"nonsense", OnboardingStep::welcome},
      {"record", OnboardingStep::record},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.value_or("nothing"));
    // A folder for each case, so no case reads the step of the one before it.
    DataFolder folder(s.folder + "/" + c.stored.value_or("none"));
    folder.create();
    if (c.stored) folder.write(AccessController::kFile, R"({"onboarding":")" + *c.stored + R"("})");
    AccessController store(folder);
    store.start();
    int told = 0;
    // Listening starts before the view is built, so a store made by its constructor would be
    // counted as well.
    auto listening = store.listen([&] { ++told; });
    auto* view = new OnboardingView(s.c(), store, windows, window.get());
    view->resize(720, 520);
    showWindow();
    pump(s);
    EXPECT_EQ(view->step(), c.step);
    EXPECT_EQ(view->pages()->currentIndex(), stepIndex(c.step));
    EXPECT_EQ(view->pages()->position(), stepIndex(c.step)) << "no slide when first shown";
    EXPECT_EQ(view->polling(), c.step == OnboardingStep::record);
    EXPECT_EQ(store.onboardingStep(), c.stored);
    EXPECT_EQ(told, 0) << "nothing stored at the start";
    // The view was built on `store`, which ends with this round, so it has to go first and not
    // wait for the window.
    delete view;
  }
}

TEST_F(Wizard, EveryMoveStoresItsStepBackwardsToo) {
  // Without this the record step would keep its Next button disabled, and the list of moves could
  // not pass it.
  s.world.screenCapture = true;
  const AccountTexts& t = accountTexts();
  OnboardingView* view = open();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_EQ(below<LanguagePill>(view->frame()).size(), 1u) << "the language pill on the welcome page";

  struct Move {
    std::string press;
    OnboardingStep step;
  };
  // Goes back once and forward again, so a step already stored has to be replaced by an earlier
  // one. The preset step is left by Skip, which must store like any other move.
  const std::vector<Move> moves = {
      {t.start(), OnboardingStep::access},  {t.back(), OnboardingStep::welcome}, {t.start(), OnboardingStep::access},
      {t.next(), OnboardingStep::record},   {t.next(), OnboardingStep::preset},  {t.skip(), OnboardingStep::gestures},
      {t.next(), OnboardingStep::done},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.press + " to " + std::string(stepName(move.step)));
    press(move.press);
    EXPECT_EQ(view->step(), move.step);
    EXPECT_EQ(stored(), std::optional<std::string>(stepName(move.step)));
    EXPECT_EQ(view->polling(), move.step == OnboardingStep::record) << "the poll lives only on its step";
    EXPECT_EQ(below<LanguagePill>(view->frame()).size(), move.step == OnboardingStep::welcome ? 1u : 0u);
    EXPECT_EQ(view->dots()->index(), stepIndex(move.step));
    // Only the current page is built once the slide is over, and it takes input.
    const auto pages = view->pages()->pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]->step(), move.step);
    EXPECT_TRUE(pages[0]->isEnabled());
  }
  EXPECT_EQ(wizard(), view) << "the same wizard all along";
}

TEST_F(Wizard, ALanguageChosenOnTheWelcomePageChangesEveryTextAtOnce) {
  OnboardingView* view = open();
  // Both sets of texts are fetched by language, since accountTexts() gives only those of the
  // language now in use.
  const AccountTexts& english = accountTextsFor(Language::english);
  const AccountTexts& russian = accountTextsFor(Language::russian);
  EXPECT_EQ(named<kit::TextLabel>(view, q(english.welcomeTitle())).size(), 1u);
  s.c().setLanguage(AppLanguage::russian);
  pump(s);
  EXPECT_EQ(named<kit::TextLabel>(view, q(russian.welcomeTitle())).size(), 1u);
  EXPECT_EQ(named<kit::TextLabel>(view, q(russian.welcomeText())).size(), 1u);
  EXPECT_EQ(view->primaryButton()->label(), q(russian.start()));
  // The step is spoken counting from one: the welcome page, index 0, is step 1 of 6.
  EXPECT_EQ(accessibleName(view->dots()), q(russian.stepOf(1, 6)));
  EXPECT_EQ(view->step(), OnboardingStep::welcome) << "the wizard stays where it is";
  // accountTexts() takes no controller, so the language lives outside this test; the others expect
  // English.
  s.c().setLanguage(AppLanguage::english);
  pump(s);
}

TEST_F(Wizard, ButtonsFollowTrustAndRecordingWithinOnePoll) {
  s.world.trusted = false;
  const AccountTexts& t = accountTexts();
  // Trust is withdrawn before opening, so the controller starts without it and the step first
  // shows itself waiting.
  OnboardingView* view = open("access");
  EXPECT_EQ(footerLabels(), (std::vector<QString>{q(t.back()), q(t.next())}));
  EXPECT_FALSE(tappable(view->primaryButton())) << "no access, no way on";
  EXPECT_EQ(named<kit::TextLabel>(view, q(t.waitingPermission())).size(), 1u);

  s.world.trusted = true;
  // Trust arrives as an event from the host and needs no clock; the recording permission below is
  // noticed only by the wizard's own poll.
  s.raise({{"type", "trust"}, {"trusted", true}});
  pump(s);
  EXPECT_TRUE(tappable(view->primaryButton()));
  EXPECT_EQ(named<kit::TextLabel>(view, q(t.granted())).size(), 1u);
  press(t.next());

  // Recording: "Skip" exactly while "Continue" is disabled, both following the permission within a poll.
  for (const bool allowed : {false, true, false}) {
    SCOPED_TRACE(allowed ? "allowed" : "not allowed");
    s.world.screenCapture = allowed;
    // Moves the fixture's clock by exactly one interval, so a change that needed two polls would
    // fail.
    s.advance(OnboardingView::kPollInterval);
    pump(s);
    const std::vector<QString> labels =
        allowed ? std::vector<QString>{q(t.next())} : std::vector<QString>{q(t.skip()), q(t.next())};
    EXPECT_EQ(footerLabels(), labels);
    EXPECT_EQ(tappable(view->primaryButton()), allowed);
    EXPECT_EQ(named<kit::TextLabel>(view, q(t.recordNotGranted())).size(), allowed ? 0u : 1u);
    EXPECT_EQ(named<kit::TextLabel>(view, q(t.granted())).size(), allowed ? 1u : 0u);
    // Nothing in the session grants window pictures: no button pretends to ask for them.
    EXPECT_EQ(below<kit::GrayButton>(view).size(), 0u);
  }
  // The poll ends with the step.
  press(t.skip());
  EXPECT_FALSE(view->polling());
}

TEST_F(Wizard, OnlyContinueOnRecordingSwitchesAnimationOn) {
  const AccountTexts& t = accountTexts();
  for (const bool allowed : {true, false}) {
    SCOPED_TRACE(allowed ? "Continue" : "Skip");
    s.world.screenCapture = allowed;
    // The permission is set before the wizard is rebuilt, so the step opens with the right button
    // without waiting for a poll.
    reopenAt("record");
    ASSERT_EQ(wizard()->step(), OnboardingStep::record);
    // The first round leaves animation on, so it is switched off again here; otherwise the Skip
    // round would find it on whatever Skip did.
    s.c().setAnimate(false);
    pump(s);
    press(allowed ? t.next() : t.skip());
    EXPECT_EQ(wizard()->step(), OnboardingStep::preset);
    EXPECT_EQ(s.c().config.animate, allowed);
  }
}

TEST_F(Wizard, LaunchAtLoginIsAppliedOnlyWhenLeavingThePresetStep) {
  const AccountTexts& t = accountTexts();
  struct Case {
    bool switchOff;
    bool bySkip;
  };
  s.world.screenCapture = true;
  open();
  // Leaves the step by both ways out, and with the switch in both positions. Each way has to send
  // exactly one call carrying the value shown in the row.
  for (const Case c : {Case{false, true}, Case{true, true}, Case{true, false}}) {
    SCOPED_TRACE(std::string(c.switchOff ? "switched off, " : "left on, ") + (c.bySkip ? "Skip" : "Arrange"));
    // Only the first round walks here from the welcome page; the later ones are already past this
    // step and reopen at it.
    if (wizard()->step() == OnboardingStep::welcome) {
      toPreset();
    } else {
      reopenAt("preset");
    }
    const int before = loginCalls();
    auto* row = below<LaunchRow>(wizard()).at(0);
    // Holds in the third round too, although the second one sent "false": a newly built wizard
    // starts from on, not from the last choice.
    EXPECT_TRUE(row->value()) << "on unless switched off";
    EXPECT_NE(row->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_EQ(row->toggle()->focusPolicy() & Qt::TabFocus, 0) << "one Tab stop for the row, not two";
    if (c.switchOff) {
      // One round clicks the row and the other its toggle. Either click has to flip the row and
      // the toggle together, and once only: a click handled by both would end where it began.
      click(s, c.bySkip ? static_cast<QWidget*>(row) : row->toggle());
      EXPECT_FALSE(row->value());
      EXPECT_FALSE(row->toggle()->value());
    }
    EXPECT_EQ(loginCalls(), before) << "nothing until the step is left";
    press(c.bySkip ? t.skip() : t.arrange());
    EXPECT_EQ(wizard()->step(), OnboardingStep::gestures);
    const auto sent = calls(s, "mosaro_set_launch_at_login");
    ASSERT_EQ(static_cast<int>(sent.size()), before + 1);
    EXPECT_EQ(sent.back().call.args, std::vector<std::string>{c.switchOff ? "false" : "true"});
  }
}

// Tab stops only where the focus shows, in the order the step reads: its top bar, its page, its footer.
TEST_F(Wizard, TabWalksEachStepsControlsInReadingOrder) {
  const AccountTexts& t = accountTexts();
  s.world.screenCapture = true;
  open();
  // The stops Tab visits from the window's focus until it comes round, starting at `first`.
  const auto walk = [&](QWidget* first) {
    std::vector<QWidget*> cycle;
    // This first Tab moves the focus onto some control. Which one depends on where the focus was,
    // hence the rotation at the end.
    QTest::keyClick(window.get(), Qt::Key_Tab);
    for (QWidget* at = QApplication::focusWidget(); at && (cycle.empty() || at != cycle.front());
         at = QApplication::focusWidget()) {
      // The loop ends when the first stop comes round again. If focus were caught in a smaller
      // circle that leaves the first stop out, this limit ends it.
      if (cycle.size() > 20) break;
      cycle.push_back(at);
      QTest::keyClick(at, Qt::Key_Tab);
    }
    // If `first` was not visited the list stays unrotated, and the caller's comparison shows what
    // Tab did reach.
    const auto start = std::find(cycle.begin(), cycle.end(), first);
    if (start != cycle.end()) std::rotate(cycle.begin(), start, cycle.end());
    return cycle;
  };
  QWidget* footer = wizard()->frame()->footerBar();
  auto* pill = below<LanguagePill>(wizard()).at(0);
  EXPECT_EQ(walk(pill), (std::vector<QWidget*>{pill, one<kit::PushButton>(footer, q(t.start()))}));

  toPreset();
  // Fetched again after the moves, so that the buttons are looked for in the footer as it stands
  // now.
  footer = wizard()->frame()->footerBar();
  // Six stops in all: three cards, the launch row, Skip and Arrange. The row's inner toggle must
  // not appear as a seventh.
  std::vector<QWidget*> expected;
  for (Choice* choice : below<Choice>(wizard())) expected.push_back(choice);
  ASSERT_EQ(expected.size(), 3u);
  expected.push_back(below<LaunchRow>(wizard()).at(0));
  expected.push_back(one<kit::PushButton>(footer, q(t.skip())));
  expected.push_back(one<kit::PushButton>(footer, q(t.arrange())));
  const std::vector<QWidget*> visited = walk(expected.front());
  EXPECT_EQ(visited, expected);
  for (QWidget* stop : visited) {
    // Focus set by code is not keyboard focus, so the test steps back and forth again to arrive at
    // the stop by Tab before it looks for the ring.
    stop->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(stop, Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), stop);
    // The cast is unchecked: each stop on this page has to be a kit::Pressable, so a control of
    // another kind in the Tab order needs a different test here.
    EXPECT_TRUE(static_cast<kit::Pressable*>(stop)->showsFocusRing());
  }
}

TEST(WizardTemplate, PlacesTheFocusedAppInTheMiddleAndLeavesOwnWindowsOut) {
  const std::string own(ownBundleId());
  const auto window = [](const std::string& bundle) {
    WindowInfo info;
    info.bundle = bundle;
    return info;
  };
  struct Case {
    std::string name;
    std::optional<std::string> focused;
    std::vector<std::string> windows;
    std::optional<TemplatePlan> plan;
  };
  // Apps are taken once each, the focused one first and then in window order, and the first app
  // gets the middle zone. With no focus, A, B, C, D, C becomes A, B, C, D: A in the middle, B on
  // the left, C and D together on the right. Our own bundle, and a longer id that begins with it
  // and a dot, are dropped before counting.
  const std::vector<Case> cases = {
      {"nothing open", std::nullopt, {}, std::nullopt},
      {"only our own windows", own, {own, own + ".helper"}, std::nullopt},
      {"one app", "A", {"A", "A"}, TemplatePlan{LayoutTemplate::single, {{"A"}}}},
      {"two apps, focused first", "B", {"A", "B"}, TemplatePlan{LayoutTemplate::twoColumns, {{"B"}, {"A"}}}},
      {"three apps", "A", {own, "B", "A", "C"}, TemplatePlan{LayoutTemplate::wideCenter, {{"B"}, {"A"}, {"C"}}}},
      {"more apps go right in order", std::nullopt, {"A", "B", "C", "D", "C"},
       TemplatePlan{LayoutTemplate::wideCenter, {{"B"}, {"A"}, {"C", "D"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<WindowInfo> focused;
    if (c.focused) focused = window(*c.focused);
    std::vector<WindowInfo> windows;
    for (const std::string& bundle : c.windows) windows.push_back(window(bundle));
    EXPECT_EQ(templatePlan(templateApps(focused, windows)), c.plan);
  }
}

// Tab onto the chosen card shows the focus plainly: its ring stands inside the accent outline, which would
// hide a ring along the card's edges, as on the cards that are not chosen.
TEST_F(Wizard, TheChosenCardShowsTheKeyboardFocus) {
  s.world.screenCapture = true;
  open();
  toPreset();
  const std::vector<Choice*> choices = below<Choice>(wizard());
  ASSERT_EQ(choices.size(), 3u);
  for (Choice* choice : choices) {
    SCOPED_TRACE(accessibleName(choice).toStdString());
    // The picture before has to show the card without focus, so focus starts on the last card, or
    // on the first when the last is the one under test.
    choices.back()->setFocus(Qt::OtherFocusReason);
    if (choice == choices.back()) choices.front()->setFocus(Qt::OtherFocusReason);
    const QImage before = choice->grab().toImage();
    // The step has six Tab stops, so eight presses are more than a full round; the limit only
    // keeps a broken order from looping forever.
    for (int tabs = 0; tabs < 8 && QApplication::focusWidget() != choice; ++tabs) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), choice);
    ASSERT_TRUE(choice->showsFocusRing());
    // A ring one pixel wide around the whole card would change about twice width plus height, so
    // at least about half of such a ring has to stand out plainly.
    EXPECT_GT(plainlyChanged(before, choice->grab().toImage()), choice->width() + choice->height());
  }
  EXPECT_TRUE(choices.front()->chosen()) << "the first card is the chosen one";
}

TEST_F(Wizard, TemplateMakesAndAppliesAPresetOfTheOpenWindows) {
  const AccountTexts& t = accountTexts();
  s.world.screenCapture = true;
  // The order is B, A, C and then our own window, with A focused. That makes the apps A, B, C, so
  // A takes the middle, B the left and C the right.
  s.world.windows = {s.window(11, 1, "com.example.B", {0, 25, 500, 400}),
                     s.window(12, 2, "com.example.A", {100, 25, 500, 400}),
                     s.window(13, 3, "com.example.C", {200, 25, 500, 400}),
                     s.window(14, 4, std::string(ownBundleId()), {300, 25, 500, 400})};
  s.world.windows[1].focused = true;
  open("preset");
  const std::size_t presets = s.c().config.layouts.size();
  click(s, one<Choice>(wizard(), q(t.template_())));
  EXPECT_EQ(wizard()->mode(), PresetMode::template_);
  press(t.arrange());
  EXPECT_EQ(wizard()->step(), OnboardingStep::gestures);
  ASSERT_EQ(s.c().config.layouts.size(), presets + 1);
  // Refers into the controller's list of layouts, so it must not be used once another preset may
  // have been added.
  const Layout& made = s.c().config.layouts.back();
  std::vector<std::vector<std::string>> zones;
  for (const ZonePtr& zone : made.zones()) zones.push_back(zone->apps);
  EXPECT_EQ(zones, (std::vector<std::vector<std::string>>{{"com.example.B"}, {"com.example.A"}, {"com.example.C"}}));
  EXPECT_TRUE(s.c().isActive(made.id)) << "applied at once";

  // Access taken back after its step: nothing is arranged, and the wizard still goes on.
  reopenAt("preset");
  // Only the event withdraws trust here, after the wizard is open on the preset step, so the loss
  // comes later than the access step's own check.
  s.raise({{"type", "trust"}, {"trusted", false}});
  pump(s);
  click(s, one<Choice>(wizard(), q(t.template_())));
  press(t.arrange());
  EXPECT_EQ(wizard()->step(), OnboardingStep::gestures);
  // The count still includes the preset made in the first half, so one more would mean that the
  // second press arranged something.
  EXPECT_EQ(s.c().config.layouts.size(), presets + 1);
}

TEST_F(Wizard, DrawModeOpensTheEditorOnlyAfterDone) {
  const AccountTexts& t = accountTexts();
  open("preset");
  const std::size_t presets = s.c().config.layouts.size();
  click(s, one<Choice>(wizard(), q(t.draw())));
  EXPECT_TRUE(one<Choice>(wizard(), q(t.draw()))->chosen());
  EXPECT_FALSE(one<Choice>(wizard(), q(t.smart()))->chosen());
  // Choosing this card changes the primary button's label, so pressing by this label also proves
  // that the mode was taken.
  press(t.openEditor());
  EXPECT_EQ(wizard()->step(), OnboardingStep::gestures);
  EXPECT_EQ(s.c().config.layouts.size(), presets) << "no preset yet";
  EXPECT_EQ(s.c().windowMode, WindowMode::dialog);
  press(t.next());
  press(t.finish());
  EXPECT_EQ(stored(), std::optional<std::string>("done"));
  // The empty preset is made only on finishing, and the editor opens on that one, the last in the
  // list.
  ASSERT_EQ(s.c().config.layouts.size(), presets + 1);
  EXPECT_EQ(s.c().windowMode, WindowMode::editor);
  EXPECT_EQ(s.c().editorLayout, std::optional<std::string>(s.c().config.layouts.back().id));
  EXPECT_EQ(wizard(), nullptr);
}

// The easing by its definition: the point of the cubic Bézier (0.45, 0), (0.2, 1) whose x is `x`.
double bezierAt(double x) {
  // One coordinate of the curve at parameter t, for control values p1 and p2; the end points are 0
  // and 1, so the first term drops out.
  const auto point = [](double t, double p1, double p2) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
  };
  double low = 0, high = 1;
  // Bisection works because x only rises with t when both control values lie between 0 and 1. For
  // x = 0.5 the first middle, t = 0.5, gives 0.36875, too little, so the lower bound moves up; the
  // search ends near t = 0.683, where y is about 0.762. Sixty halvings go past the precision of a
  // double.
  for (int i = 0; i < 60; ++i) {
    const double mid = (low + high) / 2;
    (point(mid, 0.45, 0.2) < x ? low : high) = mid;
  }
  return point((low + high) / 2, 0, 1);
}

TEST_F(Wizard, PagesSlideAndDotsEaseFromWhereTheyStand) {
  s.world.screenCapture = true;
  OnboardingView* view = open();
  // Switched on only after opening, so the first move is the first thing animated.
  kit::setAnimationsEnabled(true);
  const AccountTexts& t = accountTexts();
  press(t.start());
  onboarding::EasedValue& slide = view->pages()->slide();
  ASSERT_TRUE(slide.running());
  EXPECT_EQ(slide.durationMs(), 600);
  // Seeking places the animation at an exact time, so the check does not depend on how fast the
  // test runs. Half of 600 ms puts the position at about 0.762 of the way to page 1.
  slide.seek(300);
  EXPECT_NEAR(view->pages()->position(), bezierAt(0.5), 1e-3);
  // Halfway, both pages stand in the body; only the current one takes input and is heard.
  const auto pages = view->pages()->pages();
  ASSERT_EQ(pages.size(), 2u);
  for (auto* page : pages) {
    const bool current = page->step() == OnboardingStep::access;
    EXPECT_EQ(page->isEnabled(), current);
    EXPECT_EQ(page->accessibleFacts().hidden, !current);
  }
  // The new page comes in from the right. In a body 720 wide, at 0.762, it stands at about 0.238 ×
  // 720 = 171.
  EXPECT_EQ(pages[1]->x(), std::lround((1 - view->pages()->position()) * view->pages()->width()));

  onboarding::EasedValue& dots = view->dots()->transition();
  ASSERT_TRUE(dots.running());
  EXPECT_EQ(dots.durationMs(), 450);
  dots.seek(225);
  const double eased = bezierAt(0.5);
  // The new dot grows from 7 to 18 while the old one shrinks from 18 to 7, so together they stay
  // at 25. Halfway through the time they are about 15.4 and 9.6 wide.
  EXPECT_NEAR(view->dots()->pillWidth(1), 7 + 11 * eased, 1e-3);
  EXPECT_NEAR(view->dots()->pillWidth(0), 18 - 11 * eased, 1e-3);
  EXPECT_EQ(accessibleName(view->dots()), q(t.stepOf(2, 6)));

  // A second move during the slide carries on from where the first one stands.
  const double midway = view->pages()->position();
  view->pages()->setCurrent(0);
  ASSERT_TRUE(slide.running());
  // At time zero the page must stand exactly where it was left; a slide restarted from page 1
  // would jump here.
  slide.seek(0);
  EXPECT_NEAR(view->pages()->position(), midway, 1e-9);
  slide.seek(300);
  // The way back covers only the remaining distance: at half time about 0.762 × 0.238 = 0.181 is
  // left.
  EXPECT_NEAR(view->pages()->position(), midway * (1 - bezierAt(0.5)), 1e-3);
  slide.seek(600);
  EXPECT_EQ(view->pages()->position(), 0);
  EXPECT_NEAR(onboarding::wizardCurve().valueForProgress(0.25), bezierAt(0.25), 1e-3);
}

TEST_F(Wizard, PicturesOfEveryStep) {
  s.world.screenCapture = false;
  // With both permissions missing, the access and record pictures show their waiting state.
  // reopenAt() goes straight to each step, so the disabled buttons are not in the way.
  s.world.trusted = false;
  struct Look {
    bool dark;
    bool russian;
    std::string suffix;
  };
  for (const Look& look : {Look{false, false, "-light"}, Look{true, false, "-dark"}, Look{false, true, "-light-ru"}}) {
    kit::Theme::setAppearance(look.dark ? Appearance::dark : Appearance::light);
    // In the first round nothing is open yet and there is no language to change; that round wants
    // English anyway. The later looks change it before their pages are built.
    if (dialog) s.c().setLanguage(look.russian ? AppLanguage::russian : AppLanguage::english);
    for (const OnboardingStep step : kOnboardingSteps) {
      reopenAt(std::string(stepName(step)));
      ASSERT_EQ(wizard()->step(), step);
      saveScreenshot(window.get(), "onboarding-" + std::string(stepName(step)) + look.suffix);
    }
  }
  s.c().setLanguage(AppLanguage::english);
  pump(s);
}

// In the dialog's 720 x 520, in both languages, no text of any step is cut, the permissions granted or
// not, in every mode of the preset step.
TEST_F(Wizard, EveryTextOfEveryStepFitsTheDialogInBothLanguages) {
  for (const bool granted : {false, true}) {
    s.world.screenCapture = granted;
    s.world.trusted = granted;
    // The fake world is what a starting controller reads. One already running keeps its own value,
    // so that is changed as well.
    if (dialog) s.c().trusted = granted;
    for (const AppLanguage language : {AppLanguage::russian, AppLanguage::english}) {
      if (dialog) s.c().setLanguage(language);
      for (const OnboardingStep step : kOnboardingSteps) {
        reopenAt(std::string(stepName(step)));
        if (!dialog) continue;
        // Set once more after reopening, because in the very first round the controller was
        // started only by reopenAt() and the earlier call was skipped.
        s.c().setLanguage(language);
        // Qt sends this event itself when a translator is installed. Here it is sent by hand, so
        // that widgets which renew their texts on it do so before they are measured.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window.get(), &change);
        pump(s);
        SCOPED_TRACE(std::string(stepName(step)) + (language == AppLanguage::russian ? " Russian" : " English") +
                     (granted ? ", granted" : ", not granted"));
        EXPECT_EQ(cutTexts(window.get()), std::vector<std::string>{});
        if (step != OnboardingStep::preset) continue;
        // The chosen card also decides the footer's primary label, so each mode has to be measured
        // by itself.
        for (Choice* choice : below<Choice>(wizard())) {
          click(s, choice);
          EXPECT_EQ(cutTexts(window.get()), std::vector<std::string>{});
        }
      }
    }
  }
  s.c().setLanguage(AppLanguage::english);
  pump(s);
}

// Each step of the wizard, with and without the permissions, as a screen reader hears it: every control
// named, none by a name from the code, none two alike, all in the interface language, also after the
// language changed under the open step (Russian, English, Russian).
class WizardHeard : public Wizard, public ::testing::WithParamInterface<OnboardingStep> {};

TEST_P(WizardHeard, ByNamesOfItsOwnThatTellItsControlsApartInBothLanguages) {
  // Given to readerFaults() as data, not interface text: names of programs, keys and a language
  // that read the same in Russian and in English.
  const std::set<QString> data = {"Mosaro", "Composite", "Ctrl", "Alt", "Shift", "Super", "English"};
  for (const bool granted : {false, true}) {
    s.world.screenCapture = granted;
    s.world.trusted = granted;
    if (dialog) s.c().trusted = granted;
    reopenAt(std::string(stepName(GetParam())));
    // reopenAt() cannot stop the test by itself, so make sure it opened the dialog before the
    // controller is used.
    ASSERT_NE(dialog, nullptr);
    for (const AppLanguage language : {AppLanguage::russian, AppLanguage::english, AppLanguage::russian}) {
      s.c().setLanguage(language);
      QEvent change(QEvent::LanguageChange);
      QCoreApplication::sendEvent(window.get(), &change);
      pump(s);
      SCOPED_TRACE(std::string(language == AppLanguage::russian ? "Russian" : "English") +
                   (granted ? ", granted" : ", not granted"));
      EXPECT_EQ(readerFaults(window.get(), s.c().language.value(), data), std::vector<std::string>{});
    }
  }
  s.c().setLanguage(AppLanguage::english);
  pump(s);
}

// The step's name becomes part of the test's name, so step names have to be distinct and made only
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Steps, WizardHeard, ::testing::ValuesIn(kOnboardingSteps),
                         [](const auto& info) { return std::string(stepName(info.param)); });

TEST_F(Wizard, APageWiderThanANarrowDialogScrollsSidewaysRatherThanBeingCut) {
  // A dialog narrower still than a small screen at a large interface scale leaves it narrower than a page
  // whose picture keeps its size: the access step's list of 420 points.
  open("access");
  window->resize(400, 360);
  pump(s);
  const auto areas = below<QScrollArea>(wizard());
  // There can be more than one scroll area below the wizard; the visible one belongs to the page
  // on show.
  const auto page = std::find_if(areas.begin(), areas.end(), [](QScrollArea* a) { return a->isVisible(); });
  ASSERT_NE(page, areas.end());
  QScrollArea& area = **page;
  // Makes sure there is something to scroll. If the page shrank to fit, the checks below would say
  // nothing.
  ASSERT_GT(area.widget()->width(), area.viewport()->width()) << "the access page is wider than the dialog";
  EXPECT_TRUE(area.horizontalScrollBar()->isVisible()) << "what lies to the right can be reached";
  // The scroll range is exactly the part that does not fit, so the right edge can be reached and
  // no empty space lies beyond it.
  EXPECT_EQ(area.horizontalScrollBar()->maximum(), area.widget()->width() - area.viewport()->width());

  window->resize(720, 520);
  pump(s);
  EXPECT_FALSE(area.horizontalScrollBar()->isVisible()) << "at its own size nothing scrolls sideways";
}

// A dialog narrower than its own size gives up the pages' side space before they scroll sideways, and at
// 800 x 600 and a scale of 1.5 the wider pictures are drawn smaller too: every page fits. At the dialog's
// own size every picture keeps its size.
TEST_F(Wizard, ANarrowDialogNarrowsThePageSidesBeforeTheyScrollSideways) {
  using enum OnboardingStep;
  struct Row {
    const char* name;
    QSize size;
    std::vector<OnboardingStep> fitting;
  };
  const Row rows[] = {
      {"own size", {720, 520}, {welcome, access, record, preset, gestures, done}},
      {"800 x 600 at 1.25", {600, 433}, {welcome, access, record, preset, gestures, done}},
      {"800 x 600 at 1.5", {493, 360}, {welcome, access, record, preset, gestures, done}},
  };
  for (const Row& row : rows) {
    for (const OnboardingStep step : row.fitting) {
      reopenAt(std::string(stepName(step)));
      // Each page is built at whatever size the window had and then resized, so it has to adapt
      // while it is open.
      window->resize(row.size);
      pump(s);
      SCOPED_TRACE(std::string(row.name) + ", " + std::string(stepName(step)));
      ASSERT_EQ(wizard()->step(), step);
      const auto areas = below<QScrollArea>(wizard());
      const auto page = std::find_if(areas.begin(), areas.end(), [](QScrollArea* a) { return a->isVisible(); });
      ASSERT_NE(page, areas.end());
      // A range of zero means that the page is no wider than its view.
      EXPECT_EQ((*page)->horizontalScrollBar()->maximum(), 0);
      const QMargins sides = (*page)->widget()->layout()->contentsMargins();
      // Only the dialog's own size has fixed values for the sides and the pictures. In the
      // narrower rows both may shrink, and the sides just have to stay equal.
      if (row.size.width() == 720) {
        EXPECT_EQ(sides.left(), 72) << "the dialog's own size keeps the full sides";
        for (LoopArt* art : below<LoopArt>((*page)->widget())) EXPECT_EQ(art->scale(), 1.0);
      }
      EXPECT_EQ(sides.left(), sides.right());
    }
  }
}

// The frame's soft backdrop lies behind the body too, in both themes: the page is no flat band of the page
// colour between the top bar and the footer.
TEST_F(Wizard, TheBackdropShowsBehindThePage) {
  open();
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // The theme changes under an open page, so the backdrop has to be drawn anew and not only when
    // the wizard is built.
    kit::Theme::setAppearance(dark ? Appearance::dark : Appearance::light);
    pump(s);
    const auto areas = below<QScrollArea>(wizard());
    const auto page = std::find_if(areas.begin(), areas.end(), [](QScrollArea* a) { return a->isVisible(); });
    ASSERT_NE(page, areas.end());
    QWidget* content = (*page)->widget();
    const QImage picture = window->grab().toImage();
    const std::string flat = kit::Palette::current()[kit::Role::background].name().toStdString();
    // Down the page's empty left margin.
    for (const double along : {0.2, 0.5, 0.8}) {
      // Twelve points from the left lies well inside the page's 72-point side margin, so no text
      // or picture can be hit in place of the backdrop.
      const QPoint at = content->mapTo(window.get(), QPoint(12, static_cast<int>(content->height() * along)));
      EXPECT_NE(picture.pixelColor(at).name().toStdString(), flat) << at.x() << "," << at.y();
    }
  }
}

TEST_F(Wizard, TheShortcutsOfTheLastStepSayWhichKeysAnotherProgramHolds) {
  // The window manager holds Ctrl+Alt+← and Ctrl+Alt+→, as openbox and Xfce do.
  s.world.takenHotkeys = {{123, Hotkey::kControl | Hotkey::kOption}, {124, Hotkey::kControl | Hotkey::kOption}};
  open("gestures");
  press(accountTexts().next());
  ASSERT_EQ(wizard()->step(), OnboardingStep::done);
  const auto cards = below<onboarding::Shortcuts>(wizard());
  ASSERT_EQ(cards.size(), 1u);
  onboarding::Shortcuts* card = cards.front();
  // Each row of the card has its own note. Only row 2 contains the held combinations, and its note
  // lists both in one text.
  EXPECT_FALSE(card->takenNote(0)->isVisibleTo(card)) << "no preset key is held";
  EXPECT_FALSE(card->takenNote(1)->isVisibleTo(card));
  ASSERT_TRUE(card->takenNote(2)->isVisibleTo(card));
  EXPECT_EQ(card->takenNote(2)->text(), q(texts().hotkeysTaken("Ctrl+Alt+←, Ctrl+Alt+→")));
  EXPECT_EQ(cutTexts(window.get()), std::vector<std::string>{});

  // With the note the page still fits the dialog's own size: no scroll bar, the whole card in view.
  const auto areas = below<QScrollArea>(wizard());
  const auto page = std::find_if(areas.begin(), areas.end(), [](QScrollArea* a) { return a->isVisible(); });
  ASSERT_NE(page, areas.end());
  // Russian is measured first and English last, which also leaves the language as the other tests
  // expect it.
  for (const AppLanguage language : {AppLanguage::russian, AppLanguage::english}) {
    SCOPED_TRACE(language == AppLanguage::russian ? "Russian" : "English");
    s.c().setLanguage(language);
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window.get(), &change);
    pump(s);
    ASSERT_TRUE(card->takenNote(2)->isVisibleTo(card));
    EXPECT_EQ((*page)->verticalScrollBar()->maximum(), 0);
    // The card and the scroll area's view have different parents, so both are mapped to the window
    // before they are compared.
    const QRect inView((*page)->viewport()->mapTo(window.get(), QPoint(0, 0)), (*page)->viewport()->size());
    const QRect shown(card->mapTo(window.get(), QPoint(0, 0)), card->size());
    EXPECT_TRUE(inView.contains(shown)) << shown.bottom() << " below " << inView.bottom();
  }
}

}  // namespace
}  // namespace mosaro::ui::test
