// One piece of music at a time, decoded whole and mixed with the sounds. Looping is the runtime's
// own: the frame present restarts the piece every max(length, 500 ms), and a pause moves that time
// back by the pause's length.
#include <algorithm>
#include <string>

#include "runtime/audio/audio_lifecycle.h"
#include "runtime/audio/media_file.h"
#include "runtime/audio/music_decoder.h"
#include "runtime/audio/sound_engine.h"
#include "runtime/base/clock.h"
#include "runtime/platform/platform.h"
#include "runtime/values/error_state.h"
#include "runtime/values/rt_math.h"

namespace kvn {
namespace {

constexpr double kShortestLoopMs = 500;
constexpr size_t kMusicFileNameMax = 1023;  // the name's room of 1024 bytes holds its terminator

struct MusicState {
  bool open = false;  // a piece is current (even one that could not be decoded)
  std::string file;
  double lengthMs = 0;
  double loopTime = 0;  // 0: no loop; > 0: timer value of the next restart; < 0: paused, negated
  double pauseStart = 0;
  double volumeMemo = -1.0;
  bool paused = false;  // playback held by PauseMusic
};

MusicState music;
MusicResumeReport resumeReport = nullptr;

double LoopLengthMs() { return std::max(music.lengthMs, kShortestLoopMs); }

void SetPlaybackVolume(double volume) {
  const float gain = static_cast<float>(std::max(TruncateToInt32(volume * 1000), 0)) / 1000.0f;
  platform::LockAudio();
  Sound().music.gainLeft = gain;
  Sound().music.gainRight = gain;
  platform::UnlockAudio();
}

// Plays the piece from its start.
void StartFromBeginning() {
  platform::LockAudio();
  Voice& voice = Sound().music;
  voice.position = 0;
  if (Sound().created) Sound().mixer.Start(&voice);
  platform::UnlockAudio();
  music.paused = false;
}

}  // namespace

void PlayMusic(const RtString& file, int32_t loop) {
  ClearLastError();
  StopMusic();
  std::vector<uint8_t> bytes;
  if (file.length > kMusicFileNameMax || !ReadMusicFile(file.c_str(), &bytes)) {
    SetLastError(kErrorNoSuchFile);
    return;
  }
  music.open = true;
  music.file = file.c_str();
  const SampleHandle samples = DecodeMusic(bytes.data(), bytes.size());
  music.lengthMs = samples != nullptr ? static_cast<double>(samples->Frames()) * 1000.0 / kOutputRate : 0.0;
  music.loopTime = loop != 0 ? TimerMs() + LoopLengthMs() : 0;

  platform::LockAudio();
  Sound().music.data = samples;
  platform::UnlockAudio();
  StartFromBeginning();
  music.volumeMemo = 1.0;
  SetPlaybackVolume(1.0);
  // Only while the window really has the focus: a player who switched away stays paused.
  if (resumeReport != nullptr && platform::WindowHasFocus()) resumeReport();
}

void SetMusicResumeReport(MusicResumeReport report) { resumeReport = report; }

void StopMusic() {
  music.volumeMemo = -1.0;
  music.loopTime = 0;
  platform::LockAudio();
  Sound().mixer.Stop(&Sound().music, true);
  Sound().music.data = nullptr;
  platform::UnlockAudio();
  music.open = false;
  music.paused = false;
  music.lengthMs = 0;
}

void SetMusicVolume(double volume) {
  if (volume == music.volumeMemo) return;
  music.volumeMemo = volume;
  if (music.open) SetPlaybackVolume(volume);
}

bool MusicIsRunning() {
  if (!music.open) return false;
  if (music.loopTime > 0) return true;
  platform::PumpAudio();
  platform::LockAudio();
  const Voice& voice = Sound().music;
  const bool beforeEnd = voice.data != nullptr && voice.position < voice.data->Frames();
  platform::UnlockAudio();
  return beforeEnd;
}

void PauseMusic(int32_t pause) {
  if (!music.open) return;
  if (pause != 0) {
    if (music.loopTime > 0) {
      music.pauseStart = TimerMs();
      music.loopTime = -music.loopTime;
    }
    platform::PumpAudio();
    platform::LockAudio();
    if (Sound().music.playing) {
      Sound().mixer.Stop(&Sound().music, false);
      music.paused = true;
    }
    platform::UnlockAudio();
    return;
  }
  if (music.loopTime < 0) music.loopTime = -music.loopTime + (TimerMs() - music.pauseStart);
  if (music.paused) {
    platform::LockAudio();
    if (Sound().created) Sound().mixer.Start(&Sound().music);
    platform::UnlockAudio();
    music.paused = false;
  }
}

void RestartMusic() {
  if (!music.open) return;
  platform::LockAudio();
  Sound().music.position = 0;
  platform::UnlockAudio();
}

void MusicLoopCheck() {
  if (music.loopTime <= 0) return;
  const double now = TimerMs();
  if (now < music.loopTime) return;
  music.loopTime = now + LoopLengthMs();
  StartFromBeginning();
}

}  // namespace kvn
