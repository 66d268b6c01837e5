// Fuzzes the JPEG decoder over memory: libjpeg's fatal errors must come back as a refusal instead
// of ending the process, and an accepted picture must match its buffer.
#include <cstddef>
#include <cstdint>

#include "runtime/image/image_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvn::ImageBuffer image;
  if (!kvn::DecodeJpeg(data, size, image)) return 0;
  if (!kvn::ImageSizeAllowed(image.width, image.height)) __builtin_trap();
  if (image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) __builtin_trap();
  return 0;
}
