// Drawing read back from a headless window: alpha modes, rectangles with negative sizes, the key
// colour in primitives, polygon batches with and without colours, sprite corners and frames, the
// frame reset, the screen orientations, backdrops and collisions.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <png.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/app/frame.h"
#include "runtime/base/orientation.h"
#include "runtime/gfx/backdrops.h"
#include "runtime/gfx/draw.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/graphics_state.h"
#include "runtime/gfx/offscreen.h"
#include "runtime/gfx/polygon_batch.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/sprites.h"
#include "runtime/gfx/textures.h"
#include "runtime/values/error_state.h"
#include "tests/gfx/gfx_test_support.h"

namespace kvn {
namespace {

using test::MakePicture;
using test::Picture;
using test::Rgba;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kYellow{255, 255, 0, 255};
constexpr Rgba kClear{0, 0, 0, 0};

class Draw : public test::GfxTest {
 protected:
  // A sprite from a picture, through a PNG file and LoadSprite.
  void LoadPicture(const Picture& picture, int sprite) {
    const std::string path = Path("sprite" + std::to_string(sprite) + ".png");
    test::WriteFile(path, test::MakePng(picture, PNG_COLOR_TYPE_RGB_ALPHA, 8));
    LoadSprite(path.c_str(), sprite);
    ASSERT_EQ(LastError().code, 0);
  }
  void ClearTo(int colour) { SetClearColour(colour); }
};

// Same colour within a step of rounding.
void ExpectNear(Rgba actual, Rgba expected, int tolerance, const std::string& what) {
  EXPECT_NEAR(actual.r, expected.r, tolerance) << what << " " << actual;
  EXPECT_NEAR(actual.g, expected.g, tolerance) << what << " " << actual;
  EXPECT_NEAR(actual.b, expected.b, tolerance) << what << " " << actual;
}

TEST_F(Draw, AlphaModesSetBlendingAndGlobalAlpha) {
  struct Case {
    double a;
    bool blending;
    GLint destination;
    float alpha;
    Rgba over;  // a white rectangle drawn over (100, 0, 0)
  };
  const Case cases[] = {
      {0, false, 0, 1.0f, kWhite},
      {5, true, GL_ONE, 1.0f, kWhite},
      {0.3, true, GL_ONE, 0.3f, Rgba{176, 76, 76, 255}},
      {-0.25, true, GL_ONE_MINUS_SRC_ALPHA, 0.25f, Rgba{138, 63, 63, 255}},
      {-1, true, GL_ONE_MINUS_SRC_ALPHA, 1.0f, kWhite},
      {-7, true, GL_ONE_MINUS_SRC_ALPHA, 1.0f, kWhite},
  };
  for (const Case& c : cases) {
    SetAlphaMode(0);
    ClearTo(100);
    SetAlphaMode(c.a);
    EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.blending) << c.a;
    if (c.blending) {
      GLint destination = 0;
      glGetIntegerv(GL_BLEND_DST, &destination);
      EXPECT_EQ(destination, c.destination) << c.a;
    }
    EXPECT_FLOAT_EQ(Graphics()->render.currentAlpha, c.alpha) << c.a;
    DrawRect(10, 10, 4, 4, 0xFFFFFF);
    ExpectNear(PixelAt(11, 11), c.over, 2, "alpha " + std::to_string(c.a));
  }
}

TEST_F(Draw, RectanglesWithNegativeSizesMoveTheirEdge) {
  ClearTo(0);
  DrawRect(10, 10, -5, 3, 0xFF);
  for (int x = 4; x <= 12; ++x) {
    const bool inside = x >= 6 && x <= 10;
    EXPECT_EQ(PixelAt(x, 11).r, inside ? 255 : 0) << x;
  }
  for (int y = 8; y <= 14; ++y) EXPECT_EQ(PixelAt(8, y).r, y >= 10 && y <= 12 ? 255 : 0) << y;
  ClearTo(0);
  DrawRect(20, 20, 2, -4, 0xFF00);
  for (int y = 15; y <= 22; ++y) EXPECT_EQ(PixelAt(20, y).g, y >= 17 && y <= 20 ? 255 : 0) << y;
}

TEST_F(Draw, KeyColourRectanglesPunchAlphaWhileLinesAndPixelsLeaveNoMark) {
  // The surface's texture keeps alpha, so the hole can be seen.
  CreateOffscreen(0, 7, 64, 64);
  UseOffscreen(0);
  ASSERT_EQ(Graphics()->activeSurface, 0);
  DrawRect(0, 0, 64, 64, 0xFFFFFF);
  ASSERT_EQ(PixelAt(20, 20), kWhite);
  DrawRect(10, 10, 8, 8, 0x8000FF);
  EXPECT_EQ(PixelAt(12, 12), (Rgba{255, 0, 128, 0}));
  DrawLine(30, 30, 40, 30, 0x8000FF);
  SetPixel(50, 50, 0x8000FF);
  EXPECT_EQ(PixelAt(35, 30), kWhite);
  EXPECT_EQ(PixelAt(40, 30), kWhite);
  EXPECT_EQ(PixelAt(50, 50), kWhite);
  // A line includes both end pixels; a pixel is one pixel.
  DrawLine(2, 40, 6, 40, 0xFF);
  SetPixel(9, 41, 0xFF0000);
  EXPECT_EQ(PixelAt(2, 40), kRed);
  EXPECT_EQ(PixelAt(6, 40), kRed);
  EXPECT_EQ(PixelAt(7, 40), kWhite);
  EXPECT_EQ(PixelAt(9, 41), kBlue);
  EXPECT_EQ(PixelAt(10, 41), kWhite);
  UseOffscreen(-1);
}

TEST_F(Draw, BatchesUseColoursOnlyWhenAVertexOrTheAlphaNeedsThem) {
  ClearTo(0);
  const auto square = [](double x, int colour) {
    BeginPolygon(-1, 0);
    AddPolygonVertex(x, 0, 0, 0, 0xFFFFFF);
    AddPolygonVertex(x, 10, 0, 0, 0xFFFFFF);
    AddPolygonVertex(x + 10, 10, 0, 0, colour);
    AddPolygonVertex(x + 10, 0, 0, 0, 0xFFFFFF);
  };
  square(0, 0xFFFFFF);
  EXPECT_FALSE(PolygonUsesColours());
  EndPolygon();
  EXPECT_EQ(PixelAt(5, 5), kWhite);

  square(20, 0xFF0000);
  EXPECT_TRUE(PolygonUsesColours());
  EndPolygon();
  const Rgba shaded = PixelAt(29, 5);  // near the blue corner: blue strong, red and green weaker
  EXPECT_GT(shaded.b, 200);
  EXPECT_LT(shaded.r, 200);

  // Mode 3 draws nothing; a second EndPolygon draws the batch again.
  ClearTo(0);
  BeginPolygon(-1, 3);
  AddPolygonVertex(0, 0, 0, 0, 0xFF);
  AddPolygonVertex(0, 10, 0, 0, 0xFF);
  AddPolygonVertex(10, 0, 0, 0, 0xFF);
  EndPolygon();
  EXPECT_EQ(PixelAt(2, 2), (Rgba{0, 0, 0, 255}));
  SetAlphaMode(0.25);
  BeginPolygon(-1, 1);
  AddPolygonVertex(0, 0, 0, 0, 0xFF);
  AddPolygonVertex(0, 10, 0, 0, 0xFF);
  AddPolygonVertex(10, 0, 0, 0, 0xFF);
  EndPolygon();
  const int once = PixelAt(2, 2).r;
  EndPolygon();
  EXPECT_NEAR(PixelAt(2, 2).r, 2 * once, 2);
  EXPECT_NEAR(once, 64, 2);
}

TEST_F(Draw, NewStripsRepeatVerticesOnlyWhenNeeded) {
  BeginPolygon(-1, 2);
  NewPolygonStrip();
  EXPECT_EQ(PolygonVertexCount(), 0);
  AddPolygonVertex(1, 2, 0, 0, 0xFFFFFF);
  NewPolygonStrip();
  NewPolygonStrip();
  EXPECT_EQ(PolygonVertexCount(), 2);
  AddPolygonVertex(5, 6, 0, 0, 0xFFFFFF);
  ASSERT_EQ(PolygonVertexCount(), 4);
  const PolygonVertex* v = PolygonVertices();
  EXPECT_EQ(v[1].x, 1);
  EXPECT_EQ(v[2].x, 5);
  EXPECT_EQ(v[3].x, 5);
  // Growth: 512 vertices first, then the next multiple of 128 above the need.
  EXPECT_EQ(GrownVertexCapacity(0, 1), 512);
  EXPECT_EQ(GrownVertexCapacity(512, 513), 640);
  EXPECT_EQ(GrownVertexCapacity(512, 512), 512);
  for (int i = 0; i < 2000; ++i) AddPolygonVertex(i, 0, 0, 0, 0xFFFFFF);
  EXPECT_EQ(PolygonVertexCount(), 2004);
}

// Batches that share their state are drawn together: more of them than one list holds, in the order
// they came, strips joined inside one batch, and all of it before a pixel is read.
TEST_F(Draw, BatchesDrawnTogetherKeepTheirOrderAndPixels) {
  ClearTo(0);
  const auto square = [](double x, double y, double size, int colour) {
    BeginPolygon(-1, 0);
    AddPolygonVertex(x, y, 0, 0, colour);
    AddPolygonVertex(x, y + size, 0, 0, colour);
    AddPolygonVertex(x + size, y + size, 0, 0, colour);
    AddPolygonVertex(x + size, y, 0, 0, colour);
    EndPolygon();
  };
  constexpr int kSquares = 1200;  // 7200 vertices as triangles: more than one list
  for (int i = 0; i < kSquares; ++i) square((i % 40) * 4, (i / 40) * 4, 2, 0xFFFFFF);
  EXPECT_EQ(ReadPixel(0, 0), 0xFFFFFF);
  EXPECT_EQ(ReadPixel(2, 2), 0);
  EXPECT_EQ(ReadPixel(39 * 4 + 1, 29 * 4 + 1), 0xFFFFFF);

  square(200, 0, 10, 0xFF);
  square(205, 0, 10, 0xFFFFFF);  // another state: drawn after, so on top
  square(210, 0, 10, 0xFF);
  EXPECT_EQ(ReadPixel(202, 5), 0xFF);
  EXPECT_EQ(ReadPixel(207, 5), 0xFFFFFF);
  EXPECT_EQ(ReadPixel(212, 5), 0xFF);

  BeginPolygon(-1, 2);
  for (const double left : {300.0, 320.0}) {
    NewPolygonStrip();
    AddPolygonVertex(left, 0, 0, 0, 0xFF00);
    AddPolygonVertex(left, 10, 0, 0, 0xFF00);
    AddPolygonVertex(left + 10, 0, 0, 0, 0xFF00);
    AddPolygonVertex(left + 10, 10, 0, 0, 0xFF00);
  }
  EndPolygon();
  EXPECT_EQ(ReadPixel(305, 5), 0xFF00);
  EXPECT_EQ(ReadPixel(315, 5), 0);
  EXPECT_EQ(ReadPixel(325, 5), 0xFF00);
}

// Queued triangles are drawn under the state they were queued with, whatever the runtime operation
// that changes the state next: each case queues a square at (10, 10), makes one change and reads a
// pixel under it (the square's centre as the change places it), then undoes the change and reads the
// centre again. A change that reached OpenGL before the queue went out shows in the first pixel.
TEST_F(Draw, QueuedTrianglesGoOutBeforeTheNextChangeOfState) {
  const auto queueSquare = [](double sprite) {
    BeginPolygon(sprite, 1);  // separate triangles: never a clear or a copy
    const double corners[6][2] = {{10, 10}, {10, 20}, {20, 20}, {10, 10}, {20, 20}, {20, 10}};
    for (const auto& [x, y] : corners) AddPolygonVertex(x, y, x - 10, y - 10, 0xFFFFFF);
    EndPolygon();
  };
  const Picture red = MakePicture(16, 16, kRed);
  RtArray<int32_t> green;
  DimArray(green, 16 * 16);
  for (int32_t i = 0; i < 16 * 16; ++i) green(i) = static_cast<int32_t>(0xFF00FF00u);
  constexpr int kGrey = -2;  // half white over black, within rounding
  constexpr int kNone = -1;  // nothing to read after the undo
  struct Case {
    const char* what;
    double sprite;                 // -1: an untextured white square
    std::function<void()> before;  // the state the square is queued under, beyond the default
    std::function<void()> change;
    int x, y, during;  // ReadPixel(x, y) while the change holds, 0x00BBGGRR
    std::function<void()> undo;
    int after;  // ReadPixel(15, 15) after the undo
  };
  const auto nothing = [] {};
  const Case cases[] = {
      {"blending switched off", -1, [] { SetAlphaMode(-0.5); }, [] { SetAlphaMode(0); }, 15, 15, kGrey, nothing, kNone},
      {"a viewport", -1, nothing, [] { SetViewport(320, 240, 320, 240); }, 15, 15, 0xFFFFFF,
       [] { SetViewport(0, 0, 0, 0); }, 0xFFFFFF},
      {"the screen turned", -1, nothing, [] { SetScreenRotation(2); }, 624, 464, 0xFFFFFF, [] { SetScreenRotation(0); },
       0xFFFFFF},
      {"the texture redefined", 5, nothing, [&green] { SpriteFromArray(green, 5, 16, 16); }, 15, 15, 0x0000FF, nothing,
       kNone},
      {"a clear", -1, nothing, [] { SetClearColour(0xFF0000); }, 15, 15, 0xFF0000, nothing, kNone},
      {"a surface made the target", -1, nothing,
       [] {
         CreateOffscreen(0, 40, 64, 64);
         UseOffscreen(0);
       },
       15, 15, 0, [] { UseOffscreen(-1); }, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    ClearTo(0);
    SetAlphaMode(0);
    LoadPicture(red, 5);
    c.before();
    queueSquare(c.sprite);
    c.change();
    const int during = ReadPixel(c.x, c.y);
    if (c.during == kGrey) {
      for (const int shift : {0, 8, 16}) EXPECT_NEAR((during >> shift) & 0xFF, 0x7F, 2) << c.what;
    } else {
      EXPECT_EQ(during, c.during) << c.what;
    }
    c.undo();
    if (c.after != kNone) {
      EXPECT_EQ(ReadPixel(15, 15), c.after) << c.what << ", undone";
    }
  }
  SetAlphaMode(0);
}

// A rectangle as a fan of four corners may be drawn as a clear of the whole target or as a copy of
// its texels; the same rectangle as two separate triangles always goes through the rasteriser. Each
// scene is drawn both ways over the same background and the whole target compared.
class RectangleShortcut : public Draw {
 protected:
  static void Rectangle(int mode, double sprite, double x0, double y0, double x1, double y1, double s0, double t0,
                        double s1, double t1, int colour) {
    BeginPolygon(sprite, mode);
    const double corners[4][4] = {{x0, y0, s0, t0}, {x0, y1, s0, t1}, {x1, y1, s1, t1}, {x1, y0, s1, t0}};
    const int order[2][6] = {{0, 1, 2, 3, -1, -1}, {0, 1, 2, 0, 2, 3}};
    for (const int i : order[mode]) {
      if (i >= 0) AddPolygonVertex(corners[i][0], corners[i][1], corners[i][2], corners[i][3], colour);
    }
    EndPolygon();
  }
  // Red with a blue square, drawn as triangles.
  static void Background() {
    Rectangle(1, -1, 0, 0, 640, 480, 0, 0, 0, 0, 0xFF);
    Rectangle(1, -1, 5, 5, 25, 25, 0, 0, 0, 0, 0xFF0000);
  }
  // The scene drawn with fans (mode 0) and with triangles (mode 1) gives the same pixels; with
  // drawsSomething, different ones from the scene's background alone.
  void ExpectSameBothWays(const std::function<void(int mode)>& scene, bool drawsSomething, const std::string& what) {
    std::vector<Rgba> images[2];
    for (const int mode : {0, 1}) {
      scene(mode);
      images[mode] = TargetPixels();
    }
    ASSERT_EQ(images[0].size(), images[1].size()) << what;
    for (size_t i = 0; i < images[0].size(); ++i) {
      ASSERT_EQ(images[0][i], images[1][i]) << what << ": pixel " << i % 640 << ", " << i / 640 << " from the bottom";
    }
    if (drawsSomething) {
      scene(-1);
      EXPECT_NE(TargetPixels(), images[0]) << what << ": the rectangle left the background as it was";
    }
  }
};

TEST_F(RectangleShortcut, ClearsAndCopiesGiveTheRasterisersPixels) {
  Picture opaque = MakePicture(256, 128, kWhite);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 256; ++x) opaque.Set(x, y, Rgba{static_cast<uint8_t>(x), static_cast<uint8_t>(2 * y), 77, 255});
  }
  Picture holed = opaque;
  holed.Set(30, 20, kClear);
  LoadPicture(opaque, 3);
  LoadPicture(holed, 4);
  struct Case {
    const char* what;
    int sprite;
    double x0, y0, x1, y1, s0, t0, s1, t1;
    int colour;
    bool drawsSomething;
    bool filtered = false;  // linear filtering: at texel centres each texel still counts alone
  };
  // clang-format off
  const Case cases[] = {
      {"the whole screen in one colour", -1, 0, 0, 640, 480, 0, 0, 0, 0, 0x336699, true},
      {"corners beyond the screen", -1, -10, -20, 700, 500, 0, 0, 0, 0, 0x00FF00, true},
      {"the key colour under the alpha test", -1, 0, 0, 640, 480, 0, 0, 0, 0, 0x8000FF, false},
      {"a sprite slot without a texture", 50, 0, 0, 640, 480, 0, 0, 0, 0, 0x00FFFF, true},
      {"a part of the screen in one colour", -1, 0, 0, 640, 479, 0, 0, 0, 0, 0x336699, true},
      {"texels one to one", 3, 100, 50, 356, 178, 0, 0, 256, 128, 0xFFFFFF, true},
      {"texels shifted, partly off the screen", 3, 500, 400, 700, 500, 10, 5, 210, 105, 0xFFFFFF, true},
      {"texels mirrored", 3, 100, 50, 356, 178, 256, 0, 0, 128, 0xFFFFFF, true},
      {"texels tinted", 3, 100, 50, 356, 178, 0, 0, 256, 128, 0x808080, true},
      {"a transparent texel under the alpha test", 4, 100, 50, 356, 178, 0, 0, 256, 128, 0xFFFFFF, true},
      {"texels at half a pixel", 3, 100.5, 50, 356.5, 178, 0, 0, 256, 128, 0xFFFFFF, true},
      {"texels one to one, filtered", 3, 100, 50, 356, 178, 0, 0, 256, 128, 0xFFFFFF, true, true},
      {"texels shifted, filtered", 3, 500, 400, 700, 500, 10, 5, 210, 105, 0xFFFFFF, true, true},
      {"texels at half a pixel, filtered", 3, 100.5, 50, 356.5, 178, 0, 0, 256, 128, 0xFFFFFF, true, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SetLinearFiltering(c.filtered ? 1 : 0);
    ExpectSameBothWays(
        [&](int mode) {
          Background();
          if (mode >= 0) Rectangle(mode, c.sprite, c.x0, c.y0, c.x1, c.y1, c.s0, c.t0, c.s1, c.t1, c.colour);
        },
        c.drawsSomething, c.what);
  }
  SetLinearFiltering(0);
  // Blending, and the alpha test switched off so that the key colour's alpha 0 is written.
  ExpectSameBothWays(
      [&](int mode) {
        Background();
        SetAlphaMode(-0.5);
        if (mode >= 0) Rectangle(mode, 3, 100, 50, 356, 178, 0, 0, 256, 128, 0xFFFFFF);
        SetAlphaMode(0);
        SetAlphaTest(1);
        if (mode >= 0) Rectangle(mode, -1, 0, 0, 640, 480, 0, 0, 0, 0, 0x8000FF);
        SetAlphaTest(0.05);
      },
      true, "blending, then no alpha test");
  // A viewport smaller than the screen cuts the rectangle off at its edges.
  ExpectSameBothWays(
      [&](int mode) {
        Background();
        SetViewport(100, 100, 300, 200);
        if (mode >= 0) Rectangle(mode, 3, -50, -20, 206, 108, 0, 0, 256, 128, 0xFFFFFF);  // over left and top
        if (mode >= 0) Rectangle(mode, 3, 200, 120, 456, 248, 0, 0, 256, 128, 0xFFFFFF);  // over right and bottom
        SetViewport(0, 0, 0, 0);
      },
      true, "a smaller viewport");
}

// An off-screen surface drawn one to one is copied while it is opaque, also after it was drawn
// into again; once a hole is punched into it, its texels are looked at again and the hole lets the
// background through.
TEST_F(RectangleShortcut, ASurfaceThatChangesIsLookedAtAgain) {
  LoadPicture(MakePicture(256, 128, kGreen), 3);
  SetLinearFiltering(0);
  CreateOffscreen(0, 20, 256, 128);
  enum Paint { kPlain, kRepainted, kHoled };
  const auto paintSurface = [](Paint paint) {
    UseOffscreen(0);
    Rectangle(1, 3, 0, 0, 256, 128, 0, 0, 256, 128, 0xFFFFFF);
    if (paint == kRepainted) DrawRect(100, 10, 20, 20, 0xFF0000);
    if (paint == kHoled) DrawRect(10, 10, 20, 20, 0x8000FF);  // the key colour writes alpha 0
    UseOffscreen(-1);
  };
  for (const Paint paint : {kPlain, kRepainted, kHoled}) {
    ExpectSameBothWays(
        [&](int mode) {
          paintSurface(paint);
          Background();
          if (mode >= 0) Rectangle(mode, 20, 0, 0, 256, 128, 0, 0, 256, 128, 0xFFFFFF);
        },
        true,
        paint == kPlain       ? "opaque"
        : paint == kRepainted ? "drawn into again"
                              : "with a hole");
  }
  paintSurface(kHoled);
  Background();
  Rectangle(0, 20, 0, 0, 256, 128, 0, 0, 256, 128, 0xFFFFFF);
  EXPECT_EQ(PixelAt(27, 27), kRed);
  EXPECT_EQ(PixelAt(40, 40), kGreen);
  // Drawing into the surface: one sprite copied into it one to one.
  ExpectSameBothWays(
      [&](int mode) {
        UseOffscreen(0);
        Background();
        if (mode >= 0) Rectangle(mode, 3, 64, 32, 192, 96, 0, 0, 128, 64, 0xFFFFFF);
      },
      true, "into the surface");
  UseOffscreen(-1);
}

// A texture copied one to one into the window may give its storage up to the flipped copy, which
// then holds the whole picture. Every other use brings it back whole: drawn scaled, as a sprite,
// repeated past its image, read back, drawn into. Each use of the copied slot is compared with the
// same use of a twin that was never copied. A surface drawn into beyond its picture keeps that too.
TEST_F(RectangleShortcut, ATextureCopiedIntoTheWindowComesBackWholeForOtherUses) {
  Picture picture = MakePicture(200, 100, kWhite);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x)
      picture.Set(x, y, Rgba{static_cast<uint8_t>(x), static_cast<uint8_t>(2 * y), static_cast<uint8_t>(x + y), 255});
  }
  LoadPicture(picture, 4);  // the twin
  SetLinearFiltering(0);
  const auto copyIntoWindow = [](int sprite, int width, int height) {
    Background();
    Rectangle(0, sprite, 0, 0, width, height, 0, 0, width, height, 0xFFFFFF);
  };
  const std::pair<const char*, std::function<void(int)>> uses[] = {
      {"drawn scaled", [](int sprite) { Rectangle(0, sprite, 10, 10, 410, 210, 0, 0, 200, 100, 0xFFFFFF); }},
      {"drawn scaled, filtered",  // the filter set while the texture is still given up
       [](int sprite) {
         SetLinearFiltering(1);
         Rectangle(0, sprite, 10, 10, 410, 210, 0, 0, 200, 100, 0xFFFFFF);
         SetLinearFiltering(0);
       }},
      {"drawn as a sprite", [](int sprite) { DrawSprite(sprite, 30, 40); }},
      {"repeated past its image", [](int sprite) { Rectangle(1, sprite, 0, 0, 600, 300, 0, 0, 600, 300, 0xFFFFFF); }},
      {"drawn into",
       [](int sprite) {
         CreateOffscreen(1, 30, 256, 128);
         UseOffscreen(1);
         Rectangle(0, sprite, 0, 0, 200, 100, 0, 0, 200, 100, 0xFFFFFF);
         UseOffscreen(-1);
         Rectangle(1, 30, 0, 0, 256, 128, 0, 0, 256, 128, 0xFFFFFF);
       }},
  };
  for (const auto& [what, use] : uses) {
    LoadPicture(picture, 3);  // a new picture: a new flipped copy
    copyIntoWindow(3, 200, 100);
    ASSERT_TRUE(Graphics()->sprites[3].onlyFlipped) << what << ": the copy kept its texture";
    std::vector<Rgba> images[2];
    for (const int sprite : {3, 4}) {
      Background();
      use(sprite);
      images[sprite - 3] = TargetPixels();
    }
    EXPECT_EQ(images[0], images[1]) << what;
  }
  LoadPicture(picture, 3);
  copyIntoWindow(3, 200, 100);
  RtArray<int32_t> texels[2];
  SpriteToArray(texels[0], 3);
  SpriteToArray(texels[1], 4);
  ASSERT_EQ(texels[0].count, 200 * 100);
  ASSERT_EQ(texels[1].count, 200 * 100);
  for (int32_t i = 0; i < 200 * 100; ++i) ASSERT_EQ(texels[0](i), texels[1](i)) << "read back, texel " << i;

  // A texture name handed out, and the mip copy read from the texture, come back whole too; the
  // given-up list holds the slot until then, and nothing once it is restored or released.
  const auto levelZero = [](uint32_t texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<uint8_t> level(static_cast<size_t>(256 * 128 * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    BindSprite(-1);
    ForgetBoundTexture();
    return level;
  };
  const std::pair<const char*, std::function<uint32_t(int)>> readers[] = {
      {"handed out", [](int sprite) { return GetSpriteTexture(sprite); }},
      {"read for the mip copy", [](int sprite) { return SpriteMipTexture(sprite); }},
  };
  for (const auto& [what, reader] : readers) {
    LoadPicture(picture, 3);
    copyIntoWindow(3, 200, 100);
    ASSERT_TRUE(Graphics()->sprites[3].onlyFlipped) << what;
    EXPECT_EQ(device::seam.pending.givenUp, 1u) << what;
    const uint32_t copied = reader(3);
    EXPECT_FALSE(Graphics()->sprites[3].onlyFlipped) << what;
    EXPECT_EQ(device::seam.pending.givenUp, 0u) << what;
    ASSERT_NE(copied, 0u) << what;
    EXPECT_TRUE(levelZero(copied) == levelZero(reader(4))) << what;
  }
  LoadPicture(picture, 3);
  copyIntoWindow(3, 200, 100);
  ASSERT_TRUE(Graphics()->sprites[3].onlyFlipped);
  ReleaseSprite(3);
  EXPECT_EQ(device::seam.pending.givenUp, 0u) << "a released slot stayed on the given-up list";

  // Surfaces 20 and 21 get a red square beyond their 200 x 100 pictures, in the texture's margin.
  for (const int surface : {0, 1}) {
    CreateOffscreen(surface, 20 + surface, 200, 100);
    UseOffscreen(surface);
    Rectangle(1, 4, 0, 0, 200, 100, 0, 0, 200, 100, 0xFFFFFF);
    SetViewport(0, 0, 256, 128);
    DrawRect(220, 40, 20, 20, 0xFF);
    UseOffscreen(-1);
  }
  copyIntoWindow(20, 200, 100);
  EXPECT_FALSE(Graphics()->sprites[20].onlyFlipped) << "a texture with more than its picture was given up";
  std::vector<Rgba> images[2];
  for (const int sprite : {20, 21}) {
    Background();
    Rectangle(1, sprite, 0, 0, 256, 128, 0, 0, 256, 128, 0xFFFFFF);
    images[sprite - 20] = TargetPixels();
  }
  EXPECT_EQ(images[0], images[1]) << "the margin of a surface";
  EXPECT_EQ(PixelAt(230, 50), kRed);
}

// A copy into the window binds its sprite, as every polygon does, but reads only the flipped copy:
// frame after frame the texture stays given up, and the window gets the same picture. The first
// draw that samples the texture brings it back, and draws that picture too.
TEST_F(RectangleShortcut, ATextureCopiedIntoTheWindowFrameAfterFrameStaysGivenUp) {
  Picture picture = MakePicture(640, 480, kWhite);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x)
      picture.Set(x, y, Rgba{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y), 255});
  }
  LoadPicture(picture, 3);
  SetLinearFiltering(0);
  std::vector<Rgba> firstFrame;
  for (int frame = 0; frame < 3; ++frame) {
    Background();
    Rectangle(0, 3, 0, 0, 640, 480, 0, 0, 640, 480, 0xFFFFFF);
    const std::vector<Rgba> image = TargetPixels();
    ASSERT_TRUE(Graphics()->sprites[3].onlyFlipped) << "frame " << frame << ": the texture came back";
    EXPECT_EQ(device::seam.pending.givenUp, 1u) << "frame " << frame;
    if (frame == 0) firstFrame = image;
    EXPECT_TRUE(image == firstFrame) << "frame " << frame;
  }
  Background();
  Rectangle(1, 3, 0, 0, 640, 480, 0, 0, 640, 480, 0xFFFFFF);  // triangles: sampled, not copied
  EXPECT_TRUE(TargetPixels() == firstFrame);
  EXPECT_FALSE(Graphics()->sprites[3].onlyFlipped);
  EXPECT_EQ(device::seam.pending.givenUp, 0u);
}

TEST_F(Draw, SpriteCornersLandOnTheirTextureCoordinates) {
  Picture picture = MakePicture(20, 10, kWhite);
  picture.Set(0, 0, kRed);
  picture.Set(19, 0, kGreen);
  picture.Set(0, 9, kBlue);
  picture.Set(19, 9, kYellow);
  LoadPicture(picture, 3);
  BeginPolygon(3, 0);
  AddPolygonVertex(0, 0, 0, 0, 0xFFFFFF);
  AddPolygonVertex(0, 0, 20, 10, 0xFFFFFF);
  EXPECT_FLOAT_EQ(PolygonVertices()[0].s, 0.0f);
  EXPECT_FLOAT_EQ(PolygonVertices()[0].t, 10.0f / 16.0f);  // the image's top-left corner
  EXPECT_FLOAT_EQ(PolygonVertices()[1].s, 20.0f / 32.0f);
  EXPECT_FLOAT_EQ(PolygonVertices()[1].t, 0.0f);

  SetLinearFiltering(0);
  const auto expectCorners = [&](int x, int y, const std::string& what) {
    EXPECT_EQ(PixelAt(x, y), kRed) << what;
    EXPECT_EQ(PixelAt(x + 19, y), kGreen) << what;
    EXPECT_EQ(PixelAt(x, y + 9), kBlue) << what;
    EXPECT_EQ(PixelAt(x + 19, y + 9), kYellow) << what;
    EXPECT_EQ(PixelAt(x + 5, y + 5), kWhite) << what;
  };
  ClearTo(0);
  DrawSprite(3, 100, 50);
  expectCorners(100, 50, "DrawSprite");
  DrawSpriteStretched(3, 200, 50, 20, 10);
  expectCorners(200, 50, "DrawSpriteStretched");
  DrawSpriteRotated(3, 300, 50, 0);
  expectCorners(300, 50, "DrawSpriteRotated 0");
  // The game's way: a textured quad with the picture's pixel corners.
  BeginPolygon(3, 0);
  AddPolygonVertex(400, 50, 0, 0, 0xFFFFFF);
  AddPolygonVertex(400, 60, 0, 10, 0xFFFFFF);
  AddPolygonVertex(420, 60, 20, 10, 0xFFFFFF);
  AddPolygonVertex(420, 50, 20, 0, 0xFFFFFF);
  EndPolygon();
  expectCorners(400, 50, "polygon");

  // Half a turn counter-clockwise about the centre puts the red corner at the bottom right.
  DrawSpriteRotated(3, 100, 150, 180);
  EXPECT_EQ(PixelAt(119, 159), kRed);
  // A quarter turn counter-clockwise about (210, 155): the top-right (green) corner goes to the top
  // left, the top-left (red) one to the bottom left.
  DrawSpriteRotated(3, 200, 150, 90);
  EXPECT_EQ(PixelAt(205, 145), kGreen);
  EXPECT_EQ(PixelAt(205, 164), kRed);
  // A quarter turn counter-clockwise: the top-right (green) corner goes to the top-left.
  DrawSpriteFrameRotatedScaled(3, 0, 300, 150, 90, 1);  // no frame size: draws nothing
  EXPECT_EQ(PixelAt(305, 150), (Rgba{0, 0, 0, 255}));
}

TEST_F(Draw, AnimationFramesAreNumberedAcrossThenDown) {
  // A sheet of 4 × 2 frames of 8 × 8 pixels, each frame filled with its own grey level.
  Picture sheet = MakePicture(32, 16, kWhite);
  for (int frame = 0; frame < 8; ++frame) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const auto level = static_cast<uint8_t>(20 + 30 * frame);
        sheet.Set((frame % 4) * 8 + x, (frame / 4) * 8 + y, Rgba{level, level, level, 255});
      }
    }
  }
  LoadPicture(sheet, 4);
  SetSpriteAnimSize(4, 8, 8);
  SetLinearFiltering(0);
  ClearTo(0);
  DrawSpriteFrame(4, 5, 10, 10);  // row 1, column 1
  EXPECT_EQ(PixelAt(13, 13).r, 20 + 30 * 5);
  EXPECT_EQ(PixelAt(18, 13).r, 0);
  DrawSpriteFrameStretched(4, 2, 40, 10, 16, 16);
  EXPECT_EQ(PixelAt(41, 11).r, 20 + 30 * 2);
  EXPECT_EQ(PixelAt(54, 24).r, 20 + 30 * 2);
  DrawSpriteFrameRotatedScaled(4, 7, 80, 10, 0, 1);
  EXPECT_EQ(PixelAt(83, 13).r, 20 + 30 * 7);
}

TEST_F(Draw, AnEmptySlotDrawsTheVertexColours) {
  ClearTo(0);
  SetAlphaMode(-0.5);
  BeginPolygon(255, 0);
  AddPolygonVertex(0, 0, 1, 1, 0xFF);
  AddPolygonVertex(0, 20, 1, 1, 0xFF);
  AddPolygonVertex(20, 20, 1, 1, 0xFF);
  AddPolygonVertex(20, 0, 1, 1, 0xFF);
  EndPolygon();
  SetAlphaMode(0);
  ExpectNear(PixelAt(10, 10), Rgba{128, 0, 0, 255}, 2, "half red");
}

TEST_F(Draw, ThePresentedFrameResetsTheRenderState) {
  SetAlphaMode(-0.5);
  SetAlphaTest(0.5);
  SetLinearFiltering(0);
  PresentFrame();
  EXPECT_EQ(Graphics()->render.currentAlpha, 1.0f);
  EXPECT_FLOAT_EQ(Graphics()->render.alphaTestThreshold, 0.05f);
  EXPECT_TRUE(Graphics()->render.linearFiltering);
  EXPECT_EQ(Graphics()->render.boundSprite, -1);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
  SetAlphaTest(1);
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
}

// What the render state keeps of OpenGL's state instead of asking for it must be what OpenGL holds,
// through orientations, a surface, sprite draws (wraps and filters switched per draw), a given-up
// texture and the frame reset.
TEST_F(Draw, StateKeptOnTheProcessorIsOpenGLs) {
  const auto expectKeptState = [](const std::string& when) {
    device::Settle();
    const GraphicsState& g = *Graphics();
    GLfloat projection[16];
    GLfloat modelview[16];
    GLint viewport[4];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (size_t i = 0; i < 16; ++i) {
      EXPECT_NEAR(g.render.projection[i], projection[i], 1e-6) << when << ", projection " << i;
      EXPECT_EQ(modelview[i], i % 5 == 0 ? 1.0f : 0.0f) << when << ", modelview " << i;
    }
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(g.render.windowViewport[i], viewport[i]) << when << ", viewport " << i;
    for (const GLenum capability : {GL_BLEND, GL_ALPHA_TEST, GL_TEXTURE_2D, GL_DITHER, GL_SCISSOR_TEST}) {
      if (const int32_t kept = CachedCapability(capability); kept != kCapabilityUnset) {
        EXPECT_EQ(kept == 1, glIsEnabled(capability) == GL_TRUE) << when << ", capability " << capability;
      }
    }
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    const auto kept = g.sampling.find(static_cast<uint32_t>(bound));
    if (bound != 0 && kept != g.sampling.end()) {
      const GLenum names[4] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T};
      for (size_t i = 0; i < 4; ++i) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, names[i], &value);
        if (kept->second[i] != 0) {
          EXPECT_EQ(kept->second[i], value) << when << ", sampling " << i;
        }
      }
    }
  };
  LoadPicture(MakePicture(128, 128, kRed), 3);
  for (int orientation = 0; orientation < 4; ++orientation) {
    SetScreenRotation(orientation);
    DrawSprite(3, 10, 10);
    SetLinearFiltering(orientation % 2);
    BeginPolygon(3, 0);
    for (const auto& [x, y] : {std::pair{0, 0}, {128, 0}, {128, 128}, {0, 128}})
      AddPolygonVertex(x + 100, y + 100, x, y, 0xFFFFFF);
    EndPolygon();
    expectKeptState("orientation " + std::to_string(orientation));
  }
  SetScreenRotation(0);
  CreateOffscreen(1, 4, 100, 60);
  UseOffscreen(1);
  DrawRect(5, 5, 20, 20, 0xFF00);
  expectKeptState("into a surface");
  UseOffscreen(-1);
  DrawSpriteStretched(4, 0, 0, 640, 480);
  expectKeptState("back on the screen");
  PresentFrame();
  expectKeptState("after the frame reset");
}

TEST_F(Draw, OrientationsTurnTheWholePicture) {
  for (int orientation = 0; orientation < 4; ++orientation) {
    SetScreenRotation(orientation);
    EXPECT_EQ(GetScreenRotation(), orientation);
    int32_t w = 0;
    int32_t h = 0;
    QueryScreenSize(&w, &h);
    EXPECT_EQ(w, orientation % 2 == 0 ? 640 : 480);
    EXPECT_EQ(h, orientation % 2 == 0 ? 480 : 640);
    ClearTo(0);
    DrawRect(0, 0, 3, 2, 0xFF);  // the oriented screen's top-left corner
    SetPixel(w - 1, h - 1, 0xFF00);
    SetPixel(100, 30, 0xFF0000);
    EXPECT_EQ(ReadPixel(0, 0), 0xFF) << orientation;
    EXPECT_EQ(ReadPixel(2, 1), 0xFF) << orientation;
    EXPECT_EQ(ReadPixel(3, 1), 0) << orientation;
    EXPECT_EQ(ReadPixel(w - 1, h - 1), 0xFF00) << orientation;
    EXPECT_EQ(ReadPixel(100, 30), 0xFF0000) << orientation;
    // The same place in the raw window: the mapping that input uses for the mouse.
    const ScreenPoint raw = UnorientPoint(100, 30, 640, 480, orientation);
    glFinish();
    uint8_t pixel[4] = {};
    glReadPixels(raw.x, 479 - raw.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[2], 255) << orientation;
  }
  SetScreenRotation(9);
  EXPECT_EQ(GetScreenRotation(), 3);
  SetScreenRotation(-2);
  EXPECT_EQ(GetScreenRotation(), 0);
}

TEST_F(Draw, ViewportsPlaceTheOriginAndDefaultToTheScreen) {
  ClearTo(0);
  SetViewport(100, 50, 200, 100);
  int32_t x = 0, y = 0, w = 0, h = 0;
  GetViewport(&x, &y, &w, &h);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(w, 200);
  SetPixel(0, 0, 0xFF);
  SetViewport(0, 0, 0, 0);
  GetViewport(&x, &y, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(ReadPixel(100, 50), 0xFF);
}

TEST_F(Draw, BackgroundsAreCutIntoTilesAndDrawnUnderEveryFrame) {
  Picture picture = MakePicture(1000, 600, kGreen);
  for (int y = 0; y < 600; ++y) {
    for (int x = 520; x < 1000; ++x) picture.Set(x, y, kBlue);
  }
  test::WriteFile(Path("back.png"), test::MakePng(picture, PNG_COLOR_TYPE_RGB, 8));
  SetAlphaMode(-0.5);
  LoadBackground(Path("back.png").c_str());
  ASSERT_EQ(LastError().code, 0);
  EXPECT_EQ(Graphics()->backdrops[0].columns, 2);
  EXPECT_EQ(Graphics()->backdrops[0].rows, 2);
  // Drawing the backdrop leaves opaque drawing behind.
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(Graphics()->render.currentAlpha, 1.0f);
  PresentFrame();
  EXPECT_EQ(ReadPixel(10, 10), 0xFF00);
  EXPECT_EQ(ReadPixel(530, 300), 0xFF0000);  // beyond the screen's right edge the picture is cut
  SetClearColour(0xFF);
  EXPECT_EQ(Graphics()->backdrops[0].columns, 0);
  PresentFrame();
  EXPECT_EQ(ReadPixel(10, 10), 0xFF);

  LoadBackground(Path("missing.png").c_str());
  EXPECT_EQ(LastError().code, 3);
  PresentFrame();
  EXPECT_EQ(ReadPixel(10, 10), 0);

  // The screen grabbed into backdrop 0 comes back under the next frame.
  DrawRect(0, 0, 640, 480, 0xFF00FF);
  ScreenToBackdrop();
  // One square tile of the smallest power of two from 128 that holds the screen's longer side.
  EXPECT_EQ(Graphics()->backdrops[0].columns, 1);
  EXPECT_EQ(Graphics()->backdrops[0].rows, 1);
  EXPECT_EQ(Graphics()->backdrops[0].tileTextureWidth[0][0], 1024);
  EXPECT_EQ(Graphics()->backdrops[0].tileImageWidth[0][0], 640);
  PresentFrame();
  EXPECT_EQ(ReadPixel(600, 470), 0xFF00FF);
}

TEST_F(Draw, CollisionsNeedAPixelVisibleInBoth) {
  // Each picture is opaque in its left half only.
  Picture half = MakePicture(8, 8, kClear);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 4; ++x) half.Set(x, y, kRed);
  }
  LoadPicture(half, 10);
  LoadPicture(half, 11);
  EXPECT_TRUE(SpriteCollision(10, 0, 0, 11, 2, 3));
  EXPECT_FALSE(SpriteCollision(10, 0, 0, 11, 4, 0));  // B's visible half lies on A's clear half
  EXPECT_TRUE(SpriteCollision(10, 2, 0, 11, 0, 0));
  EXPECT_FALSE(SpriteCollision(10, 0, 0, 11, 8, 0));  // touching edges do not overlap
  EXPECT_FALSE(SpriteCollision(10, 0, 0, 12, 0, 0));  // an empty slot
  // Frames of 4 × 8: frame 0 is opaque, frame 1 clear.
  SetSpriteAnimSize(10, 4, 8);
  SetSpriteAnimSize(11, 4, 8);
  EXPECT_TRUE(FrameCollision(10, 0, 0, 0, 11, 0, 2, 0));
  EXPECT_FALSE(FrameCollision(10, 1, 0, 0, 11, 0, 0, 0));
  EXPECT_FALSE(FrameCollision(10, 9, 0, 0, 11, 0, 0, 0));  // beyond the sheet: nothing visible
}

// The screen is made without depth and stencil buffers. The first depth or stencil test gets them,
// and the frame goes on from what it has drawn so far.
TEST_F(Draw, TheFirstDepthTestGetsTheBuffersAndKeepsTheFrame) {
  SetClearColour(-1);
  DrawRect(0, 0, 640, 480, 0);
  DrawRect(0, 0, 100, 100, 0xFF);
  SetCapability(GL_DEPTH_TEST, true);
  glDepthFunc(GL_LESS);
  // Drawn at the same depth: where green wrote its depth, blue fails the test.
  DrawRect(100, 100, 100, 100, 0xFF00);
  DrawRect(150, 150, 100, 100, 0xFF0000);
  SetCapability(GL_DEPTH_TEST, false);

  SetCapability(GL_STENCIL_TEST, true);
  glStencilFunc(GL_ALWAYS, 1, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  DrawRect(300, 0, 50, 50, 0xFFFFFF);
  glStencilFunc(GL_EQUAL, 1, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  DrawRect(300, 0, 100, 100, 0xFFFF);  // only over the marked square
  SetCapability(GL_STENCIL_TEST, false);

  for (const bool presented : {false, true}) {
    const std::string when = presented ? "after the present" : "in the frame";
    EXPECT_EQ(PixelAt(50, 50), kRed) << when;
    EXPECT_EQ(PixelAt(175, 175), kGreen) << when;
    EXPECT_EQ(PixelAt(225, 225), kBlue) << when;
    EXPECT_EQ(PixelAt(325, 25), kYellow) << when;
    EXPECT_EQ(PixelAt(375, 75), (Rgba{0, 0, 0, 255})) << when;
    PresentFrame();
  }
}

// Surfaces get their depth buffers with the first depth test too: the one being drawn into at once,
// one made before and drawn into later when it is bound, one made after when it is made. The surface
// drawn into at the switch returns to where the screen is drawn from then on.
TEST_F(Draw, SurfacesGetTheirDepthBuffersWithTheFirstDepthTest) {
  SetClearColour(-1);
  DrawRect(0, 0, 640, 480, 0);
  const auto expectDepthTested = [](const char* what) {
    DrawRect(0, 0, 40, 40, 0xFF00);
    DrawRect(20, 20, 40, 40, 0xFF0000);  // behind green where they overlap
    EXPECT_EQ(ReadPixel(30, 30), 0xFF00) << what;
    EXPECT_EQ(ReadPixel(50, 50), 0xFF0000) << what;
  };
  CreateOffscreen(0, 5, 64, 64);
  CreateOffscreen(1, 6, 64, 64);
  UseOffscreen(0);
  SetCapability(GL_DEPTH_TEST, true);
  expectDepthTested("drawn into at the switch");
  UseOffscreen(1);
  expectDepthTested("made before, drawn into after");
  CreateOffscreen(2, 7, 64, 64);
  UseOffscreen(2);
  expectDepthTested("made after");
  SetCapability(GL_DEPTH_TEST, false);
  UseOffscreen(-1);

  DrawRect(0, 0, 50, 50, 0xFF00);
  PresentFrame();
  EXPECT_EQ(PixelAt(25, 25), kGreen);
  EXPECT_EQ(ReadPixel(25, 25), 0xFF00);
}

}  // namespace
}  // namespace kvn
