// The screen orientation's point mapping, its inverse and the direction rotation.
#include <gtest/gtest.h>

#include "runtime/base/orientation.h"

namespace kvn {
namespace {

// Each case maps (a, b) on a 640 by 480 screen and maps the result back, so the inverse is checked
// on every point. The table shows the pattern: orientation 1 sends (10, 20) to (20, 639 - 10 =
// 629), orientation 2 to (639 - 10, 479 - 20) = (629, 459), and orientation 3 to (479 - 20, 10) =
// (459, 10).
TEST(Orientation, PointsMapAndMapBack) {
  struct Case {
    int orientation, a, b, x, y;
  };
  const Case cases[] = {
      {0, 10, 20, 10, 20}, {1, 10, 20, 20, 629},  {2, 10, 20, 629, 459}, {3, 10, 20, 459, 10},
      {1, 0, 0, 0, 639},   {3, 639, 479, 0, 639}, {2, 639, 479, 0, 0},   {4, 10, 20, 10, 20},  // 4 is 0 again
  };
  for (const Case& c : cases) {
    const ScreenPoint p = OrientPoint(c.a, c.b, 640, 480, c.orientation);
    EXPECT_EQ(p.x, c.x) << c.orientation << ": " << c.a << "," << c.b;
    EXPECT_EQ(p.y, c.y) << c.orientation << ": " << c.a << "," << c.b;
    const ScreenPoint back = UnorientPoint(p.x, p.y, 640, 480, c.orientation);
    EXPECT_EQ(back.x, c.a) << c.orientation;
    EXPECT_EQ(back.y, c.b) << c.orientation;
  }
  // Orientation 3 is a quarter turn, so width and height swap; orientation 2 is a half turn and
  // keeps them.
  int w = 0, h = 0;
  OrientedSize(640, 480, 3, &w, &h);
  EXPECT_EQ(w, 480);
  EXPECT_EQ(h, 640);
  OrientedSize(640, 480, 2, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

TEST(Orientation, DirectionsTurnWithTheScreen) {
  struct Case {
    int orientation;
    double x, y;
  };
  // Every case starts from (1, 0.5); each step of orientation turns (x, y) into (-y, x), so
  // orientation 1 gives (-0.5, 1).
  const Case cases[] = {{0, 1, 0.5}, {1, -0.5, 1}, {2, -1, -0.5}, {3, 0.5, -1}};
  for (const Case& c : cases) {
    double x = 1, y = 0.5;
    OrientDirection(&x, &y, c.orientation);
    EXPECT_EQ(x, c.x) << c.orientation;
    EXPECT_EQ(y, c.y) << c.orientation;
  }
  // 7 reads back as 3, the same wrap as case 4 above; the reset to 0 keeps the orientation, which
  // is global, from reaching other tests.
  SetScreenOrientation(7);
  EXPECT_EQ(ScreenOrientation(), 3);
  SetScreenOrientation(0);
}

}  // namespace
}  // namespace kvn
