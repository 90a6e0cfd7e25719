/*
 * Asks the picture service for windows and desktop regions and hands the results on as Qt images.
 * The requests content, snapshot and background pass their answer through bounded, which lets
 * through whichever comes first, the service's reply or an empty one from a timer. capture builds
 * on snapshot: capturePair requests two windows, and the last answer of a pair calls it again
 * until the list is used up. Without a service the empty answer is posted to the main loop, so
 * callers see the same order of events either way.
 */
#include "Animation/PictureTaker.h"

#include <cmath>

namespace mosaro::animation {

// The bytes are not copied: a heap-made shared pointer holds them, and the image's cleanup
// function deletes it when the last image sharing the data goes. The bytes are passed as const, so
// Qt makes a copy of its own before an image is written to.
QImage toImage(const platform::Picture& picture) {
  if (picture.isNull()) return {};
  auto* keep = new std::shared_ptr<const std::uint8_t>(picture.bits);
  return QImage(picture.bits.get(), picture.width, picture.height, static_cast<qsizetype>(picture.bytesPerLine),
                picture.opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied,
                [](void* info) { delete static_cast<std::shared_ptr<const std::uint8_t>*>(info); }, keep);
}

namespace {

// Cuts down to whole pixels: 100.5 points at scale 1.5 are 150.75, which gives 150. Negative,
// infinite and NaN values give 0.
platform::Size pixelsOf(platform::Size points, double scale) {
  const auto whole = [](double v) { return std::isfinite(v) && v > 0 ? std::trunc(v) : 0.0; };
  return {whole(points.width * scale), whole(points.height * scale)};
}

// A null picture counts as a failure, just like no answer.
std::optional<QImage> imageOf(const std::optional<platform::Picture>& picture) {
  if (!picture || picture->isNull()) return std::nullopt;
  return toImage(*picture);
}

}  // namespace

// Shared by the callbacks of one capture call: `next` is the first item not yet requested,
// `waiting` the number of answers the current pair still owes.
struct CaptureState {
  std::vector<CaptureItem> items;
  std::size_t next = 0;
  int waiting = 0;
  std::map<std::uint32_t, QImage> images;
  std::function<void(std::map<std::uint32_t, QImage>)> answer;
};

PictureTaker::PictureTaker(platform::MainLoop& loop, platform::PictureService* service)
    : loop_(loop), service_(service) {}

PictureTaker::~PictureTaker() { *alive_ = false; }

template <class T>
std::function<void(std::optional<T>)> PictureTaker::bounded(std::function<void(std::optional<T>)> answer) {
  struct Once {
    std::function<void(std::optional<T>)> answer;
    Timer timer;
  };
  // The returned function owns this object, while the timer refers to it weakly; a strong
  // reference there would make the object keep itself alive through its own timer.
  auto once = std::make_shared<Once>();
  once->answer = std::move(answer);
  const auto give = [alive = std::weak_ptr<bool>(alive_)](const std::shared_ptr<Once>& o, std::optional<T> value) {
    // Taken out before it is called, so the second of reply and timeout finds nothing left to
    // call.
    auto answer = std::exchange(o->answer, nullptr);
    o->timer.cancel();
    o->timer = Timer();
    const auto live = alive.lock();
    if (answer && live && *live) answer(std::move(value));
  };
  once->timer = loop_.after(std::chrono::duration_cast<Duration>(kBound), [weak = std::weak_ptr<Once>(once), give] {
    if (auto o = weak.lock()) give(o, std::nullopt);
  });
  return [once, give](std::optional<T> value) { give(once, std::move(value)); };
}

void PictureTaker::content(std::function<void(std::optional<platform::ShareableContent>)> answer) {
  auto bound = bounded<platform::ShareableContent>(std::move(answer));
  if (!service_) {
    loop_.post([bound] { bound(std::nullopt); });
    return;
  }
  service_->shareableContent(std::move(bound));
}

void PictureTaker::snapshot(std::uint32_t window, platform::Size size, double scale,
                            std::function<void(std::optional<QImage>)> answer) {
  auto bound = bounded<QImage>(std::move(answer));
  if (!service_) {
    loop_.post([bound] { bound(std::nullopt); });
    return;
  }
  service_->windowPicture(window, pixelsOf(size, scale),
                          [bound](std::optional<platform::Picture> picture) { bound(imageOf(picture)); });
}

void PictureTaker::capture(std::vector<CaptureItem> items, std::function<void(std::map<std::uint32_t, QImage>)> answer) {
  auto state = std::make_shared<CaptureState>();
  state->items = std::move(items);
  state->answer = std::move(answer);
  capturePair(std::move(state));
}

// Five items go out as 2, 2 and 1. An empty list comes straight to the posted answer, with an
// empty map.
void PictureTaker::capturePair(std::shared_ptr<CaptureState> state) {
  if (state->next >= state->items.size()) {
    loop_.post([state, alive = std::weak_ptr<bool>(alive_)] {
      if (alive.lock()) state->answer(std::move(state->images));
    });
    return;
  }
  const std::size_t end = std::min(state->next + 2, state->items.size());
  // Set to the full count before the first request; the answers count it down, and the one that
  // reaches zero starts the next pair.
  state->waiting = static_cast<int>(end - state->next);
  for (std::size_t i = state->next; i < end; ++i) {
    const CaptureItem& item = state->items[i];
    snapshot(item.number, item.size, item.scale, [this, state, number = item.number](std::optional<QImage> image) {
      // If a window number is listed twice, the later answer decides, even when it is a failure.
      if (image)
        state->images[number] = std::move(*image);
      else
        state->images.erase(number);
      if (--state->waiting == 0) capturePair(state);
    });
  }
  // Moved on after the requests, which relies on no answer arriving inside snapshot: the next pair
  // must start from the new value.
  state->next = end;
}

void PictureTaker::background(const platform::ShareableDisplay& display, std::vector<std::uint32_t> without,
                              const platform::Rect& region, const platform::Screen& screen, double mainHeight,
                              std::function<void(std::optional<QImage>)> answer) {
  auto bound = bounded<QImage>(std::move(answer));
  if (!service_) {
    loop_.post([bound] { bound(std::nullopt); });
    return;
  }
  const platform::Rect sf = screen.frame;
  // The source is relative to the screen's top-left corner, while the screen's frame counts y
  // upwards. With a main height of 1080 and a screen with minX 1920 and maxY 980, its top lies at
  // 100, so a region at (1920, 125) becomes (0, 25).
  const platform::Rect source =
      platform::Rect::make(region.origin.x - sf.minX(), region.origin.y - (mainHeight - sf.maxY()), region.size.width,
                           region.size.height);
  service_->displayPicture(display.displayId, source, pixelsOf(region.size, screen.backingScale), std::move(without),
                           [bound](std::optional<platform::Picture> picture) { bound(imageOf(picture)); });
}

}  // namespace mosaro::animation
