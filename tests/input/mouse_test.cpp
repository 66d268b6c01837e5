// The mouse on the headless pointer: positions limited to the screen under each orientation, the
// movement and wheel of advancing and non-advancing reads, and hiding and showing the pointer.
#include "tests/input/input_fixture.h"

namespace kvn::test {
namespace {

using Mouse = InputTest;

struct Position {
  double x = -1, y = -1, button1 = -1, button2 = -1;
};

Position Read() {
  Position p;
  ReadMouse(&p.x, &p.y, &p.button1, &p.button2);
  return p;
}

TEST_F(Mouse, PositionsAreLimitedToTheScreenUnderEveryOrientation) {
  struct Case {
    int orientation;
    double moveX, moveY;
    double x, y;
  };
  const Case cases[] = {
      {0, 100, 50, 100, 50},   {0, -30, 9999, 0, 480},    {0, 640, 480, 640, 480}, {0, 1e12, -1e12, 640, 0},
      {1, 100, 50, 100, 50},   {1, 479, 639, 479, 639},   {1, -20, 700, 0, 639},   {1, 900, -5, 480, 0},
      {2, 100, 50, 100, 50},   {2, -1, -1, 0, 0},         {2, 700, 500, 639, 479}, {3, 100, 50, 100, 50},
      {3, 479, 639, 479, 639}, {3, 5000, 5000, 479, 640}, {3, NAN, NAN, 0, 0},
  };
  for (const bool hidden : {false, true}) {
    Start("", hidden);
    for (const Case& c : cases) {
      SetScreenOrientation(c.orientation);
      MoveMouse(c.moveX, c.moveY);
      const Position p = Read();
      EXPECT_EQ(p.x, c.x) << c.orientation << " " << c.moveX << "," << c.moveY << (hidden ? " hidden" : "");
      EXPECT_EQ(p.y, c.y) << c.orientation << " " << c.moveX << "," << c.moveY << (hidden ? " hidden" : "");
      // Read again: the limited position is where the mouse now is.
      const Position again = Read();
      EXPECT_EQ(again.x, p.x);
      EXPECT_EQ(again.y, p.y);
    }
    ReleaseInput();
    platform::DestroyWindow(window);
    window = nullptr;
  }
}

TEST_F(Mouse, MovementIsMeasuredFromTheLastAdvancingRead) {
  Start();
  MoveMouse(100, 100);
  platform::WarpMouse(window, 130, 90);  // the user moves the pointer
  EXPECT_EQ(ReadMouseAxis(0), 30);
  EXPECT_EQ(ReadMouseAxis(1), -10);
  EXPECT_EQ(ReadMouseAxis(0), 30);  // non-advancing reads do not move the origin
  const Position p = Read();
  EXPECT_EQ(p.x, 130);
  EXPECT_EQ(p.y, 90);
  EXPECT_EQ(p.button1, 0);
  EXPECT_EQ(ReadMouseAxis(0), 0);
  EXPECT_EQ(ReadMouseAxis(1), 0);
  for (const double n : {3.0, 4.0, 5.0, 6.0, -1.0, double(NAN)}) EXPECT_EQ(ReadMouseAxis(n), 0) << n;
  EXPECT_EQ(CountMice(), 1);
}

TEST_F(Mouse, AClickBetweenTwoPollsReadsAsPressedUntilTheNextPoll) {
  // Both buttons are pressed and released inside frame 1, between two polls: the reads see the
  // presses, not the buttons' state.
  Start("1 mouse left down\n1 mouse left up\n1 mouse right down\n1 mouse right up\n");
  NextFrame();
  EXPECT_EQ(Read().button1, 0);  // not before the poll
  NextFrame();
  const Position p = Read();
  EXPECT_EQ(p.button1, 1);
  EXPECT_EQ(p.button2, 1);
  EXPECT_EQ(ReadMouseAxis(3), 1);
  EXPECT_EQ(ReadMouseAxis(4), 1);
  EXPECT_EQ(ReadMouseAxis(5), 0);
  EXPECT_EQ(Read().button1, 1);  // every read until the next poll
  NextFrame();
  EXPECT_EQ(Read().button1, 0);
  EXPECT_EQ(ReadMouseAxis(4), 0);
}

TEST_F(Mouse, WheelStepsGatherUntilAnAdvancingRead) {
  Start();
  AddMouseWheel(3);  // several notches between two reads count as one step
  EXPECT_EQ(ReadMouseAxis(2), 1);
  EXPECT_EQ(ReadMouseAxis(2), 1);
  AddMouseWheel(1);
  EXPECT_EQ(ReadMouseAxis(2), 2);
  AddMouseWheel(-2);
  EXPECT_EQ(ReadMouseAxis(2), 1);
  Read();
  EXPECT_EQ(ReadMouseAxis(2), 0);
  AddMouseWheel(-1);
  MouseSample sample;
  UpdateMouse(&sample, true);
  EXPECT_EQ(sample.wheel, -1);
  EXPECT_EQ(ReadMouseAxis(2), 0);
}

TEST_F(Mouse, HidingAndShowingThePointerKeepsItsPlace) {
  Start();
  EXPECT_TRUE(MousePointerShown());
  ShowMousePointer(0);
  EXPECT_FALSE(MousePointerShown());
  MoveMouse(123, 45);  // hidden: the mouse record moves, the system pointer stays
  platform::WarpMouse(window, 600, 400);
  EXPECT_EQ(Read().x, 123);  // hidden, only relative movement counts
  ShowMousePointer(1);
  EXPECT_TRUE(MousePointerShown());
  const Position p = Read();  // shown again at the record's place
  EXPECT_EQ(p.x, 123);
  EXPECT_EQ(p.y, 45);
}

}  // namespace
}  // namespace kvn::test
