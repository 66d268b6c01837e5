// Fuzzes the PNG decoder over memory: libpng's errors must come back as a refusal, never a crash
// or a read outside the input, and an accepted picture must match its buffer.
#include <cstddef>
#include <cstdint>

#include "runtime/image/image_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvn::ImageBuffer image;
  if (!kvn::DecodePng(data, size, image, 0x8000FF, "fuzz")) return 0;
  if (!kvn::ImageSizeAllowed(image.width, image.height)) __builtin_trap();
  if (image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) __builtin_trap();
  if (image.hasAlpha > 1) __builtin_trap();
  return 0;
}
