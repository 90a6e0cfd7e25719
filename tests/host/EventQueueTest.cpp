/*
 * Checks how the engine hands its events to the callback set with mosaro_init: each test emits
 * events and compares what the callback received. Events emitted while no callback is set wait in
 * the engine, up to MosaroEngine::kMaxPending of them, and setting a callback delivers them before
 * mosaro_init returns. A callback is a plain function pointer and can't capture, so the ones here
 * keep what they saw in globals, which a test clears before it registers the callback.
 */
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

#include "Engine/MosaroInterface.h"
#include "Engine/NativeEvents.h"
#include "HostFixture.h"

namespace mosaro::host::testing {
namespace {

JsonValue numbered(int n) {
  JsonValue event = events::bare("test");
  event["n"] = n;
  return event;
}

std::vector<int> numbers(const std::vector<std::string>& texts) {
  std::vector<int> out;
  // An event without a number reads as -1, which no test emits, so it shows up as a mismatch in
  // the comparison.
  for (const auto& text : texts) out.push_back(JsonValue::parse(text).value("n", -1));
  return out;
}

using EventQueueTest = HostTest;

TEST_F(EventQueueTest, EventsWaitForTheCallbackAndArriveInTheirOrder) {
  for (int n = 1; n <= 3; ++n) engine->emit(numbered(n));
  EXPECT_TRUE(EventSink::take().empty());
  EXPECT_EQ(engine->pendingEvents(), 3u);

  mosaro_init(&EventSink::callback);
  engine->emit(numbered(4));
  EXPECT_EQ(numbers(EventSink::take()), (std::vector<int>{1, 2, 3, 4}));

  mosaro_init(nullptr);
  engine->emit(numbered(5));
  EXPECT_TRUE(EventSink::take().empty());
  mosaro_init(&EventSink::callback);
  EXPECT_EQ(numbers(EventSink::take()), std::vector<int>{5});
}

// Events raised on another thread, and by the callback itself, while the queue is being delivered come
// after the events already queued.
std::shared_ptr<MosaroEngine> gEngine;
std::vector<int> gOrder;

void raisingCallback(char* text) {
  const int n = JsonValue::parse(text).value("n", -1);
  // The callback owns the text and has to free it; the number is already read, so this can come
  // before the nested emits.
  mosaro_free(text);
  gOrder.push_back(n);
  if (n == 1) {
    std::thread other([] { gEngine->emit(numbered(100)); });
    // Joining inside the callback shows that emit on another thread returns while a delivery is
    // running: if it waited for the delivery to end, this would deadlock. It also puts 100 ahead
    // of 200.
    other.join();
    gEngine->emit(numbered(200));
  }
}

TEST_F(EventQueueTest, AnEventRaisedDuringDeliveryWaitsItsTurn) {
  gEngine = engine;
  gOrder.clear();
  for (int n = 1; n <= 3; ++n) engine->emit(numbered(n));
  mosaro_init(&raisingCallback);
  EXPECT_EQ(gOrder, (std::vector<int>{1, 2, 3, 100, 200}));
  mosaro_init(nullptr);
  // The global is an extra owner and would keep the engine alive past the fixture's teardown.
  gEngine.reset();
}

std::atomic<int> gInside{0};
std::atomic<bool> gOverlap{false};
std::mutex gSeenMutex;
std::vector<int> gSeen;

void exclusiveCallback(char* text) {
  // fetch_add returns the count before this call, so anything but 0 means another call is still
  // inside.
  if (gInside.fetch_add(1) != 0) gOverlap = true;
  const int n = JsonValue::parse(text).value("n", -1);
  mosaro_free(text);
  {
    std::lock_guard lock(gSeenMutex);
    gSeen.push_back(n);
  }
  gInside.fetch_sub(1);
}

TEST_F(EventQueueTest, EventsFromManyThreadsArriveOneAtATimeKeepingEachThreadsOrder) {
  gSeen.clear();
  gOverlap = false;
  mosaro_init(&exclusiveCallback);
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Thread t sends t * 500 to t * 500 + 499, so n / kEach tells the sender: 1203 / 500 is
      // thread 2.
      for (int i = 0; i < kEach; ++i) engine->emit(numbered(t * kEach + i));
    });
  }
  for (auto& thread : threads) thread.join();
  mosaro_init(nullptr);
  EXPECT_FALSE(gOverlap);
  ASSERT_EQ(gSeen.size(), static_cast<std::size_t>(kThreads * kEach));
  // -1 lies below every number sent, so the very first event of thread 0, which is 0, passes the
  // check as well.
  std::vector<int> last(kThreads, -1);
  for (int n : gSeen) {
    EXPECT_GT(n, last[n / kEach]) << "thread " << n / kEach << " out of order";
    last[n / kEach] = n;
  }
}

TEST_F(EventQueueTest, AQueueNobodyTakesKeepsTheNewestTenThousandAndSaysSoOnce) {
  // Five more than fit: the oldest, 0 to 4, are dropped and 5 comes to the front.
  const int total = static_cast<int>(MosaroEngine::kMaxPending) + 5;
  for (int n = 0; n < total; ++n) engine->emit(numbered(n));
  EXPECT_EQ(engine->pendingEvents(), MosaroEngine::kMaxPending);
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("engine: no one takes the events"), std::string::npos);

  mosaro_init(&EventSink::callback);
  const auto delivered = numbers(EventSink::take());
  ASSERT_EQ(delivered.size(), MosaroEngine::kMaxPending);
  EXPECT_EQ(delivered.front(), 5);
  EXPECT_EQ(delivered.back(), total - 1);
}

TEST_F(EventQueueTest, EventsAreCompactJsonWithBrokenTextRepaired) {
  mosaro_init(&EventSink::callback);
  // The literal is split because a hex escape takes in every hex digit that follows, and the "e"
  // of "example" is one.
  engine->emit(events::windows(42, "org.\xff" "example"));
  engine->emit(events::withType(JsonValue{{"type", "own"}, {"x", 1.5}}, "grip"));
  const auto texts = EventSink::take();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "{\"type\":\"windows\",\"pid\":42,\"bundle\":\"org.\xEF\xBF\xBD" "example\"}");
  EXPECT_EQ(texts[1], "{\"type\":\"own\",\"x\":1.5}");
}

}  // namespace
}  // namespace mosaro::host::testing
