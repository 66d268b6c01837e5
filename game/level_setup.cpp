// InitBones and NewGameInit: random placement on free floor cells (bones never on the dog's start
// cell, penguins never in the square of columns 7 to 13 and rows 4 to 10 around it), then the
// level banner for 60 frames.
#include "game/level_setup.h"

#include "game/game_state.h"
#include "game/rendering.h"
#include "runtime/app/app.h"
#include "runtime/gfx/gfx.h"
#include "runtime/values/values.h"

namespace zorvik {

namespace {

// Columns 7 to 13 and rows 4 to 10 pass, a 7 by 7 square centred on the dog's start cell (10, 7);
// for example (7, 4) is inside and (14, 7) is not.
bool InStartSquare(double x, double y) { return 6 < x && x < 14 && 3 < y && y < 11; }

}  // namespace

// The do-while loop redraws a bone's cell until it is floor, is not (10, 7) and is not held by an
// earlier bone. The global Temp serves as the flag and is overwritten. The loop only ends when
// enough such cells exist, which StartUp checks with MapHasRoomForLevel.
double InitBones() {
  for (double i = 0; i < 32; ++i) {
    do {
      Temp = 1;
      BoneCellX(i) = kvn::RandomInt(19);
      BoneCellY(i) = kvn::RandomInt(14);
      // TileMap kinds above 0 are the two walls; 0 is floor.
      if (TileMap(BoneCellX(i), BoneCellY(i)) > 0) Temp = 0;
      if (BoneCellX(i) == 10 && BoneCellY(i) == 7) Temp = 0;
      // Only bones 0 to i-1 are compared, so every bone ends on a distinct cell.
      for (double j = 0; j < i; ++j) {
        if (BoneCellX(j) == BoneCellX(i) && BoneCellY(j) == BoneCellY(i)) Temp = 0;
      }
    } while (Temp == 0);
    BoneActive(i) = 1;
  }
  BonesCollected = 0;
  return 0;
}

void PlaceDogFishAndPenguins() {
  DogCellX = 10;
  DogCellY = 7;
  DogOffsetX = 0;
  DogOffsetY = 0;
  DogDirection = kDown;
  DogMode = kDogStanding;
  DogFrame = 0;
  QueuedDirection = kNoDirection;
  GameState = kStatePlaying;
  FishLeft = 3;
  for (double k = 0; k < 3; ++k) FishState(k) = kFishCarried;
  // Level 1 gives 4 penguins. From level 29 on, the count stays at 32, the number the placement
  // room check assumes.
  PenguinCount = Level + 3;
  if (PenguinCount > 32) PenguinCount = 32;
  for (double i = 0; i < PenguinCount; ++i) {
    do {
      Temp = 1;
      PenguinCellX(i) = kvn::RandomInt(19);
      PenguinCellY(i) = kvn::RandomInt(14);
      if (TileMap(PenguinCellX(i), PenguinCellY(i)) > 0) Temp = 0;
      if (InStartSquare(PenguinCellX(i), PenguinCellY(i))) Temp = 0;
      for (double j = 0; j < i; ++j) {
        if (PenguinCellX(j) == PenguinCellX(i) && PenguinCellY(j) == PenguinCellY(i)) Temp = 0;
      }
    } while (Temp == 0);
    PenguinHomeX(i) = PenguinCellX(i);
    PenguinHomeY(i) = PenguinCellY(i);
    PenguinActive(i) = kPenguinWalking;
    PenguinDirection(i) = kvn::RandomInt(3);
    PenguinOffsetY(i) = 0;
    PenguinOffsetX(i) = 0;
    // RenderGame draws its dot at the top right while PenguinClock is below 600.
    PenguinClock = 0;
  }
}

void PaintLevelBanner() {
  RedBand();
  // Centred at 8 pixels per character: "LEVEL 3" has 7 characters, so x = 320 - 56 = 264.
  const kvn::RtString banner = kvn::RtString("LEVEL ") + Level;
  kvn::PrintText(banner, 320 - 8.0 * banner.length, 224, 0);
  kvn::PrintText("WOOF!", 280, 240, 0);
}

double NewGameInit() {
  PlaceDogFishAndPenguins();
  RenderGame();
  PaintLevelBanner();
  // With StartUp's frame limit of 30, these 60 frames keep the banner up for two seconds.
  for (int frame = 0; frame < 60; ++frame) kvn::PresentFrame();
  return 0;
}

// The counts follow the placement rules: a floor cell counts for bones unless it is (10, 7), and
// for penguins unless it lies in the start square.
bool MapHasRoomForLevel() {
  int boneCells = 0;
  int penguinCells = 0;
  for (double y = 0; y < 15; ++y) {
    for (double x = 0; x < 20; ++x) {
      if (TileMap(x, y) > 0) continue;
      if (!(x == 10 && y == 7)) ++boneCells;
      if (!InStartSquare(x, y)) ++penguinCells;
    }
  }
  return boneCells >= 32 && penguinCells >= 32;
}

}  // namespace zorvik
