// Shared by the frame benchmarks: the process's processor time (every thread: the software renderer
// draws on threads of its own) and the busiest play of the game, 32 penguins at level 29 on the
// delivered map, stepped one frame at a time as the play loop does.
#pragma once

#include <time.h>

#include "game/game_state.h"
#include "game/gameplay.h"
#include "game/level_setup.h"
#include "game/rendering.h"
#include "runtime/values/rt_math.h"

namespace bench {

inline double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline void SetUpBusiestLevel() {
  zorvik::PlayerScore = 0;
  zorvik::Level = 29;
  zorvik::Lives = 2;
  zorvik::SoundOn = 0;
  zorvik::InitBones();
  zorvik::PlaceDogFishAndPenguins();
}

// The body of the play loop without its frame wait: keys, every update step and the picture. The
// dog is sent a new way every 16 frames; a finished attempt or level starts again.
inline void PlayBusiestFrame(int frame) {
  using namespace zorvik;
  if (frame % 16 == 0) QueuedDirection = kvn::RandomInt(3);
  ReadMoveKeys();
  DropFish();
  DogContacts();
  MoveDog();
  MovePenguins();
  RenderGame();
  if (GameState != kStatePlaying || LevelComplete == 1) {
    LevelComplete = 0;
    SetUpBusiestLevel();
  }
}

}  // namespace bench
