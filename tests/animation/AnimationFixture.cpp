/*
 * Drives a WindowAnimator over simulated windows and a clock that moves only when a test advances
 * it. apply starts a batch and records in a shared Batch what the animator's callbacks did and
 * when; runUntil then moves time in small steps, settling after each so that posted work and
 * toolkit events take effect before the next.
 */
#include "AnimationFixture.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>

#include "platform/layers/Transaction.h"

namespace mosaro::animation::testing {

AnimatorTest::AnimatorTest() {
  desktop().setScreenCaptureAllowed(true);
  pid = launch("com.example.Notes", "Notes");
  animator = std::make_unique<WindowAnimator>(*platform, overlays, [this]() -> std::shared_ptr<host::HostWindow> {
    return mainWindow;
  });
}

AnimatorTest::~AnimatorTest() {
  // The animator goes first; settle then runs the work still posted while the fixture's other
  // members are alive.
  animator.reset();
  settle();
}

void AnimatorTest::settle() {
  // Toolkit events can post to the loop, so a round is quiet only if nothing ran and nothing is
  // pending afterwards. The cap of 20 stops work that keeps reposting itself from hanging a test.
  for (int round = 0; round < 20; ++round) {
    const std::size_t ran = loop->runPending();
    QCoreApplication::processEvents();
    if (ran == 0 && loop->scheduler().pendingTasks() == 0) return;
  }
}

double AnimatorTest::now() const { return layers::mediaTime(); }

void AnimatorTest::runUntil(double seconds, double stepSize) {
  settle();
  for (;;) {
    const double left = seconds - now();
    if (left <= 1e-9) break;
    const auto step = std::chrono::round<Duration>(std::chrono::duration<double>(std::min(left, stepSize)));
    // A remainder too small for one clock tick rounds to zero; without this exit the loop would
    // never end.
    if (step <= Duration::zero()) break;
    loop->advance(step);
    settle();
  }
}

std::uint32_t AnimatorTest::openWindow(Rect frame) { return open(pid, frame); }

WindowMove AnimatorTest::moveOf(std::uint32_t wid, Rect to) {
  const auto window = desktop().window(wid);
  // A window the desktop does not know starts at its target, so the move covers no distance.
  return WindowMove{pid, wid, window ? window->frame : to, to};
}

std::shared_ptr<AnimatorTest::Batch> AnimatorTest::apply(const std::vector<WindowMove>& moves,
                                                         const std::optional<Choreography>& choreography) {
  auto batch = std::make_shared<Batch>();
  animator->apply(
      moves, choreography,
      [this, batch](const WindowMove& m) {
        batch->moved.push_back(m.wid);
        batch->movedAt.push_back(now());
        windows().setFrame(m.pid, m.wid, m.to);
      },
      [this](const WindowMove& m) -> std::optional<Rect> {
        const auto element = windows().window(m.pid, m.wid);
        return element ? windows().frame(*element) : std::nullopt;
      },
      [this, batch] {
        ++batch->done;
        batch->doneAt = now();
        // returned is still false while the animator's apply is on the stack, which is how a
        // synchronous done is told from a later one.
        batch->doneBeforeReturn = batch->doneBeforeReturn || !batch->returned;
      });
  batch->returned = true;
  return batch;
}

std::vector<std::string> AnimatorTest::glideLines() const {
  std::vector<std::string> out;
  for (const std::string& line : logLines()) {
    const auto at = line.find(" +0000 ");
    // The marker is 7 characters long, so a line ending in " +0000 glide: busy" yields "glide:
    // busy".
    const std::string message = at == std::string::npos ? line : line.substr(at + 7);
    if (message.starts_with("glide")) out.push_back(message);
  }
  return out;
}

std::optional<layers::Animation> animationOf(const layers::Layer& layer, const std::string& key) {
  const layers::Animation* a = layer.animation(key);
  return a ? std::optional<layers::Animation>(*a) : std::nullopt;
}

}  // namespace mosaro::animation::testing
