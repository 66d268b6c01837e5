// The image decoders: BMP (our own), PNG (libpng) and JPEG (libjpeg), each over the bytes of one
// file, the decoder order of DecodeImageFile, and the edge fill for colour-keyed sprites.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/image/image_buffer.h"

namespace kvn {

constexpr int32_t kNoColourKey = -1;
// The colour key sprites are loaded with until a script sets another: red 255, green 0, blue 128.
constexpr int32_t kDefaultSpriteColourKey = 0x8000FF;

// Each decoder fills the image and returns true, or returns false for any source it cannot
// decode completely (wrong signature, truncated data, sizes beyond the limits, palette indices
// beyond the stored palette). A pixel equal to the colour key 0x00BBGGRR becomes (0, 0, 0, 0).
bool DecodeBmp(const uint8_t* data, size_t size, ImageBuffer& image, int32_t colourKey);
// name only appears in the messages about unsupported depths and colour types.
bool DecodePng(const uint8_t* data, size_t size, ImageBuffer& image, int32_t colourKey, const char* name = "");
// JPEG never applies a colour key.
bool DecodeJpeg(const uint8_t* data, size_t size, ImageBuffer& image);

// Tries BMP, then PNG, then (with tryJpeg, and only for real files, not memory references) JPEG,
// whatever the name's extension. name is a file path or a "mem://" reference.
bool DecodeImageFile(const char* name, ImageBuffer& image, int32_t colourKey, bool tryJpeg);

// For images whose alpha the decoder made: every transparent pixel takes the average colour of its
// opaque neighbours that lie inside the image's outer border, or black when there are none.
void FillTransparentEdges(ImageBuffer& image);

}  // namespace kvn
