// The characters and items: the dog and penguin walk sheets (rows right, down, up of 32 by
// 32 frames; the game mirrors the right row for left), the bone and the fish (16 by 16).
#pragma once

#include "tools/media/canvas.h"

namespace mediagen {

constexpr int kDogFrames = 6;
constexpr int kPenguinFrames = 4;

Surface DrawDogSheet();      // 192 by 96
Surface DrawPenguinSheet();  // 128 by 96
Surface DrawBone();          // 16 by 16
Surface DrawFish();          // 16 by 16
Surface DrawIcon(int size);  // the program icon, size by size

}  // namespace mediagen
