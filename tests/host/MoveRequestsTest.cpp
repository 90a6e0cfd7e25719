/*
 * Follows a JSON batch of window moves from its text to the event that answers it. The first tests
 * call readMoveBatch alone; the later ones run the whole engine, with an animator that records
 * what it gets in place of the real one. Requests enter through the mosaro_ functions, act on
 * windows of the simulated desktop, and answer through EventSink. Moves that are not glided are
 * sent off the main thread, so loop->runPending() has to come between the request and a look at
 * its events or frames. Tests that count events clear the sink after opening their windows and
 * before the request.
 */
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

#include "Engine/MosaroInterface.h"
#include "Engine/MoveRequests.h"
#include "HostFixture.h"

namespace mosaro::host::testing {
namespace {

using namespace std::chrono_literals;
using platform::AXValue;
using platform::Size;
using platform::sim::AXCall;

// Taking empties the sink, so a second call returns just what was sent since the first. The loops
// below rely on this to count the events of each round.
std::vector<JsonValue> takeEvents() {
  std::vector<JsonValue> out;
  for (const std::string& text : EventSink::take()) out.push_back(JsonValue::parse(text));
  return out;
}

JsonValue rect(double x, double y, double w, double h) { return JsonValue{{"x", x}, {"y", y}, {"w", w}, {"h", h}}; }

// --- Reading a batch

TEST(MoveBatchReading, EachMemberIsTakenWholeOrNotAtAll) {
  struct Row {
    const char* name;
    const char* json;
    std::vector<TargetMove> moves;
    std::vector<WindowRef> settle;
    // Rows that leave this out expect true, which is also what a batch without an "animate" member
    // must give.
    bool animate = true;
  };
  const Rect frame = Rect::make(0, 25, 800, 600);
  // Two kinds of bad input are told apart. An entry of the wrong length, or with a number out of
  // range, is dropped alone; an element of the wrong type empties its whole list. Move ids may
  // have fractions, so 123.9 becomes 123, but settle ids must be whole: 7.0 passes and 45.5
  // empties the list. Pids must fit a signed and window numbers an unsigned 32-bit integer, and
  // frame values may reach 1000000 in either direction, with 1000001 already too large.
  const Row rows[] = {
      {"one move, animated by default", R"({"moves": [[123, 45, 0, 25, 800, 600]]})", {{123, 45, frame}}, {}},
      {"five numbers are skipped", R"({"moves": [[123, 45, 0, 25, 800], [7, 8, 0, 25, 800, 600]]})",
       {{7, 8, frame}}, {}},
      {"a text anywhere empties the moves", R"({"moves": [[1, 2, 0, 25, 800, 600], [3, "4", 0, 25, 800, 600]]})",
       {}, {}},
      {"moves that are not a list", R"({"moves": {"a": 1}})", {}, {}},
      {"ids are taken toward zero", R"({"moves": [[123.9, 45.7, 0, 25, 800, 600]]})", {{123, 45, frame}}, {}},
      {"ids that do not fit are skipped",
       R"({"moves": [[3000000000, 1, 0, 25, 800, 600], [-2147483649, 1, 0, 25, 800, 600],
                     [1, -1, 0, 25, 800, 600], [1, 4294967296, 0, 25, 800, 600], [1e300, 1, 0, 25, 800, 600],
                     [-2147483648, 4294967295, 0, 25, 800, 600]]})",
       {{INT32_MIN, 4294967295u, frame}}, {}},
      {"frames beyond every screen are skipped",
       R"({"moves": [[1, 2, 1e300, 25, 800, 600], [3, 4, 0, -1e300, 800, 600], [5, 6, 0, 25, 1e308, 600],
                     [7, 8, 0, 25, 800, 1000001], [9, 10, -1000000, 1000000, 1000000, 1000000]]})",
       {{9, 10, Rect::make(-1000000, 1000000, 1000000, 1000000)}}, {}},
      {"settle pairs", R"({"settle": [[123, 45], [1, 2, 3], [6, 7.0]]})", {}, {{123, 45}, {6, 7}}},
      {"a fraction empties the settle list", R"({"settle": [[123, 45.5], [6, 7]]})", {}, {}},
      {"settle ids that do not fit are skipped", R"({"settle": [[1, 4294967296], [2147483648, 1], [6, 7]]})", {},
       {{6, 7}}},
      {"animate false", R"({"animate": false})", {}, {}, false},
      {"an animate that is no boolean counts as true", R"({"animate": 0})", {}, {}, true},
      {"not an object", R"([[1, 2, 0, 25, 800, 600]])", {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const MoveBatch batch = readMoveBatch(JsonValue::parse(row.json));
    EXPECT_EQ(batch.moves, row.moves);
    EXPECT_EQ(batch.settle, row.settle);
    EXPECT_EQ(batch.animate, row.animate);
  }
}

TEST(MoveBatchReading, TheGlidePresetComesFromArrangeElseRelease) {
  struct Row {
    const char* name;
    const char* json;
    std::optional<double> travel;  // 0.6 arrange, 0.28 release, none without a preset
    std::vector<std::uint32_t> order;
    std::vector<Rect> outlines;
  };
  // The travel time tells which preset was chosen. A present but empty arrange or release still
  // selects its preset, while one of the wrong form counts as absent. Inside a preset the reading
  // rules are those of the batch: an outline of three numbers is skipped alone, and 1.5 empties
  // the order.
  const Row rows[] = {
      {"no preset", R"({})", std::nullopt, {}, {}},
      {"arrange", R"({"arrange": {"order": [3, 1], "outlines": [[0, 0, 10, 10], [1, 2, 3]]}})", 0.6, {3, 1},
       {Rect::make(0, 0, 10, 10)}},
      {"arrange wins over release", R"({"arrange": {}, "release": [[0, 0, 100, 100]]})", 0.6, {}, {}},
      {"a fraction empties the order", R"({"arrange": {"order": [3, 1.5]}})", 0.6, {}, {}},
      {"order numbers that do not fit are skipped", R"({"arrange": {"order": [-1, 4294967296, 9]}})", 0.6, {9}, {}},
      {"an arrange that is no object leaves release", R"({"arrange": [1], "release": [[0, 0, 100, 100]]})", 0.28,
       {}, {Rect::make(0, 0, 100, 100)}},
      {"an empty release is still a release", R"({"release": []})", 0.28, {}, {}},
      {"a release of another form counts as absent", R"({"release": [[0, 0, "a", 1]]})", std::nullopt, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const MoveBatch batch = readMoveBatch(JsonValue::parse(row.json));
    ASSERT_EQ(batch.choreography.has_value(), row.travel.has_value());
    // A row without a preset ends here, because there is no choreography to look into.
    if (!row.travel) continue;
    EXPECT_EQ(batch.choreography->travel, *row.travel);
    EXPECT_EQ(batch.choreography->order, row.order);
    EXPECT_EQ(batch.choreography->outlines, row.outlines);
  }
  // The remaining values of a preset are fixed and do not depend on the batch, so they are checked
  // once on each preset built from empty lists.
  const Choreography arrange = arrangeChoreography({}, {});
  EXPECT_EQ(std::tie(arrange.stagger, arrange.blend, arrange.lift, arrange.zoom, arrange.previewFades),
            std::make_tuple(0.08, 0.3, true, true, false));
  const Choreography release = releaseChoreography({});
  EXPECT_EQ(std::tie(release.stagger, release.blend, release.lift, release.zoom, release.previewFades),
            std::make_tuple(0.0, 0.14, false, false, true));
}

// --- An animator that records what it is given; it can hold a glide or a covered body back.

struct AnimatorLog {
  std::vector<std::vector<WindowMove>> batches;
  std::vector<std::optional<Choreography>> choreographies;
  std::vector<std::vector<std::uint32_t>> prepared;
  std::function<void()> heldDone;
  std::function<void()> heldBody;
  // When false, moves and covered bodies run inside the call. When true they are stored in
  // heldDone and heldBody, and nothing happens until the test calls them.
  bool hold = false;
};

class RecordingAnimator final : public WindowAnimator {
 public:
  explicit RecordingAnimator(AnimatorLog& log) : log_(log) {}
  // Plays the engine's counterpart: move hands one window back to the engine, frame asks where it
  // stands, and done reports the end of the batch. Without hold all of this ends before apply
  // returns, and the engine treats the batch as one that did not glide.
  void apply(const std::vector<WindowMove>& moves, const std::optional<Choreography>& choreography,
             std::function<void(const WindowMove&)> move, std::function<std::optional<Rect>(const WindowMove&)> frame,
             std::function<void()> done) override {
    log_.batches.push_back(moves);
    log_.choreographies.push_back(choreography);
    if (log_.hold) {
      // A glide hands each window over and reads where it stands before it ends.
      log_.heldDone = [moves, move, frame, done] {
        for (const WindowMove& m : moves) {
          move(m);
          frame(m);
        }
        done();
      };
      return;
    }
    for (const WindowMove& m : moves) move(m);
    done();
  }
  void prepare(const std::vector<std::uint32_t>& wids) override { log_.prepared.push_back(wids); }
  void covering(std::int32_t, std::uint32_t, const Rect&, std::function<void()> body) override {
    if (log_.hold) {
      log_.heldBody = std::move(body);
    } else {
      body();
    }
  }

 private:
  AnimatorLog& log_;
};

class MoveRequestsTest : public HostTest {
 protected:
  MoveRequestsTest() {
    engine.reset();
    // The fixture's engine is dropped first and a new one installed from the minimal components
    // with just the animator exchanged. The shared engine is then fetched again, so that engine
    // and the mosaro_ functions mean the same object.
    MosaroEngine::install(platform, [this](platform::Platform& p) {
      EngineComponents c = makeMinimalComponents(p);
      c.animator = std::make_unique<RecordingAnimator>(animator);
      return c;
    });
    engine = MosaroEngine::shared();
    mosaro_init(&EventSink::callback);
    pid = launch("org.example.Editor", "Editor");
  }
  // Takes the callback back, so that nothing more reaches the sink through this test's engine.
  ~MoveRequestsTest() override { mosaro_init(nullptr); }

  // Opens the window for the fixture's application, whatever pid it was given, and lets the
  // engine's pending work run so that it knows the window before a request names it.
  std::uint32_t window(SimWindow wanted) {
    wanted.pid = pid;
    const std::uint32_t wid = desktop().openWindow(wanted);
    loop->runPending();
    return wid;
  }

  // Writes a batch for the fixture's application. The text in more is placed after the list and
  // before the closing brace, so it has to begin with a comma, as in ', "animate": false'.
  std::string moves(const std::vector<std::pair<std::uint32_t, Rect>>& targets, const std::string& more = "") {
    // Made an array explicitly: an untouched JsonValue would be written as null and not as an
    // empty list.
    JsonValue list = JsonValue::array();
    for (const auto& [wid, r] : targets) list.push_back({pid, wid, r.origin.x, r.origin.y, r.size.width, r.size.height});
    return R"({"moves": )" + list.dump() + more + "}";
  }

  AnimatorLog animator;
  std::int32_t pid = 0;
};

// --- Moving

TEST_F(MoveRequestsTest, APlacedEventAnswersEveryMoveInOrderWithTargetAndObtainedFrame) {
  SimWindow plain;
  plain.frame = Rect::make(10, 40, 500, 400);
  SimWindow stubborn = plain;
  stubborn.refusesSize = true;
  SimWindow stepped = plain;
  stepped.minSize = {100, 50};
  stepped.sizeStep = {7, 16};
  SimWindow wide = plain;
  wide.minSize = {900, 100};
  const std::uint32_t a = window(plain), b = window(stubborn), c = window(stepped), d = window(wide);
  // Opened and closed again to get a window number that was real but no longer leads to a window.
  const std::uint32_t gone = window(plain);
  desktop().closeWindow(gone);
  loop->runPending();
  EventSink::clear();

  const Rect target = Rect::make(0, 25, 720, 430);
  // The windows are named in another order than they were opened in, so the check below can tell
  // the order of the request from that of creation.
  mosaro_apply_moves(moves({{d, target}, {a, target}, {gone, target}, {b, target}, {c, target}}, R"(, "animate": false)").c_str());
  EXPECT_TRUE(takeEvents().empty()) << "sent off the main thread: the call does not wait for the windows";
  loop->runPending();

  const auto events = takeEvents();
  ASSERT_EQ(events.size(), 1u) << "one answer";
  EXPECT_EQ(events[0]["type"], "placed");
  const JsonValue& placed = events[0]["windows"];
  ASSERT_EQ(placed.size(), 5u);
  // A window smaller than its target is centred: for b, (720 - 500) / 2 = 110 and 25 + (430 - 400)
  // / 2 = 40. For c, 620 points beyond the minimum width hold 88 steps of 7 and give 716, so it
  // starts at 2; its height of 418 puts it at 25 + 6 = 31. Window d is wider than the target, and
  // centring would push it to -90, so it stays at 0.
  const std::vector<std::pair<std::uint32_t, JsonValue>> expected = {
      {d, rect(0, 25, 900, 430)},        // stops at its minimum width, left edge kept
      {a, rect(0, 25, 720, 430)},        // takes the target
      {gone, rect(0, 25, 720, 430)},     // gone: its target stands in
      {b, rect(110, 40, 500, 400)},      // refuses the size: centred in the target
      {c, rect(2, 31, 716, 418)},        // snaps to its steps: 100 + 88 * 7, 50 + 23 * 16, centred
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(placed[i]["pid"], pid);
    EXPECT_EQ(placed[i]["wid"], expected[i].first);
    EXPECT_EQ(placed[i]["target"], rect(0, 25, 720, 430));
    EXPECT_EQ(placed[i]["frame"], expected[i].second);
  }
  EXPECT_TRUE(animator.batches.empty()) << "not animated: the animator is not asked";
}

TEST_F(MoveRequestsTest, AWindowWhoseMoveIsNotAnsweredInTimeIsPlacedAsNotSettled) {
  SimWindow plain;
  plain.frame = Rect::make(10, 40, 500, 400);
  SimWindow late = plain;
  late.answersLate = true;
  const std::uint32_t a = window(plain), b = window(late);
  EventSink::clear();
  // The second round has no "animate" member, so it takes the default and passes through the
  // recording animator. Both ways must report a late window alike.
  for (const char* more : {R"(, "animate": false)", ""}) {
    SCOPED_TRACE(*more ? "at once" : "through the animator");
    mosaro_apply_moves(moves({{a, Rect::make(0, 25, 720, 430)}, {b, Rect::make(730, 25, 700, 430)}}, more).c_str());
    loop->runPending();
    const auto events = takeEvents();
    ASSERT_EQ(events.size(), 1u);
    const JsonValue& placed = events[0]["windows"];
    ASSERT_EQ(placed.size(), 2u);
    // A settled window has no such member at all; it appears, as false, just for the window that
    // was late.
    EXPECT_FALSE(placed[0].contains("settled"));
    EXPECT_EQ(placed[1]["settled"], false);
    EXPECT_EQ(placed[1]["frame"], rect(730, 25, 700, 430)) << "what it stands in when the answer is built";
  }
}

TEST_F(MoveRequestsTest, BatchesHandedOverWhileOneIsOnItsWayGoOutTogetherAndAreAnsweredEachInOrder) {
  SimWindow plain;
  plain.frame = Rect::make(10, 40, 500, 400);
  const std::uint32_t a = window(plain), b = window(plain);
  const Rect left = Rect::make(0, 25, 700, 430), right = Rect::make(710, 25, 700, 430);
  desktop().clearCalls();
  EventSink::clear();
  mosaro_apply_moves(moves({{a, left}, {b, right}}, R"(, "animate": false)").c_str());
  // Handed over before the loop has run, so the first batch has not gone out yet and its target
  // for a is overtaken. Naming a under "settle" too must not add a second entry to the answer.
  mosaro_apply_moves(moves({{a, right}}, R"(, "animate": false, "settle": [[)" + std::to_string(pid) + ", " +
                                             std::to_string(a) + "]]")
                         .c_str());
  loop->runPending();

  // Lists the positions written to one window, oldest first. A single entry shows that the
  // overtaken target was never sent, which the final frame alone could not prove.
  const auto positions = [&](std::uint32_t wid) {
    std::vector<AXValue> out;
    for (const AXCall& call : desktop().callsTo(wid))
      if (call.kind == AXCall::Kind::write && call.name == "AXPosition") out.push_back(*call.value);
    return out;
  };
  EXPECT_EQ(positions(a), std::vector<AXValue>{AXValue{right.origin}}) << "only its newest target is sent";
  EXPECT_EQ(positions(b), std::vector<AXValue>{AXValue{right.origin}});

  const auto events = takeEvents();
  ASSERT_EQ(events.size(), 2u) << "each batch has its own answer";
  ASSERT_EQ(events[0]["windows"].size(), 2u);
  EXPECT_EQ(events[0]["windows"][0]["target"], rect(0, 25, 700, 430)) << "the overtaken target, as asked";
  // Both answers are built after the joint sending, so the first reports the frame from the second
  // batch beside its own older target.
  EXPECT_EQ(events[0]["windows"][0]["frame"], rect(710, 25, 700, 430));
  EXPECT_EQ(events[0]["windows"][1]["frame"], rect(710, 25, 700, 430));
  ASSERT_EQ(events[1]["windows"].size(), 1u);
  EXPECT_EQ(events[1]["windows"][0]["target"], rect(710, 25, 700, 430));
  EXPECT_EQ(events[1]["windows"][0]["frame"], rect(710, 25, 700, 430));
}

TEST_F(MoveRequestsTest, ABatchNotBegunWhenTheEngineGoesIsDropped) {
  SimWindow plain;
  plain.frame = Rect::make(10, 40, 500, 400);
  const std::uint32_t a = window(plain);
  desktop().clearCalls();
  EventSink::clear();
  mosaro_apply_moves(moves({{a, Rect::make(0, 25, 700, 430)}}, R"(, "animate": false)").c_str());
  // The installed engine and the fixture's reference both have to go before the engine is gone.
  // The batch's work is still queued in the loop, and running it must then write nothing and send
  // no event.
  MosaroEngine::uninstall();
  engine.reset();
  loop->runPending();
  const std::vector<AXCall> calls = desktop().callsTo(a);
  EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const AXCall& c) { return c.kind == AXCall::Kind::write; }));
  EXPECT_TRUE(takeEvents().empty());
}

TEST_F(MoveRequestsTest, AnAnimatedBatchGoesThroughTheAnimatorWithFromAndTo) {
  SimWindow wanted;
  wanted.frame = Rect::make(10, 40, 500, 400);
  const std::uint32_t wid = window(wanted);
  EventSink::clear();
  mosaro_apply_moves(moves({{wid, Rect::make(0, 25, 800, 600)}}, R"(, "arrange": {"order": [)" +
                                                                     std::to_string(wid) + "]}")
                         .c_str());
  // The animator is asked inside mosaro_apply_moves, so its record can be read before the loop
  // runs; just the sending waits.
  ASSERT_EQ(animator.batches.size(), 1u);
  ASSERT_EQ(animator.batches[0].size(), 1u);
  EXPECT_EQ(animator.batches[0][0].from, Rect::make(10, 40, 500, 400));
  EXPECT_EQ(animator.batches[0][0].to, Rect::make(0, 25, 800, 600));
  ASSERT_TRUE(animator.choreographies[0]);
  EXPECT_EQ(animator.choreographies[0]->order, std::vector<std::uint32_t>{wid});
  EXPECT_TRUE(takeEvents().empty()) << "not glided: it goes out off the main thread, as a batch without glide";
  loop->runPending();
  const auto events = takeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["windows"][0]["frame"], rect(0, 25, 800, 600));
}

TEST_F(MoveRequestsTest, AGlideThatEndsLaterAnswersWhenItEnds) {
  SimWindow wanted;
  wanted.frame = Rect::make(10, 40, 500, 400);
  const std::uint32_t wid = window(wanted);
  EventSink::clear();
  animator.hold = true;
  mosaro_apply_moves(moves({{wid, Rect::make(0, 25, 800, 600)}}).c_str());
  EXPECT_TRUE(takeEvents().empty()) << "the glide is still running";
  EXPECT_EQ(desktop().window(wid)->frame, Rect::make(10, 40, 500, 400));
  // Runs the stored glide: the window is moved, its frame read, and done called. The loop is not
  // run afterwards, so the answer must be sent from within done.
  animator.heldDone();
  const auto events = takeEvents();
  ASSERT_EQ(events.size(), 1u) << "a glide's windows went out as it ran: it answers as it ends";
  EXPECT_EQ(events[0]["windows"][0]["frame"], rect(0, 25, 800, 600));
}

TEST_F(MoveRequestsTest, AnEmptyBatchAnswersNothing) {
  // None of these leaves a usable move: settle pairs alone do not count, five numbers are skipped,
  // "[1, 2" is not valid JSON, and 1e999 is too large for a double. The cast gives the null the
  // same type as the texts, without which the list has no common element type.
  for (const char* json : {R"({"moves": [], "settle": [[123, 45]]})", R"({"moves": [[1, 2, 3, 4, 5]]})", "[1, 2",
                           R"({"moves": [[1, 2, 1e999, 25, 800, 600]]})", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(json ? json : "NULL");
    mosaro_apply_moves(json);
    EXPECT_TRUE(takeEvents().empty());
  }
}

TEST_F(MoveRequestsTest, ABatchFromTheLibrarysThreadRunsOnTheMainThread) {
  SimWindow wanted;
  const std::uint32_t wid = window(wanted);
  EventSink::clear();
  std::atomic<bool> returned = false;
  const std::string json = moves({{wid, Rect::make(0, 25, 300, 200)}}, R"(, "animate": false)");
  std::thread library([&] {
    mosaro_apply_moves(json.c_str());
    returned = true;
  });
  // The main thread has to keep its loop running while the other thread is in the call, because
  // the work is done here; joining first would stop it. This expects and does not assert, since
  // returning early would destroy a thread not yet joined and end the program.
  EXPECT_TRUE(loop->scheduler().pumpUntil([&] { return returned.load(); }, 10s));
  library.join();
  EXPECT_EQ(desktop().window(wid)->frame, Rect::make(0, 25, 300, 200));
  EXPECT_EQ(takeEvents().size(), 1u);
}

TEST_F(MoveRequestsTest, SetFrameAnswersWhetherTheWindowWasFound) {
  const std::uint32_t wid = window(SimWindow{});
  // Unlike a batch, this moves the window before it returns, so the frame is checked without
  // running the loop. A frame with a value that is not a number is refused even though the window
  // exists.
  EXPECT_TRUE(mosaro_set_frame(pid, wid, 5, 30, 600, 500));
  EXPECT_EQ(desktop().window(wid)->frame, Rect::make(5, 30, 600, 500));
  EXPECT_FALSE(mosaro_set_frame(pid, wid + 100, 5, 30, 600, 500));
  EXPECT_FALSE(mosaro_set_frame(pid, wid, 5, 30, NAN, 500));
}

// --- Measuring

TEST_F(MoveRequestsTest, MeasuringWithoutGrowthTakesTheMaximumFromTheWindowServer) {
  SimWindow wanted;
  wanted.frame = Rect::make(10, 40, 499, 386);  // on its steps
  wanted.minSize = {100, 50};
  wanted.sizeStep = {7, 16};
  // The width limit is reported as it is. A height limit this large counts as none and is reported
  // as 0.0.
  wanted.maxSize = {800, 1e9};
  const std::uint32_t wid = window(wanted);
  EventSink::clear();
  mosaro_measure_min_size(pid, wid);
  const auto events = takeEvents();
  ASSERT_EQ(events.size(), 2u);
  // The probes ask for 20 and then 27 points more than the minimum. Steps of 7 turn these into 14
  // and 21, while steps of 16 allow 16 both times. The events are compared as text, so the order
  // of members and the form 100.0 count too.
  EXPECT_EQ(events[0].dump(), R"({"type":"stepped","pid":)" + std::to_string(pid) + R"(,"wid":)" +
                                  std::to_string(wid) + R"(,"min":[100.0,50.0],"grow":[[14.0,16.0],[21.0,16.0]]})");
  EXPECT_EQ(events[1].dump(), R"({"type":"measured","pid":)" + std::to_string(pid) + R"(,"wid":)" +
                                  std::to_string(wid) + R"(,"w":100.0,"h":50.0,"maxW":800.0,"maxH":0.0})");
  EXPECT_EQ(desktop().window(wid)->frame, Rect::make(10, 40, 499, 386)) << "restored";
  for (const AXCall& call : desktop().callsTo(wid)) {
    if (call.kind == AXCall::Kind::write && call.name == "AXSize") {
      EXPECT_LE(std::get<Size>(*call.value).width, 499) << "never stretched over the screen";
    }
  }
}

TEST_F(MoveRequestsTest, MeasuringUnderAPictureGrowsTheWindowAndAnswersLater) {
  SimWindow wanted;
  wanted.frame = Rect::make(10, 40, 500, 400);
  wanted.minSize = {300, 200};
  // A maximum of 0 sets no limit, so the height can grow until the visible area ends.
  wanted.maxSize = {800, 0};
  const std::uint32_t wid = window(wanted);
  desktop().setScreenCaptureAllowed(true);
  // With screen capture allowed and animation on, the measuring is passed to the animator's
  // covering, where hold keeps it until heldBody is called.
  mosaro_set_animation(true);
  EXPECT_TRUE(engine->animator->enabled);
  animator.hold = true;
  EventSink::clear();
  mosaro_measure_min_size(pid, wid);
  EXPECT_TRUE(takeEvents().empty()) << "the answer comes once the window is covered";
  ASSERT_TRUE(animator.heldBody);
  animator.heldBody();
  const auto events = takeEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["type"], "stepped");
  // This window has no steps, so it takes the probes exactly: 20 and then 27 points in both
  // directions.
  EXPECT_EQ(events[0]["grow"], JsonValue::parse("[[20.0, 20.0], [27.0, 27.0]]"));
  EXPECT_EQ(events[1]["maxW"], 800.0) << "stopped short of the 1440-point visible area";
  EXPECT_EQ(events[1]["maxH"], 0.0) << "filled the visible height";
}

TEST_F(MoveRequestsTest, AMeasurementThatFailsAnswersMeasuredWithoutASize) {
  SimWindow wanted;
  wanted.minSize = {300, 200};
  const std::uint32_t lost = window(wanted);
  const std::uint32_t blind = window(wanted);
  const std::uint32_t partly = window(wanted);
  desktop().failFrameReads(blind, 1);   // found, but its frame is gone when the probes begin
  desktop().failFrameReads(partly, 4);  // its frame cannot be read after the second growth probe
  EventSink::clear();
  desktop().closeWindow(lost);
  loop->runPending();
  // Closing the window and running the loop can send events of their own, which would spoil the
  // counts below.
  EventSink::clear();
  for (std::uint32_t wid : {lost, blind}) {
    SCOPED_TRACE(wid);
    mosaro_measure_min_size(pid, wid);
    const auto events = takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].dump(),
              R"({"type":"measured","pid":)" + std::to_string(pid) + R"(,"wid":)" + std::to_string(wid) + "}");
  }
  // The growth probes fail but the minimum was already found, so the measured event still carries
  // its size and just the stepped event is left out.
  mosaro_measure_min_size(pid, partly);
  const auto events = takeEvents();
  ASSERT_EQ(events.size(), 1u) << "one probe missing: no steps reported";
  EXPECT_EQ(events[0]["w"], 300.0);
}

TEST_F(MoveRequestsTest, WithoutSizeLimitsTheMaximumIsUnknown) {
  SimWindow wanted;
  wanted.maxSize = {800, 700};
  const std::uint32_t wid = window(wanted);
  desktop().setWindowConstraintsAvailable(false);
  EventSink::clear();
  mosaro_measure_min_size(pid, wid);
  const auto events = takeEvents();
  ASSERT_FALSE(events.empty());
  // The window does stop at 800 by 700, but without limits from the window server and without
  // growing it there is no way to learn this. The measured event comes last, after a possible
  // stepped one.
  EXPECT_EQ(events.back()["maxW"], 0.0);
  EXPECT_EQ(events.back()["maxH"], 0.0);
}

// --- Animation switches

TEST_F(MoveRequestsTest, PrepareGlideHandsOverTheWindowNumbersThatFit) {
  // The same rules as for settle ids apply: numbers out of range are skipped, 7.0 passes, and 6.5
  // empties the list. Unusable or null input still reaches the animator, as an empty list, hence
  // four records.
  mosaro_prepare_glide("[5, 4294967295, -1, 4294967296, 7.0]");
  mosaro_prepare_glide("[5, 6.5]");
  mosaro_prepare_glide("{\"a\": 1}");
  mosaro_prepare_glide(nullptr);
  ASSERT_EQ(animator.prepared.size(), 4u);
  EXPECT_EQ(animator.prepared[0], (std::vector<std::uint32_t>{5, 4294967295u, 7}));
  for (int i : {1, 2, 3}) EXPECT_TRUE(animator.prepared[i].empty());
  mosaro_set_animation(true);
  EXPECT_TRUE(engine->animator->enabled);
  mosaro_set_animation(false);
  EXPECT_FALSE(engine->animator->enabled);
}

// --- Diagnostics

TEST_F(MoveRequestsTest, RawMoveWritesPositionSizePositionToTheMainWindow) {
  const std::uint32_t wid = window(SimWindow{});
  desktop().setMainWindow(pid, wid);
  desktop().clearCalls();
  mosaro_raw_move(pid, 20, 30, 640, 480);
  std::vector<std::string> writes;
  for (const AXCall& call : desktop().callsTo(wid)) {
    if (call.kind == AXCall::Kind::write) writes.push_back(call.name);
  }
  EXPECT_EQ(writes, (std::vector<std::string>{"AXPosition", "AXSize", "AXPosition"}));
  EXPECT_EQ(desktop().window(wid)->frame, Rect::make(20, 30, 640, 480));

  desktop().clearCalls();
  mosaro_raw_move(pid + 1, 20, 30, 640, 480);  // no such application
  mosaro_raw_move(pid, NAN, 30, 640, 480);
  // Looks at the calls to every window, not just this one. Reads are allowed; an unknown
  // application or a value that is not a number must lead to no write.
  for (const AXCall& call : desktop().calls()) EXPECT_NE(call.kind, AXCall::Kind::write);
}

TEST_F(MoveRequestsTest, BenchFramesGoesOutAndBackAndSummarises) {
  SimWindow wanted;
  wanted.frame = Rect::make(100, 50, 800, 600);
  const std::uint32_t wid = window(wanted);
  desktop().setMainWindow(pid, wid);
  desktop().clearCalls();
  const auto answer = JsonValue::parse(owned(mosaro_bench_frames(pid, 10)));
  EXPECT_EQ(answer["app"], "Editor");
  // Ten steps give eleven positions each way, with both ends included, so 22 moves in all.
  EXPECT_EQ(answer["moves"], 22);
  // The times differ from run to run, so just their type is checked.
  for (const char* member : {"avgMs", "p90Ms", "maxMs"}) EXPECT_TRUE(answer[member].is_number_float()) << member;
  std::vector<double> lefts;
  int sizes = 0;
  for (const AXCall& call : desktop().callsTo(wid)) {
    if (call.kind != AXCall::Kind::write) continue;
    if (call.name == "AXPosition") lefts.push_back(std::get<platform::Point>(*call.value).x);
    sizes += call.name == "AXSize";
  }
  ASSERT_EQ(lefts.size(), 22u);
  EXPECT_EQ(sizes, 22);
  // Index 10 is the last move out and index 11 the first one back, both at the far end, 60 points
  // right of the start at 100.
  EXPECT_EQ(lefts[10], 160);
  EXPECT_EQ(lefts[11], 160);
  EXPECT_EQ(desktop().window(wid)->frame, Rect::make(100, 50, 800, 600)) << "back where it was";
}

TEST_F(MoveRequestsTest, BenchFramesAnswersAnErrorObjectWhenItCannotRun) {
  const std::uint32_t wid = window(SimWindow{});
  desktop().setMainWindow(pid, wid);
  desktop().clearCalls();
  for (std::int32_t steps : {0, -5, INT32_MIN, kMaxBenchSteps + 1, INT32_MAX}) {
    SCOPED_TRACE(steps);
    const auto answer = JsonValue::parse(owned(mosaro_bench_frames(pid, steps)));
    EXPECT_EQ(answer, JsonValue({{"error", "steps must be 1 to 10000"}}));
  }
  // The step count is checked before the window is looked up, so a refused count causes no
  // accessibility call at all. An acceptable count with an unknown application gets the other
  // error.
  EXPECT_TRUE(desktop().calls().empty()) << "nothing was touched";
  EXPECT_EQ(owned(mosaro_bench_frames(pid + 1, 10)), R"({"error":"no window"})");
}

TEST(BenchSummary, NinetiethPercentileIsTheSortedSampleAtNineTenthsOfTheCount) {
  std::vector<double> samples;
  for (int i = 22; i >= 1; --i) samples.push_back(i);  // unsorted on purpose
  const JsonValue summary = benchSummary("Editor", samples);
  // Nine tenths of 22, rounded down, is index 19 counted from zero, which holds 20 once the
  // samples are sorted. The average is 253 / 22 = 11.5.
  EXPECT_EQ(summary.dump(), R"({"app":"Editor","moves":22,"avgMs":11.5,"p90Ms":20.0,"maxMs":22.0})");
  // Without samples there is nothing to divide by or to index, and all three times are 0.0.
  EXPECT_EQ(benchSummary("", {}).dump(), R"({"app":"","moves":0,"avgMs":0.0,"p90Ms":0.0,"maxMs":0.0})");
}

}  // namespace
}  // namespace mosaro::host::testing
