/*
 * Keeps at most one hint panel on screen. show() builds a panel, fades it in and sets a timer; the
 * press, the timer and a replacement all end in hide(), which lets go of the panel before fading
 * it out. Callbacks share a flag that the destructor clears, so a late one returns at once.
 */
#include "Overlays/Toasts/Hints.h"

#include <chrono>

#include "platform/Platform.h"

namespace mosaro::host {

Hints& Hints::shared() {
  // Never destroyed: its panels may not outlive the widget toolkit.
  static Hints* hints = new Hints;
  return *hints;
}

Hints::~Hints() {
  *alive_ = false;
  timer_.cancel();
  if (panel_) panel_->deleteLater();
}

void Hints::show(std::shared_ptr<platform::Platform> platform, const std::string& id, const std::string& text,
                 const std::optional<std::string>& key, const std::string& counter, const std::string& button,
                 platform::Point pointer) {
  if (panel_ && panel_->id() == id) return;
  hide();
  // The panel's address exists only after its constructor has taken the callback, so the callback
  // reads it from this shared cell, filled just afterwards.
  auto self = std::make_shared<QPointer<HintPanel>>();
  // Taken before `platform` is moved into the panel below, which leaves the pointer empty.
  platform::MainLoop& loop = platform->mainLoop();
  auto* p = new HintPanel(std::move(platform), id, text, key, counter, button, [this, alive = alive_, self, id] {
    // Only the hint shown now acts: an old one fading out does nothing.
    if (!*alive || panel_.isNull() || panel_ != *self) return;
    hide();
    if (onDone) onDone(id);
  });
  *self = p;
  panel_ = p;
  p->place(pointer);
  p->setAlpha(0);
  p->orderFront();
  p->fadeTo(1, kFadeIn);
  timer_ = loop.after(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(kShown)), [this, alive = alive_] {
    if (*alive) hide();
  });
}

void Hints::hide() {
  timer_.cancel();
  if (!panel_) return;
  QPointer<HintPanel> p = panel_;
  panel_.clear();
  p->retire();
  p->fadeOut(kFadeOut, [p] {
    if (p) p->deleteLater();
  });
}

}  // namespace mosaro::host
