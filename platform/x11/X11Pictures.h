#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <string>

#include "platform/MainLoop.h"
#include "platform/PictureService.h"
#include "platform/ThreadQueue.h"

namespace mosaro::platform::x11 {

class X11Desktop;

// Pictures through the Composite extension. While pictures are taken, and for `linger` after the last,
// the root's children are redirected (automatically: the server still shows them), so that every
// top-level window keeps its contents in a pixmap of its own, even where others cover it. A window's picture is its frame's pixmap, named anew
// each time (a resize makes a new one), cut to the window's outer frame as the window list gives it. A
// display without some windows is the root's background (_XROOTPMAP_ID, else black) with every other
// mapped top-level window painted over it from its own pixmap, bottom to top. Captures run on a worker
// thread with a connection of its own; answers come on the main thread.
class X11Pictures final : public PictureService {
 public:
  // Nothing, with `error` set, when the server lacks Composite 0.2 or the second connection fails.
  static std::unique_ptr<X11Pictures> open(X11Desktop& desktop, MainLoop& loop, const std::string& display,
                                           std::string* error = nullptr, Duration linger = kLinger);
  static constexpr Duration kLinger = std::chrono::seconds(10);
  ~X11Pictures() override;

  void shareableContent(Answer<ShareableContent> answer) override;
  // The picture has the window's own pixel size; `pixels` is not looked at.
  void windowPicture(std::uint32_t window, Size pixels, Answer<Picture> answer) override;
  void displayPicture(std::uint32_t displayId, Rect region, Size pixels, std::vector<std::uint32_t> without,
                      Answer<Picture> answer) override;
  std::size_t bytesHeld() const override { return bytes_.held(); }
  std::size_t peakBytes() const override { return bytes_.peak(); }
  void resetPeak() override { bytes_.resetPeak(); }

 private:
  struct Worker;
  X11Pictures(X11Desktop& desktop, MainLoop& loop, std::shared_ptr<Worker> worker, Duration linger);
  // Ends the redirect once no picture was asked for during the linger.
  void letGoLater();
  template <class T>
  void answerOnMain(Answer<T> answer, std::optional<T> value);

  X11Desktop& desktop_;
  MainLoop& loop_;
  Duration linger_;
  Timer release_;
  PictureBytes bytes_;
  std::shared_ptr<Worker> worker_;
  std::unique_ptr<ThreadQueue> queue_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mosaro::platform::x11
