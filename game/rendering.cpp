// RenderGame: the play screen drawn from the globals, back to front, with the sprite sheets'
// frame layout (32 × 32 frames, one row per direction, the left row mirrored from the right one).
#include "game/rendering.h"

#include "game/game_state.h"
#include "runtime/gfx/gfx.h"
#include "runtime/values/values.h"

namespace zorvik {

void TexturedQuad(double sprite, double x0, double y0, double x1, double y1, double s0, double t0, double s1, double t1,
                  double colour) {
  // Each corner takes the matching texture corner, so swapping s0 and s1 mirrors the picture
  // horizontally.
  kvn::BeginPolygon(sprite, 0);
  kvn::AddPolygonVertex(x0, y0, s0, t0, colour);
  kvn::AddPolygonVertex(x0, y1, s0, t1, colour);
  kvn::AddPolygonVertex(x1, y1, s1, t1, colour);
  kvn::AddPolygonVertex(x1, y0, s1, t0, colour);
  kvn::EndPolygon();
}

void ColourQuad(double x0, double y0, double x1, double y1, double colour) {
  // The untextured sprite is sampled at the single point (1, 1), so only the colour shows.
  TexturedQuad(kSpriteUntextured, x0, y0, x1, y1, 1, 1, 1, 1, colour);
}

void HalfTransparentQuad(double x0, double y0, double x1, double y1, double colour) {
  // Alpha mode is set back to 0 right after, so that only this quad gets the half-transparent
  // mode.
  kvn::SetAlphaMode(-0.5);
  ColourQuad(x0, y0, x1, y1, colour);
  kvn::SetAlphaMode(0);
}

// The band spans y 208 to 272, behind banner text printed at y 224 and 240.
void RedBand() { HalfTransparentQuad(0, 208, 640, 272, kRed); }

namespace {

// Frame f of a dog or penguin sheet facing the direction, drawn into the square (x, y, size).
void FigureQuad(double sprite, double direction, double frame, double x, double y, double size) {
  // The frame picks the 32-pixel column: frame 2 gives s 64 to 96. The rows are right 0 to 32,
  // down 32 to 64 and up 64 to 96. Left reuses the right row with s swapped. Any other direction
  // value draws nothing.
  const double left = 32 * frame;
  const double right = left + 32;
  if (direction == kRight) {
    TexturedQuad(sprite, x, y, x + size, y + size, left, 0, right, 32, kWhite);
  } else if (direction == kDown) {
    TexturedQuad(sprite, x, y, x + size, y + size, left, 32, right, 64, kWhite);
  } else if (direction == kUp) {
    TexturedQuad(sprite, x, y, x + size, y + size, left, 64, right, 96, kWhite);
  } else if (direction == kLeft) {
    TexturedQuad(sprite, x, y, x + size, y + size, right, 0, left, 32, kWhite);
  }
}

void DrawPenguins() {
  for (double i = 0; i < PenguinCount; ++i) {
    const double penX = 32 * PenguinCellX(i) + PenguinOffsetX(i);
    const double penY = 32 * PenguinCellY(i) + PenguinOffsetY(i);
    if (PenguinActive(i) == kPenguinWalking) {
      FigureQuad(kSpritePenguin, PenguinDirection(i), PenguinFrame(i), penX, penY, 32);
    } else if (PenguinActive(i) == kPenguinEating) {
      FigureQuad(kSpritePenguin, kDown, PenguinFrame(i), penX, penY, 32);
      // A fresh random offset each frame shifts the fish, which is drawn 16 pixels square at (8,
      // 4) inside the penguin's square. This overwrites the FishJitter globals for every eating
      // penguin.
      FishJitterX = kvn::RandomInt(2) - 1;
      FishJitterY = kvn::RandomInt(2) - 1;
      const double fishX = penX + 8 + FishJitterX;
      const double fishY = penY + 4 + FishJitterY;
      TexturedQuad(kSpriteFish, fishX, fishY, fishX + 16, fishY + 16, 0, 0, 16, 16, kWhite);
    }
  }
}

void DrawBonesAndFish() {
  for (double i = 0; i < 32; ++i) {
    if (BoneActive(i) != 1) continue;
    const double x = 32 * BoneCellX(i);
    const double y = 32 * BoneCellY(i);
    // The 16 by 16 bone is centred in its 32-pixel cell, from 8 to 24.
    TexturedQuad(kSpriteBone, x + 8, y + 8, x + 24, y + 24, 0, 0, 16, 16, kWhite);
  }
  HalfTransparentQuad(240, 24, 400, 56, kRed);
  for (double k = 1; k <= FishLeft; ++k) {
    // Carried fish are centred on x 320 inside the red band. With FishLeft 3, x is 272, 304 and
    // 336, spanning 272 to 368.
    const double x = 320 - 16 * FishLeft + 32 * (k - 1);
    TexturedQuad(kSpriteFish, x, 24, x + 32, 56, 0, 0, 16, 16, kWhite);
  }
  for (double j = 0; j < 3; ++j) {
    // Only dropped fish are drawn on the field, enlarged from 16 to 32 pixels.
    if (FishState(j) != kFishDropped) continue;
    TexturedQuad(kSpriteFish, FishX(j), FishY(j), FishX(j) + 32, FishY(j) + 32, 0, 0, 16, 16, kWhite);
  }
}

void DrawLives() {
  kvn::PrintText("LIVES", 280, 424, 0);
  HalfTransparentQuad(256, 440, 384, 472, kRed);
  // One life draws a dog at 304 (304 to 336), two lives draw dogs at 288 and 320, and other values
  // leave the band empty. These dogs copy the dog's direction and frame.
  if (Lives == 1) {
    FigureQuad(kSpriteDog, DogDirection, DogFrame, 304, 440, 32);
  } else if (Lives == 2) {
    FigureQuad(kSpriteDog, DogDirection, DogFrame, 288, 440, 32);
    FigureQuad(kSpriteDog, DogDirection, DogFrame, 320, 440, 32);
  }
}

void DrawDog() {
  const double dogX = 32 * DogCellX + DogOffsetX;
  const double dogY = 32 * DogCellY + DogOffsetY;
  if (DogMode == kDogStanding || DogMode == kDogWalking) {
    FigureQuad(kSpriteDog, DogDirection, DogFrame, dogX, dogY, 32);
  } else if (DogMode == kDogThrown) {
    // In thrown mode, DogDirection is used as the square's size, and the frame is taken from the
    // down row.
    FigureQuad(kSpriteDog, kDown, DogFrame, dogX, dogY, DogDirection);
  }
}

}  // namespace

double RenderGame() {
  kvn::SetLinearFiltering(0);
  // Drawing runs back to front: the field, penguins, bones and fish (only while playing), score,
  // lives, and the dog last on top.
  TexturedQuad(kSpritePlayField, 0, 0, 640, 480, 0, 0, 640, 480, kWhite);
  DrawPenguins();
  if (GameState == kStatePlaying) DrawBonesAndFish();
  const kvn::RtString score = kvn::RtString("SCORE ") + PlayerScore;
  // "SCORE 1500" has 10 characters, so x = 320 - 80 = 240.
  kvn::PrintText(score, 320 - 8.0 * score.length, 8, 0);
  DrawLives();
  DrawDog();
  if (PenguinClock < 600) kvn::PrintText(".", 624, 0, 0);
  return 0;
}

}  // namespace zorvik
