// Fonts: glyph measurement for proportional text, both layouts of font images, folding of codes
// in 128-glyph fonts, printing position and width, the built-in font and the slot rules.
#include <gtest/gtest.h>
#include <png.h>

#include "runtime/gfx/backdrops.h"
#include "runtime/gfx/builtin_font.h"
#include "runtime/gfx/fonts.h"
#include "runtime/gfx/graphics_state.h"
#include "runtime/gfx/sprites.h"
#include "runtime/values/error_state.h"
#include "tests/gfx/gfx_test_support.h"

namespace kvn {
namespace {

using test::MakePicture;
using test::Picture;
using test::Rgba;

constexpr Rgba kInk{255, 255, 255, 255};
constexpr Rgba kNone{0, 0, 0, 0};

// Inks columns [from, to] of the cell of code c over its whole height.
void InkColumns(Picture& picture, int cellWidth, int cellHeight, int c, int from, int to) {
  for (int y = 0; y < cellHeight; ++y) {
    for (int x = from; x <= to; ++x) picture.Set((c % 16) * cellWidth + x, (c / 16) * cellHeight + y, kInk);
  }
}

ImageBuffer ToImage(const Picture& picture) {
  ImageBuffer image;
  image.Resize(picture.width, picture.height);
  image.pixels = picture.rgba;
  return image;
}

class Fonts : public test::GfxTest {
 protected:
  const GlyphRecord& Glyph(int slot, int c) {
    return Graphics()->fonts[static_cast<size_t>(slot)].glyphs[static_cast<size_t>(c)];
  }
  void LoadFontPicture(const Picture& picture, int slot) {
    test::WriteFile(Path("font.png"), test::MakePng(picture, PNG_COLOR_TYPE_RGB_ALPHA, 8));
    LoadFont(Path("font.png").c_str(), slot);
    ASSERT_EQ(LastError().code, 0);
  }
  // Whether the screen pixel is lit by white text.
  bool Lit(int x, int y) { return PixelAt(x, y).r > 200; }
};

TEST_F(Fonts, GlyphsAreMeasuredByTheirInkedColumns) {
  Picture picture = MakePicture(160, 80, kNone);  // 128 glyphs of 10 × 10
  InkColumns(picture, 10, 10, 'A', 2, 5);
  InkColumns(picture, 10, 10, 'B', 2, 9);
  InkColumns(picture, 10, 10, 'j', 3, 4);
  InkColumns(picture, 10, 10, ' ', 0, 9);
  MeasureGlyphs(4, ToImage(picture));
  struct Case {
    int c;
    int left, width;
  };
  const Case cases[] = {{'A', 2, 5}, {'B', 2, 8}, {'C', 0, 10}, {'j', 3, 3}, {'A' + 128, 2, 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(Glyph(4, c.c).left, c.left) << c.c;
    EXPECT_EQ(Glyph(4, c.c).width, c.width) << c.c;
  }
  EXPECT_FLOAT_EQ(Glyph(4, 'A').s0, 12.0f / 256);
  EXPECT_FLOAT_EQ(Glyph(4, 'A').s1, 17.0f / 256);
  // The space advances like a 'j', whatever its own cell holds.
  EXPECT_EQ(Glyph(4, ' ').width, 3);
  EXPECT_FLOAT_EQ(Glyph(4, ' ').s0, 0.0f);
  EXPECT_FLOAT_EQ(Glyph(4, ' ').s1, 3.0f / 256);

  // A square picture holds 256 glyphs with their own cells.
  Picture square = MakePicture(160, 160, kNone);
  InkColumns(square, 10, 10, 200, 1, 1);
  MeasureGlyphs(5, ToImage(square));
  EXPECT_EQ(Glyph(5, 200).left, 1);
  EXPECT_EQ(Glyph(5, 200).width, 2);
  EXPECT_EQ(Glyph(5, 200 - 128).width, 10);
}

TEST_F(Fonts, BothLayoutsGiveSixteenPixelCells) {
  for (const int height : {128, 256}) {
    Picture picture = MakePicture(256, height, kNone);
    InkColumns(picture, 16, height / (height == 128 ? 8 : 16), 'A', 0, 15);
    LoadFontPicture(picture, 2);
    EXPECT_EQ(CurrentFont(), 2);
    int32_t w = 0, h = 0;
    QueryFontSize(&w, &h);
    EXPECT_EQ(w, 16) << height;
    EXPECT_EQ(h, 16) << height;
    SetClearColour(0);
    PrintText("A", 10.2, 20, 0);  // starts at pixel 11
    EXPECT_FALSE(Lit(10, 20)) << height;
    EXPECT_TRUE(Lit(11, 20)) << height;
    EXPECT_TRUE(Lit(26, 35)) << height;
    EXPECT_FALSE(Lit(27, 20)) << height;
    EXPECT_FALSE(Lit(11, 36)) << height;
  }
}

TEST_F(Fonts, HighCodesFoldAndTheZeroCodeEndsTheText) {
  Picture picture = MakePicture(128, 64, kNone);  // 8 × 8 cells, 128 glyphs
  InkColumns(picture, 8, 8, 'i', 0, 7);
  InkColumns(picture, 8, 8, 'A', 0, 3);
  LoadFontPicture(picture, 1);
  SetClearColour(0);
  PrintText("\xE9", 0, 0, 0);  // folds to 'i'
  EXPECT_TRUE(Lit(4, 4));
  SetClearColour(0);
  PrintText(
      "A\x80"
      "A",
      0, 0, 1);  // 0x80 folds to 0: the text ends there
  EXPECT_TRUE(Lit(1, 1));
  for (int x = 4; x < 40; ++x) EXPECT_FALSE(Lit(x, 1)) << x;
  // The width still counts every byte's own record.
  EXPECT_EQ(TextWidth(RtString("A\x80"
                               "A",
                               3),
                      1),
            5 + 8 + 5);
  EXPECT_EQ(TextWidth("abc", 0), 24);
  EXPECT_EQ(TextWidth("", 1), 0);
}

TEST_F(Fonts, TheBuiltInFontStandsInForMissingFiles) {
  // Start-up found no default font file: slot 0 holds the built-in font.
  int32_t w = 0, h = 0;
  QueryFontSize(&w, &h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 8);
  EXPECT_EQ(GetFreeFont(), 31);

  LoadFont(Path("missing.png").c_str(), 3);
  EXPECT_EQ(LastError().code, 3);
  EXPECT_EQ(CurrentFont(), 3);
  EXPECT_EQ(Graphics()->sprites[kFontTextureBase + 3].imageWidth, 128);
  EXPECT_EQ(Glyph(3, 'W').width, 8);

  SetClearColour(0xFF0000);
  PrintText("A", 16, 8, 0);
  const uint32_t bits = kBuiltinGlyphs['A' - 32];
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 7; ++x) {
      const bool white = x >= 1 && x <= 5 && y >= 1 && y <= 6 && (bits >> (5 * (y - 1) + (x - 1)) & 1) != 0;
      const Rgba pixel = PixelAt(16 + x, 8 + y);
      if (white)
        EXPECT_EQ(pixel, (Rgba{255, 255, 255, 255})) << x << "," << y;
      else
        EXPECT_TRUE(pixel == (Rgba{8, 8, 8, 255}) || pixel == (Rgba{0, 0, 255, 255})) << x << "," << y << pixel;
    }
  }
  // Every printable character has ink, and each glyph is its own.
  for (int c = 33; c < 127; ++c) {
    EXPECT_NE(kBuiltinGlyphs[c - 32], 0u) << c;
    for (int d = c + 1; d < 127; ++d) EXPECT_NE(kBuiltinGlyphs[c - 32], kBuiltinGlyphs[d - 32]) << c << " " << d;
  }
}

TEST_F(Fonts, SlotNumbersOutsideTheTableAreRefused) {
  SelectFont(5);
  SelectFont(32);
  EXPECT_EQ(LastError().code, 7);
  EXPECT_EQ(CurrentFont(), 5);
  ClearLastError();
  SelectFont(-1);
  EXPECT_EQ(LastError().code, 7);
  ClearLastError();
  LoadFont(Path("x.png").c_str(), 40);
  EXPECT_EQ(LastError().code, 7);
  EXPECT_EQ(CurrentFont(), 5);
  // An empty name only releases the slot's texture.
  LoadFont("", 0);
  EXPECT_EQ(LastError().code, 0);
  EXPECT_EQ(CurrentFont(), 5);
  EXPECT_EQ(Graphics()->sprites[kFontTextureBase].imageWidth, 0);
}

}  // namespace
}  // namespace kvn
