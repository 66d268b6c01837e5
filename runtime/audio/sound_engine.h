// The sound engine's state shared by the sound-slot and music files of this folder, and the mixer
// entry the output calls; tests reach the mixed output through MixOutput.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/audio/audio_lifecycle.h"
#include "runtime/audio/mixer.h"
#include "runtime/base/sparse_table.h"

namespace kvn {

struct SoundSlot {
  int32_t bufferCount = 0;  // 0: empty
  int32_t nextBuffer = 0;   // the buffer the next play tries first
  std::string fileName;
  bool engine = false;              // false: the slot cannot play
  Voice buffers[kSoundBuffersMax];  // buffer 0 holds the loaded data, the others share it
};

// The piece of music of the sound engine's music voice.
struct MusicState {
  bool open = false;  // a piece is current (even one that could not be decoded)
  std::string file;
  double lengthMs = 0;
  double loopTime = 0;  // 0: no loop; > 0: timer value of the next restart; < 0: paused, negated
  double pauseStart = 0;
  double volumeMemo = -1.0;
  bool paused = false;  // playback held by PauseMusic
};

// The sound engine of one run, with its music; the run context holds it.
struct SoundEngine {
  bool created = false;
  bool output = false;  // the output is open (a device, or the clock-driven mixer)
  Mixer mixer;
  // Slots are made a page at a time as programs load into them; most of the 4096 stay empty.
  SparseTable<SoundSlot, kSoundSlotCount, 64> slots;
  Voice music;
  MusicState piece;
  MusicResumeReport resumeReport = nullptr;
};

// The sound engine of the run under way (see RunStateSlot); the run context attaches its own.
SoundEngine& Sound();
// Attaches the run's engine, or detaches it (null), while the output takes no samples.
void UseSoundEngine(SoundEngine* run);

// Fills frames of output from the mixer, as the output does.
void MixOutput(int16_t* frames, int frameCount);

}  // namespace kvn
