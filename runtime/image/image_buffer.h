// ImageBuffer: a decoded picture as RGBA bytes, rows from the top, and the size limits that every
// decoder applies before it allocates pixels for a size read from a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvn {

// A side (and its power-of-two texture size) must fit the sprite slot's 16-bit size fields; the pixel
// count keeps a lying header from asking for more than 256 MB.
constexpr int64_t kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t{1} << 26;

bool ImageSizeAllowed(int64_t width, int64_t height);

struct ImageBuffer {
  uint8_t hasAlpha = 1;  // 1: the alpha values came from the file; 0: the decoder made them
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // width × height × 4 bytes: red, green, blue, alpha

  // Sizes the buffer to width × height transparent black pixels. False (and an empty buffer) when
  // the size is outside the limits or the memory cannot be had.
  bool Resize(int64_t newWidth, int64_t newHeight);
  uint8_t* Pixel(int32_t x, int32_t y) { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
  const uint8_t* Pixel(int32_t x, int32_t y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

}  // namespace kvn
