// Bitmap fonts: font images of 16 character cells per row in 32 font slots, the measurement of
// each glyph's inked columns for proportional printing, the built-in 8 × 8 font that stands in for
// any font file that cannot be loaded, and printing and measuring text. The operations a program calls are
// in the graphics front door (gfx.h); here is what loading a font image takes.
#pragma once

#include <cstdint>

#include "runtime/gfx/gfx.h"
#include "runtime/image/image_buffer.h"
#include "runtime/values/rt_string.h"

namespace kvn {

// Measures the inked columns of every glyph cell of a decoded font image into the slot's table.
void MeasureGlyphs(int32_t slot, const ImageBuffer& image);
// Decodes (BMP, then PNG; the font colour key) and uploads a located font image into the slot.
bool LoadFontImage(int32_t slot, const char* located);
void CreateBuiltinFont(int32_t slot);

}  // namespace kvn
