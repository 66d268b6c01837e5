// The bitmaps of the built-in font: the printable characters 32 to 127 as 5 × 6 pixel glyphs.
#pragma once

#include <cstdint>

namespace kvn {

// Glyph of character c at kBuiltinGlyphs[c - 32]; bit 5 × row + column (row 0 to 5, column 0 to 4).
extern const uint32_t kBuiltinGlyphs[96];

}  // namespace kvn
