// Sprite slots: loading and releasing (one slot, and every table before the window goes), texture
// sizes and scales, colour keys with the edge fill, frame sizes across reloads, arrays of pixels,
// free slots, normal maps, and the mip-mapped copy.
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
    ASSERT_EQ(LastError().code, 0);
    EXPECT_EQ(Slot(5).textureWidth, c.textureWidth) << c.width;
    EXPECT_EQ(Slot(5).textureHeight, c.textureHeight) << c.height;
    EXPECT_FLOAT_EQ(Slot(5).scaleX, static_cast<float>(c.width) / c.textureWidth);
    EXPECT_FLOAT_EQ(Slot(5).scaleY, static_cast<float>(c.height) / c.textureHeight);
    EXPECT_EQ(Slot(5).mipTexture, 0u);  // made only when the 3D engine asks for it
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
  EXPECT_EQ(LastError().code, 0);
  EXPECT_EQ(Slot(2).imageWidth, 0);
  EXPECT_EQ(Slot(2).texture, 0u);
  EXPECT_EQ(Slot(2).textureWidth, -1);
  EXPECT_FLOAT_EQ(Slot(2).scaleX, 1.0f);

  LoadSprite(file.c_str(), 2);
  LoadSprite(Path("missing.png").c_str(), 2);
  EXPECT_EQ(LastError().code, 3);
  EXPECT_EQ(Slot(2).imageWidth, 0);
  test::WriteFile(Path("junk.png"), "junk");
  LoadSprite(Path("junk.png").c_str(), 2);
  EXPECT_EQ(LastError().code, 3);
  LoadSprite(file.c_str(), 65504);  // font textures are not script sprites
  EXPECT_EQ(LastError().code, 3);
  LoadSprite(file.c_str(), -1);
  EXPECT_EQ(LastError().code, 3);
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
  EXPECT_EQ(LastError().code, 3);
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
  EXPECT_EQ(LastError().code, 0);
  EXPECT_EQ(SpritePixel(9, 3, 3) & 0xFFFFFF, 0xFF7F7Fu);
}

// Level `level` of a mip-mapped texture, RGBA rows as in the texture.
std::vector<uint8_t> MipLevel(uint32_t texture, int level, int* side) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, side);
  std::vector<uint8_t> pixels(static_cast<size_t>(*side) * static_cast<size_t>(*side) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return pixels;
}

TEST_F(Sprites, MipCopyIsMadeOnFirstAskFromTheTexture) {
  // 19 x 10: a 32 x 16 texture, red in the picture's columns 0 to 9, blue in 10 to 18, the rest
  // transparent black. Squeezed to 16 x 16: a column pairs texture columns 2x and 2x + 1.
  Picture picture = MakePicture(19, 10, Rgba{200, 0, 0, 255});
  for (int y = 0; y < 10; ++y) {
    for (int x = 10; x < 19; ++x) picture.Set(x, y, Rgba{0, 0, 200, 255});
  }
  LoadSprite(SaveBmp("m.bmp", picture).c_str(), 6);
  ASSERT_EQ(LastError().code, 0);
  EXPECT_EQ(Slot(6).mipTexture, 0u);
  const uint32_t mip = SpriteMipTexture(6);
  ASSERT_NE(mip, 0u);
  EXPECT_EQ(Slot(6).mipTexture, mip);
  EXPECT_EQ(SpriteMipTexture(6), mip);  // kept

  int side = 0;
  const std::vector<uint8_t> level0 = MipLevel(mip, 0, &side);
  ASSERT_EQ(side, 16);
  const auto at = [&](int x, int row) {
    const uint8_t* p = level0.data() + (row * 16 + x) * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(at(0, 0), (Rgba{200, 0, 0, 255}));
  EXPECT_EQ(at(5, 9), (Rgba{0, 0, 200, 255}));  // texture columns 10 and 11: blue
  EXPECT_EQ(at(9, 4), (Rgba{0, 0, 100, 127}));  // columns 18 and 19: blue and clear
  EXPECT_EQ(at(12, 4), (Rgba{0, 0, 0, 0}));     // beyond the picture
  EXPECT_EQ(at(0, 10), (Rgba{0, 0, 0, 0}));     // rows above the picture
  const std::vector<uint8_t> last = MipLevel(mip, 4, &side);
  ASSERT_EQ(side, 1);
  EXPECT_GT(last[0], 0);
  EXPECT_GT(last[2], 0);

  // A reload or a release lets the copy go; fonts and empty slots have none.
  LoadSprite(SaveBmp("m.bmp", picture).c_str(), 6);
  EXPECT_EQ(Slot(6).mipTexture, 0u);
  EXPECT_EQ(glIsTexture(mip), GL_FALSE);
  LoadSprite("", 6);
  EXPECT_EQ(SpriteMipTexture(6), 0u);
  EXPECT_EQ(SpriteMipTexture(kFontTextureBase), 0u);
  EXPECT_EQ(SpriteMipTexture(-1), 0u);

  // A normal-map sprite's copy is made of the normal map, as the 3D engine bumps with it.
  LoadNormalMapSprite(SaveBmp("n.bmp", MakePicture(8, 8, Rgba{0, 0, 90, 255})).c_str(), 9);
  const std::vector<uint8_t> bumps = MipLevel(SpriteMipTexture(9), 0, &side);
  const size_t inside = (3 * 16 + 3) * 4;  // away from the clear border of the 16 x 16 texture
  EXPECT_EQ((Rgba{bumps[inside], bumps[inside + 1], bumps[inside + 2], bumps[inside + 3]}), (Rgba{127, 127, 255, 255}));
}

}  // namespace
}  // namespace kvn
