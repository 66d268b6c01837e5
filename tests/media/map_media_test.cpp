// The maze read from "osric/map.png": pure colours, a closed border, every floor cell
// reachable from the dog's start, no dead end for the penguins, room for the placement of
// bones and penguins, both wall looks, and corridors rather than open areas.
#include <gtest/gtest.h>

#include <vector>

#include "tests/media/media_files.h"

namespace media_test {
namespace {

constexpr int kWidth = 20, kHeight = 15;
constexpr int kStartX = 10, kStartY = 7;

enum Cell { kFloor, kGreenWall, kBlueWall, kOther };

class MazeMap : public ::testing::Test {
 protected:
  void SetUp() override {
    const PngImage image = ReadPng(MediaPath("osric/map.png"));
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgba p = image.At(x, y);
        const bool opaque = p.a == 255;
        cells_[y][x] = !opaque                              ? kOther
                       : p.r == 255 && p.g == 0 && p.b == 0 ? kFloor
                       : p.r == 0 && p.g == 255 && p.b == 0 ? kGreenWall
                       : p.r == 0 && p.g == 0 && p.b == 255 ? kBlueWall
                                                            : kOther;
      }
    }
  }
  bool Floor(int x, int y) const { return x >= 0 && y >= 0 && x < kWidth && y < kHeight && cells_[y][x] == kFloor; }
  int FloorNeighbours(int x, int y) const {
    return Floor(x + 1, y) + Floor(x - 1, y) + Floor(x, y + 1) + Floor(x, y - 1);
  }

  Cell cells_[kHeight][kWidth] = {};
};

TEST_F(MazeMap, UsesOnlyPureRedGreenAndBlue) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) EXPECT_NE(cells_[y][x], kOther) << "cell " << x << ", " << y;
  }
}

TEST_F(MazeMap, BorderIsClosedAndBothWallLooksAreUsed) {
  for (int x = 0; x < kWidth; ++x) {
    EXPECT_FALSE(Floor(x, 0)) << x;
    EXPECT_FALSE(Floor(x, kHeight - 1)) << x;
  }
  for (int y = 0; y < kHeight; ++y) {
    EXPECT_FALSE(Floor(0, y)) << y;
    EXPECT_FALSE(Floor(kWidth - 1, y)) << y;
  }
  int green = 0, blue = 0;
  for (const auto& row : cells_) {
    for (const Cell cell : row) {
      green += cell == kGreenWall;
      blue += cell == kBlueWall;
    }
  }
  EXPECT_GT(green, 0);
  EXPECT_GT(blue, 0);
}

TEST_F(MazeMap, EveryFloorCellIsReachableFromTheStart) {
  ASSERT_TRUE(Floor(kStartX, kStartY));
  const auto seen = ReachableCells(kWidth, kHeight, kStartX, kStartY, [this](int x, int y) { return Floor(x, y); });
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      EXPECT_TRUE(!Floor(x, y) || seen[y][x]) << "floor cell " << x << ", " << y << " is cut off";
    }
  }
}

TEST_F(MazeMap, HasNoDeadEnd) {
  // A penguin never turns back: in a dead end it would stay for ever.
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (Floor(x, y)) {
        EXPECT_GE(FloorNeighbours(x, y), 2) << "dead end at " << x << ", " << y;
      }
    }
  }
}

TEST_F(MazeMap, LeavesRoomForBonesAndPenguins) {
  int besidesStart = 0, outsideStartSquare = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (!Floor(x, y)) continue;
      besidesStart += !(x == kStartX && y == kStartY);
      // Penguins are never placed in columns 7 to 13 of rows 4 to 10.
      outsideStartSquare += !(x > 6 && x < 14 && y > 3 && y < 11);
    }
  }
  EXPECT_GE(besidesStart, 32) << "the 32 bones need their own floor cells";
  EXPECT_GE(outsideStartSquare, 32) << "up to 32 penguins start outside the start square";
}

TEST_F(MazeMap, IsMadeOfCorridorsWithLoops) {
  // No 2 by 2 block of floor: the maze has corridors, not open areas.
  for (int y = 0; y + 1 < kHeight; ++y) {
    for (int x = 0; x + 1 < kWidth; ++x) {
      EXPECT_FALSE(Floor(x, y) && Floor(x + 1, y) && Floor(x, y + 1) && Floor(x + 1, y + 1))
          << "open area at " << x << ", " << y;
    }
  }
  // Junctions (three or four ways) are what make loops to flee round.
  int junctions = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) junctions += Floor(x, y) && FloorNeighbours(x, y) >= 3;
  }
  EXPECT_GE(junctions, 12);
}

}  // namespace
}  // namespace media_test
