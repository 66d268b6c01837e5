// The penguins on hand-made maps: turning toward the target, going on, choosing sides, staying in
// a dead end, the per-penguin clock with its chase/return switch, eating a fish for 90 frames and
// the direction taken afterwards; the placement of a level and the penguin count cap.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/game_state.h"
#include "game/gameplay.h"
#include "game/level_setup.h"
#include "runtime/values/rt_math.h"
#include "tests/game/game_fixture.h"

namespace zorvik::test {
namespace {

class Penguin : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGame();
    SetOpenMap();
    PenguinCount = 1;
    Put(0, 5, 7, kUp);
  }
  static void Put(int i, double x, double y, double direction) {
    PenguinCellX(i) = x;
    PenguinCellY(i) = y;
    PenguinHomeX(i) = x;
    PenguinHomeY(i) = y;
    PenguinOffsetX(i) = 0;
    PenguinOffsetY(i) = 0;
    PenguinDirection(i) = direction;
    PenguinActive(i) = 1;
    PenguinFrame(i) = 0;
  }
};

TEST_F(Penguin, TurnsTowardTheTargetAcrossItsAxisElseGoesOn) {
  struct Case {
    double direction;
    double dogX, dogY;
    double newDirection, cellX, cellY, offsetX, offsetY;
  };
  const Case cases[] = {
      {kUp, 2, 7, kLeft, 4, 7, 32, 0},    {kUp, 9, 12, kRight, 6, 7, -32, 0},   {kUp, 5, 12, kUp, 5, 6, 0, 32},
      {kDown, 1, 1, kLeft, 4, 7, 32, 0},  {kRight, 9, 2, kUp, 5, 6, 0, 32},     {kRight, 1, 12, kDown, 5, 8, 0, -32},
      {kLeft, 18, 7, kLeft, 4, 7, 32, 0}, {kRight, 5, 7, kRight, 6, 7, -32, 0},  // on its target: walks on
  };
  for (const Case& c : cases) {
    SetUp();
    PenguinDirection(0) = c.direction;
    DogCellX = c.dogX;
    DogCellY = c.dogY;
    MovePenguins();
    EXPECT_EQ(PenguinTargetX(0), c.dogX);
    EXPECT_EQ(PenguinDirection(0), c.newDirection) << c.direction << " toward " << c.dogX << "," << c.dogY;
    EXPECT_EQ(PenguinCellX(0), c.cellX);
    EXPECT_EQ(PenguinCellY(0), c.cellY);
    EXPECT_EQ(PenguinOffsetX(0), c.offsetX);
    EXPECT_EQ(PenguinOffsetY(0), c.offsetY);
  }
}

TEST_F(Penguin, TurnIsOnlyTakenWhereTheSideIsFree) {
  // Walking up a corridor with the dog to its left: no turn until the opening at row 4.
  SetMap({"####################", "####################", "####################", "#####.##############",
          "####...#############", "#####.##############", "#####.##############", "#####.##############",
          "####################", "####################", "####################", "####################",
          "####################", "####################", "####################"});
  DogCellX = 1;
  DogCellY = 12;
  MovePenguins();
  EXPECT_EQ(PenguinDirection(0), kUp);
  for (int frame = 0; frame < 100 && PenguinDirection(0) == kUp; ++frame) MovePenguins();
  EXPECT_EQ(PenguinDirection(0), kLeft);
  EXPECT_EQ(PenguinCellX(0), 4);
  EXPECT_EQ(PenguinCellY(0), 4);
}

// A junction at (10, 3) for a penguin walking up: ahead (10, 2) is a wall; the sides as given.
void SetJunction(bool leftFree, bool rightFree) {
  std::vector<std::string> rows(15, std::string(20, '#'));
  rows[3][10] = rows[4][10] = rows[5][10] = '.';
  if (leftFree) rows[3][9] = '.';
  if (rightFree) rows[3][11] = '.';
  SetMap(rows);
}

TEST_F(Penguin, BlockedAheadTakesTheFreeSideOrARandomOneOrStays) {
  struct Case {
    bool leftFree, rightFree;
    double direction, cellX;
  };
  const Case cases[] = {{true, false, kLeft, 9}, {false, true, kRight, 11}, {false, false, kUp, 10}};
  for (const Case& c : cases) {
    SetUp();
    SetJunction(c.leftFree, c.rightFree);
    Put(0, 10, 3, kUp);
    DogCellX = 10;  // the target lies straight behind: no turn toward it
    DogCellY = 7;
    MovePenguins();
    EXPECT_EQ(PenguinDirection(0), c.direction) << c.leftFree << c.rightFree;
    EXPECT_EQ(PenguinCellX(0), c.cellX);
    EXPECT_EQ(PenguinCellY(0), 3);
    EXPECT_EQ(PenguinFrame(0), 1);  // it animates even when it stays
  }
}

TEST_F(Penguin, BothSidesFreeIsDecidedByTheRandomNumber) {
  std::set<double> seen;
  for (int seed = 0; seed < 40 && seen.size() < 2; ++seed) {
    SetUp();
    SetJunction(true, true);
    Put(0, 10, 3, kUp);
    DogCellX = 10;
    DogCellY = 7;
    kvn::SeedRandom(seed);
    const bool left = kvn::RandomInt(1) == 1;
    kvn::SeedRandom(seed);
    MovePenguins();
    EXPECT_EQ(PenguinDirection(0), left ? kLeft : kRight) << seed;
    EXPECT_EQ(PenguinCellX(0), left ? 9 : 11);
    seen.insert(PenguinDirection(0));
  }
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(Penguin, BetweenCellsMovesTwoOrThreePixelsAndArrivesFromThreeOrLess) {
  struct Case {
    double direction;
    double offset;
    double low, high;  // the offset after the frame
  };
  const Case cases[] = {{kUp, 10, 7, 8}, {kLeft, 4, 1, 2}, {kDown, -10, -8, -7}, {kRight, -4, -2, -1}};
  for (const Case& c : cases) {
    // Seeds until both draws have come: 0 (three pixels) and 1 (two).
    std::set<double> steps;
    for (int seed = 0; seed < 40 && steps.size() < 2; ++seed) {
      SetUp();
      PenguinDirection(0) = c.direction;
      (c.direction == kUp || c.direction == kDown ? PenguinOffsetY(0) : PenguinOffsetX(0)) = c.offset;
      DogCellX = 5;
      DogCellY = 7;
      kvn::SeedRandom(seed);
      const double step = kvn::RandomInt(1) == 0 ? 3 : 2;  // 0 gives 3 pixels, 1 gives 2
      steps.insert(step);
      kvn::SeedRandom(seed);
      MovePenguins();
      const double after = c.direction == kUp || c.direction == kDown ? PenguinOffsetY(0) : PenguinOffsetX(0);
      EXPECT_EQ(after, c.offset > 0 ? c.offset - step : c.offset + step) << c.direction << " seed " << seed;
      EXPECT_GE(after, c.low) << c.direction;
      EXPECT_LE(after, c.high) << c.direction;
      EXPECT_EQ(PenguinCellX(0), 5);
      EXPECT_EQ(PenguinCellY(0), 7);
    }
    EXPECT_EQ(steps.size(), 2u) << c.direction;
  }
  // An offset of 3 or less arrives, and the next step is chosen in the same frame.
  SetUp();
  PenguinOffsetY(0) = 3;
  DogCellX = 5;
  DogCellY = 1;
  MovePenguins();
  EXPECT_EQ(PenguinCellY(0), 6);
  EXPECT_EQ(PenguinOffsetY(0), 32);
}

TEST_F(Penguin, ClockAdvancesOncePerPenguinAndSwitchesTargets) {
  PenguinCount = 4;
  for (int i = 0; i < 4; ++i) Put(i, 2 + i, 1, kRight);
  PenguinActive(2) = 2;  // eating penguins count on the clock too
  PenguinDirection(2) = 50;
  DogCellX = 10;
  DogCellY = 7;
  struct Case {
    double clockBefore;
    bool home[4];
    double clockAfter;
  };
  const Case cases[] = {{596, {false, false, false, true}, 600},
                        {0, {false, false, false, false}, 4},
                        {1198, {true, true, false, false}, 2},
                        {700, {true, true, true, true}, 704}};
  for (const Case& c : cases) {
    PenguinClock = c.clockBefore;
    MovePenguins();
    EXPECT_EQ(PenguinClock, c.clockAfter) << c.clockBefore;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(PenguinTargetX(i), c.home[i] ? PenguinHomeX(i) : 10) << c.clockBefore << " penguin " << i;
      EXPECT_EQ(PenguinTargetY(i), c.home[i] ? PenguinHomeY(i) : 7) << c.clockBefore << " penguin " << i;
    }
  }
}

TEST_F(Penguin, ChasesForSixHundredOverCountFramesThenReturns) {
  for (const int count : {4, 32}) {
    ResetGame();
    SetOpenMap();
    PenguinCount = count;
    for (int i = 0; i < count; ++i) Put(i, 1 + i % 18, 1 + i / 18, kRight);
    int chasing = 0;
    while (true) {
      MovePenguins();
      if (PenguinTargetX(0) != DogCellX || PenguinTargetY(0) != DogCellY) break;
      ++chasing;
    }
    EXPECT_EQ(chasing, (600 + count - 1) / count) << count;
  }
}

TEST_F(Penguin, EatsAFishForNinetyFramesThenWalksOn) {
  DogCellX = 5;
  DogCellY = 1;
  FishState(1) = 2;
  FishX(1) = 32 * 5 + 4;
  FishY(1) = 32 * 6 + 10;  // where the penguin is after this frame's step up
  FishState(0) = 2;        // a second fish on the same spot is eaten at once as well
  FishX(0) = FishX(1);
  FishY(0) = FishY(1);
  MovePenguins();
  ASSERT_EQ(PenguinActive(0), 2);
  EXPECT_EQ(FishState(0), 0);
  EXPECT_EQ(FishState(1), 0);
  EXPECT_EQ(PenguinDirection(0), 90);
  const double cellY = PenguinCellY(0), offsetY = PenguinOffsetY(0), frame = PenguinFrame(0);
  FishState(2) = 2;  // an eating penguin does not eat another fish
  FishX(2) = FishX(1);
  FishY(2) = FishY(1);
  for (int n = 1; n < 90; ++n) {
    MovePenguins();
    ASSERT_EQ(PenguinActive(0), 2) << n;
    EXPECT_EQ(PenguinDirection(0), 90 - n);
  }
  EXPECT_EQ(PenguinCellY(0), cellY);
  EXPECT_EQ(PenguinOffsetY(0), offsetY);
  EXPECT_EQ(PenguinFrame(0), frame);
  EXPECT_EQ(FishState(2), 2);
  MovePenguins();
  EXPECT_EQ(PenguinActive(0), 1);
  EXPECT_EQ(PenguinDirection(0), kUp);  // from its offset: below its cell, so it was walking up
}

TEST_F(Penguin, EatsAFishThatReachesTheMiddleOfItsPicture) {
  // A penguin in a dead end at (10, 3), drawn at (320, 96): the middle 16 × 16 of its picture,
  // x 328 to 343 and y 104 to 119, must share a pixel with the fish's 32 × 32.
  struct Case {
    double fishX, fishY;
    bool eaten;
  };
  const Case cases[] = {{297, 96, true}, {296, 96, false}, {343, 96, true},  {344, 96, false},
                        {320, 73, true}, {320, 72, false}, {320, 119, true}, {320, 120, false}};
  for (const Case& c : cases) {
    SetUp();
    SetJunction(false, false);
    Put(0, 10, 3, kUp);
    FishState(0) = 2;
    FishX(0) = c.fishX;
    FishY(0) = c.fishY;
    MovePenguins();
    EXPECT_EQ(PenguinActive(0), c.eaten ? 2 : 1) << c.fishX << "," << c.fishY;
    EXPECT_EQ(FishState(0), c.eaten ? 0 : 2) << c.fishX << "," << c.fishY;
  }
}

TEST_F(Penguin, DirectionAfterEatingComesFromTheOffsets) {
  struct Case {
    double offsetX, offsetY, direction;
  };
  const Case cases[] = {{0, 20, kUp}, {-20, 0, kRight}, {0, -4, kDown}, {12, 0, kLeft}, {0, 0, kUp}};
  for (const Case& c : cases) {
    SetUp();
    PenguinActive(0) = 2;
    PenguinDirection(0) = 1;
    PenguinOffsetX(0) = c.offsetX;
    PenguinOffsetY(0) = c.offsetY;
    MovePenguins();
    EXPECT_EQ(PenguinActive(0), 1);
    EXPECT_EQ(PenguinDirection(0), c.direction) << c.offsetX << "," << c.offsetY;
    EXPECT_EQ(PenguinOffsetX(0), c.offsetX);  // the frame it stops eating it does not move
    EXPECT_EQ(PenguinOffsetY(0), c.offsetY);
  }
}

TEST_F(Penguin, LevelSetUpPlacesPenguinsAndCapsTheirCountAt32) {
  struct Case {
    double level, count;
  };
  const Case cases[] = {{1, 4}, {2, 5}, {28, 31}, {29, 32}, {40, 32}};
  for (const Case& c : cases) {
    ResetGame();
    SetOpenMap();
    Level = c.level;
    BoneActive(3) = 1;
    BonesCollected = 7;
    // What the attempt before left behind: a thrown dog, eaten fish, a running clock.
    DogCellX = DogCellY = 3;
    DogOffsetX = DogOffsetY = -75;
    DogDirection = 82;
    DogMode = kDogThrown;
    DogFrame = 4;
    QueuedDirection = kLeft;
    FishLeft = 0;
    for (int k = 0; k < 3; ++k) FishState(k) = 0;
    PenguinClock = 700;
    for (int i = 0; i < 32; ++i) {
      PenguinOffsetX(i) = 7;
      PenguinOffsetY(i) = -9;
      PenguinActive(i) = 2;
    }
    kvn::SeedRandom(3);
    PlaceDogFishAndPenguins();
    EXPECT_EQ(PenguinCount, c.count) << c.level;
    EXPECT_EQ(GameState, kStatePlaying);
    EXPECT_EQ(PenguinClock, 0);
    EXPECT_EQ(DogCellX, 10);
    EXPECT_EQ(DogCellY, 7);
    EXPECT_EQ(DogOffsetX, 0);
    EXPECT_EQ(DogOffsetY, 0);
    EXPECT_EQ(DogDirection, kDown);
    EXPECT_EQ(DogMode, kDogStanding);
    EXPECT_EQ(DogFrame, 0);
    EXPECT_EQ(QueuedDirection, kNoDirection);
    EXPECT_EQ(FishLeft, 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(FishState(k), 1);
    EXPECT_EQ(BoneActive(3), 1);  // bones are not touched
    EXPECT_EQ(BonesCollected, 7);
    std::set<std::pair<double, double>> cells;
    std::set<double> directions;
    for (int i = 0; i < PenguinCount; ++i) {
      const double x = PenguinCellX(i), y = PenguinCellY(i);
      directions.insert(PenguinDirection(i));
      EXPECT_EQ(TileMap(x, y), 0);
      EXPECT_FALSE(x >= 7 && x <= 13 && y >= 4 && y <= 10) << x << "," << y;
      EXPECT_EQ(PenguinHomeX(i), x);
      EXPECT_EQ(PenguinHomeY(i), y);
      EXPECT_EQ(PenguinActive(i), 1);
      EXPECT_EQ(PenguinOffsetX(i), 0);
      EXPECT_EQ(PenguinOffsetY(i), 0);
      EXPECT_GE(PenguinDirection(i), 0);
      EXPECT_LE(PenguinDirection(i), 3);
      cells.insert({x, y});
    }
    EXPECT_EQ(cells.size(), static_cast<size_t>(c.count));
    if (c.count == 32) {
      EXPECT_EQ(directions.size(), 4u) << "each penguin starts in a direction of its own draw";
    }
  }
}

// The start square's edge cells (columns 7 and 13, rows 4 and 10) belong to it: with them as the
// only floor beside four corner cells, the four penguins of level 1 take the corners.
TEST_F(Penguin, NoPenguinStartsOnTheEdgeOfTheStartSquare) {
  std::vector<std::string> rows(15, std::string(20, '#'));
  for (int y = 4; y <= 10; ++y) rows[y][7] = rows[y][13] = '.';
  for (int x = 7; x <= 13; ++x) rows[4][x] = rows[10][x] = '.';
  const std::pair<int, int> corners[] = {{1, 1}, {18, 1}, {1, 13}, {18, 13}};
  for (const auto& [x, y] : corners) rows[y][x] = '.';
  for (int seed = 0; seed < 3; ++seed) {
    ResetGame();
    SetMap(rows);
    Level = 1;
    kvn::SeedRandom(seed);
    PlaceDogFishAndPenguins();
    std::set<std::pair<double, double>> cells;
    for (int i = 0; i < PenguinCount; ++i) cells.insert({PenguinCellX(i), PenguinCellY(i)});
    EXPECT_EQ(cells, (std::set<std::pair<double, double>>{{1, 1}, {18, 1}, {1, 13}, {18, 13}})) << seed;
  }
}

TEST_F(Penguin, BonesLieOnDistinctFloorCellsAwayFromTheStart) {
  // 33 floor cells with the start cell among them: the bones take exactly the other 32.
  std::vector<std::string> rows(15, std::string(20, '#'));
  for (int x = 1; x < 19; ++x) rows[7][x] = '.';
  for (int x = 1; x < 16; ++x) rows[1][x] = '.';
  SetMap(rows);
  kvn::SeedRandom(7);
  InitBones();
  EXPECT_EQ(BonesCollected, 0);
  std::set<std::pair<double, double>> cells;
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(BoneActive(i), 1);
    EXPECT_EQ(TileMap(BoneCellX(i), BoneCellY(i)), 0);
    EXPECT_FALSE(BoneCellX(i) == 10 && BoneCellY(i) == 7);
    cells.insert({BoneCellX(i), BoneCellY(i)});
  }
  EXPECT_EQ(cells.size(), 32u);
}

TEST_F(Penguin, MapWithoutRoomForALevelIsRecognised) {
  // 33 floor cells in a row through the start square, with 32 (for the bones) outside the start
  // cell but only 26 outside the square.
  std::vector<std::string> rows(15, std::string(20, '#'));
  for (int x = 1; x < 19; ++x) rows[7][x] = '.';
  for (int x = 1; x < 16; ++x) rows[1][x] = '.';
  SetMap(rows);
  EXPECT_FALSE(MapHasRoomForLevel());
  for (int x = 1; x < 8; ++x) rows[13][x] = '.';
  SetMap(rows);
  EXPECT_TRUE(MapHasRoomForLevel());
  SetOpenMap();
  EXPECT_TRUE(MapHasRoomForLevel());
}

}  // namespace
}  // namespace zorvik::test
