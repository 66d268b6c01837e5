// Sizing of decoded pictures within the decoders' limits.
#include "runtime/image/image_buffer.h"

#include <new>

namespace kvn {

// Sides are checked before the product, and && stops at the first failure, so width * height is at
// most 16384 squared and cannot overflow; a zero or negative side fails.
bool ImageSizeAllowed(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

bool ImageBuffer::Resize(int64_t newWidth, int64_t newHeight) {
  // Zeroed first, so any failure leaves a 0 × 0 picture.
  width = height = 0;
  if (!ImageSizeAllowed(newWidth, newHeight)) {
    pixels.clear();
    return false;
  }
  try {
    pixels.assign(static_cast<size_t>(newWidth * newHeight * 4), 0);
  } catch (const std::bad_alloc&) {
    pixels = std::vector<uint8_t>();
    return false;
  }
  width = static_cast<int32_t>(newWidth);
  height = static_cast<int32_t>(newHeight);
  return true;
}

}  // namespace kvn
