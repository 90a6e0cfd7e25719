/*
 * Drives the start-up dialogs, the offer to move off a disk image and the onboarding wizard,
 * through a real controller and a real data folder, with fakes only where the program's own
 * functions would be called. Those functions are found by name through `lookup`, and they record
 * every call in the `FakeProgram` that the running fixture owns. A test calls `begin()` to bring
 * up controller, host and window, then changes the stored step or the window mode and pumps the
 * event loop before looking at the result. What it checks is the current dialog, the text of
 * account.json, the toasts shown, the kept log lines and the texts on screen.
 */
#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "ViewTesting.h"
#include "support/QtLoop.h"
#include "controller/MosaroController.h"
#include "strings/AccountTexts.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/TextLabel.h"
#include "ui/onboarding/AccessController.h"
#include "ui/onboarding/AccountBanner.h"
#include "ui/onboarding/AccountDialogView.h"
#include "ui/onboarding/AccountScope.h"
#include "ui/onboarding/AccountWindows.h"
#include "ui/onboarding/FirstOpenView.h"
#include "ui/onboarding/NativeAccount.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/panel/PanelView.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui::test {
namespace {

// The program's side of the start-up dialogs: what each function answers and what it was called with.
struct FakeProgram {
  // Handed out by `fakeDiskImage`; an unset value becomes a null pointer, which stands for "not on
  // a disk image".
  std::optional<std::string> diskImage;
  std::optional<std::string> moveAnswer;
  std::vector<std::string> calls;
  std::vector<std::string> revealed;
  std::vector<std::pair<double, double>> sizes;
  // Null until `begin()` sets it, so sizes that arrive earlier, or in tests without `begin()`, add
  // to `sizes` but not to `modeAtSize`.
  MosaroController* controller = nullptr;
  std::vector<WindowMode> modeAtSize;  // the window's mode when each size arrived
  // Raised by `copy` and lowered by `fakeFree`, so zero at the end of a test means each string
  // handed out was given back exactly once through `mosaro_free`.
  int liveBuffers = 0;
  // When false, `lookup` answers null for `mosaro_set_dialog_size`, as a program without that
  // function would.
  bool withSize = true;
};
// The fakes are plain C functions with no context argument, so they reach their state through this
// pointer. The fixture's constructor points it at its own `fake`.
FakeProgram* program = nullptr;

// Uses `strdup` because `fakeFree` releases with `std::free`; the two must stay a pair. A null
// answer is not counted, as there is nothing to release.
char* copy(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  ++program->liveBuffers;
  return strdup(text->c_str());
}
void fakeFree(void* pointer) {
  --program->liveBuffers;
  std::free(pointer);
}
char* fakeDiskImage() {
  program->calls.push_back("disk");
  return copy(program->diskImage);
}
char* fakeMove() {
  program->calls.push_back("move");
  return copy(program->moveAnswer);
}
void fakeReveal(const char* path) { program->revealed.emplace_back(path); }
void fakeSize(double width, double height) {
  program->sizes.emplace_back(width, height);
  if (program->controller) program->modeAtSize.push_back(program->controller->windowMode);
}
// The table is built once for all tests, so the `withSize` switch is read on every call instead of
// being baked into it. An unknown name gives null.
void* lookup(const char* name) {
  static const std::map<std::string, void*> table = {
      {"mosaro_free", reinterpret_cast<void*>(&fakeFree)},
      {"mosaro_disk_image_app", reinterpret_cast<void*>(&fakeDiskImage)},
      {"mosaro_move_to_applications", reinterpret_cast<void*>(&fakeMove)},
      {"mosaro_reveal_in_finder", reinterpret_cast<void*>(&fakeReveal)},
      {"mosaro_set_dialog_size", reinterpret_cast<void*>(&fakeSize)},
  };
  if (std::string(name) == "mosaro_set_dialog_size" && !program->withSize) return nullptr;
  const auto found = table.find(name);
  return found == table.end() ? nullptr : found->second;
}

std::vector<std::string>* debugLines = nullptr;
// Takes messages of every type, Qt's own warnings included, so a test that expects an exact number
// of lines also fails on an unrelated warning.
void keepDebug(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (debugLines) debugLines->push_back(message.toStdString());
}

class StartupDialogs : public ViewFixture {
 protected:
  // The body runs after the members are built, so nothing logged during their construction lands
  // in `debug`.
  StartupDialogs() {
    program = &fake;
    debugLines = &debug;
    previous = qInstallMessageHandler(keepDebug);
  }
  // The handler goes back before the members are destroyed; otherwise a message logged during
  // their destruction could be written into a `debug` vector that no longer exists.
  ~StartupDialogs() override {
    qInstallMessageHandler(previous);
    debugLines = nullptr;
  }

  // Starts the controller and the host over a fresh data folder; the scope holds `child`.
  void begin(bool onDiskImage, QWidget* child = nullptr, const std::vector<Json>& presets = {}) {
    start(presets);
    // Set before the host starts, so that `fakeSize` can note the window mode at the moment the
    // very first size arrives.
    fake.controller = &s.c();
    access.start();
    scope = new AccountScope(access, child, windows, window.get());
    windows.start(onDiskImage);
    // An empty window is never exposed, and waiting for it would take the whole time-out.
    window->resize(720, 520);
    showWindow();
    pump(s);
  }
  // Needs `begin()` first, since the view is placed inside `scope`, which is null until then.
  AccountDialogView* dialogView() {
    auto* view = new AccountDialogView(s.c(), scope);
    scope->layout()->addWidget(view);
    view->resize(720, 520);
    pump(s);
    return view;
  }

  FakeProgram fake;
  std::vector<std::string> debug;
  QtMessageHandler previous = nullptr;
  // `windows` is built from `access` and `native`, so both must be declared before it; they are
  // then also destroyed after it.
  NativeAccount native{lookup};
  AccessController access{DataFolder(s.folder)};
  AccountWindows windows{access, s.c(), native};
  AccountScope* scope = nullptr;
};

QString qs(const std::string& text) { return QString::fromStdString(text); }

// What cannot be read counts as no step, and is kept aside (and logged) when the next step is stored.
TEST_F(StartupDialogs, StoredStepIsReadLeniently) {
  struct Case {
    const char* name;
    std::optional<std::string> content;
    std::optional<std::string> step;
    // True only for content that is no JSON object at all. An object whose member has the wrong
    // type can still be read, so it is replaced without a copy being kept.
    bool keptAside;
  };
  const std::vector<Case> cases = {
      {"missing", std::nullopt, std::nullopt, false},
      {"an array", R"(["done"])", std::nullopt, true},
      {"not JSON", "{onboarding: done", std::nullopt, true},
      {"a member that is not a text", R"({"onboarding":3})", std::nullopt, false},
      {"a step", R"({"onboarding":"preset","other":1})", "preset", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a folder of its own, so a .broken file left by one case cannot satisfy the
    // next.
    DataFolder folder(s.folder + "/" + c.name);
    folder.create();
    if (c.content) folder.write(AccessController::kFile, *c.content);
    AccessController store(folder);
    store.start();
    EXPECT_EQ(store.onboardingStep(), c.step);
    // Drops whatever `start()` logged, so the single line counted below must come from storing the
    // new step.
    debug.clear();
    store.setOnboardingStep("record");
    EXPECT_EQ(folder.kindOf("account.json.broken") == DataFolder::Kind::regular, c.keptAside);
    if (c.keptAside) {
      ASSERT_EQ(debug.size(), 1u);
      // `rfind` with position 0 can match only at the start, which makes this a prefix test; the
      // reason in the parentheses is left open.
      EXPECT_EQ(debug[0].rfind("Mosaro: account.json could not be read (", 0), 0u) << debug[0];
      EXPECT_EQ(*folder.read("account.json.broken"), *c.content);
    }
  }
}

TEST_F(StartupDialogs, WritesTheWholeFileOncePerChangeAndKeepsAFailedStep) {
  s.writeFile("account.json", R"({"onboarding":"access","theme":"x"})");
  access.start();
  int told = 0;
  auto listening = access.listen([&] { ++told; });
  access.setOnboardingStep("record");
  // The "theme" member is gone: the file is replaced as a whole, not merged with what it held.
  EXPECT_EQ(s.readFile("account.json"), std::optional<std::string>(R"({"onboarding":"record"})"));
  EXPECT_EQ(told, 1);
  const int written = s.writes("account.json");
  access.setOnboardingStep("record");
  EXPECT_EQ(told, 1) << "the same step again tells nobody";
  EXPECT_EQ(s.writes("account.json"), written) << "and writes nothing";

  // A folder under a regular file cannot be made.
  s.writeFile("blocker", "x");
  AccessController failing(DataFolder(s.folder + "/blocker/inside"));
  failing.setOnboardingStep("gestures");
  // The failed write does not undo the change in memory; the running program goes on with the new
  // step.
  EXPECT_EQ(failing.onboardingStep(), std::optional<std::string>("gestures"));
  ASSERT_EQ(debug.size(), 1u);
  EXPECT_EQ(debug[0].rfind("Mosaro: could not write " + s.folder + "/blocker/inside/account.json: ", 0), 0u) << debug[0];
}

// A step the disk refused (full, or read-only for a while) is written once it takes it, without another
// change: a finished onboarding must not come back at the next start. The same failure is logged once.
TEST_F(StartupDialogs, AStepTheDiskRefusedIsWrittenOnceItTakesIt) {
  AccessController refused(DataFolder(s.folder), std::chrono::milliseconds(1));
  // A directory sits under the name of the temporary file, and the child inside keeps it from
  // being removed or replaced as an empty one, so the write fails until the test clears it away.
  std::filesystem::create_directories(s.folder + "/account.json.tmp/in-the-way");
  refused.setOnboardingStep("done");
  EXPECT_FALSE(s.readFile("account.json"));
  // Waits for the failure to be logged before the obstacle goes, which proves that an attempt
  // really failed. The Qt loop has to run for the later attempt to happen.
  ASSERT_TRUE(mosaro::testing::runQtUntil([&] { return debug.size() >= 1; }, std::chrono::seconds(5)));
  std::filesystem::remove_all(s.folder + "/account.json.tmp");
  EXPECT_TRUE(mosaro::testing::runQtUntil(
      [&] { return s.readFile("account.json") == std::optional<std::string>(R"({"onboarding":"done"})"); },
      std::chrono::seconds(5)));
  EXPECT_EQ(debug.size(), 1u) << "tried again, logged once";
}

TEST_F(StartupDialogs, FreshStartShowsTheWizardAndFinishingOpensTheEditorOnANewPreset) {
  begin(false);
  EXPECT_EQ(windows.current(), AccountDialog::onboarding);
  ASSERT_EQ(fake.sizes.size(), 1u);
  EXPECT_EQ(fake.sizes[0], std::make_pair(720.0, 520.0));
  // `fakeSize` took this mode during the call itself; by now the window is already in dialog mode,
  // so looking here would tell nothing about the order.
  EXPECT_NE(fake.modeAtSize[0], WindowMode::dialog) << "the size goes before dialog mode";
  EXPECT_EQ(s.c().windowMode, WindowMode::dialog);

  const std::size_t presets = s.c().config.layouts.size();
  windows.finishOnboarding();
  pump(s);
  EXPECT_EQ(windows.current(), std::nullopt);
  EXPECT_EQ(s.readFile("account.json"), std::optional<std::string>(R"({"onboarding":"done"})"));
  EXPECT_EQ(s.c().config.layouts.size(), presets + 1);
  EXPECT_EQ(s.c().windowMode, WindowMode::editor);

  // The next start shows nothing.
  AccessController again(DataFolder(s.folder));
  again.start();
  AccountWindows next(again, s.c(), native);
  s.c().hide();
  next.start(false);
  EXPECT_EQ(next.current(), std::nullopt);
  EXPECT_EQ(fake.sizes.size(), 1u);
}

TEST_F(StartupDialogs, DiskImageStartOffersTheMoveFirstThenFollowsTheStoredStep) {
  for (const bool finished : {false, true}) {
    SCOPED_TRACE(finished ? "finished before" : "not finished");
    if (finished) access.setOnboardingStep("done");
    // `scope` is null only on the first pass. The second pass starts the same host again instead
    // of calling `begin()`, which would start the controller and build a scope a second time.
    if (!scope) {
      begin(true);
    } else {
      windows.start(true);
      pump(s);
    }
    EXPECT_EQ(windows.current(), AccountDialog::firstOpen);
    // `sizes` grows over both passes, so only its last entry belongs to the dialog just opened.
    EXPECT_EQ(fake.sizes.back(), std::make_pair(320.0, 384.0));
    windows.stayInDiskImage();
    pump(s);
    if (finished) {
      EXPECT_EQ(windows.current(), std::nullopt);
      EXPECT_NE(s.c().windowMode, WindowMode::dialog) << "the window is hidden";
    } else {
      EXPECT_EQ(windows.current(), AccountDialog::onboarding);
    }
  }
}

TEST_F(StartupDialogs, LeavingDialogModeClearsTheDialogAndTheBannerResumes) {
  auto* panel = new PanelView(s.c());
  begin(false, panel);
  // Stores a step halfway through, so the checks can tell that losing the window closes the dialog
  // but leaves the progress alone.
  access.setOnboardingStep("preset");
  s.c().togglePanel();
  pump(s);
  EXPECT_EQ(windows.current(), std::nullopt) << "the panel took the window";
  EXPECT_EQ(access.onboardingStep(), std::optional<std::string>("preset"));

  auto* banner = below<AccountBanner>(panel, true).at(0);
  ASSERT_TRUE(banner->showing());
  auto* resume = one<kit::PushButton>(banner, qs(accountTexts().continueSetup()));
  ASSERT_NE(resume, nullptr);
  saveScreenshot(panel, "setup-banner");
  click(s, resume);
  EXPECT_EQ(windows.current(), AccountDialog::onboarding);

  access.setOnboardingStep("done");
  pump(s);
  EXPECT_FALSE(banner->showing());
  // A hidden banner must also ask for no height, or the panel would keep an empty gap in its
  // place.
  EXPECT_EQ(banner->sizeHint().height(), 0);
}

// At the panel's width, beside its button, the card's title and note are read whole in both languages.
TEST_F(StartupDialogs, TheSetupCardsTextsFitThePanelInBothLanguages) {
  auto* panel = new PanelView(s.c());
  begin(false, panel);
  s.c().togglePanel();
  window->resize(PanelView::kWidth, 760);
  pump(s);
  auto* banner = below<AccountBanner>(panel, true).at(0);
  ASSERT_TRUE(banner->showing());
  for (const AppLanguage language : {AppLanguage::russian, AppLanguage::english}) {
    SCOPED_TRACE(language == AppLanguage::russian ? "Russian" : "English");
    switchLanguage(s, window.get(), language);
    // Proves the title is there in the new language first; without it, the empty list of cut texts
    // could simply mean that no text was found. `accountTexts()` is called again after each switch
    // for the same reason.
    ASSERT_EQ(named(banner, qs(accountTexts().setupTitle())).size(), 1u);
    EXPECT_EQ(cutTexts(banner), std::vector<std::string>{});
    // The card is announced when it appears: by its title, never by an identifier of the code.
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(banner->findChild<QWidget*>("setupCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->text(QAccessible::Name), qs(accountTexts().setupTitle()));
    EXPECT_EQ(card->text(QAccessible::Description), qs(accountTexts().setupNote()));
  }
}

// The panel with its setup card and the dialog that offers to move the program off its disk image, as a
// screen reader hears them: every control named by a text of the interface language, none two alike, also
// after the language changed (Russian, English, Russian).
class StartupDialogHeard : public StartupDialogs, public ::testing::WithParamInterface<bool> {};

TEST_P(StartupDialogHeard, ByNamesOfItsOwnInBothLanguages) {
  const bool onDiskImage = GetParam();
  auto* panel = onDiskImage ? nullptr : new PanelView(s.c());
  begin(onDiskImage, panel);
  if (panel) {
    s.c().togglePanel();
    window->resize(PanelView::kWidth, 760);
  } else {
    dialogView();
  }
  pump(s);
  // Going back to Russian catches a name that follows the first change of language but not a later
  // one.
  for (const AppLanguage language : {AppLanguage::russian, AppLanguage::english, AppLanguage::russian}) {
    SCOPED_TRACE(language == AppLanguage::russian ? "Russian" : "English");
    switchLanguage(s, window.get(), language);
    EXPECT_EQ(readerFaults(window.get(), s.c().language.value(), {"Mosaro", "Main", "Applications", "Ctrl", "Alt", "Shift", "Super"}),
              std::vector<std::string>{});
  }
}

// The generated names replace the indexes 0 and 1 in the test report; gtest needs them to be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Windows, StartupDialogHeard, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "MoveDialog" : "PanelWithSetupCard"); });

// The monitor is one whose built-in display question is due, and desktop 1 is bound to no preset: at a first
// start both questions would come. The wizard asks alone; the others wait until it has ended.
class FirstStartQuestions : public StartupDialogs {
 protected:
  // Checks the starting point for each test: the wizard is open and no toast has come in ten
  // seconds. A question found later must therefore have come after this point. The fatal assertion
  // here also keeps the test body from running without a wizard.
  void SetUp() override {
    s.world.displayStatus.available = true;
    begin(false, nullptr, {Scenario::preset("A", "Alpha", {{"org.mail"}})});
    ASSERT_EQ(windows.current(), AccountDialog::onboarding);
    s.advance(10s);
    EXPECT_TRUE(s.world.shownToasts.empty()) << "nothing asks beside the wizard";
  }
  // Tells whether the toast is in the set now; one that was pressed has left it, which the halfway
  // test relies on.
  bool asked(const std::string& toast) { return s.world.shownToasts.contains(toast); }
};

TEST_F(FirstStartQuestions, FollowTheFinishedWizardExceptForTheDesktopItGaveAPreset) {
  // The template step applies a preset, which binds the shown desktop.
  s.c().applyLayout("A");
  windows.finishOnboarding();
  s.settle();
  EXPECT_TRUE(asked("display-S1"));
  // The halfway test sees the desktop's question after one second, so two seconds without it mean
  // that it was held back, not that it is still to come.
  s.advance(2s);
  EXPECT_FALSE(asked("desktop-S1/desktop-1"));
}

TEST_F(FirstStartQuestions, FollowAWizardClosedHalfway) {
  // Hiding leaves dialog mode without finishing the wizard, and that alone is enough to let the
  // waiting questions through.
  s.c().hide();
  s.settle();
  EXPECT_EQ(windows.current(), std::nullopt);
  EXPECT_TRUE(asked("display-S1"));
  s.advance(1s);
  EXPECT_TRUE(asked("desktop-S1/desktop-1"));

  // Reopened from the panel's setup card, the wizard again asks alone.
  s.world.pressToast("desktop-S1/desktop-1", "");
  windows.show(AccountDialog::onboarding);
  s.c()._syncDesktopSets(false);
  s.advance(2s);
  EXPECT_FALSE(asked("desktop-S1/desktop-1"));
}

TEST_F(StartupDialogs, DialogViewFollowsTheHost) {
  // Hangs directly under the window with no `AccountScope` above it, so it has no host to follow
  // even while a dialog is open.
  auto* outside = new AccountDialogView(s.c(), window.get());
  begin(true);
  EXPECT_EQ(outside->content(), nullptr) << "no scope, no dialog";
  auto* view = dialogView();
  // The cast gives null for a view of another type and for no view at all, so either one fails
  // here.
  EXPECT_NE(dynamic_cast<FirstOpenView*>(view->content()), nullptr);
  windows.stayInDiskImage();
  pump(s);
  EXPECT_NE(dynamic_cast<OnboardingView*>(view->content()), nullptr);
  windows.close();
  pump(s);
  EXPECT_EQ(view->content(), nullptr);
}

TEST_F(StartupDialogs, FailedMoveExplainsAndRevealsInstead) {
  struct Case {
    std::string answer;
    std::string note;
  };
  const AccountTexts& t = accountTexts();
  for (const Case& c : {Case{"permission", t.moveNoPermission()}, Case{"disk full", t.moveFailed("disk full")}}) {
    SCOPED_TRACE(c.answer);
    // Assigned in place, so `program` still points at it; the calls, revealed paths and buffer
    // count of the previous case are cleared.
    fake = FakeProgram{};
    fake.diskImage = "/media/Mosaro/Mosaro";
    auto* view = new FirstOpenView(native, windows, window.get());
    window->resize(320, 384);
    view->resize(320, 384);
    showWindow();
    pump(s);
    if (c.answer == "permission") saveScreenshot(view, "first-open-offer");
    fake.moveAnswer = c.answer;
    click(s, one<kit::PushButton>(view, qs(t.moveAndOpen())));
    EXPECT_EQ(view->error(), std::optional<std::string>(c.note));
    // The offer and its failure keep every text whole in both languages.
    for (const AppLanguage language : {AppLanguage::russian, AppLanguage::english}) {
      s.c().setLanguage(language);
      QEvent change(QEvent::LanguageChange);
      // Delivered at once and by hand, as this test does not go through `switchLanguage`.
      QCoreApplication::sendEvent(view, &change);
      pump(s);
      EXPECT_EQ(cutTexts(view), std::vector<std::string>{});
    }
    auto* note = view->findChild<kit::TextLabel*>(QStringLiteral("moveNote"));
    EXPECT_EQ(note->text(), qs(c.note));
    if (c.answer == "permission") saveScreenshot(view, "first-open-failed");
    auto* reveal = one<kit::PushButton>(view, qs(t.showInFinder()));
    ASSERT_NE(reveal, nullptr);
    click(s, reveal);
    // The second click shows that the button goes on revealing: two paths are recorded, while
    // "move" still stands once in `calls`.
    click(s, reveal);
    EXPECT_EQ(fake.revealed, (std::vector<std::string>{"/media/Mosaro/Mosaro", "/media/Mosaro/Mosaro"}));
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "move"), 1) << "revealing never moves again";
    // The path is asked for again on each click, not remembered from the first one, so taking it
    // away now leaves `revealed` at two entries.
    fake.diskImage.reset();
    click(s, reveal);
    EXPECT_EQ(fake.revealed.size(), 2u) << "no disk image, nothing to reveal";
    EXPECT_EQ(view->error(), std::optional<std::string>(c.note)) << "the note stays";
    EXPECT_EQ(fake.liveBuffers, 0);
    // Removed before the next case, which builds its own view in the same window.
    delete view;
  }
}

TEST_F(StartupDialogs, MissingProgramFunctionsAnswerNothingAndAreLoggedOnce) {
  fake.withSize = false;
  // Built after `withSize` is cleared, so the function is missing whether it is looked up now or
  // at the first call.
  NativeAccount partial(lookup);
  partial.setDialogSize(720, 520);
  partial.setDialogSize(320, 384);
  EXPECT_TRUE(fake.sizes.empty());
  // Two calls leave one line. This stands before the lookup that finds nothing, whose own messages
  // would otherwise be counted too.
  EXPECT_EQ(debug, (std::vector<std::string>{"Mosaro: host function mosaro_set_dialog_size not found"}));
  const std::optional<std::string> move = NativeAccount([](const char*) -> void* { return nullptr; }).moveToApplications();
  EXPECT_TRUE(move.has_value() && !move->empty()) << "a move without the function answers a reason";
}

}  // namespace
}  // namespace mosaro::ui::test
