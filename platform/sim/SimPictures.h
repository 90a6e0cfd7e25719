#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "platform/MainLoop.h"
#include "platform/PictureService.h"
#include "platform/Screens.h"
#include "platform/WindowServer.h"

namespace mosaro::platform::sim {

// Pictures of the simulated desktop: a window is a plain fill of its colour, a display its background
// colour with the windows not left out painted over it, back to front. Tests script failures, delays and
// answers that never come, and read what was asked. Main thread.
class SimPictures final : public PictureService {
 public:
  // One request for a display's picture, as asked.
  struct DisplayRequest {
    std::uint32_t displayId = 0;
    Rect region;
    Size pixels;
    std::vector<std::uint32_t> without;
  };

  SimPictures(MainLoop& loop, WindowServer& windows, Screens& screens);
  ~SimPictures() override;

  void shareableContent(Answer<ShareableContent> answer) override;
  void windowPicture(std::uint32_t window, Size pixels, Answer<Picture> answer) override;
  void displayPicture(std::uint32_t displayId, Rect region, Size pixels, std::vector<std::uint32_t> without,
                      Answer<Picture> answer) override;
  std::size_t bytesHeld() const override { return bytes_.held(); }
  std::size_t peakBytes() const override { return bytes_.peak(); }
  void resetPeak() override { bytes_.resetPeak(); }

  // --- Scripting
  // Answers come this long after the request (at the next turn of the loop for none).
  void setDelay(Duration delay) { delay_ = delay; }
  // A window's or a display's colour, 0xAARRGGBB; by default one of a few distinct colours.
  void setWindowColour(std::uint32_t window, std::uint32_t argb) { windowColours_[window] = argb; }
  void setDisplayColour(std::uint32_t displayId, std::uint32_t argb) { displayColours_[displayId] = argb; }
  static std::uint32_t defaultWindowColour(std::uint32_t window);
  // Requests of these kinds are answered with nothing.
  void failContent(bool fail) { failContent_ = fail; }
  void failWindow(std::uint32_t window) { failingWindows_.insert(window); }
  void failDisplay(std::uint32_t displayId) { failingDisplays_.insert(displayId); }
  // While on, answers are kept back instead of given; answerHeld() gives them (late) afterwards.
  void holdAnswers(bool hold) { hold_ = hold; }
  void answerHeld();
  std::size_t heldAnswers() const { return held_.size(); }

  // --- What was asked
  int contentRequests() const { return contentRequests_; }
  const std::vector<std::uint32_t>& windowRequests() const { return windowRequests_; }
  const std::vector<Size>& windowPixels() const { return windowPixels_; }
  const std::vector<DisplayRequest>& displayRequests() const { return displayRequests_; }
  // The most window pictures asked for and not yet answered at one time.
  int mostWindowsInFlight() const { return mostInFlight_; }
  void clearRecords();

 private:
  void deliver(Task answer);
  Picture fill(Size pixels, std::uint32_t argb);

  MainLoop& loop_;
  WindowServer& windows_;
  Screens& screens_;
  PictureBytes bytes_;
  Duration delay_{0};
  std::map<std::uint32_t, std::uint32_t> windowColours_;
  std::map<std::uint32_t, std::uint32_t> displayColours_;
  bool failContent_ = false;
  std::set<std::uint32_t> failingWindows_;
  std::set<std::uint32_t> failingDisplays_;
  bool hold_ = false;
  std::vector<Task> held_;
  int contentRequests_ = 0;
  std::vector<std::uint32_t> windowRequests_;
  std::vector<Size> windowPixels_;
  std::vector<DisplayRequest> displayRequests_;
  int inFlight_ = 0;
  int mostInFlight_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mosaro::platform::sim
