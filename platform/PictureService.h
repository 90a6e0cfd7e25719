#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Geometry.h"

namespace mosaro::platform {

// Pixels held in memory: `height` rows of `width` 32-bit pixels, the top row first, rows `bytesPerLine`
// apart. A pixel is 0xAARRGGBB in the machine's byte order with premultiplied alpha; in an opaque picture
// every alpha byte is 0xFF. Copies share the bytes, which go when the last copy goes.
struct Picture {
  int width = 0;
  int height = 0;
  std::size_t bytesPerLine = 0;
  bool opaque = true;
  std::shared_ptr<const std::uint8_t> bits;

  bool isNull() const { return !bits || width <= 0 || height <= 0; }
  std::size_t byteCount() const { return bytesPerLine * static_cast<std::size_t>(height); }
};

// Counts the bytes of the pictures a service handed out and that are still held, and the most held at
// once. Pictures keep the count they came from alive, so they may outlive the service. Any thread.
class PictureBytes {
 public:
  PictureBytes();
  // A picture over `bytes` (at least bytesPerLine * height of them), counted until its last copy goes;
  // `release` then frees the bytes.
  Picture adopt(int width, int height, std::size_t bytesPerLine, bool opaque, const std::uint8_t* bytes,
                std::function<void()> release);
  // A new picture with room for its pixels, uninitialised, counted like adopted ones.
  Picture allocate(int width, int height, bool opaque);
  std::size_t held() const;
  std::size_t peak() const;
  void resetPeak();

 private:
  struct Counts {
    std::atomic<std::size_t> held{0};
    std::atomic<std::size_t> peak{0};
  };
  std::shared_ptr<Counts> counts_;
};

// Something on screen that may be pictured. Frames are in global top-left points.
struct ShareableWindow {
  std::uint32_t number = 0;
  std::int32_t ownerPid = 0;  // 0: unknown
  Rect frame;
};

struct ShareableDisplay {
  std::uint32_t displayId = 0;
  Rect frame;
};

struct ShareableContent {
  std::vector<ShareableWindow> windows;  // on screen, front to back
  std::vector<ShareableDisplay> displays;
};

// Pictures of windows and displays, taken in the background. Requests are made on the main thread;
// every answer comes later on the main thread, never inside the request, and at most once. An answer of
// nothing means the picture could not be taken. A backend may also never answer (a busy capture
// service): callers bound their own waits.
class PictureService {
 public:
  template <class T>
  using Answer = std::function<void(std::optional<T>)>;

  virtual ~PictureService() = default;

  // The windows now on screen and the displays.
  virtual void shareableContent(Answer<ShareableContent> answer) = 0;
  // One window alone, as it looks even where other windows cover it, without its shadow. `pixels` is
  // the size wanted; a backend that cannot scale gives the window's own size.
  virtual void windowPicture(std::uint32_t window, Size pixels, Answer<Picture> answer) = 0;
  // Part of one display as it would look without the windows `without`: `region` in points from the
  // display's top-left corner, `pixels` as above.
  virtual void displayPicture(std::uint32_t displayId, Rect region, Size pixels, std::vector<std::uint32_t> without,
                              Answer<Picture> answer) = 0;

  // Bytes of the pictures handed out and not yet released; the most since the last resetPeak().
  virtual std::size_t bytesHeld() const = 0;
  virtual std::size_t peakBytes() const = 0;
  virtual void resetPeak() = 0;
};

}  // namespace mosaro::platform
