// Shared by the frame benchmarks: the process's processor time (every thread: the software renderer
// draws on threads of its own) and anonymous resident memory, and the busiest play of the game, 32
// penguins at level 29 on the delivered map, stepped one frame at a time as the play loop does.
#pragma once

#include <time.h>

#include <cstdio>
#include <cstring>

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

// User and system processor time of the whole process (every thread) in clock ticks, as LÖVE's
// scene in bench/peer_frame.sh reads them too.
inline void ProcessTicks(long* user, long* system) {
  *user = *system = 0;
  FILE* file = std::fopen("/proc/self/stat", "r");
  if (file == nullptr) return;
  char text[1024] = {};
  const size_t size = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[size] = '\0';
  const char* fields = std::strrchr(text, ')');  // the command name may hold spaces
  if (fields == nullptr) return;
  // After ") " come field 3 (state) onwards; utime and stime are fields 14 and 15.
  std::sscanf(fields + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", user, system);
}

inline long RssAnonKb() {
  FILE* file = std::fopen("/proc/self/status", "r");
  if (file == nullptr) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::sscanf(line, "RssAnon: %ld", &kb) == 1) break;
  }
  std::fclose(file);
  return kb;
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
