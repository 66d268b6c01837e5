// The generated pictures, read with libpng: sizes and formats, the font's cells and the
// glyph widths its measurement gives, the logo's calm bottom band, and the sprite sheets.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <set>
#include <string>

#include "tests/media/media_files.h"

namespace media_test {
namespace {

struct ImageCase {
  const char* file;
  int width, height;
};

TEST(ImageMedia, EveryPictureIsEightBitRgbaOfItsSize) {
  const ImageCase cases[] = {
      {"font16.png", 256, 128},   {"briskwell.png", 640, 480},  {"osric/map.png", 20, 15},
      {"osric/bkg.png", 64, 64},  {"osric/Doggy.png", 192, 96}, {"osric/Penguin.png", 128, 96},
      {"osric/Bone.png", 16, 16}, {"osric/Fish.png", 16, 16},
  };
  for (const ImageCase& c : cases) {
    const PngImage image = ReadPng(MediaPath(c.file));
    EXPECT_EQ(image.width, c.width) << c.file;
    EXPECT_EQ(image.height, c.height) << c.file;
    // storedFormat is the format in the file itself, so a picture that only converts to RGBA on
    // reading still fails.
    EXPECT_EQ(image.storedFormat, static_cast<uint32_t>(PNG_FORMAT_RGBA)) << c.file;
  }
}

// What the font loader measures in one 16 by 16 cell: first inked column and advance.
struct Glyph {
  int left = 0, width = 16;
  int inkLeft = -1, inkRight = -1, inkTop = -1, inkBottom = -1;
  bool allWhite = true;
  // All 256 alpha values of the cell, row by row, used as the glyph's fingerprint.
  std::vector<uint8_t> alpha;
};

// Cells sit 16 to a row, so code 65 starts at x = (65 % 16) * 16 = 16 and y = (65 / 16) * 16 = 64.
// Pixels with alpha 0 are not ink and do not affect the colour check. The width is the ink span
// plus one column of spacing unless the ink touches the right edge: ink in columns 2 to 9 gives
// left 2 and width 8 + 1 = 9.
Glyph MeasureCell(const PngImage& font, int code) {
  Glyph glyph;
  const int ox = (code % 16) * 16, oy = (code / 16) * 16;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const Rgba p = font.At(ox + x, oy + y);
      glyph.alpha.push_back(p.a);
      if (p.a == 0) continue;
      glyph.allWhite = glyph.allWhite && p.r == 255 && p.g == 255 && p.b == 255;
      glyph.inkLeft = glyph.inkLeft < 0 ? x : std::min(glyph.inkLeft, x);
      glyph.inkRight = std::max(glyph.inkRight, x);
      glyph.inkTop = glyph.inkTop < 0 ? y : std::min(glyph.inkTop, y);
      glyph.inkBottom = std::max(glyph.inkBottom, y);
    }
  }
  if (glyph.inkLeft >= 0) {
    glyph.left = glyph.inkLeft;
    glyph.width = glyph.inkRight - glyph.inkLeft + 1;
    if (glyph.left + glyph.width < 16) ++glyph.width;  // one column of spacing
  }
  return glyph;
}

TEST(ImageMedia, FontHasAWhiteSpacedGlyphForEveryPrintableCharacter) {
  const PngImage font = ReadPng(MediaPath("font16.png"));
  ASSERT_EQ(font.width, 256);
  ASSERT_EQ(font.height, 128);
  std::set<std::vector<uint8_t>> shapes;
  for (int code = 0; code < 128; ++code) {
    const Glyph glyph = MeasureCell(font, code);
    // Printable means codes 33 to 126; the space, the controls and 127 must be empty cells.
    const bool printable = code > 32 && code < 127;
    if (!printable) {
      EXPECT_EQ(glyph.inkLeft, -1) << "code " << code << " should be an empty cell";
      EXPECT_EQ(glyph.width, 16) << "an empty cell measures as a full-width blank";
      continue;
    }
    ASSERT_GE(glyph.inkLeft, 0) << "no glyph for '" << static_cast<char>(code) << "'";
    EXPECT_TRUE(glyph.allWhite) << "'" << static_cast<char>(code) << "'";
    // Blank first and last columns: glyphs never run into their neighbours.
    EXPECT_GE(glyph.inkLeft, 1) << "'" << static_cast<char>(code) << "'";
    EXPECT_LE(glyph.inkRight, 14) << "'" << static_cast<char>(code) << "'";
    // With inkRight at most 14 the spacing column always fits, so the width is the span plus
    // exactly one.
    EXPECT_EQ(glyph.width, glyph.inkRight - glyph.inkLeft + 2) << "'" << static_cast<char>(code) << "'";
    shapes.insert(glyph.alpha);
  }
  // 94 is the count of codes 33 to 126, so every printable glyph must have its own alpha pattern.
  EXPECT_EQ(shapes.size(), 94u) << "two printable characters share one picture";
}

TEST(ImageMedia, FontGlyphsAreLegibleSizes) {
  const PngImage font = ReadPng(MediaPath("font16.png"));
  ASSERT_EQ(font.width, 256);
  const std::string tall = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789bdfhklt[]()#!";
  for (const char ch : tall) {
    const Glyph glyph = MeasureCell(font, ch);
    EXPECT_GE(glyph.inkBottom - glyph.inkTop + 1, 9) << "'" << ch << "' is too short to read";
  }
  for (const char ch : std::string("MWmw#")) {
    EXPECT_GE(MeasureCell(font, ch).width, 10) << "'" << ch << "' is too narrow to read";
  }
  for (const char ch : std::string("_-.:=/")) EXPECT_GE(MeasureCell(font, ch).inkLeft, 0) << ch;
  // Capitals and digits stand on one baseline; descenders reach below it.
  const int baseline = MeasureCell(font, 'A').inkBottom;
  for (const char ch : std::string("BEHKLMNZ0123456789")) EXPECT_EQ(MeasureCell(font, ch).inkBottom, baseline) << ch;
  for (const char ch : std::string("gjpqy")) EXPECT_GT(MeasureCell(font, ch).inkBottom, baseline) << ch;
  // The space advances as far as a 'j' in kerning mode; it must not vanish.
  EXPECT_GE(MeasureCell(font, 'j').width, 4);
}

TEST(ImageMedia, LogoKeepsItsBottomRowsCalmAndDark) {
  const PngImage logo = ReadPng(MediaPath("briskwell.png"));
  ASSERT_EQ(logo.height, 480);
  // Rows 440 to 479 must all equal the pixel at (0, 440), a single colour across the full width.
  const Rgba calm = logo.At(0, 440);
  for (int y = 440; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) ASSERT_EQ(logo.At(x, y), calm) << "at " << x << ", " << y;
  }
  EXPECT_EQ(calm.a, 255);
  // The start-up message is white: the band must be dark for it to read.
  EXPECT_LT(calm.r + calm.g + calm.b, 3 * 64);
  std::set<uint32_t> colours;
  // Colours are packed into 24 bits with alpha left out, so the count is of distinct RGB values.
  for (const Rgba& p : logo.pixels) colours.insert(p.r << 16 | p.g << 8 | p.b);
  EXPECT_GT(colours.size(), 500u) << "the logo looks empty";
}

// Counts pixels with alpha of at least 128 as opaque in the w by h block at (x0, y0).
int Opaque(const PngImage& image, int x0, int y0, int w, int h) {
  int count = 0;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) count += image.At(x, y).a >= 128;
  }
  return count;
}

// Compares two 32 by 32 blocks pixel for pixel and stops at the first difference.
bool SameFrame(const PngImage& image, int ax, int ay, int bx, int by) {
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (!(image.At(ax + x, ay + y) == image.At(bx + x, by + y))) return false;
    }
  }
  return true;
}

struct SheetCase {
  const char* file;
  int frames;
};

// Frames are 32 pixels wide and the sheet has three rows of 32, so the width must be 32 times the
// frame count.
TEST(ImageMedia, WalkSheetsHoldAnAnimatedFigureInEveryFrame) {
  for (const SheetCase& sheet : {SheetCase{"osric/Doggy.png", 6}, SheetCase{"osric/Penguin.png", 4}}) {
    const PngImage image = ReadPng(MediaPath(sheet.file));
    ASSERT_EQ(image.width, 32 * sheet.frames) << sheet.file;
    ASSERT_EQ(image.height, 96) << sheet.file;
    for (int row = 0; row < 3; ++row) {
      for (int f = 0; f < sheet.frames; ++f) {
        // A cell has 1024 pixels; 250 to 800 opaque ones is a figure that covers roughly a quarter
        // to four fifths of it.
        const int ink = Opaque(image, 32 * f, 32 * row, 32, 32);
        // A figure that fills a good part of its cell without filling the cell.
        EXPECT_GT(ink, 250) << sheet.file << " row " << row << " frame " << f;
        EXPECT_LT(ink, 800) << sheet.file << " row " << row << " frame " << f;
        // A walk cycle: each frame moves on from the one before it.
        const int next = (f + 1) % sheet.frames;
        EXPECT_FALSE(SameFrame(image, 32 * f, 32 * row, 32 * next, 32 * row))
            << sheet.file << " row " << row << " frames " << f << " and " << next;
      }
    }
    // Right, down and up are three different views.
    EXPECT_FALSE(SameFrame(image, 0, 0, 0, 32)) << sheet.file;
    EXPECT_FALSE(SameFrame(image, 0, 32, 0, 64)) << sheet.file;
    EXPECT_FALSE(SameFrame(image, 0, 0, 0, 64)) << sheet.file;
  }
}

TEST(ImageMedia, BoneAndFishFillTheirSquareOnATransparentGround) {
  for (const char* file : {"osric/Bone.png", "osric/Fish.png"}) {
    const PngImage image = ReadPng(MediaPath(file));
    ASSERT_GE(image.width, 16) << file;
    ASSERT_GE(image.height, 16) << file;
    // Of the 256 pixels in the top-left 16 by 16 square, 60 to 200 must be opaque, with all four
    // corners fully transparent.
    EXPECT_GT(Opaque(image, 0, 0, 16, 16), 60) << file;
    EXPECT_LT(Opaque(image, 0, 0, 16, 16), 200) << file;
    EXPECT_EQ(image.At(0, 0).a, 0) << file;
    EXPECT_EQ(image.At(15, 0).a + image.At(15, 15).a + image.At(0, 15).a, 0) << file;
  }
}

TEST(ImageMedia, TileSheetHasThreeOpaqueDistinctTiles) {
  const PngImage tiles = ReadPng(MediaPath("osric/bkg.png"));
  ASSERT_EQ(tiles.width, 64);
  ASSERT_EQ(tiles.height, 64);
  struct Mean {
    double r = 0, g = 0, b = 0;
  };
  // Dividing each channel by 1024, the pixel count of a 32 by 32 tile, makes each field the tile's
  // mean on the 0 to 255 scale.
  auto mean = [&](int x0, int y0) {
    Mean m;
    for (int y = y0; y < y0 + 32; ++y) {
      for (int x = x0; x < x0 + 32; ++x) {
        const Rgba p = tiles.At(x, y);
        EXPECT_EQ(p.a, 255) << "tile pixel " << x << ", " << y << " must be opaque";
        m.r += p.r / 1024.0;
        m.g += p.g / 1024.0;
        m.b += p.b / 1024.0;
      }
    }
    return m;
  };
  const Mean blueWall = mean(0, 0), floor = mean(0, 32), greenWall = mean(32, 32);
  // The distance adds the absolute differences of the three channel means, so 60 can come from one
  // channel or be spread over several.
  auto distance = [](const Mean& a, const Mean& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
  };
  // Floor and the two wall looks must tell apart at a glance.
  EXPECT_GT(distance(blueWall, floor), 60);
  EXPECT_GT(distance(greenWall, floor), 60);
  EXPECT_GT(distance(blueWall, greenWall), 60);
  EXPECT_GT(blueWall.b, blueWall.g);
  EXPECT_GT(greenWall.g, greenWall.b);
}

}  // namespace
}  // namespace media_test
