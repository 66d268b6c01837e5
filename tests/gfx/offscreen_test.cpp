// Off-screen surfaces and pixel reading: surface sizes, drawing into a sprite and reading it back,
// screen copies, and saving sprites and the screen as PNG, JPEG and BMP files and loading them again.
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/app/frame.h"
#include "runtime/gfx/backdrops.h"
#include "runtime/gfx/draw.h"
#include "runtime/gfx/graphics_state.h"
#include "runtime/gfx/offscreen.h"
#include "runtime/gfx/polygon_batch.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/sprites.h"
#include "runtime/values/error_state.h"
#include "tests/gfx/gfx_test_support.h"

namespace kvn {
namespace {

using test::Rgba;

class Offscreen : public test::GfxTest {
 protected:
  const SpriteSlot& Slot(int n) { return Graphics()->sprites[static_cast<size_t>(n)]; }
  uint32_t SpritePixel(int sprite, int x, int y) {
    RtArray<int32_t> pixels;
    SpriteToArray(pixels, sprite);
    return static_cast<uint32_t>(pixels(x + y * Slot(sprite).imageWidth));
  }
};

TEST_F(Offscreen, SurfacesGiveTheirSpriteAPowerOfTwoTexture) {
  ASSERT_TRUE(FramebufferSupported());
  CreateOffscreen(0, 0, 640, 480);
  EXPECT_EQ(Slot(0).textureWidth, 1024);
  EXPECT_EQ(Slot(0).textureHeight, 512);
  EXPECT_EQ(Slot(0).imageWidth, 640);
  EXPECT_EQ(Slot(0).imageHeight, 480);
  EXPECT_FLOAT_EQ(Slot(0).scaleX, 0.625f);
  EXPECT_FLOAT_EQ(Slot(0).scaleY, 0.9375f);
  EXPECT_EQ(Graphics()->surfaces[0].sprite, 0);
  EXPECT_NE(Graphics()->surfaces[0].framebuffer, 0u);

  CreateOffscreen(32, 1, 64, 64);
  EXPECT_EQ(Slot(1).imageWidth, 0);
  UseOffscreen(32);
  EXPECT_EQ(Graphics()->activeSurface, -1);
  UseOffscreen(5);  // never created
  EXPECT_EQ(Graphics()->activeSurface, -1);
}

// Textures are at least 16 pixels a side: a smaller surface records the texture it really has, its
// depth buffer matches that texture, and it draws at its own size.
TEST_F(Offscreen, SurfacesSmallerThanTheSmallestTextureDrawAtTheirSize) {
  SetClearColour(0);
  CreateOffscreen(0, 0, 8, 6);
  EXPECT_EQ(Slot(0).textureWidth, 16);
  EXPECT_EQ(Slot(0).textureHeight, 16);
  EXPECT_FLOAT_EQ(Slot(0).scaleX, 0.5f);
  EXPECT_FLOAT_EQ(Slot(0).scaleY, 0.375f);
  EXPECT_EQ(Graphics()->surfaces[0].width, 16);
  EXPECT_EQ(Graphics()->surfaces[0].height, 16);
  UseOffscreen(0);
  ASSERT_EQ(Graphics()->activeSurface, 0);
  DrawRect(0, 0, 8, 6, 0xFF);
  UseOffscreen(-1);
  SetLinearFiltering(0);
  DrawSprite(0, 100, 100);
  EXPECT_EQ(ReadPixel(100, 100), 0xFF);
  EXPECT_EQ(ReadPixel(107, 105), 0xFF);
  EXPECT_EQ(ReadPixel(108, 105), 0);
  EXPECT_EQ(ReadPixel(107, 106), 0);
}

TEST_F(Offscreen, DrawingLandsInTheSpriteAndReadsBack) {
  SetClearColour(0);
  CreateOffscreen(0, 0, 40, 30);
  UseOffscreen(0);
  UseOffscreen(0);  // twice: ends and starts again
  ASSERT_EQ(Graphics()->activeSurface, 0);
  int32_t w = 0, h = 0;
  QueryScreenSize(&w, &h);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 30);
  DrawRect(0, 0, 40, 30, 0xFF);
  DrawRect(0, 0, 10, 5, 0xFF00);
  SetPixel(39, 29, 0xFF0000);
  EXPECT_EQ(ReadPixel(0, 0), 0xFF00);
  EXPECT_EQ(ReadPixel(20, 20), 0xFF);
  EXPECT_EQ(ReadPixel(39, 29), 0xFF0000);
  UseOffscreen(-1);
  EXPECT_EQ(Graphics()->activeSurface, -1);
  EXPECT_EQ(ReadPixel(20, 20), 0);  // the screen was not touched

  EXPECT_EQ(SpritePixel(0, 3, 2), 0xFF00FF00u);
  EXPECT_EQ(SpritePixel(0, 39, 29), 0xFFFF0000u);
  SetLinearFiltering(0);
  DrawSprite(0, 100, 100);
  EXPECT_EQ(ReadPixel(103, 102), 0xFF00);
  EXPECT_EQ(ReadPixel(139, 129), 0xFF0000);
  EXPECT_EQ(ReadPixel(120, 120), 0xFF);
}

// A sprite read right after draws into its surface holds every one of them, also where the driver
// still draws on threads of its own: a painting program shows its canvas, paints a stroke into it frame
// by frame and saves it at once.
TEST_F(Offscreen, ASpriteReadRightAfterDrawingIntoItHoldsEveryDraw) {
  SetClearColour(0x403830);
  CreateOffscreen(0, 1, 480, 360);
  for (int round = 0; round < 4; ++round) {
    const double colour = round % 2 == 0 ? 0x2020E0 : 0x20B020;
    UseOffscreen(0);
    DrawRect(0, 0, 480, 360, 0xFFFFFF);
    UseOffscreen(-1);
    for (int frame = 0; frame < 12; ++frame) {
      DrawSprite(1, 8, 20);
      UseOffscreen(0);
      for (int i = frame * 40; i < frame * 40 + 40; ++i) DrawRect(i, (i * 7) % 340, 16, 16, colour);
      UseOffscreen(-1);
      PresentFrame();
    }
    RtArray<int32_t> pixels;
    SpriteToArray(pixels, 1);
    ASSERT_EQ(pixels.count, 480 * 360);
    for (int i = 0; i < 464; i += 5) {
      const int x = i + 8, y = (i * 7) % 340 + 8;
      ASSERT_EQ(static_cast<uint32_t>(pixels(x + y * 480)) & 0xFFFFFF, static_cast<uint32_t>(colour))
          << "round " << round << ", square " << i;
    }
  }
}

TEST_F(Offscreen, TheFramePresentEndsTheSurface) {
  CreateOffscreen(3, 2, 16, 16);
  UseOffscreen(3);
  ASSERT_EQ(Graphics()->activeSurface, 3);
  EndActiveSurface();
  EXPECT_EQ(Graphics()->activeSurface, -1);
  int32_t w = 0, h = 0;
  QueryScreenSize(&w, &h);
  EXPECT_EQ(w, 640);
}

TEST_F(Offscreen, ScreenRegionsCopyIntoSprites) {
  SetClearColour(0xFF0000);
  DrawRect(10, 20, 8, 4, 0xFF);
  ASSERT_TRUE(CopyScreenToSprite(4, 8, 18, 12, 8));
  EXPECT_EQ(Slot(4).imageWidth, 12);
  EXPECT_EQ(Slot(4).textureWidth, 16);
  EXPECT_EQ(SpritePixel(4, 2, 2) & 0xFFFFFF, 0xFFu);
  EXPECT_EQ(SpritePixel(4, 0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(SpritePixel(4, 9, 5) & 0xFFFFFF, 0xFFu);
  EXPECT_EQ(SpritePixel(4, 10, 6) & 0xFFFFFF, 0xFF0000u);
  EXPECT_TRUE(CopyScreenToSprite(4, 0, 0, 0, 10));
  EXPECT_EQ(Slot(4).imageWidth, 0);
}

TEST_F(Offscreen, SpritesSurviveASaveAndReloadInEveryFormat) {
  // 8 × 8: red left half, blue right half, one transparent pixel.
  RtArray<int32_t> pixels;
  DimArray(pixels, 64);
  for (int i = 0; i < 64; ++i) pixels(i) = static_cast<int32_t>(i % 8 < 4 ? 0xFF0000FFu : 0xFFFF0000u);
  pixels(9) = 0;
  ASSERT_TRUE(SpriteFromArray(pixels, 1, 8, 8));
  struct Case {
    const char* name;
    int tolerance;
    bool keepsTransparency;
  };
  const Case cases[] = {
      {"s.png", 0, true}, {"s.PNG", 0, true}, {"s.bmp", 0, true}, {"s.dat", 0, true}, {"s.jpg", 40, false}};
  for (const Case& c : cases) {
    ClearLastError();
    ASSERT_TRUE(WriteSpriteFile(Path(c.name).c_str(), 1)) << c.name;
    LoadSprite(Path(c.name).c_str(), 2);
    ASSERT_EQ(LastError().code, 0) << c.name;
    const uint32_t red = SpritePixel(2, 1, 5);
    const uint32_t blue = SpritePixel(2, 6, 5);
    EXPECT_NEAR(static_cast<int>(red & 0xFF), 255, c.tolerance) << c.name;
    EXPECT_NEAR(static_cast<int>(red >> 16 & 0xFF), 0, c.tolerance) << c.name;
    EXPECT_NEAR(static_cast<int>(blue >> 16 & 0xFF), 255, c.tolerance) << c.name;
    EXPECT_NEAR(static_cast<int>(blue & 0xFF), 0, c.tolerance) << c.name;
    if (c.keepsTransparency) {
      EXPECT_EQ(SpritePixel(2, 1, 1) >> 24, 0u) << c.name;
    }
  }
  // The BMP is 24-bit with the key colour where the picture was transparent.
  const std::string bmp = test::ReadFile(Path("s.bmp"));
  ASSERT_EQ(bmp.size(), 54u + 24 * 8);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(bmp[28], 24);
  const size_t transparent = 54 + 24 * 6 + 3;  // picture row 1 is stored row 6; pixel 1
  EXPECT_EQ(static_cast<uint8_t>(bmp[transparent]), 128);
  EXPECT_EQ(static_cast<uint8_t>(bmp[transparent + 1]), 0);
  EXPECT_EQ(static_cast<uint8_t>(bmp[transparent + 2]), 255);

  EXPECT_FALSE(WriteSpriteFile(Path("e.png").c_str(), 3));  // empty sprite
  EXPECT_EQ(LastError().code, 3);
  ClearLastError();
  EXPECT_FALSE(WriteSpriteFile(Path("no/such/folder.png").c_str(), 1));
  EXPECT_EQ(LastError().code, 3);
}

TEST_F(Offscreen, ScreenFilesHoldTheOpaqueScreen) {
  SetClearColour(0xFF00);
  SetAlphaMode(-0.5);
  DrawRect(0, 0, 100, 100, 0xFF);
  SetAlphaMode(0);
  ASSERT_TRUE(WriteScreenFile(Path("screen.png").c_str()));
  EXPECT_EQ(GetFreeSprite(), 65503);  // the grab slot is released again
  LoadSprite(Path("screen.png").c_str(), 5);
  EXPECT_EQ(Slot(5).imageWidth, 640);
  EXPECT_EQ(Slot(5).imageHeight, 480);
  const uint32_t mixed = SpritePixel(5, 50, 50);
  EXPECT_EQ(mixed >> 24, 255u);
  EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 128, 2);
  EXPECT_EQ(SpritePixel(5, 600, 400), 0xFF00FF00u);
}

}  // namespace
}  // namespace kvn
