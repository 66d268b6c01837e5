// Sprite slots: loading and releasing (one slot, and every table before the window goes), texture
// sizes and scales, colour keys with the edge fill, frame sizes across reloads, arrays of pixels,
// free slots, and normal maps.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <png.h>

#include "runtime/gfx/gfx_lifecycle.h"
#include "runtime/gfx/graphics_state.h"
#include "runtime/gfx/offscreen.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/sprites.h"
#include "runtime/values/error_state.h"
#include "tests/gfx/gfx_test_support.h"

namespace kvn {
namespace {

using test::MakePicture;
using test::Picture;
using test::Rgba;

constexpr Rgba kKey{255, 0, 128, 255};

class Sprites : public test::GfxTest {
 protected:
  std::string SaveBmp(const std::string& name, const Picture& picture) {
    test::WriteFile(Path(name), test::MakeBmp(picture, {24}));
    return Path(name);
  }
  const SpriteSlot& Slot(int n) { return Graphics()->sprites[static_cast<size_t>(n)]; }
  // Pixel (x, y) of a sprite read back through SpriteToArray, as 0xAABBGGRR.
  uint32_t SpritePixel(int sprite, int x, int y) {
    RtArray<int32_t> pixels;
    SpriteToArray(pixels, sprite);
    return static_cast<uint32_t>(pixels(x + y * Slot(sprite).imageWidth));
  }
};

TEST_F(Sprites, SizesAndScalesFollowThePowerOfTwoTexture) {
  struct Case {
    int width, height, textureWidth, textureHeight;
  };
  const Case cases[] = {{1, 1, 16, 16}, {17, 16, 32, 16}, {16, 33, 16, 64}, {640, 480, 1024, 512}};
  for (const Case& c : cases) {
    LoadSprite(SaveBmp("s.bmp", MakePicture(c.width, c.height, Rgba{1, 2, 3, 255})).c_str(), 5);
    ASSERT_EQ(LastError.code, 0);
    EXPECT_EQ(Slot(5).textureWidth, c.textureWidth) << c.width;
    EXPECT_EQ(Slot(5).textureHeight, c.textureHeight) << c.height;
    EXPECT_FLOAT_EQ(Slot(5).scaleX, static_cast<float>(c.width) / c.textureWidth);
    EXPECT_FLOAT_EQ(Slot(5).scaleY, static_cast<float>(c.height) / c.textureHeight);
    EXPECT_NE(Slot(5).mipTexture, 0u);
    int32_t w = 0, h = 0;
    QuerySpriteSize(5, &w, &h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
  }
  EXPECT_EQ(TextureSize(0), 16);
  EXPECT_EQ(TextureSize(16), 16);
  EXPECT_EQ(TextureSize(1025), 2048);
}

TEST_F(Sprites, LoadingReleasesFirstAndReportsMissingFiles) {
  const std::string file = SaveBmp("a.bmp", MakePicture(4, 4, Rgba{9, 9, 9, 255}));
  LoadSprite(file.c_str(), 2);
  ASSERT_GT(Slot(2).imageWidth, 0);
  LoadSprite("", 2);
  EXPECT_EQ(LastError.code, 0);
  EXPECT_EQ(Slot(2).imageWidth, 0);
  EXPECT_EQ(Slot(2).texture, 0u);
  EXPECT_EQ(Slot(2).textureWidth, -1);
  EXPECT_FLOAT_EQ(Slot(2).scaleX, 1.0f);

  LoadSprite(file.c_str(), 2);
  LoadSprite(Path("missing.png").c_str(), 2);
  EXPECT_EQ(LastError.code, 3);
  EXPECT_EQ(Slot(2).imageWidth, 0);
  test::WriteFile(Path("junk.png"), "junk");
  LoadSprite(Path("junk.png").c_str(), 2);
  EXPECT_EQ(LastError.code, 3);
  LoadSprite(file.c_str(), 65504);  // font textures are not script sprites
  EXPECT_EQ(LastError.code, 3);
  LoadSprite(file.c_str(), -1);
  EXPECT_EQ(LastError.code, 3);
}

TEST_F(Sprites, ReleasingTheGraphicsEmptiesEveryTableAndForgetsTheScreen) {
  LoadSprite(SaveBmp("s.bmp", MakePicture(20, 10, Rgba{1, 2, 3, 255})).c_str(), 7);
  SetSpriteAnimSize(7, 10, 10);
  ScreenToBackdrop();
  ASSERT_GT(Slot(7).imageWidth, 0);
  ASSERT_GT(Slot(kFontTextureBase).imageWidth, 0) << "start-up makes font slot 0";
  ASSERT_GT(Graphics()->backdrops[0].columns, 0);

  ReleaseGraphics();
  for (const int n : {7, kFontTextureBase}) {
    EXPECT_EQ(Slot(n).texture, 0u) << n;
    EXPECT_EQ(Slot(n).mipTexture, 0u) << n;
    EXPECT_EQ(Slot(n).imageWidth, 0) << n;
    EXPECT_EQ(Slot(n).textureWidth, -1) << n;
    EXPECT_FLOAT_EQ(Slot(n).scaleX, 1.0f) << n;
  }
  EXPECT_EQ(Slot(7).frameWidth, 10) << "the frame size survives a release";
  EXPECT_EQ(Graphics()->backdrops[0].columns, 0);
  EXPECT_EQ(Graphics()->backdrops[0].tileTexture[0][0], 0u);
  int32_t w = -1, h = -1;
  QueryScreenSize(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(Sprites, FrameSizesSurviveReloadsAndNeedALoadedSlot) {
  const std::string file = SaveBmp("a.bmp", MakePicture(64, 32, Rgba{9, 9, 9, 255}));
  SetSpriteAnimSize(6, 32, 32);
  EXPECT_EQ(Slot(6).frameWidth, 0);
  LoadSpriteFrames(file.c_str(), 6, 32, 32);
  EXPECT_EQ(Slot(6).frameWidth, 32);
  LoadSprite(file.c_str(), 6);
  EXPECT_EQ(Slot(6).frameWidth, 32);
  EXPECT_EQ(Slot(6).frameHeight, 32);
}

TEST_F(Sprites, KeyedPixelsTurnTransparentWithTheirNeighboursColour) {
  Picture picture = MakePicture(4, 4, Rgba{0, 0, 200, 255});
  picture.Set(1, 1, kKey);
  LoadSprite(SaveBmp("k.bmp", picture).c_str(), 1);
  EXPECT_EQ(SpritePixel(1, 1, 1), 0x00C80000u);  // blue of the opaque neighbours, alpha 0
  EXPECT_EQ(SpritePixel(1, 0, 0), 0xFFC80000u);
  // A new key changes later loads only.
  SetColourKey(0xC80000);
  EXPECT_EQ(SpritePixel(1, 1, 1), 0x00C80000u);
  LoadSprite(SaveBmp("k.bmp", picture).c_str(), 1);
  EXPECT_EQ(SpritePixel(1, 0, 0) >> 24, 0u);
  EXPECT_EQ(SpritePixel(1, 1, 1), 0xFF8000FFu);
  EXPECT_EQ(Graphics()->fontColourKey, 0xC80000);
}

TEST_F(Sprites, ArraysOfPixelsGoInAndOut) {
  RtArray<int32_t> pixels;
  DimArray(pixels, 6);
  for (int i = 0; i < 6; ++i) pixels(i) = static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(i * 0x010203));
  EXPECT_FALSE(SpriteFromArray(pixels, 8, 4, 2));
  EXPECT_EQ(Slot(8).imageWidth, 0);
  ASSERT_TRUE(SpriteFromArray(pixels, 8, 3, 2));
  RtArray<int32_t> back;
  SpriteToArray(back, 8);
  ASSERT_EQ(back.count, 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(back(i), pixels(i)) << i;

  int32_t w = 0, h = 0;
  RtArray<int32_t> loaded;
  Picture picture = MakePicture(3, 2, Rgba{10, 20, 30, 255});
  EXPECT_TRUE(LoadImageToArray(SaveBmp("p.bmp", picture).c_str(), &w, &h, loaded));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  ASSERT_EQ(loaded.count, 6);
  EXPECT_EQ(static_cast<uint32_t>(loaded(5)), 0xFF1E140Au);
  EXPECT_FALSE(LoadImageToArray(Path("none.bmp").c_str(), &w, &h, loaded));
  EXPECT_EQ(LastError.code, 3);
}

TEST_F(Sprites, FreeSlotsAreSearchedFromTheTop) {
  EXPECT_EQ(GetFreeSprite(), 65503);
  const std::string file = SaveBmp("a.bmp", MakePicture(2, 2, Rgba{9, 9, 9, 255}));
  LoadSprite(file.c_str(), 65503);
  EXPECT_EQ(GetFreeSprite(), 65502);
  EXPECT_EQ(GetSpriteTexture(65503), Slot(65503).texture);
  EXPECT_EQ(GetSpriteTexture(7), 0u);
}

TEST_F(Sprites, NormalMapsOfAFlatPictureFaceTheViewer) {
  std::vector<uint8_t> flat(4 * 4 * 4, 77);
  MakeNormalMap(flat, 4, 4);
  EXPECT_EQ(flat[0], 127);  // (0 + 1) * 0.5 * 255, truncated
  EXPECT_EQ(flat[1], 127);
  EXPECT_EQ(flat[2], 255);
  EXPECT_EQ(flat[3], 77);  // alpha unchanged
  // A ramp rising to the right tilts the normal to the left: red falls below the middle.
  std::vector<uint8_t> ramp(4 * 4 * 4, 255);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) ramp[static_cast<size_t>(y * 4 + x) * 4 + 2] = static_cast<uint8_t>(x * 60);
  }
  MakeNormalMap(ramp, 4, 4);
  EXPECT_LT(ramp[(1 * 4 + 1) * 4], 127);
  LoadNormalMapSprite(SaveBmp("n.bmp", MakePicture(8, 8, Rgba{0, 0, 90, 255})).c_str(), 9);
  EXPECT_EQ(LastError.code, 0);
  EXPECT_EQ(SpritePixel(9, 3, 3) & 0xFFFFFF, 0xFF7F7Fu);
}

}  // namespace
}  // namespace kvn
