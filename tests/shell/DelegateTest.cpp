#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <thread>

#include "Engine/MosaroInterface.h"
#include "ShellFixture.h"
#include "Shell/ShellInterface.h"
#include "common/Concat.h"

namespace mosaro::shell::testing {
namespace {

using host::JsonValue;
using Strings = std::vector<std::string>;

class DelegateTest : public ShellTest {
 protected:
  DelegateTest() {
    startEngine();
    events();
    baseLog = logLines().size();
  }

  // The log lines written since the test began, without their times.
  Strings newLogLines() {
    Strings out;
    const auto lines = logLines();
    for (std::size_t i = baseLog; i < lines.size(); ++i) out.push_back(lines[i].substr(26));
    return out;
  }

  std::size_t baseLog = 0;
};

TEST_F(DelegateTest, EachLinkGivesOneLogLineAndOneEventInOrder) {
  delegate->openLinks({"mosaro://layout/%31?t=1.signed", "mosaro://clear?t=1.forged", "mosaro:?t=2.forged",
                       "not a link"});
  EXPECT_EQ(newLogLines(), (Strings{"link accepted: layout/1", "link rejected (no fresh signature): clear",
                                    "link rejected (no fresh signature): ",
                                    "link rejected (no fresh signature): "}));
  EXPECT_EQ(events(), (std::vector<JsonValue>{
                          {{"type", "url"}, {"url", "mosaro://layout/%31?t=1.signed"}},
                          {{"type", "linkRejected"}, {"command", "clear"}},
                          {{"type", "linkRejected"}, {"command", ""}},
                          {{"type", "linkRejected"}, {"command", ""}},
                      }));
}

TEST_F(DelegateTest, ControlCharactersOfACommandAreLoggedEscapedOnOneLine) {
  delegate->openLinks({"mosaro://lay\nout/a%0Db%1B\xc2\x85?t=1.forged"});
  EXPECT_EQ(newLogLines(), Strings{"link rejected (no fresh signature): lay\\nout/a\\rb\\x1b\\u0085"});
  EXPECT_EQ(events(), (std::vector<JsonValue>{{{"type", "linkRejected"}, {"command", "lay\nout"}}}));
}

TEST_F(DelegateTest, AnOverlongLinkIsRejectedEvenWhenTheKeysWouldTakeIt) {
  delegate->openLinks({mosaro::text::concat("mosaro://layout/", std::string(9000, 'a'), "?t=1.signed")});
  const auto got = events();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].at("type"), "linkRejected");
}

TEST_F(DelegateTest, HandOversReopenOrOpenTheirLinksInArrivalOrder) {
  delegate->handOver("reopen\n");
  delegate->handOver("mosaro://a?t=1.signed\n\nmosaro://b?t=1.forged\n");
  delegate->handOver("mosaro://c?t=1.signed");
  std::vector<std::string> seen;
  for (const JsonValue& e : events()) {
    const std::string type = e.at("type");
    seen.push_back(type == "url" ? e.at("url").get<std::string>() : type == "linkRejected" ? "rejected " + e.at("command").get<std::string>() : type);
  }
  EXPECT_EQ(seen, (Strings{"reopen", "mosaro://a?t=1.signed", "rejected b", "mosaro://c?t=1.signed"}));
}

// A command is logged cut to a few hundred bytes: a few long links cannot roll the log over.
TEST_F(DelegateTest, ALongCommandIsLoggedCut) {
  const std::string many(5000, 'a');
  const std::string kept(293, 'a');
  delegate->openLinks({mosaro::text::concat("mosaro://layout/", many, "?t=1.forged")});
  const Strings lines = newLogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], mosaro::text::concat("link rejected (no fresh signature): layout/", kept, "… (5007 bytes)"));
}

// Once the program is quitting, what another start hands over would never be carried out: it is not
// taken, so that the start knows, and each line is logged as dropped.
TEST_F(DelegateTest, HandOversWhileQuittingAreRefusedAndLogged) {
  EXPECT_TRUE(delegate->handOver("reopen\n"));
  events();
  delegate->terminate();
  EXPECT_FALSE(delegate->handOver("mosaro://layout/%31?t=1.signed\nreopen\n"));
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(newLogLines(), (Strings{"link dropped: the program is quitting: layout/1",
                                    "reopen dropped: the program is quitting"}));
}

TEST_F(DelegateTest, QuitStepsRunOnceInOrderHoweverOftenQuitIsAsked) {
  delegate->terminate();
  delegate->terminate();
  delegate->willTerminate();
  delegate->willTerminate();
  EXPECT_EQ(calls, (Strings{"loop ends", "loop ends", "displays.restoreBeforeQuit", "guardLink.quit"}));
}

TEST_F(DelegateTest, TheSessionManagersQuitEventEndsTheLoopWithoutClosingWindows) {
  auto* app = QCoreApplication::instance();
  AppDelegate watching(app, [this] { calls.push_back("loop ends"); });
  QEvent quit(QEvent::Quit);
  QCoreApplication::sendEvent(app, &quit);
  EXPECT_EQ(calls, Strings{"loop ends"});
}

TEST_F(DelegateTest, MosaroQuitFromAnotherThreadReturnsBeforeTheLoopEnds) {
  std::thread library([] { mosaro_quit(); });
  library.join();
  EXPECT_TRUE(calls.empty());
  loop->runPending();
  EXPECT_EQ(calls, Strings{"loop ends"});
}

// A link taken just before the quit has its turn on the loop queued already: the loop ends only after
// that turn, so the link is carried out rather than lost with the queue.
TEST(AppDelegateQuit, WhatWasQueuedBeforeTheQuitRunsBeforeTheLoopEnds) {
  AppDelegate delegate(nullptr);
  Strings order;
  QTimer::singleShot(0, [&] {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { order.push_back("link carried out"); },
                              Qt::QueuedConnection);
    delegate.terminate();
  });
  QTimer stuck;  // never a hang, whatever the outcome
  stuck.setSingleShot(true);
  QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  stuck.start(10000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_EQ(order, Strings{"link carried out"});
}

}  // namespace
}  // namespace mosaro::shell::testing
