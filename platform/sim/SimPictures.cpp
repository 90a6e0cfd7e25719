/*
 * Draws flat-coloured pictures of windows and displays and answers each request later through the
 * main loop. A request is recorded first, then the picture is drawn from the desktop as it is at
 * that moment, and deliver() decides when the answer goes out: held, delayed or at the next turn.
 * A request that fails takes the same path with an empty answer, so callers see the same timing
 * either way.
 */
#include "platform/sim/SimPictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mosaro::platform::sim {
namespace {

// Beyond this many pixels a side a request is refused, as a capture service refuses absurd sizes.
constexpr double kMaxSide = 16384;

bool usable(Size pixels) {
  // The range also keeps the later casts to int within bounds, and anything from 1 up leaves at
  // least one pixel after truncation.
  return std::isfinite(pixels.width) && std::isfinite(pixels.height) && pixels.width >= 1 && pixels.height >= 1 &&
         pixels.width <= kMaxSide && pixels.height <= kMaxSide;
}

void fillRect(Picture& p, int x0, int y0, int x1, int y1, std::uint32_t argb) {
  // Callers may pass rectangles that stick out of the picture: in one 100 pixels wide, -20 to 50
  // becomes 0 to 50, and 120 to 150 becomes an empty run at 100.
  x0 = std::clamp(x0, 0, p.width);
  x1 = std::clamp(x1, 0, p.width);
  y0 = std::clamp(y0, 0, p.height);
  y1 = std::clamp(y1, 0, p.height);
  auto* bytes = const_cast<std::uint8_t*>(p.bits.get());
  for (int y = y0; y < y1; ++y) {
    // Rows are found through bytesPerLine, as a row may take more bytes than its pixels need.
    auto* row = reinterpret_cast<std::uint32_t*>(bytes + static_cast<std::size_t>(y) * p.bytesPerLine);
    std::fill(row + x0, row + x1, argb);
  }
}

}  // namespace

SimPictures::SimPictures(MainLoop& loop, WindowServer& windows, Screens& screens)
    : loop_(loop), windows_(windows), screens_(screens) {}

SimPictures::~SimPictures() { *alive_ = false; }

std::uint32_t SimPictures::defaultWindowColour(std::uint32_t window) {
  static constexpr std::uint32_t colours[] = {0xFFD9534Fu, 0xFF5CB85Cu, 0xFF428BCAu, 0xFFF0AD4Eu,
                                              0xFF9B59B6u, 0xFF1ABC9Cu, 0xFFE67E22u, 0xFF34495Eu};
  // The same window number gets the same colour in every run: window 9 takes index 1, and so does
  // window 1.
  return colours[window % std::size(colours)];
}

void SimPictures::deliver(Task answer) {
  // Holding goes before the delay. Turning it off later does not release what is already in held_;
  // only answerHeld() does.
  if (hold_) {
    held_.push_back(std::move(answer));
    return;
  }
  // The task can outlive this object, so it shares the flag that the destructor sets to false and
  // drops the answer then.
  auto guarded = [alive = alive_, answer = std::move(answer)] {
    if (*alive) answer();
  };
  if (delay_ > Duration::zero())
    loop_.after(delay_, std::move(guarded));
  else
    loop_.post(std::move(guarded));
}

void SimPictures::answerHeld() {
  // The list is emptied before anything is posted. These answers skip delay_, and they go out even
  // while holding is still on.
  auto held = std::exchange(held_, {});
  for (auto& answer : held) loop_.post([alive = alive_, answer = std::move(answer)] {
      if (*alive) answer();
    });
}

void SimPictures::clearRecords() {
  contentRequests_ = 0;
  windowRequests_.clear();
  windowPixels_.clear();
  displayRequests_.clear();
  // Pictures still awaited count towards the new peak; starting from 0 would report too few.
  mostInFlight_ = inFlight_;
}

Picture SimPictures::fill(Size pixels, std::uint32_t argb) {
  Picture p = bytes_.allocate(static_cast<int>(pixels.width), static_cast<int>(pixels.height), true);
  if (!p.isNull()) fillRect(p, 0, 0, p.width, p.height, argb);
  return p;
}

void SimPictures::shareableContent(Answer<ShareableContent> answer) {
  ++contentRequests_;
  std::optional<ShareableContent> content;
  if (!failContent_) {
    content.emplace();
    // Without a window list the answer still comes, with displays only; an empty answer is left to
    // failContent().
    if (auto list = windows_.windowList(WindowListOption::onScreenOnly)) {
      for (const WindowListEntry& e : *list) {
        if (!e.number || !e.bounds) continue;
        content->windows.push_back({static_cast<std::uint32_t>(*e.number), static_cast<std::int32_t>(e.ownerPid.value_or(0)),
                                    *e.bounds});
      }
    }
    const auto screens = screens_.screens();
    const double height = mainScreenHeight(screens);
    for (const Screen& s : screens) content->displays.push_back({s.displayId, toTopLeft(s.frame, height)});
  }
  deliver([answer = std::move(answer), content = std::move(content)] { answer(content); });
}

void SimPictures::windowPicture(std::uint32_t window, Size pixels, Answer<Picture> answer) {
  windowRequests_.push_back(window);
  windowPixels_.push_back(pixels);
  // The request counts itself before the peak is taken, and it counts even if it is going to fail.
  mostInFlight_ = std::max(mostInFlight_, ++inFlight_);
  std::optional<Picture> picture;
  if (!failingWindows_.count(window) && usable(pixels)) {
    const auto colour = windowColours_.find(window);
    picture = fill(pixels, colour == windowColours_.end() ? defaultWindowColour(window) : colour->second);
  }
  deliver([this, alive = alive_, answer = std::move(answer), picture = std::move(picture)] {
    // Lowered before the answer runs, so a handler that asks for its next picture at once does not
    // raise the peak: one at a time stays 1.
    if (*alive) --inFlight_;
    answer(picture);
  });
}

void SimPictures::displayPicture(std::uint32_t displayId, Rect region, Size pixels, std::vector<std::uint32_t> without,
                                 Answer<Picture> answer) {
  displayRequests_.push_back({displayId, region, pixels, without});
  std::optional<Picture> picture;
  const auto screens = screens_.screens();
  const double height = mainScreenHeight(screens);
  const auto screen = std::find_if(screens.begin(), screens.end(), [&](const Screen& s) { return s.displayId == displayId; });
  // A region given with negative sizes is turned the right way round; an empty one is refused
  // below.
  const Rect r = region.standardized();
  if (screen != screens.end() && !failingDisplays_.count(displayId) && usable(pixels) && r.width() > 0 && r.height() > 0) {
    const auto colour = displayColours_.find(displayId);
    picture = fill(pixels, colour == displayColours_.end() ? 0xFF202830u : colour->second);
    // The windows left in, back to front, in the picture's pixels.
    const Rect display = toTopLeft(screen->frame, height);
    // Pixels per point of the region: 720 points wide drawn into 1440 pixels gives kx 2.
    const double kx = pixels.width / r.width(), ky = pixels.height / r.height();
    if (auto list = windows_.windowList(WindowListOption::onScreenOnly); list && !picture->isNull()) {
      // The list runs front to back, so it is painted from its end and the front window covers the
      // others.
      for (auto it = list->rbegin(); it != list->rend(); ++it) {
        if (!it->number || !it->bounds) continue;
        const auto number = static_cast<std::uint32_t>(*it->number);
        if (std::find(without.begin(), without.end(), number) != without.end()) continue;
        const Rect b = it->bounds->standardized();
        // From desktop to display to region: a window at x 1540 on a display that starts at 1440,
        // with a region starting at 50, lands at 50, which is pixel 100 when kx is 2.
        const double x = b.minX() - display.minX() - r.minX(), y = b.minY() - display.minY() - r.minY();
        const auto c = windowColours_.find(number);
        // Rounded outwards, so a pixel the window only partly covers is painted too. fillRect cuts
        // off what lies outside the picture.
        fillRect(*picture, static_cast<int>(std::floor(x * kx)), static_cast<int>(std::floor(y * ky)),
                 static_cast<int>(std::ceil((x + b.width()) * kx)), static_cast<int>(std::ceil((y + b.height()) * ky)),
                 c == windowColours_.end() ? defaultWindowColour(number) : c->second);
      }
    }
  }
  deliver([answer = std::move(answer), picture = std::move(picture)] { answer(picture); });
}

}  // namespace mosaro::platform::sim
