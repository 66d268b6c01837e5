// The dog on hand-made maps: walking cell to cell, stopping at walls, queued turns taken at the
// first free cell, reversal mid-cell, cancelling a queued turn; bones, their rising points, the
// 32nd bone with the fish bonus; the fish drops and the throw.
#include <gtest/gtest.h>

#include <string>

#include "game/game_state.h"
#include "game/gameplay.h"
#include "runtime/app/frame.h"
#include "runtime/audio/audio_lifecycle.h"
#include "tests/game/game_fixture.h"

namespace zorvik::test {
namespace {

class Dog : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGame();
    SetOpenMap();
  }
  static double DogX() { return 32 * DogCellX + DogOffsetX; }
  static double DogY() { return 32 * DogCellY + DogOffsetY; }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) MoveDog();
  }
};

TEST_F(Dog, WalksFourPixelsAFrameAndCellToCell) {
  QueuedDirection = kRight;
  MoveDog();  // the walk starts: the cell changes at once, the drawn position does not
  EXPECT_EQ(DogMode, kDogWalking);
  EXPECT_EQ(DogCellX, 11);
  EXPECT_EQ(DogOffsetX, -32);
  EXPECT_EQ(DogX(), 320);
  EXPECT_EQ(QueuedDirection, kNoDirection);
  for (int frame = 1; frame <= 20; ++frame) {
    MoveDog();
    EXPECT_EQ(DogX(), 320 + 4 * frame) << frame;
    EXPECT_EQ(DogY(), 224) << frame;
    EXPECT_GE(DogOffsetX, -32);
    EXPECT_LE(DogOffsetX, 0);
    EXPECT_EQ(DogFrame, frame % 6) << frame;
  }
}

TEST_F(Dog, StopsOnTheLastCellBeforeAWall) {
  struct Case {
    double direction;
    double stopX, stopY;
  };
  // The open map's walls are the border: the dog stops on the cells next to it.
  const Case cases[] = {{kRight, 18, 7}, {kLeft, 1, 7}, {kUp, 10, 1}, {kDown, 10, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    ResetGame();
    SetOpenMap();
    QueuedDirection = c.direction;
    Frames(200);
    EXPECT_EQ(DogMode, kDogStanding);
    EXPECT_EQ(DogCellX, c.stopX);
    EXPECT_EQ(DogCellY, c.stopY);
    EXPECT_EQ(DogOffsetX, 0);
    EXPECT_EQ(DogOffsetY, 0);
    EXPECT_EQ(DogDirection, c.direction);
  }
}

TEST_F(Dog, StandingDogOnlyTurnsTowardAWall) {
  SetMap({"####################", "####################", "####################", "####################",
          "####################", "####################", "####################", "##########.#########",
          "####################", "####################", "####################", "####################",
          "####################", "####################", "####################"});
  for (const double direction : {kUp, kRight, kDown, kLeft}) {
    QueuedDirection = direction;
    MoveDog();
    EXPECT_EQ(DogMode, kDogStanding);
    EXPECT_EQ(DogDirection, direction);
    EXPECT_EQ(QueuedDirection, kNoDirection);
    EXPECT_EQ(DogCellX, 10);
    EXPECT_EQ(DogCellY, 7);
  }
}

// A corridor up from the start cell with openings to the right at rows 5 and 2, and to the left at
// row 3.
const std::vector<std::string> kCorridor = {"####################", "####################", "##########..########",
                                            "#########..#########", "##########.#########", "##########..########",
                                            "##########.#########", "##########.#########", "####################",
                                            "####################", "####################", "####################",
                                            "####################", "####################", "####################"};

TEST_F(Dog, QueuedTurnIsTakenAtTheFirstCellWhereItIsFree) {
  SetMap(kCorridor);
  QueuedDirection = kUp;
  MoveDog();
  QueuedDirection = kRight;  // pressed once while walking up; (11, 6) is a wall
  for (int frame = 0; frame < 16 && DogDirection == kUp; ++frame) MoveDog();
  EXPECT_EQ(DogDirection, kRight);
  EXPECT_EQ(DogCellX, 11);
  EXPECT_EQ(DogCellY, 5);
  EXPECT_EQ(DogOffsetX, -32);
  EXPECT_EQ(DogOffsetY, 0);
  EXPECT_EQ(QueuedDirection, kNoDirection);
}

TEST_F(Dog, QueuedTurnIntoAWallStaysQueued) {
  SetMap(kCorridor);
  QueuedDirection = kUp;
  MoveDog();
  QueuedDirection = kLeft;  // free only at row 3
  Frames(8);                // on (10, 6): left is a wall
  EXPECT_EQ(DogCellY, 5);
  EXPECT_EQ(QueuedDirection, kLeft);
  Frames(24);
  EXPECT_EQ(DogDirection, kLeft);
  EXPECT_EQ(DogCellX, 9);
  EXPECT_EQ(DogCellY, 3);
}

TEST_F(Dog, PressingTheWalkingDirectionCancelsAQueuedTurn) {
  SetMap(kCorridor);
  QueuedDirection = kUp;
  MoveDog();
  QueuedDirection = kRight;
  KeyUpState = 1;  // the first frame of a press of up
  QueueDirection();
  EXPECT_EQ(QueuedDirection, kUp);
  MoveDog();
  EXPECT_EQ(QueuedDirection, kNoDirection);
  Frames(40);
  EXPECT_EQ(DogMode, kDogStanding);
  EXPECT_EQ(DogCellX, 10);
  EXPECT_EQ(DogCellY, 2);  // walked past both openings to the right
}

TEST_F(Dog, ReversalMidCellKeepsTheDrawnPosition) {
  QueuedDirection = kRight;
  MoveDog();
  Frames(2);  // offset -24
  QueuedDirection = kLeft;
  const double before = DogX();
  MoveDog();
  EXPECT_EQ(DogDirection, kLeft);
  EXPECT_EQ(DogCellX, 10);
  EXPECT_EQ(DogOffsetX, 12);
  EXPECT_EQ(DogX(), before + 4);  // this frame's step was already made toward the right
  EXPECT_EQ(QueuedDirection, kNoDirection);
  Frames(3);
  EXPECT_EQ(DogX(), 320);
  EXPECT_EQ(DogCellX, 9);  // on its start cell it walks on to the left
  EXPECT_EQ(DogOffsetX, 32);
}

TEST_F(Dog, QueueTakesOnlyFirstFramesOfPressesTheLastInOrderWinning) {
  struct Case {
    double up, right, down, left;
    double queued;
  };
  const Case cases[] = {{1, 0, 0, 0, kUp},   {2, 0, 0, 0, kNoDirection}, {1, 1, 0, 0, kRight}, {1, 1, 1, 0, kDown},
                        {1, 1, 1, 1, kLeft}, {0, 1, 2, 2, kRight},       {2, 2, 2, 1, kLeft}};
  for (const Case& c : cases) {
    QueuedDirection = kNoDirection;
    KeyUpState = c.up;
    KeyRightState = c.right;
    KeyDownState = c.down;
    KeyLeftState = c.left;
    QueueDirection();
    EXPECT_EQ(QueuedDirection, c.queued) << c.up << c.right << c.down << c.left;
  }
}

TEST_F(Dog, BoneIsTakenWhenTheDogCoversItsCentre) {
  // Bone 0 on (11, 7): its 8 × 8 centre starts at x 364; the dog's 32 columns reach it from x 333.
  struct Case {
    double offsetX;
    bool taken;
  };
  const Case cases[] = {{-32, false}, {-20, false}, {-19, true}, {0, true}};
  for (const Case& c : cases) {
    ResetGame();
    BoneCellX(0) = 11;
    BoneCellY(0) = 7;
    BoneActive(0) = 1;
    DogCellX = 11;
    DogOffsetX = c.offsetX;
    DogMode = kDogWalking;
    DogContacts();
    EXPECT_EQ(BoneActive(0), c.taken ? 0 : 1) << c.offsetX;
    EXPECT_EQ(BonesCollected, c.taken ? 1 : 0) << c.offsetX;
  }
}

TEST_F(Dog, NthBoneScoresTenTimesN) {
  for (int i = 0; i < 5; ++i) {
    BoneCellX(i) = 11 + i;
    BoneCellY(i) = 7;
    BoneActive(i) = 1;
  }
  QueuedDirection = kRight;
  double expected = 0;
  for (int n = 1; n <= 5; ++n) {
    for (int frame = 0; frame < 8; ++frame) {
      DogContacts();
      MoveDog();
    }
    DogContacts();
    expected += 10 * n;
    EXPECT_EQ(BonesCollected, n);
    EXPECT_EQ(PlayerScore, expected);
  }
  EXPECT_EQ(PlayerScore, 150);
}

TEST_F(Dog, ThirtySecondBoneCompletesTheLevelWithTheFishBonus) {
  for (const double fish : {0.0, 1.0, 3.0}) {
    ResetGame();
    BonesCollected = 31;
    PlayerScore = 5000;
    FishLeft = fish;
    BoneCellX(31) = 10;
    BoneCellY(31) = 7;
    BoneActive(31) = 1;
    DogContacts();
    EXPECT_EQ(BonesCollected, 32);
    EXPECT_EQ(LevelComplete, 1);
    EXPECT_EQ(PlayerScore, 5000 + 320 + 1000 * fish) << fish;
  }
}

TEST_F(Dog, NoContactsWhileThrown) {
  BoneCellX(0) = 10;
  BoneCellY(0) = 7;
  BoneActive(0) = 1;
  DogMode = kDogThrown;
  DogDirection = 82;
  DogContacts();
  EXPECT_EQ(BoneActive(0), 1);
  EXPECT_EQ(PlayerScore, 0);
}

TEST_F(Dog, FishAreDroppedInIndexOrderTwoOneZeroAndAFourthPressDropsNothing) {
  DogCellX = 5;
  DogOffsetX = -12;
  DogCellY = 3;
  for (const int expected : {2, 1, 0}) {
    KeyFishState = 1;
    DropFish();
    EXPECT_EQ(FishLeft, expected);
    EXPECT_EQ(FishState(expected), 2);
    EXPECT_EQ(FishX(expected), 148);
    EXPECT_EQ(FishY(expected), 96);
    KeyFishState = 2;  // held: nothing more
    DropFish();
    EXPECT_EQ(FishLeft, expected);
  }
  KeyFishState = 1;
  DropFish();
  EXPECT_EQ(FishLeft, 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(FishState(k), 2);

  // While thrown too, at the corner of the growing picture.
  ResetGame();
  DogMode = kDogThrown;
  DogOffsetX = DogOffsetY = -75;
  KeyFishState = 1;
  DropFish();
  EXPECT_EQ(FishState(2), 2);
  EXPECT_EQ(FishX(2), 245);
  EXPECT_EQ(FishY(2), 149);
}

TEST_F(Dog, ThrowGrowsTheDogAndUsesASpareLife) {
  struct Case {
    double lives;
    double livesAfter;
    double stateAfter;
  };
  const Case cases[] = {{2, 1, kStateLevelSetUp}, {1, 0, kStateLevelSetUp}, {0, 0, kStateGameOver}};
  for (const Case& c : cases) {
    ResetGame();
    SetOpenMap();
    Lives = c.lives;
    BoneActive(4) = 1;
    BonesCollected = 5;
    PenguinCount = 1;
    PenguinActive(0) = 1;
    PenguinCellX(0) = 10;
    PenguinCellY(0) = 8;
    PenguinOffsetY(0) = -28;  // 4 pixels below the dog: the two 8 × 8 centres overlap
    DogContacts();
    ASSERT_EQ(DogMode, kDogThrown);
    EXPECT_EQ(DogDirection, 32);
    for (int frame = 1; frame <= 37; ++frame) {
      MoveDog();
      EXPECT_EQ(DogDirection, 32 + 50 * frame);
      EXPECT_EQ(DogOffsetX, -25 * frame);
      EXPECT_EQ(DogOffsetY, -25 * frame);
      EXPECT_EQ(DogFrame, frame % 6);
      EXPECT_EQ(GameState, kStatePlaying);
    }
    MoveDog();
    EXPECT_EQ(DogDirection, 1932);
    EXPECT_EQ(Lives, c.livesAfter);
    EXPECT_EQ(GameState, c.stateAfter);
    EXPECT_EQ(BoneActive(4), 1);  // the level's bones stay as they were
    EXPECT_EQ(BonesCollected, 5);
  }
}

TEST_F(Dog, PenguinCatchesOnlyWhenTheCentresTouchAndNotWhileEating) {
  struct Case {
    double offsetY;
    double active;
    bool thrown;
  };
  // The dog's centre box covers rows 236 to 243; the penguin's starts at 256 + offset + 12.
  const Case cases[] = {{-32, 1, true}, {-25, 1, true}, {-24, 1, false}, {-32, 2, false}};
  for (const Case& c : cases) {
    ResetGame();
    PenguinCount = 1;
    PenguinActive(0) = c.active;
    PenguinCellX(0) = 10;
    PenguinCellY(0) = 8;
    PenguinOffsetY(0) = c.offsetY;
    DogContacts();
    EXPECT_EQ(DogMode, c.thrown ? kDogThrown : kDogStanding) << c.offsetY << " " << c.active;
  }
  // An entry beyond PenguinCount is left over from an earlier level: it catches nobody.
  ResetGame();
  PenguinCount = 1;
  PenguinActive(0) = 1;
  PenguinCellX(0) = PenguinCellY(0) = 1;
  PenguinActive(5) = 1;
  PenguinCellX(5) = 10;
  PenguinCellY(5) = 7;
  DogContacts();
  EXPECT_EQ(DogMode, kDogStanding);
}

TEST(BoxesOverlap, InclusiveRangesAndSizeRules) {
  struct Case {
    double x1, y1, w1, h1, x2, y2, w2, h2;
    double overlap;
  };
  const Case cases[] = {
      {0, 0, 32, 32, 31, 31, 8, 8, 1},                                 // corners share the pixel (31, 31)
      {0, 0, 32, 32, 32, 0, 8, 8, 0},                                  // touching edges do not overlap
      {0, 0, 0, 0, 0, 0, 1, 1, 1},                                     // size 0 covers one column and row
      {10, 10, -5, -5, 6, 6, 1, 1, 1},                                 // negative sizes cover x + w + 1 to x
      {10, 10, -5, -5, 5, 5, 1, 1, 0}, {0.9, 0, 1, 1, 1, 0, 1, 1, 0},  // positions truncate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoxesOverlap(c.x1, c.y1, c.w1, c.h1, c.x2, c.y2, c.w2, c.h2), c.overlap) << c.x1 << "," << c.w1;
  }
}

class DogInPlay : public GameTest {
 protected:
  void SetUp() override {}
};

TEST_F(DogInPlay, HoldingAKeyQueuesItsDirectionOnceThroughWholeFrames) {
  StartRuntime("3 key 205 down\n80 key 205 up\n");
  SetMap(kCorridor);
  QueuedDirection = kUp;
  bool turned = false;
  for (int frame = 0; frame < 60; ++frame) {
    PlayFrame();
    if (frame == 10) {
      EXPECT_EQ(KeyRightState, 2);
    }
    if (!turned && DogDirection == kRight) {
      turned = true;
      EXPECT_EQ(DogCellX, 11);
      EXPECT_EQ(DogCellY, 5);
    }
    if (turned) {
      EXPECT_EQ(QueuedDirection, kNoDirection) << frame;  // the held key does not queue again
    }
  }
  EXPECT_TRUE(turned);
  EXPECT_EQ(DogMode, kDogStanding);  // (12, 5) is a wall
  EXPECT_EQ(GameState, kStatePlaying);
}

TEST_F(DogInPlay, EachDirectionHasTwoKeysAndSpaceDropsTheFish) {
  struct Case {
    int scanCode;
    double* state;
  };
  const Case cases[] = {{17, &KeyUpState},    {200, &KeyUpState},    {31, &KeyDownState},
                        {208, &KeyDownState}, {30, &KeyLeftState},   {203, &KeyLeftState},
                        {32, &KeyRightState}, {205, &KeyRightState}, {57, &KeyFishState}};
  // Case n holds its key down in frames 3n + 1 and 3n + 2.
  std::string script;
  for (size_t n = 0; n < std::size(cases); ++n) {
    script += std::to_string(3 * n + 1) + " key " + std::to_string(cases[n].scanCode) + " down\n" +
              std::to_string(3 * n + 3) + " key " + std::to_string(cases[n].scanCode) + " up\n";
  }
  StartRuntime(script);
  kvn::PresentFrame();
  for (const Case& c : cases) {
    for (const double expected : {1.0, 2.0, 0.0}) {
      kvn::PresentFrame();
      ReadMoveKeys();
      for (const Case& other : cases) {
        EXPECT_EQ(*other.state, other.state == c.state ? expected : 0) << "key " << c.scanCode;
      }
    }
  }
}

TEST_F(DogInPlay, BarksCycleThroughFiveSlotsAndTheThrowSoundsOnlyWithSoundOn) {
  StartRuntime("");
  EnterMedia();
  for (int slot = 1; slot <= 5; ++slot) kvn::LoadSound("woof1.wav", slot, 4);
  kvn::LoadSound("Penguin.wav", 10, 4);
  struct Case {
    double soundOn, woofBefore, woofAfter;
  };
  const Case cases[] = {{1, 4, 5}, {1, 5, 1}, {1, 0, 1}, {0, 3, 3}};
  for (const Case& c : cases) {
    ResetGame();
    kvn::StopAllSounds();
    SoundOn = c.soundOn;
    WoofSound = c.woofBefore;
    BoneCellX(0) = 10;
    BoneCellY(0) = 7;
    BoneActive(0) = 1;
    PenguinCount = 1;
    PenguinActive(0) = 1;
    PenguinCellX(0) = 10;
    PenguinCellY(0) = 7;
    DogContacts();
    EXPECT_EQ(BonesCollected, 1);
    EXPECT_EQ(DogMode, kDogThrown);
    EXPECT_EQ(WoofSound, c.woofAfter) << c.soundOn << " " << c.woofBefore;
    for (const int slot : {1, 2, 3, 4, 5, 10}) {
      const bool expected = c.soundOn == 1 && (slot == c.woofAfter || slot == 10);
      EXPECT_EQ(SlotPlaying(slot), expected) << c.soundOn << " " << c.woofBefore << " slot " << slot;
    }
  }
}

}  // namespace
}  // namespace zorvik::test
