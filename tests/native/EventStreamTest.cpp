/*
 * Drives the engine through a fake host and a loop the tests turn by hand, and checks what comes
 * out at the other end. A test raises event text with host.raise(), which does no more than queue
 * it once the engine has started; loop.runPending() then delivers it, so expectations about
 * listeners belong after that call. The results are read from the texts the fixture's listener
 * collects, from the calls the host recorded, and from the answers that measureSize() hands out.
 * Time moves with loop.advance(), which lets the timeout tests stop one microsecond short of a
 * limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "BridgeFixture.h"
#include "common/Concat.h"
#include "native/UncaughtError.h"

namespace mosaro::testing {
namespace {

using namespace std::chrono_literals;

// Collects what reaches a listener of the engine's events.
class EventStreamTest : public BridgeTest {
 protected:
  EventStreamTest() {
    // Subscribes before a test can call start(), so events the host kept until then are collected
    // too. The tests compare dump() with the raised text, which works while the Json type writes
    // members in the order they were read.
    subscription = engine->events().listen([this](const json::Json& event) { received.push_back(event.dump()); });
  }

  // Reads a copy of the host's record and leaves it in place, so it can be asked again. After
  // host.takeCalls() the earlier lines are gone from here as well.
  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    for (const HostCall& call : host.calls()) {
      if (call.function == "mosaro_log") lines.push_back(call.args[0]);
    }
    return lines;
  }

  // Sets just the pair that a measured event carries to name its window; the other members keep
  // their defaults.
  WindowInfo window(std::int64_t pid, std::int64_t wid) const {
    WindowInfo info;
    info.pid = pid;
    info.wid = wid;
    return info;
  }

  // Members are destroyed in reverse order, so the subscription goes first and the vector its
  // listener writes to outlives it.
  std::vector<std::string> received;
  EventSubscription subscription;
};

TEST_F(EventStreamTest, EventsKeptBeforeStartArriveFirstInOrderAndOnlyOnTheLoop) {
  // With no callback installed yet, the host keeps these texts and replays them in order when
  // start() hands it one.
  host.raise(R"({"type":"trust","trusted":true})");
  host.raise(R"({"type":"windows","pid":4,"bundle":"a"})");
  host.raise(R"({"type":"desktop"})");
  engine->start();
  host.raise(R"({"type":"screens"})");
  EXPECT_TRUE(received.empty()) << "the host's call must only queue";
  loop.runPending();
  EXPECT_EQ(received, (std::vector<std::string>{R"({"type":"trust","trusted":true})",
                                                R"({"type":"windows","pid":4,"bundle":"a"})", R"({"type":"desktop"})",
                                                R"({"type":"screens"})"}));
  // Nothing may be asked of the host before the callback is installed. The fake records the word
  // "callback" for a pointer that is not null.
  EXPECT_EQ(host.calls().front(), (HostCall{"mosaro_init", {"callback"}}));
}

// A crowd of windows raises dozens of events at once: handled in one go they kept whatever else waits on
// the loop (the watchdog's beat, command links) waiting behind all of them. They come one per turn.
TEST_F(EventStreamTest, EventsQueuedTogetherLetOtherWorkOfTheLoopRunBetweenThem) {
  // Running the loop once here gets any work of start() out of the way, so the order checked below
  // comes from the events alone.
  engine->start();
  loop.runPending();
  host.raise(R"({"type":"windows","pid":1,"bundle":"a"})");
  host.raise(R"({"type":"windows","pid":2,"bundle":"a"})");
  host.raise(R"({"type":"desktop"})");
  // Posted behind three raised events, yet expected right after the first. That holds if the
  // events wait in a queue of their own and the loop takes one per turn; with all of them handled
  // in one go, "other work" would come later.
  loop.post([this] { received.push_back("other work"); });
  host.raise(R"({"type":"screens"})");
  loop.runPending();
  EXPECT_EQ(received, (std::vector<std::string>{R"({"type":"windows","pid":1,"bundle":"a"})", "other work",
                                                R"({"type":"windows","pid":2,"bundle":"a"})", R"({"type":"desktop"})",
                                                R"({"type":"screens"})"}));
}

TEST_F(EventStreamTest, EventsRaisedOnSeveralThreadsArriveEachInTheOrderItsThreadRaisedThem) {
  engine->start();
  constexpr int kThreads = 4;
  constexpr int kEach = 150;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kEach; ++i) {
        // The id carries both thread and position: event 7 of thread 2 is 2007, and 2007 / 1000
        // gives 2, 2007 % 1000 gives 7. This needs kEach to stay at or below 1000, or ids of
        // neighbouring threads would overlap.
        host.raise(R"({"type":"hotkey","id":)" + std::to_string(t * 1000 + i) + "}");
      }
    });
  }
  // Joining first means all 600 events are queued before the loop handles them on the test's own
  // thread.
  for (std::thread& thread : threads) thread.join();
  loop.runPending();
  ASSERT_EQ(received.size(), std::size_t{kThreads * kEach});
  // Holds the position expected next from each thread. A missing key starts at 0, so a thread's
  // first event must have remainder 0. How the threads interleave is left open.
  std::map<int, int> next;
  for (const std::string& text : received) {
    const int id = json::Json::parse(text)["id"].get<int>();
    EXPECT_EQ(id % 1000, next[id / 1000]++) << "thread " << id / 1000 << " out of order";
  }
}

TEST_F(EventStreamTest, ListenersGetOnlyWhatArrivesWhileTheyListenInTheOrderTheySubscribed) {
  std::vector<std::string> order;
  auto first = engine->events().listen([&](const json::Json& e) { order.push_back("first " + e["type"].get<std::string>()); });
  auto second = engine->events().listen([&](const json::Json& e) { order.push_back("second " + e["type"].get<std::string>()); });
  engine->start();
  host.raise(R"({"type":"tray"})");
  loop.runPending();
  // Cancelled between two deliveries, so "second" has seen tray and must miss reopen.
  second.cancel();
  host.raise(R"({"type":"reopen"})");
  loop.runPending();
  auto late = engine->events().listen([&](const json::Json& e) { order.push_back("late " + e["type"].get<std::string>()); });
  host.raise(R"({"type":"hidden"})");
  loop.runPending();
  EXPECT_EQ(order, (std::vector<std::string>{"first tray", "second tray", "first reopen", "first hidden", "late hidden"}));

  // The fixture's own subscription counts as a listener too, so it has to go before hasListeners()
  // can be false.
  subscription.cancel();
  first.cancel();
  late.cancel();
  EXPECT_FALSE(engine->events().hasListeners());
  host.raise(R"({"type":"tray"})");
  loop.runPending();  // dropped, and its buffer released
}

TEST_F(EventStreamTest, AMeasurementIsAskedOnceWhileOpenAndAnsweredByItsEventWhichNoListenerSees) {
  engine->start();
  // Asking twice for the same window while the first request is open must give the same answer
  // object, not a second request.
  const auto first = engine->measureSize(window(10, 101));
  const auto again = engine->measureSize(window(10, 101));
  EXPECT_TRUE(first == again);
  host.raise(R"({"type":"measured","pid":10,"wid":101,"w":320,"h":240.5,"maxW":1600,"maxH":1200})");
  EXPECT_FALSE(first.done());
  loop.runPending();
  ASSERT_TRUE(first.done());
  ASSERT_TRUE(first.value());
  EXPECT_EQ(first.value()->min, MinSize(320, 240.5));
  EXPECT_EQ(first.value()->max, MaxSize(1600, 1200));
  EXPECT_TRUE(received.empty());

  // Once answered, the request is closed and asking again opens a new one. Three calls of
  // measureSize() therefore reach the host as two.
  const auto later = engine->measureSize(window(10, 101));
  EXPECT_FALSE(later == first);
  std::vector<HostCall> measures;
  for (const HostCall& call : host.calls()) {
    if (call.function == "mosaro_measure_min_size") measures.push_back(call);
  }
  EXPECT_EQ(measures, (std::vector<HostCall>(2, HostCall{"mosaro_measure_min_size", {"10", "101"}})));
}

TEST_F(EventStreamTest, MeasuredEventsDecodeTheirSizesWithAbsentMembersAsZeroAndNoWidthAsFailure) {
  // Each row's members are pasted into a measured event; an empty expected value stands for a
  // measurement that failed.
  const struct {
    const char* members;
    std::optional<std::pair<MinSize, MaxSize>> expected;
  } rows[] = {
      {R"("w":300,"h":200,"maxW":900.5,"maxH":700)", std::pair{MinSize(300, 200), MaxSize(900.5, 700)}},
      {R"("w":300,"h":200)", std::pair{MinSize(300, 200), MaxSize(0, 0)}},
      {R"("w":300)", std::pair{MinSize(300, 0), MaxSize(0, 0)}},
      {"", std::nullopt},
      {R"("w":null,"h":200)", std::nullopt},
  };
  engine->start();
  // A fresh window id per row keeps the rows apart, so no row can be completed by the event of
  // another.
  std::int64_t wid = 1;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.members);
    const auto answer = engine->measureSize(window(3, wid));
    // The comma is written when the row has members. The empty fourth row becomes
    // {"type":"measured","pid":3,"wid":4}, which is still valid JSON.
    host.raise(text::concat(R"({"type":"measured","pid":3,"wid":)", std::to_string(wid), *row.members ? "," : "",
                            row.members, "}"));
    loop.runPending();
    ASSERT_TRUE(answer.done());
    // Must stop the test on a mismatch, since the lines below dereference the answer whenever the
    // row expects sizes.
    ASSERT_EQ(answer.value().has_value(), row.expected.has_value());
    if (row.expected) {
      EXPECT_EQ(answer.value()->min, row.expected->first);
      EXPECT_EQ(answer.value()->max, row.expected->second);
    }
    ++wid;
  }
}

TEST_F(EventStreamTest, AMeasuredEventForAWindowNobodyWaitsForIsDropped) {
  engine->start();
  // No request for window 9 was made. The event must vanish quietly, reaching neither the listener
  // nor the log.
  host.raise(R"({"type":"measured","pid":3,"wid":9,"w":1,"h":1})");
  loop.runPending();
  EXPECT_TRUE(received.empty());
  EXPECT_TRUE(logLines().empty());
}

TEST_F(EventStreamTest, AMeasurementWithoutAnswerExpiresAfterFifteenSecondsAndCanBeAskedAgain) {
  engine->start();
  const auto answer = engine->measureSize(window(10, 101));
  std::vector<MeasureAnswer> seen;
  answer.then([&](const MeasureAnswer& value) { seen.push_back(value); });
  // One microsecond before the limit the request is open and can still be joined; the next
  // microsecond ends it with an empty value and runs the then() callback once.
  loop.advance(Engine::kMeasureTimeout - 1us);
  EXPECT_FALSE(answer.done());
  EXPECT_TRUE(engine->measureSize(window(10, 101)) == answer);
  loop.advance(1us);
  ASSERT_TRUE(answer.done());
  EXPECT_FALSE(answer.value());
  EXPECT_EQ(seen.size(), 1u);

  const auto retry = engine->measureSize(window(10, 101));
  EXPECT_FALSE(retry == answer);
  // The late answer of the first request completes the open one; the expired one stays as it was.
  host.raise(R"({"type":"measured","pid":10,"wid":101,"w":50,"h":60})");
  loop.runPending();
  ASSERT_TRUE(retry.done());
  EXPECT_EQ(retry.value()->min, MinSize(50, 60));
  EXPECT_EQ(seen.size(), 1u);
  loop.advance(Engine::kMeasureTimeout * 2);
  EXPECT_TRUE(retry.value());
}

TEST_F(EventStreamTest, AnAnsweredMeasurementDoesNotExpireLater) {
  engine->start();
  const auto answer = engine->measureSize(window(10, 101));
  host.raise(R"({"type":"measured","pid":10,"wid":101,"w":50,"h":60})");
  loop.runPending();
  const auto next = engine->measureSize(window(10, 101));
  loop.advance(Engine::kMeasureTimeout - 1us);
  EXPECT_FALSE(next.done()) << "the first request's timer must not end the second";
  EXPECT_TRUE(answer.value());
}

TEST_F(EventStreamTest, BadEventsAndFailingListenersAreLoggedWithTheirStackAndTheStreamGoesOn) {
  // Subscribed after the fixture's listener, so that one has already stored the tray event when
  // this one throws.
  auto failing = engine->events().listen([](const json::Json& e) {
    if (e["type"] == "tray") throw std::runtime_error("listener broke");
  });
  engine->start();
  const auto answer = engine->measureSize(window(10, 101));
  // Four different failures follow: valid JSON that is no object, a member of the wrong type, text
  // that does not parse, and a throwing listener. The desktop event at the end shows that delivery
  // survives them.
  host.raise(R"([{"type":"tray"}])");
  host.raise(R"({"type":"measured","pid":10,"wid":101,"w":"wide"})");
  host.raise("{not json");
  host.raise(R"({"type":"tray"})");
  host.raise(R"({"type":"desktop"})");
  loop.runPending();

  EXPECT_EQ(received, (std::vector<std::string>{R"({"type":"tray"})", R"({"type":"desktop"})"}));
  ASSERT_TRUE(answer.done()) << "a measurement whose answer cannot be read must still end";
  EXPECT_FALSE(answer.value());
  const std::vector<std::string> lines = logLines();
  ASSERT_EQ(lines.size(), 4u);
  const char* starts[] = {"app error: event: expected an object",
                          "app error: measured.w: expected a number",
                          "app error: not valid JSON", "app error: listener broke"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    // rfind() with position 0 can match at the very start only, which makes this a prefix test.
    EXPECT_EQ(lines[i].rfind(starts[i], 0), 0u);
    // Every stack line begins with a line break, so the count of breaks is the count of stack
    // lines, from one up to the eight that failureReport() keeps.
    const auto stack = std::count(lines[i].begin(), lines[i].end(), '\n');
    EXPECT_GE(stack, 1);
    EXPECT_LE(stack, 8);
  }
}

// Inlined, the throw would sit in the caller's code and the address check below would compare
// against the wrong function.
[[gnu::noinline]] void throwDeep() { throw std::out_of_range("deep"); }

// The code address that a stack line "module(+0x1f) [0x55d0c0de]" names.
std::uintptr_t lineAddress(const std::string& line) {
  // Takes the last bracket pair, so brackets earlier in the line do no harm. Base 16 accepts the
  // 0x prefix: "[0x55d0c0de]" yields 0x55d0c0de.
  const auto open = line.rfind('[');
  return std::stoull(line.substr(open + 1, line.rfind(']') - open - 1), nullptr, 16);
}

TEST_F(EventStreamTest, AnErrorThrownDeepInsideIsLoggedWithTheStackWhereItWasThrown) {
  engine->runGuarded([] { throwDeep(); });
  const std::vector<std::string> lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  const std::string& text = lines[0];
  const auto firstBreak = text.find('\n');
  ASSERT_NE(firstBreak, std::string::npos);
  EXPECT_EQ(text.substr(0, firstBreak), "app error: deep");
  // The first stack line lies between the first and second line breaks. If there is no second one,
  // find() gives npos and substr() cuts the oversized length at the end of the text.
  const std::string top = text.substr(firstBreak + 1, text.find('\n', firstBreak + 1) - firstBreak - 1);
  const auto start = reinterpret_cast<std::uintptr_t>(&throwDeep);
  // The recorded address must fall inside throwDeep: past its entry, and within 256 bytes, taken
  // here as an upper bound for so small a function.
  EXPECT_GT(lineAddress(top), start) << top;
  EXPECT_LT(lineAddress(top), start + 256) << top;
}

TEST(FailureReport, KeepsTheFirstEightStackLinesThatAreNotBlank) {
  EXPECT_EQ(failureReport("no preset", ""), "app error: no preset");
  std::string stack;
  std::string expected = "app error: broke";
  for (int i = 1; i <= 20; ++i) {
    // Each frame is followed by a line of two spaces and an empty line. Neither may be printed or
    // counted, so frames 1 to 8 remain and 9 to 20 are cut.
    stack += "frame " + std::to_string(i) + "\n  \n\n";
    if (i <= 8) expected += "\n  frame " + std::to_string(i);
  }
  EXPECT_EQ(failureReport("broke", stack), expected);
}

TEST_F(EventStreamTest, QuitClearsTheCallbackBeforeClosingSoNoEventReachesTheLibraryAfter) {
  engine->start();
  host.raise(R"({"type":"tray"})");  // queued for the loop, not yet handled
  // Throws away the calls made by start(), so that the next takeCalls() shows those of quit()
  // alone.
  host.takeCalls();
  engine->quit();
  EXPECT_EQ(host.takeCalls(), (std::vector<HostCall>{{"mosaro_init", {"NULL"}}, {"mosaro_quit", {}}}));
  EXPECT_EQ(host.callback(), nullptr);
  host.raise(R"({"type":"desktop"})");  // kept by the host, as after any clearing
  loop.runPending();
  EXPECT_TRUE(received.empty());
}

TEST_F(EventStreamTest, ALateCallFromAHostThreadAfterQuitIsReleasedWithoutReachingTheLibrary) {
  engine->start();
  // Fetched before quit() clears it, like a host thread that has read the pointer and is about to
  // call it.
  const NativeEventCallback callback = host.callback();
  engine->quit();
  // track() registers the buffer with the host, so giving it back through mosaro_free is
  // recognised as a proper release.
  callback(host.track(R"({"type":"tray"})"));
  loop.runPending();
  EXPECT_TRUE(received.empty());
}

TEST_F(EventStreamTest, EventsQueuedForAnEngineThatGoesAwayAreReleased) {
  engine->start();
  host.raise(R"({"type":"tray"})");
  // The loop outlives the engine here, so whatever is still queued has to run without touching the
  // destroyed object.
  engine.reset();
  loop.runPending();
  EXPECT_TRUE(received.empty());
}

}  // namespace
}  // namespace mosaro::testing
