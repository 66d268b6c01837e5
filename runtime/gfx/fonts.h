// Bitmap fonts: font images of 16 character cells per row in 32 font slots, the measurement of
// each glyph's inked columns for proportional printing, the built-in 8 × 8 font that stands in for
// any font file that cannot be loaded, and printing and measuring text.
#pragma once

#include <cstdint>

#include "runtime/image/image_buffer.h"
#include "runtime/values/rt_string.h"

namespace kvn {

// Loads the font image into the slot and makes it current. A file that cannot be found or decoded
// leaves the built-in font in the slot, selected, with error code 3; a slot outside 0 to 31 sets 7.
void LoadFont(const RtString& file, double slot);
void SelectFont(double slot);
// Prints with the current font, top-left corner at (ceil(x), ceil(y)); kerning != 0 advances by
// each glyph's measured width instead of the cell width.
void PrintText(const RtString& text, double x, double y, double kerning);
int32_t TextWidth(const RtString& text, double kerning);
void QueryFontSize(int32_t* cellWidth, int32_t* cellHeight);
void QueryFontSize(double* cellWidth, double* cellHeight);
// The highest slot from 31 down that holds no font, or -1.
int32_t GetFreeFont();
int32_t CurrentFont();

// Measures the inked columns of every glyph cell of a decoded font image into the slot's table.
void MeasureGlyphs(int32_t slot, const ImageBuffer& image);
// Decodes (BMP, then PNG; the font colour key) and uploads a located font image into the slot.
bool LoadFontImage(int32_t slot, const char* located);
void CreateBuiltinFont(int32_t slot);

}  // namespace kvn
