// Setting up a level: the 32 bones of a level (InitBones) and every attempt's dog, fish and
// penguins with the two-second "LEVEL" banner (NewGameInit).
#pragma once

namespace zorvik {

double InitBones();
double NewGameInit();

// NewGameInit without its picture: dog, fish, penguin count and penguin places.
void PlaceDogFishAndPenguins();
// The banner over the play field: red band, "LEVEL n" and "WOOF!".
void PaintLevelBanner();

// Whether the map has floor enough for the placement loops: 32 free cells besides the dog's start
// cell for the bones, 32 outside the start square for the penguins.
bool MapHasRoomForLevel();

}  // namespace zorvik
