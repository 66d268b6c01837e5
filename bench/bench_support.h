// Shared by the frame benchmarks: the process's processor time (every thread: the software renderer
// draws on threads of its own) and anonymous resident memory, the figures bench/peer_frame.sh reads,
// the game started as its program does, and the busiest play of the game, 32 penguins at level 29 on
// the delivered map, stepped one frame at a time as the play loop does.
#pragma once

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/gameplay.h"
#include "game/level_setup.h"
#include "game/program.h"
#include "game/rendering.h"
#include "runtime/app/engine.h"
#include "runtime/app/entry.h"
#include "runtime/platform/platform.h"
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

// The figures bench/peer_frame.sh reads, gathered a frame at a time: a line at the first frame, the
// anonymous resident memory at a fixed frame, and the processor time and deadline errors of the
// frames after a warm-up.
class FrameFigures {
 public:
  static constexpr int kWarmUpFrames = 30;  // not measured: textures settle, the schedule starts
  static constexpr int kMemoryFrame = 60;   // counted from the first frame of the screen

  void Record(int frame, double deadlineErrorMs) {
    if (frame == 0) std::printf("first-frame\n");  // the script notes the time it reads this
    if (frame == kMemoryFrame) std::printf("rss-anon-kb %ld\n", RssAnonKb());
    if (frame == kWarmUpFrames - 1) ProcessTicks(&userStart_, &systemStart_);
    if (frame >= kWarmUpFrames) errors_.push_back(std::fabs(deadlineErrorMs));
    std::fflush(stdout);
  }

  void Print() const {
    long userEnd = 0, systemEnd = 0;
    ProcessTicks(&userEnd, &systemEnd);
    const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::printf("cpu-seconds %zu %.3f %.3f\n", errors_.size(), static_cast<double>(userEnd - userStart_) * tick,
                static_cast<double>(systemEnd - systemStart_) * tick);
    std::printf("deadline-errors-ms");
    for (const double error : errors_) std::printf(" %.3f", error);
    std::printf("\n");
    std::fflush(stdout);
  }

 private:
  std::vector<double> errors_;
  long userStart_ = 0, systemStart_ = 0;
};

// The game's program up to its title: the runtime's start-up with the game's settings, then the
// game's own start-up, with the hiscore server pointed at a port where nothing answers. The process
// is run from the build folder's bench/, beside which the game's Media folder is. False, said on
// standard error, when there is no window.
inline bool StartGame(char* programName) {
  setenv("ZORVIK_HISCORE_HOST", "127.0.0.1", 1);
  setenv("ZORVIK_HISCORE_PORT", "9", 1);  // discard port: nothing answers on the loopback interface
  char* args[] = {programName, nullptr};
  if (!kvn::platform::InitProcess(1, args)) return false;
  zorvik::SetProjectSettings();
  kvn::RuntimeStartup(1, "AORB09_Zorvik");
  if (kvn::Engine() == nullptr || kvn::Engine()->window == nullptr) {
    std::fprintf(stderr, "no window\n");
    return false;
  }
  if (chdir((kvn::ExecutableFolder() + "/..").c_str()) != 0) return false;
  zorvik::StartUp();
  return true;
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
