// The picture's place in a window of any size (aspect kept, centred, black bars beside it) and the
// mapping of mouse positions between window and picture.
#include <gtest/gtest.h>

#include "runtime/platform/platform.h"

namespace kvn::platform {
namespace {

TEST(Picture, FitsAnyWindowWithItsAspect) {
  struct Case {
    int windowWidth, windowHeight;
    PictureRect expected;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},     // its own size
      {1280, 960, {0, 0, 1280, 960}},   // a whole multiple
      {1000, 500, {166, 0, 667, 500}},  // wider: bars left and right
      {500, 900, {0, 262, 500, 375}},   // taller: bars above and below
      {1920, 1080, {240, 0, 1440, 1080}},
      {1600, 1024, {117, 0, 1365, 1024}},
      {320, 240, {0, 0, 320, 240}},  // smaller than the picture
      {1, 1, {0, 0, 1, 1}},
      {0, 480, {0, 0, 0, 0}},  // no window to show it in
      {640, -1, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const PictureRect rect = FitPicture(640, 480, c.windowWidth, c.windowHeight);
    EXPECT_EQ(rect.x, c.expected.x) << c.windowWidth << "x" << c.windowHeight;
    EXPECT_EQ(rect.y, c.expected.y) << c.windowWidth << "x" << c.windowHeight;
    EXPECT_EQ(rect.width, c.expected.width) << c.windowWidth << "x" << c.windowHeight;
    EXPECT_EQ(rect.height, c.expected.height) << c.windowWidth << "x" << c.windowHeight;
  }
}

TEST(Picture, MousePositionsMapBothWays) {
  for (const auto& [windowWidth, windowHeight] : {std::pair{1000, 500}, {500, 900}, {1280, 960}, {640, 480}}) {
    const PictureRect rect = FitPicture(640, 480, windowWidth, windowHeight);
    // Every picture pixel goes to a window position that maps back to it (to within the pixel that
    // shares the window pixel, when the window shows the picture smaller than it is).
    const int slack = rect.width < 640 ? 1 : 0;
    for (int px = 0; px < 640; px += 7) {
      for (int py = 0; py < 480; py += 5) {
        int x = px;
        int y = py;
        PictureToWindow(rect, 640, 480, &x, &y);
        ASSERT_GE(x, rect.x);
        ASSERT_LT(x, rect.x + rect.width);
        WindowToPicture(rect, 640, 480, &x, &y);
        ASSERT_NEAR(x, px, slack) << windowWidth << "x" << windowHeight;
        ASSERT_NEAR(y, py, slack) << windowWidth << "x" << windowHeight;
      }
    }
    // The picture's corners, and the bars outside it.
    int x = rect.x;
    int y = rect.y;
    WindowToPicture(rect, 640, 480, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    x = rect.x + rect.width - 1;
    y = rect.y + rect.height - 1;
    WindowToPicture(rect, 640, 480, &x, &y);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 479);
    x = rect.x - 1;
    y = rect.y + rect.height;
    WindowToPicture(rect, 640, 480, &x, &y);
    EXPECT_LT(x, 0);
    EXPECT_GE(y, 480);
  }
}

}  // namespace
}  // namespace kvn::platform
