// The decoder order for a located name, and the edge fill that keeps linear filtering from pulling
// a sprite's key colour into its visible edges.
#include <vector>

#include "runtime/image/image_decoders.h"
#include "runtime/image/image_source.h"

namespace kvn {

bool DecodeImageFile(const char* name, ImageBuffer& image, int32_t colourKey, bool tryJpeg) {
  ImageSource source;
  if (!OpenImageSource(name, &source)) return false;
  if (DecodeBmp(source.data, source.size, image, colourKey)) return true;
  if (DecodePng(source.data, source.size, image, colourKey, name)) return true;
  // The JPEG decoder reads real files only; memory blocks of the packed archive are not offered.
  return tryJpeg && !source.inMemory && DecodeJpeg(source.data, source.size, image);
}

void FillTransparentEdges(ImageBuffer& image) {
  const int32_t w = image.width;
  const int32_t h = image.height;
  // Filled pixels keep alpha 0, so they never count as neighbours and the pass order is free.
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = image.Pixel(x, y);
      if (p[3] != 0) continue;
      uint32_t sum[3] = {0, 0, 0};
      uint32_t counted = 0;
      for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const int32_t nx = x + dx;
          const int32_t ny = y + dy;
          if ((dx == 0 && dy == 0) || nx < 1 || ny < 1 || nx > w - 2 || ny > h - 2) continue;
          const uint8_t* n = image.Pixel(nx, ny);
          if (n[3] == 0) continue;
          for (int c = 0; c < 3; ++c) sum[c] += n[c];
          ++counted;
        }
      }
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(counted != 0 ? sum[c] / counted : 0);
    }
  }
}

}  // namespace kvn
