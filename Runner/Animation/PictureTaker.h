#pragma once

#include <QImage>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/MainLoop.h"
#include "platform/PictureService.h"
#include "platform/Screens.h"

namespace mosaro::animation {

// The picture as an image over the same bytes, which the image keeps while any copy of it lives.
QImage toImage(const platform::Picture& picture);

// One window to picture: its number, what the picture service knows of it, its size in points and the
// backing scale of its screen.
struct CaptureItem {
  std::uint32_t number = 0;
  platform::ShareableWindow window;
  platform::Size size;
  double scale = 1;
};

struct CaptureState;

// Takes pictures through the platform's picture service, every wait bounded: an answer that has not come
// within a second counts as failed, and when it comes later it is dropped. Answers come on the main
// thread, never inside the call, and not after the taker is gone. Main thread.
class PictureTaker {
 public:
  static constexpr std::chrono::seconds kBound{1};

  // `service` may be null: every picture then fails.
  PictureTaker(platform::MainLoop& loop, platform::PictureService* service);
  ~PictureTaker();
  PictureTaker(const PictureTaker&) = delete;
  PictureTaker& operator=(const PictureTaker&) = delete;

  // The windows on screen and the displays.
  void content(std::function<void(std::optional<platform::ShareableContent>)> answer);
  // One window without its shadow, at its size times the scale (whole pixels).
  void snapshot(std::uint32_t window, platform::Size size, double scale, std::function<void(std::optional<QImage>)> answer);
  // The items two at a time, a pair starting when both pictures of the one before are in or failed;
  // answers the pictures that came, by window number.
  void capture(std::vector<CaptureItem> items, std::function<void(std::map<std::uint32_t, QImage>)> answer);
  // A region of a display (global top-left points) without the windows `without`, at the screen's
  // backing scale.
  void background(const platform::ShareableDisplay& display, std::vector<std::uint32_t> without,
                  const platform::Rect& region, const platform::Screen& screen, double mainHeight,
                  std::function<void(std::optional<QImage>)> answer);

 private:
  template <class T>
  std::function<void(std::optional<T>)> bounded(std::function<void(std::optional<T>)> answer);
  void capturePair(std::shared_ptr<CaptureState> state);

  platform::MainLoop& loop_;
  platform::PictureService* service_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mosaro::animation
