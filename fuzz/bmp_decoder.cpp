// Fuzzes the BMP decoder: any bytes must decode or be refused without reading outside the input,
// and an accepted picture must have the size its buffer holds, within the decoders' limits.
#include <cstddef>
#include <cstdint>

#include "runtime/image/image_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvn::ImageBuffer image;
  if (!kvn::DecodeBmp(data, size, image, 0x8000FF)) return 0;
  if (!kvn::ImageSizeAllowed(image.width, image.height)) __builtin_trap();
  if (image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) __builtin_trap();
  kvn::FillTransparentEdges(image);
  return 0;
}
