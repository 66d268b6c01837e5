// MainGame and its frame: keys, the dog's cell-to-cell walk with a queued turn and mid-cell
// reversal, bones and the fish bonus, fish drops, the penguins' chase/return clock and their
// choice at each cell, catches and eating, then the picture and the end of a level or attempt.
#include "game/gameplay.h"

#include <algorithm>

#include "game/game_state.h"
#include "game/level_setup.h"
#include "game/pause_game_over.h"
#include "game/rendering.h"
#include "runtime/app/app.h"
#include "runtime/audio/audio.h"
#include "runtime/gfx/gfx.h"
#include "runtime/input/input.h"
#include "runtime/values/values.h"

namespace zorvik {

double BoxesOverlap(double x1, double y1, double w1, double h1, double x2, double y2, double w2, double h2) {
  // The inclusive pixel range a position and size cover on one axis.
  const auto span = [](double position, double size, int* low, int* high) {
    const int p = kvn::TruncateToInt32(position);
    const int s = kvn::TruncateToInt32(size);
    *low = s > 0 ? p : s < 0 ? p + s + 1 : p;
    *high = s > 0 ? p + s - 1 : p;
  };
  int ax0, ax1, ay0, ay1, bx0, bx1, by0, by1;
  span(x1, w1, &ax0, &ax1);
  span(y1, h1, &ay0, &ay1);
  span(x2, w2, &bx0, &bx1);
  span(y2, h2, &by0, &by1);
  return ax0 <= bx1 && bx0 <= ax1 && ay0 <= by1 && by0 <= ay1 ? 1 : 0;
}

namespace {

double Opposite(double direction) {
  return direction == kUp ? kDown : direction == kDown ? kUp : direction == kRight ? kLeft : kRight;
}
double StepX(double direction) { return direction == kRight ? 1 : direction == kLeft ? -1 : 0; }
double StepY(double direction) { return direction == kDown ? 1 : direction == kUp ? -1 : 0; }
bool Vertical(double direction) { return direction == kUp || direction == kDown; }
// The offset a figure gets when it starts a walk in the direction: it enters the new cell from
// the side it comes from.
double EntryOffset(double direction) { return direction == kUp || direction == kLeft ? 32 : -32; }
bool Free(double x, double y) { return TileMap(x, y) == 0; }

double NextKeyState(double state, bool down) { return down ? (state == 0 ? 1 : 2) : 0; }
bool EitherDown(double scanA, double scanB) { return kvn::KeyState(scanA) != 0 || kvn::KeyState(scanB) != 0; }

// The dog starts a walk from its cell in the direction: the cell moves, the offset on the walking
// axis takes the entry offset.
void DogEnters(double direction) {
  DogCellX += StepX(direction);
  DogCellY += StepY(direction);
  (Vertical(direction) ? DogOffsetY : DogOffsetX) = EntryOffset(direction);
  DogDirection = direction;
}

void MoveStandingDog() {
  for (const double direction : {kUp, kRight, kDown, kLeft}) {
    if (QueuedDirection != direction) continue;
    DogDirection = direction;
    QueuedDirection = kNoDirection;
    if (Free(DogCellX + StepX(direction), DogCellY + StepY(direction))) {
      DogEnters(direction);
      DogMode = kDogWalking;
    }
  }
}

void MoveWalkingDog() {
  const double d = DogDirection;
  double& o = Vertical(d) ? DogOffsetY : DogOffsetX;
  o += d == kUp || d == kLeft ? -4 : 4;
  DogFrame += 1;
  if (QueuedDirection == d) QueuedDirection = kNoDirection;
  if (QueuedDirection == Opposite(d)) {
    DogDirection = Opposite(d);
    DogCellX += StepX(DogDirection);
    DogCellY += StepY(DogDirection);
    QueuedDirection = kNoDirection;
    o += EntryOffset(DogDirection);
  }
  if (o == 0) {
    // A queued turn across the walking axis, when the side toward it is free.
    const double first = Vertical(d) ? kRight : kUp;
    for (const double turn : {first, Opposite(first)}) {
      if (QueuedDirection == turn && Free(DogCellX + StepX(turn), DogCellY + StepY(turn))) {
        DogEnters(turn);
        QueuedDirection = kNoDirection;
        break;
      }
    }
    if (DogDirection == d && QueuedDirection != Opposite(d)) {
      DogCellX += StepX(d);
      DogCellY += StepY(d);
      o = EntryOffset(d);
      if (!Free(DogCellX, DogCellY)) {
        DogCellX -= StepX(d);
        DogCellY -= StepY(d);
        o = 0;
        DogMode = kDogStanding;
      }
    }
  }
  if (DogFrame > 5) DogFrame = 0;
}

void MoveThrownDog() {
  DogFrame += 1;
  if (DogFrame > 5) DogFrame = 0;
  DogDirection += 50;
  DogOffsetX -= 25;
  DogOffsetY -= 25;
  if (DogDirection >= 1920) {
    if (Lives > 0) {
      Lives -= 1;
      GameState = kStateLevelSetUp;
    } else {
      GameState = kStateGameOver;
    }
  }
}

// Penguin i enters the neighbouring cell in the direction.
void PenguinEnters(double i, double direction) {
  PenguinDirection(i) = direction;
  PenguinCellX(i) += StepX(direction);
  PenguinCellY(i) += StepY(direction);
  (Vertical(direction) ? PenguinOffsetY(i) : PenguinOffsetX(i)) = EntryOffset(direction);
}

bool PenguinSideFree(double i, double direction) {
  return Free(PenguinCellX(i) + StepX(direction), PenguinCellY(i) + StepY(direction));
}

// The step of a walking penguin that stands on its cell: a turn toward its target across its
// axis, else on ahead, else a side (a random one when both are free); a dead end keeps it.
void ChooseNextStep(double i) {
  const double d = PenguinDirection(i);
  // The two sides across the axis: the first is left for a vertical walk, up for a horizontal one.
  const double first = Vertical(d) ? kLeft : kUp;
  const double second = Opposite(first);
  const double cell = Vertical(d) ? PenguinCellX(i) : PenguinCellY(i);
  const double target = Vertical(d) ? PenguinTargetX(i) : PenguinTargetY(i);
  if (PenguinSideFree(i, first) && cell > target) {
    PenguinEnters(i, first);
  } else if (PenguinSideFree(i, second) && target > cell) {
    PenguinEnters(i, second);
  } else if (PenguinSideFree(i, d)) {
    PenguinEnters(i, d);
  } else if (PenguinSideFree(i, first) && PenguinSideFree(i, second)) {
    PenguinEnters(i, kvn::RandomInt(1) == 1 ? first : second);
  } else if (PenguinSideFree(i, first)) {
    PenguinEnters(i, first);
  } else if (PenguinSideFree(i, second)) {
    PenguinEnters(i, second);
  }
}

void MoveWalkingPenguin(double i) {
  const double d = PenguinDirection(i);
  double& o = Vertical(d) ? PenguinOffsetY(i) : PenguinOffsetX(i);
  if (o != 0) {
    const bool towardUpLeft = d == kUp || d == kLeft;
    if ((towardUpLeft && o > 3) || (!towardUpLeft && o < -3)) {
      const double step = kvn::RandomInt(1) == 0 ? 3 : 2;
      o += towardUpLeft ? -step : step;
    } else {
      o = 0;
    }
  }
  if (o == 0) ChooseNextStep(i);
  PenguinFrame(i) += 1;
  if (PenguinFrame(i) > 3) PenguinFrame(i) = 0;
  const double penX = 32 * PenguinCellX(i) + PenguinOffsetX(i);
  const double penY = 32 * PenguinCellY(i) + PenguinOffsetY(i);
  for (double j = 0; j < 3; ++j) {
    if (FishState(j) == kFishDropped && BoxesOverlap(FishX(j), FishY(j), 32, 32, penX + 8, penY + 8, 16, 16) == 1) {
      PenguinActive(i) = kPenguinEating;
      FishState(j) = kFishEaten;
      PenguinDirection(i) = 90;
    }
  }
}

void FeedEatingPenguin(double i) {
  PenguinDirection(i) -= 1;
  if (PenguinDirection(i) != 0) return;
  PenguinActive(i) = kPenguinWalking;
  const double ox = PenguinOffsetX(i);
  const double oy = PenguinOffsetY(i);
  if (oy > 0 && ox == 0) PenguinDirection(i) = kUp;
  if (oy == 0 && ox < 0) PenguinDirection(i) = kRight;
  if (oy < 0 && ox == 0) PenguinDirection(i) = kDown;
  if (oy == 0 && ox > 0) PenguinDirection(i) = kLeft;
}

}  // namespace

void HandleQuitPauseAndSoundKeys() {
  if (kvn::KeyState(kScanKey1) != 0) {
    while (kvn::KeyState(kScanKey1) != 0) kvn::PresentFrame();
    GameState = kStateGameOver;
  }
  if (kvn::KeyState(kScanKey0) != 0) {
    kvn::PlayMusic("null.mp3", 1);
    kvn::StopAllSounds();
    while (kvn::KeyState(kScanKey0) != 0) kvn::PresentFrame();
    Temp = 1;
    PauseGame();
  }
  const bool soundKey = kvn::KeyState(kScanKey5) != 0;
  if (soundKey && KeySoundHeld == 0) {
    if (SoundOn != 0) {
      SoundOn = 0;
      kvn::PlayMusic("null.mp3", 0);
      kvn::StopAllSounds();
      kvn::StopMusic();
    } else {
      SoundOn = 1;
      kvn::PlayMusic("music.mp3", 1);
    }
  }
  KeySoundHeld = soundKey ? 1 : 0;
}

void ReadMoveKeys() {
  KeyUpState = NextKeyState(KeyUpState, EitherDown(kScanW, kScanUpArrow));
  KeyDownState = NextKeyState(KeyDownState, EitherDown(kScanS, kScanDownArrow));
  KeyLeftState = NextKeyState(KeyLeftState, EitherDown(kScanA, kScanLeftArrow));
  KeyRightState = NextKeyState(KeyRightState, EitherDown(kScanD, kScanRightArrow));
  KeyFishState = NextKeyState(KeyFishState, kvn::KeyState(kScanSpace) != 0);
}

void QueueDirection() {
  if (KeyUpState == 1) QueuedDirection = kUp;
  if (KeyRightState == 1) QueuedDirection = kRight;
  if (KeyDownState == 1) QueuedDirection = kDown;
  if (KeyLeftState == 1) QueuedDirection = kLeft;
}

void DropFish() {
  if (KeyFishState != 1 || FishLeft <= 0) return;
  FishLeft -= 1;
  FishX(FishLeft) = 32 * DogCellX + DogOffsetX;
  FishY(FishLeft) = 32 * DogCellY + DogOffsetY;
  FishState(FishLeft) = kFishDropped;
}

void DogContacts() {
  if (DogMode != kDogStanding && DogMode != kDogWalking) return;
  const double dogX = 32 * DogCellX + DogOffsetX;
  const double dogY = 32 * DogCellY + DogOffsetY;
  for (double i = 0; i < 32; ++i) {
    if (BoneActive(i) != 1 ||
        BoxesOverlap(dogX, dogY, 32, 32, 32 * BoneCellX(i) + 12, 32 * BoneCellY(i) + 12, 8, 8) != 1) {
      continue;
    }
    BoneActive(i) = 0;
    BonesCollected += 1;
    PlayerScore += 10 * BonesCollected;
    if (SoundOn == 1) {
      WoofSound += 1;
      if (WoofSound > 5) WoofSound = 1;
      kvn::PlaySound(kvn::TruncateToInt32(WoofSound), 0, 1);
    }
  }
  if (BonesCollected == 32) {
    LevelComplete = 1;
    PlayerScore += 1000 * FishLeft;
  }
  for (double i = 0; i < PenguinCount; ++i) {
    const double penX = 32 * PenguinCellX(i) + PenguinOffsetX(i);
    const double penY = 32 * PenguinCellY(i) + PenguinOffsetY(i);
    if (PenguinActive(i) == kPenguinWalking &&
        BoxesOverlap(dogX + 12, dogY + 12, 8, 8, penX + 12, penY + 12, 8, 8) == 1) {
      DogMode = kDogThrown;
      DogDirection = 32;
      if (SoundOn == 1) kvn::PlaySound(kvn::TruncateToInt32(kSoundPenguin), 0, 1);
    }
  }
}

void MoveDog() {
  if (DogMode == kDogStanding) {
    MoveStandingDog();
  } else if (DogMode == kDogWalking) {
    MoveWalkingDog();
  } else if (DogMode == kDogThrown) {
    MoveThrownDog();
  }
}

void MovePenguins() {
  for (double i = 0; i < PenguinCount; ++i) {
    PenguinClock += 1;
    if (PenguinClock >= 600) {
      PenguinTargetX(i) = PenguinHomeX(i);
      PenguinTargetY(i) = PenguinHomeY(i);
    } else {
      PenguinTargetX(i) = DogCellX;
      PenguinTargetY(i) = DogCellY;
    }
    if (PenguinClock >= 1200) PenguinClock = 0;
    if (PenguinActive(i) == kPenguinWalking) {
      MoveWalkingPenguin(i);
    } else if (PenguinActive(i) == kPenguinEating) {
      FeedEatingPenguin(i);
    }
  }
}

void PaintLevelComplete() {
  RedBand();
  kvn::PrintText("COMPLETE", 320 - 8 * 8, 224, 0);
  const kvn::RtString bonus = kvn::RtString("FISH BONUS=") + FishLeft + "x1000";
  kvn::PrintText(bonus, 320 - 8.0 * bonus.length, 240, 0);
}

void PlayFrame() {
  HandleQuitPauseAndSoundKeys();
  ReadMoveKeys();
  QueueDirection();
  DropFish();
  DogContacts();
  MoveDog();
  MovePenguins();
  RenderGame();
  if (LevelComplete == 1) {
    PaintLevelComplete();
    for (int frame = 0; frame < 60; ++frame) kvn::PresentFrame();
  }
  kvn::PresentFrame();
  if (LevelComplete == 1) {
    GameState = kStateLevelSetUp;
    Level += 1;
    LevelComplete = 0;
    InitBones();
  }
}

double MainGame() {
  do {
    PlayFrame();
  } while (GameState == kStatePlaying);
  return 0;
}

}  // namespace zorvik
