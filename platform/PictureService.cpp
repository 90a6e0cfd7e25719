/*
 * Wraps pixel buffers in shared pictures and keeps a running total and a high-water mark of their
 * bytes. Allocated pictures pass through the same adoption step as foreign ones, so both are
 * counted alike and uncounted by the deleter of the last copy.
 */
#include "platform/PictureService.h"

#include <cstdlib>

namespace mosaro::platform {

PictureBytes::PictureBytes() : counts_(std::make_shared<Counts>()) {}

Picture PictureBytes::adopt(int width, int height, std::size_t bytesPerLine, bool opaque, const std::uint8_t* bytes,
                            std::function<void()> release) {
  Picture p;
  p.width = width;
  p.height = height;
  p.bytesPerLine = bytesPerLine;
  p.opaque = opaque;
  const std::size_t size = p.byteCount();
  const std::size_t now = counts_->held.fetch_add(size) + size;
  // A failed exchange reloads `peak`, so the loop ends once this total is stored or another thread
  // has stored one at least as high.
  for (std::size_t peak = counts_->peak.load(); now > peak && !counts_->peak.compare_exchange_weak(peak, now);) {
  }
  p.bits = std::shared_ptr<const std::uint8_t>(bytes, [counts = counts_, size, release = std::move(release)](
                                                          const std::uint8_t*) {
    counts->held.fetch_sub(size);
    if (release) release();
  });
  return p;
}

Picture PictureBytes::allocate(int width, int height, bool opaque) {
  const std::size_t bytesPerLine = static_cast<std::size_t>(width > 0 ? width : 0) * 4;
  const std::size_t size = bytesPerLine * static_cast<std::size_t>(height > 0 ? height : 0);
  // malloc(0) may return null, which would look like a failed allocation, so at least one byte is
  // asked for.
  std::shared_ptr<std::uint8_t> owned(static_cast<std::uint8_t*>(std::malloc(size ? size : 1)), std::free);
  if (!owned) return {};
  const std::uint8_t* bytes = owned.get();
  return adopt(width, height, bytesPerLine, opaque, bytes, [owned = std::move(owned)]() mutable { owned.reset(); });
}

std::size_t PictureBytes::held() const { return counts_->held.load(); }
std::size_t PictureBytes::peak() const { return counts_->peak.load(); }
// Restarts from what is still held, not from zero.
void PictureBytes::resetPeak() { counts_->peak.store(counts_->held.load()); }

}  // namespace mosaro::platform
