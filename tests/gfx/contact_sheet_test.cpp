// A contact sheet of primitives, sprites and text drawn by the runtime and saved as a PNG in the
// build folder, for a person to look at; the test checks a few of its pixels as it goes.
#include <gtest/gtest.h>

#include <string>

#include "runtime/gfx/backdrops.h"
#include "runtime/gfx/draw.h"
#include "runtime/gfx/fonts.h"
#include "runtime/gfx/graphics_state.h"
#include "runtime/gfx/offscreen.h"
#include "runtime/gfx/polygon_batch.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/sprites.h"
#include "runtime/values/error_state.h"
#include "tests/gfx/gfx_test_support.h"

namespace kvn {
namespace {

class ContactSheet : public test::GfxTest {};

TEST_F(ContactSheet, PrimitivesSpritesAndTextGoToAPng) {
  SetClearColour(0x402020);
  // Primitives: rectangles, lines fanning out, single pixels.
  DrawRect(20, 20, 100, 60, 0xFF);
  DrawRect(140, 20, -60, 60, 0xFF00);
  for (int i = 0; i < 10; ++i) DrawLine(240, 80, 240 + i * 12, 20, 0xFFFF00);
  for (int i = 0; i < 40; ++i) SetPixel(380 + i * 2, 20 + i, 0xFFFFFF);
  // A shaded batch and a translucent panel.
  BeginPolygon(-1, 0);
  AddPolygonVertex(480, 20, 0, 0, 0xFF);
  AddPolygonVertex(480, 80, 0, 0, 0xFF00);
  AddPolygonVertex(620, 80, 0, 0, 0xFF0000);
  AddPolygonVertex(620, 20, 0, 0, 0xFFFFFF);
  EndPolygon();
  SetAlphaMode(-0.5);
  DrawRect(440, 40, 80, 20, 0xFFFFFF);
  SetAlphaMode(0);

  // A sprite made in an array: a checker with a transparent corner, drawn in several ways.
  RtArray<int32_t> pixels;
  DimArray(pixels, 32 * 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
      pixels(x + y * 32) = static_cast<int32_t>(x + y < 12 ? 0u : dark ? 0xFF804000u : 0xFF00C0FFu);
    }
  }
  ASSERT_TRUE(SpriteFromArray(pixels, 1, 32, 32));
  SetSpriteAnimSize(1, 16, 16);
  SetLinearFiltering(0);
  DrawSprite(1, 20, 120);
  DrawSpriteStretched(1, 70, 120, 64, 32);
  DrawSpriteScaled(1, 160, 120, 2, 2);
  DrawSpriteRotated(1, 240, 120, 30);
  DrawSpriteRotatedScaled(1, 300, 120, -45, 1.5);
  for (int frame = 0; frame < 4; ++frame) DrawSpriteFrame(1, frame, 380 + frame * 20, 120);
  DrawSpriteFrameStretched(1, 3, 470, 120, 32, 32);
  DrawSpriteFrameRotatedScaled(1, 1, 530, 120, 60, 2);

  // Text in the built-in font, fixed and proportional.
  PrintText("THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789", 20, 220, 0);
  PrintText("the quick brown fox jumps over the lazy dog !?#%&()[]{}", 20, 236, 1);
  SetAlphaMode(-0.5);
  PrintText("Half-transparent text over the panel", 20, 252, 0);
  SetAlphaMode(0);

  EXPECT_EQ(ReadPixel(50, 50), 0xFF);
  EXPECT_EQ(ReadPixel(100, 50), 0xFF00);
  EXPECT_EQ(ReadPixel(21, 121), 0x402020);  // the sprite's transparent corner
  EXPECT_EQ(ReadPixel(50, 150), 0x804000);  // sprite pixel (30, 30), a dark square
  EXPECT_EQ(ReadPixel(50, 121), 0x00C0FF);  // sprite pixel (30, 1), a light one

  const std::string path = std::string(KVN_BINARY_DIR) + "/gfx_contact_sheet.png";
  ASSERT_TRUE(WriteScreenFile(path.c_str()));
  LoadSprite(path.c_str(), 2);
  EXPECT_EQ(LastError().code, 0);
  EXPECT_EQ(Graphics()->sprites[2].imageWidth, 640);
}

}  // namespace
}  // namespace kvn
