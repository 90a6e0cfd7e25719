/*
 * Checks the choice of the interface language: the list of entries and the menu that offers them.
 * The fixture opens the menu on an anchor widget, lets the test answer it by a click or a key, and
 * records both the settings made and the result reported at the end. The language is shared by the
 * process, so the tests set it themselves and return to Russian.
 */
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "KitTestSupport.h"
#include "strings/CurrentTexts.h"
#include "strings/LanguageChoices.h"
#include "ui/kit/LanguageChooser.h"

namespace mosaro::kit {
namespace {

using test::settle;
using test::showWindow;

// Builds the list anew on each call, so it shows the language in use at that moment.
std::vector<std::string> labels() {
  std::vector<std::string> out;
  for (const LanguageChoice& choice : languageChoices()) out.push_back(choice.label);
  return out;
}

// Only the first entry is translated; each language is named in itself whatever the interface
// speaks. The order matters as well, because the tests below pick entries by their row.
TEST(LanguageChoices, FollowTheTableForTheSystemEntryOnly) {
  useLanguage(Language::russian);
  EXPECT_EQ(labels(), (std::vector<std::string>{"Как в системе", "Русский", "English"}));
  useLanguage(Language::english);
  EXPECT_EQ(labels(), (std::vector<std::string>{"Match System", "Русский", "English"}));
  useLanguage(Language::russian);
  const std::vector<LanguageChoice> choices = languageChoices();
  EXPECT_EQ(choices[0].value, AppLanguage::system);
  EXPECT_EQ(choices[1].value, AppLanguage::russian);
  EXPECT_EQ(choices[2].value, AppLanguage::english);
}

class Chooser : public testing::Test {
 protected:
  void SetUp() override {
    anchor_ = new QWidget(&window_);
    anchor_->setGeometry(10, 10, 140, 28);
    showWindow(&window_, {300, 200});
  }
  void TearDown() override { useLanguage(Language::russian); }

  // Opens the chooser with the setting `current` and answers its menu with `act`.
  void choose(AppLanguage current, const std::function<void(QMenu*)>& act) {
    // The call returns with the menu still open; the result arrives only once the menu is
    // answered. Events run after `act`, so that both the setter and the completion have happened
    // when this returns.
    chooseLanguage(anchor_, current, [this](AppLanguage value) { set_.push_back(value); })
        .then(test::withValue<bool>([this](const bool& changed) { completions_.push_back(changed); }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    menu_ = menu;
    act(menu);
    settle();
  }

  // Static, so that the captureless lambdas of the tests can call it. The row counts from 0 in the
  // order of the choices: 2 is English.
  static void pick(QMenu* menu, int row) {
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(row)).center());
  }

  QWidget window_;
  QWidget* anchor_ = nullptr;
  QMenu* menu_ = nullptr;
  std::vector<AppLanguage> set_;
  std::vector<bool> completions_;
};

// Three answers, three completions: from Russian to English sets the language and reports true;
// picking English again and closing by Escape both report false. A completion arrives each time,
// so a caller waiting for it is never left hanging.
TEST_F(Chooser, CallsTheSetterOnlyForAnotherValue) {
  choose(AppLanguage::russian, [](QMenu* menu) { pick(menu, 2); });
  EXPECT_EQ(set_, std::vector<AppLanguage>{AppLanguage::english});
  choose(AppLanguage::english, [](QMenu* menu) { pick(menu, 2); });
  choose(AppLanguage::english, [](QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); });
  EXPECT_EQ(set_, std::vector<AppLanguage>{AppLanguage::english});
  EXPECT_EQ(completions_, (std::vector<bool>{true, false, false}));
}

TEST_F(Chooser, TicksTheCurrentSettingAndLabelsFromTheCurrentTable) {
  // The interface language and the setting differ on purpose: the labels follow the English table
  // while the tick stands at the system entry.
  useLanguage(Language::english);
  choose(AppLanguage::system, [](QMenu* menu) {
    EXPECT_EQ(menu->actions().at(0)->text(), "Match System");
    EXPECT_TRUE(menu->actions().at(0)->isChecked());
    EXPECT_FALSE(menu->actions().at(1)->isChecked());
    QTest::keyClick(menu, Qt::Key_Escape);
  });
  EXPECT_TRUE(set_.empty());
}

}  // namespace
}  // namespace mosaro::kit
