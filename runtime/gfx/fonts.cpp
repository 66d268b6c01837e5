// Font slots: loading and measuring font images, the built-in font, and printing and measuring
// text with the current font.
#include "runtime/gfx/fonts.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/gfx/builtin_font.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/graphics_state.h"
#include "runtime/gfx/polygon_batch.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/sprites.h"
#include "runtime/image/image_decoders.h"
#include "runtime/image/image_source.h"
#include "runtime/values/error_state.h"
#include "runtime/values/rt_math.h"

namespace kvn {
namespace {

// Keeps font slots in the sprite table at kFontTextureBase + slot, with per-glyph metrics in
// g->fonts. A font image is decoded, its cells are measured by MeasureGlyphs, and it is then
// uploaded to that sprite entry. When no image can be had, CreateBuiltinFont draws a sheet from
// kBuiltinGlyphs and gives every glyph a full cell. PrintText queues each glyph through
// QueueTriangles, using the measured metrics only when kerning is nonzero. TextWidth,
// QueryFontSize and GetFreeFont read the slot sprite's stored image size, so they reflect whatever
// was last uploaded there.
bool ValidFontSlot(int32_t slot) { return slot >= 0 && slot < kFontSlots; }

// Font slot n's picture is the sprite entry kFontTextureBase + n, so BindSprite and ReleaseSprite
// handle fonts like any sprite.
int32_t FontEntry(int32_t slot) { return kFontTextureBase + slot; }

// The built-in font's cells are 8 × 8 pixels on a 128 × 64 sheet.
constexpr int32_t kBuiltinCell = 8;
constexpr int32_t kBuiltinWidth = 128;
constexpr int32_t kBuiltinHeight = 64;
// Outline grey stays below 255 so the white() test, which checks for red 255, never mistakes an
// outline pixel for ink.
constexpr uint8_t kOutline = 8;

// Only a nonzero alpha counts as ink, so the fully transparent pixels of a cell are measured as
// empty.
bool Inked(const ImageBuffer& image, int32_t x, int32_t y) { return image.Pixel(x, y)[3] != 0; }

}  // namespace

int32_t CurrentFont() { return Graphics() != nullptr ? Graphics()->currentFont : 0; }

void MeasureGlyphs(int32_t slot, const ImageBuffer& image) {
  GraphicsState* g = Graphics();
  if (g == nullptr || !ValidFontSlot(slot)) return;
  FontSlot& font = g->fonts[static_cast<size_t>(slot)];
  const int32_t w = image.width;
  const int32_t h = image.height;
  // The s coordinates are fractions of TextureSize(w), not of w, so they address the texture the
  // picture is uploaded into.
  const auto tw = static_cast<float>(TextureSize(w));
  // A square picture is a grid of 16 × 16 cells: only a wider one holds the 128-glyph layout.
  const bool halfSet = w > h;  // 128 glyphs in 8 rows, else 256 in 16
  const int32_t glyphs = halfSet ? 128 : 256;
  const int32_t cw = w / 16;
  const int32_t ch = halfSet ? h / 8 : h / 16;
  const auto columnInked = [&](int32_t ox, int32_t oy, int32_t x) {
    for (int32_t y = 0; y < ch; ++y) {
      if (Inked(image, ox + x, oy + y)) return true;
    }
    return false;
  };
  for (int32_t c = 0; c < glyphs; ++c) {
    const int32_t ox = (c % 16) * cw;
    const int32_t oy = (c / 16) * ch;
    int32_t left = 0;
    while (left < cw && !columnInked(ox, oy, left)) ++left;
    // In a cell with no ink, left is reset to 0 and the scan below finds no column, so the width
    // comes out as 0 and falls to the whole-cell case.
    if (left == cw) left = 0;
    int32_t last = cw - 1;
    while (last >= left && !columnInked(ox, oy, last)) --last;
    // Example: cw = 16 with ink in columns 3 to 7 gives left 3 and width 5; since 3 + 5 < 16 the
    // width becomes 6, and s0 = (ox + 3) / tw.
    int32_t width = last >= left ? last - left + 1 : 0;
    if (width < 1) {
      left = 0;
      width = cw;
    } else if (left + width < cw) {
      ++width;  // one pixel of spacing unless the glyph touches the cell's right edge
    }
    // Cells wider than 255 pixels are no text; the record's bytes keep their low part.
    GlyphRecord& glyph = font.glyphs[static_cast<size_t>(c)];
    glyph.left = static_cast<uint8_t>(std::min(left, 255));
    glyph.width = static_cast<uint8_t>(std::min(width, 255));
    glyph.s0 = static_cast<float>(ox + left) / tw;
    glyph.s1 = static_cast<float>(ox + left + width) / tw;
    // The space (32) is measured before 'j' (106) in this loop, so these values overwrite the
    // space's own.
    if (c == 'j') {
      // The space advances as far as a 'j', whatever its own cell holds.
      GlyphRecord& space = font.glyphs[' '];
      space.width = glyph.width;
      space.s0 = 0.0f;
      space.s1 = glyph.s1 - glyph.s0;
    }
    // In a half set, code c + 128 shares the metrics of c, matching PrintText's c % 128.
    if (halfSet) font.glyphs[static_cast<size_t>(c + 128)] = glyph;
  }
}

bool LoadFontImage(int32_t slot, const char* located) {
  GraphicsState* g = Graphics();
  if (g == nullptr || !ValidFontSlot(slot)) return false;
  ImageBuffer image;
  // A failed decode empties the sprite entry, so the slot holds no picture until LoadFont puts the
  // built-in font there.
  if (!DecodeImageFile(located, image, g->fontColourKey, false)) {
    ReleaseSprite(FontEntry(slot));
    return false;
  }
  // Measuring is done on the decoded pixels before upload, so the glyph table matches the uploaded
  // picture.
  MeasureGlyphs(slot, image);
  return UploadImage(FontEntry(slot), image, false);
}

void CreateBuiltinFont(int32_t slot) {
  GraphicsState* g = Graphics();
  if (g == nullptr || !ValidFontSlot(slot)) return;
  ImageBuffer image;
  // 128 × 64 is wider than tall, so every reader treats the sheet as the 128-glyph layout: 16
  // columns × 8 rows of 8-pixel cells.
  image.Resize(kBuiltinWidth, kBuiltinHeight);
  for (int32_t c = 32; c < 128; ++c) {
    const uint32_t bits = kBuiltinGlyphs[c - 32];
    const int32_t ox = (c % 16) * kBuiltinCell;
    const int32_t oy = (c / 16) * kBuiltinCell;
    for (int32_t r = 0; r < 6; ++r) {
      for (int32_t q = 0; q < 5; ++q) {
        // Bit 5 * r + q is column q of row r, placed one pixel in from the cell's top-left corner;
        // for example bit 7 gives r 1, q 2 and the pixel (ox + 3, oy + 2).
        if ((bits >> (5 * r + q) & 1) == 0) continue;
        uint8_t* p = image.Pixel(ox + 1 + q, oy + 1 + r);
        p[0] = p[1] = p[2] = p[3] = 255;
      }
    }
    // Neighbours outside the cell count as not white, so no outline reaches into the next cell.
    const auto white = [&](int32_t x, int32_t y) {
      return x >= 0 && y >= 0 && x < kBuiltinCell && y < kBuiltinCell && image.Pixel(ox + x, oy + y)[0] == 255;
    };
    // Each non-ink pixel next to ink across an edge becomes opaque outline; x stops at 6, so
    // column 7 stays untouched.
    for (int32_t y = 0; y < kBuiltinCell; ++y) {
      for (int32_t x = 0; x < 7; ++x) {
        if (white(x, y) || !(white(x - 1, y) || white(x + 1, y) || white(x, y - 1) || white(x, y + 1))) continue;
        uint8_t* p = image.Pixel(ox + x, oy + y);
        p[0] = p[1] = p[2] = kOutline;
        p[3] = 255;
      }
    }
  }
  const int32_t entry = FontEntry(slot);
  ReleaseSprite(entry);
  SpriteSlot& sprite = g->sprites[static_cast<size_t>(entry)];
  UploadTexture(image, 0, 0, 0, 0, &sprite.texture, false, true);
  // PrintText, TextWidth, QueryFontSize and GetFreeFont read this recorded 128 × 64 size.
  SetSlotSize(sprite, kBuiltinWidth, kBuiltinHeight);
  FontSlot& font = g->fonts[static_cast<size_t>(slot)];
  // Every glyph advances a full 8-pixel cell, so kerning changes nothing for the built-in font.
  for (int32_t c = 0; c < 256; ++c) {
    GlyphRecord& glyph = font.glyphs[static_cast<size_t>(c)];
    glyph.left = 0;
    glyph.width = kBuiltinCell;
    glyph.s0 = static_cast<float>(c % 16) / 16.0f;
    glyph.s1 = glyph.s0 + 1.0f / 16.0f;
  }
}

void LoadFont(const RtString& file, double slotIn) {
  ClearLastError();
  const int32_t slot = TruncateToInt32(slotIn);
  // An empty name clears the slot's picture through the failing load without selecting the slot or
  // setting an error.
  if (file.empty()) {
    if (ValidFontSlot(slot)) LoadFontImage(slot, "");
    return;
  }
  if (!ValidFontSlot(slot)) {
    SetLastError(kErrorOutOfMemory);
    return;
  }
  if (Graphics() == nullptr) return;
  // The slot becomes current before loading, so a failed load leaves the built-in font both in
  // place and selected.
  Graphics()->currentFont = slot;
  std::string located;
  if (!LocateImage(file.c_str(), &located) || !LoadFontImage(slot, located.c_str())) {
    SetLastError(kErrorNoSuchFile);
    CreateBuiltinFont(slot);
  }
}

void SelectFont(double slotIn) {
  const int32_t slot = TruncateToInt32(slotIn);
  if (!ValidFontSlot(slot)) {
    SetLastError(kErrorOutOfMemory);
    return;
  }
  if (GraphicsState* g = Graphics()) g->currentFont = slot;
}

void PrintText(const RtString& text, double x, double y, double kerning) {
  GraphicsState* g = Graphics();
  if (g == nullptr || text.length == 0) return;
  const int32_t entry = FontEntry(g->currentFont);
  BindSprite(entry);
  const SpriteSlot& sprite = g->sprites[static_cast<size_t>(entry)];
  const FontSlot& font = g->fonts[static_cast<size_t>(g->currentFont)];
  const bool halfSet = sprite.imageWidth > sprite.imageHeight;
  const int32_t glyphs = halfSet ? 128 : 256;
  const auto cw = static_cast<float>(sprite.imageWidth >> 4);
  const auto ch = static_cast<float>(halfSet ? sprite.imageHeight >> 3 : sprite.imageHeight >> 4);
  const float tCell = sprite.scaleY * (halfSet ? 0.125f : 0.0625f);
  const int32_t lastRow = halfSet ? 7 : 15;
  const float sCell = sprite.scaleX * 0.0625f;

  float penX = std::ceil(static_cast<float>(x));
  const float penY = std::ceil(static_cast<float>(y));
  // Each glyph is its own four-vertex strip: the long strip's joining triangles have no area.
  DrawKey key;
  // The key takes the sprite that BindSprite just bound, with no per-vertex colours and the
  // texture's own filter, so consecutive text in one font joins a single draw.
  key.sprite = g->render.boundSprite;
  for (uint32_t i = 0; i < text.length; ++i) {
    // A half set folds codes 128 to 255 onto 0 to 127, so a byte of 128 prints as code 0 and ends
    // the text.
    const int32_t c = static_cast<unsigned char>(text.data[i]) % glyphs;
    if (c == 0) break;
    // Rows are counted from the bottom of the t range: in a half set, 'A' (65) is row 4, so
    // tBottom = 3 × tCell.
    const float tBottom = static_cast<float>(lastRow - (c >> 4)) * tCell;
    const float tTop = tBottom + tCell;
    float s0 = static_cast<float>(c & 15) * sCell;
    float s1 = s0 + sCell;
    float advance = cw;
    if (kerning != 0) {
      const GlyphRecord& glyph = font.glyphs[static_cast<size_t>(c)];
      s0 = glyph.s0;
      s1 = glyph.s1;
      advance = glyph.width;
    }
    // The vertices at penY + ch take tBottom, with screen y growing downward.
    const PolygonVertex strip[4] = {{penX, penY + ch, s0, tBottom, {255, 255, 255, 255}},
                                    {penX, penY, s0, tTop, {255, 255, 255, 255}},
                                    {penX + advance, penY + ch, s1, tBottom, {255, 255, 255, 255}},
                                    {penX + advance, penY, s1, tTop, {255, 255, 255, 255}}};
    QueueTriangles(key, GL_TRIANGLE_STRIP, strip, 4);
    penX += advance;
  }
}

int32_t TextWidth(const RtString& text, double kerning) {
  GraphicsState* g = Graphics();
  if (g == nullptr) return 0;
  const SpriteSlot& sprite = g->sprites[static_cast<size_t>(FontEntry(g->currentFont))];
  // Without kerning, every byte counts one cell, so a 16-pixel cell and 5 bytes give 80.
  if (kerning == 0) return static_cast<int32_t>(text.length) * (sprite.imageWidth >> 4);
  const FontSlot& font = g->fonts[static_cast<size_t>(g->currentFont)];
  int32_t width = 0;
  for (uint32_t i = 0; i < text.length; ++i) width += font.glyphs[static_cast<unsigned char>(text.data[i])].width;
  return width;
}

void QueryFontSize(int32_t* cellWidth, int32_t* cellHeight) {
  *cellWidth = *cellHeight = 0;
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  const SpriteSlot& sprite = g->sprites[static_cast<size_t>(FontEntry(g->currentFont))];
  *cellWidth = sprite.imageWidth / 16;
  *cellHeight = sprite.imageWidth > sprite.imageHeight ? sprite.imageHeight / 8 : sprite.imageHeight / 16;
}

void QueryFontSize(double* cellWidth, double* cellHeight) {
  int32_t w = 0;
  int32_t h = 0;
  QueryFontSize(&w, &h);
  *cellWidth = w;
  *cellHeight = h;
}

int32_t GetFreeFont() {
  GraphicsState* g = Graphics();
  if (g == nullptr) return -1;
  for (int32_t slot = kFontSlots - 1; slot >= 0; --slot) {
    // A slot counts as free when its picture is under 16 pixels wide; the built-in 128-pixel sheet
    // gives 8 and is not free.
    if (g->sprites[static_cast<size_t>(FontEntry(slot))].imageWidth / 16 == 0) return slot;
  }
  return -1;
}

}  // namespace kvn
