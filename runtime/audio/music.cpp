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

MusicState& Piece() { return Sound().piece; }

// A 200 ms piece therefore restarts every 500 ms, and a 3000 ms piece every 3000 ms.
double LoopLengthMs() { return std::max(Piece().lengthMs, kShortestLoopMs); }

void SetPlaybackVolume(double volume) {
  // The volume is truncated to thousandths: 0.5 gives gain 0.5, 0.0004 gives 0, and negative
  // volumes give 0.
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
  // Without a created engine only the position is reset; the voice is not handed to the mixer.
  if (Sound().created) Sound().mixer.Start(&voice);
  platform::UnlockAudio();
  Piece().paused = false;
}

}  // namespace

void PlayMusic(const RtString& file, int32_t loop) {
  ClearLastError();
  // The old piece stops before the new file is read, so a failed open leaves no music playing.
  StopMusic();
  std::vector<uint8_t> bytes;
  // Names longer than 1023 bytes fail as not found without any lookup.
  if (file.length > kMusicFileNameMax || !ReadMusicFile(file.c_str(), &bytes)) {
    SetLastError(kErrorNoSuchFile);
    return;
  }
  // The piece counts as open even when DecodeMusic returns null; lengthMs is then 0, and a looping
  // piece restarts every 500 ms with nothing to play.
  Piece().open = true;
  Piece().file = file.c_str();
  const SampleHandle samples = DecodeMusic(bytes.data(), bytes.size());
  Piece().lengthMs = samples != nullptr ? static_cast<double>(samples->Frames()) * 1000.0 / kOutputRate : 0.0;
  Piece().loopTime = loop != 0 ? TimerMs() + LoopLengthMs() : 0;

  platform::LockAudio();
  Sound().music.data = samples;
  platform::UnlockAudio();
  StartFromBeginning();
  // Storing 1 makes a following SetMusicVolume(1) a no-op, because the value has not changed.
  Piece().volumeMemo = 1.0;
  SetPlaybackVolume(1.0);
  // Only while the window really has the focus: a player who switched away stays paused.
  if (Sound().resumeReport != nullptr && platform::WindowHasFocus()) Sound().resumeReport();
}

void SetMusicResumeReport(MusicResumeReport report) { Sound().resumeReport = report; }

void StopMusic() {
  // With -1 in the memo, the next SetMusicVolume with any other value is stored.
  Piece().volumeMemo = -1.0;
  Piece().loopTime = 0;
  platform::LockAudio();
  Sound().mixer.Stop(&Sound().music, true);
  Sound().music.data = nullptr;
  platform::UnlockAudio();
  Piece().open = false;
  Piece().paused = false;
  Piece().lengthMs = 0;
}

void SetMusicVolume(double volume) {
  // A volume set while no piece is open is only remembered, and PlayMusic later resets both the
  // memo and the gain to 1.
  if (volume == Piece().volumeMemo) return;
  Piece().volumeMemo = volume;
  if (Piece().open) SetPlaybackVolume(volume);
}

bool MusicIsRunning() {
  if (!Piece().open) return false;
  // A looping piece counts as running while its loop is armed, even after its audio has ended and
  // before the next restart.
  if (Piece().loopTime > 0) return true;
  platform::PumpAudio();
  platform::LockAudio();
  const Voice& voice = Sound().music;
  // The music voice does not rewind at its end, so a position at Frames means the piece has
  // finished.
  const bool beforeEnd = voice.data != nullptr && voice.position < voice.data->Frames();
  platform::UnlockAudio();
  return beforeEnd;
}

void PauseMusic(int32_t pause) {
  if (!Piece().open) return;
  if (pause != 0) {
    if (Piece().loopTime > 0) {
      Piece().pauseStart = TimerMs();
      // The deadline is negated while paused, and MusicLoopCheck skips values of 0 or less.
      Piece().loopTime = -Piece().loopTime;
    }
    platform::PumpAudio();
    platform::LockAudio();
    if (Sound().music.playing) {
      Sound().mixer.Stop(&Sound().music, false);
      Piece().paused = true;
    }
    platform::UnlockAudio();
    return;
  }
  // Resuming moves the deadline back by the length of the pause: a deadline of 10000 paused at
  // 8000 and resumed at 9500 becomes 11500.
  if (Piece().loopTime < 0) Piece().loopTime = -Piece().loopTime + (TimerMs() - Piece().pauseStart);
  // Only a voice that PauseMusic actually stopped is restarted, so a piece that had already ended
  // stays ended.
  if (Piece().paused) {
    platform::LockAudio();
    if (Sound().created) Sound().mixer.Start(&Sound().music);
    platform::UnlockAudio();
    Piece().paused = false;
  }
}

void RestartMusic() {
  if (!Piece().open) return;
  platform::LockAudio();
  // Only the position is reset: a finished piece is not restarted, and a paused one stays paused.
  Sound().music.position = 0;
  platform::UnlockAudio();
}

void MusicLoopCheck() {
  if (Piece().loopTime <= 0) return;
  const double now = TimerMs();
  if (now < Piece().loopTime) return;
  // The next deadline counts from now, not from the old deadline, so a late frame also delays
  // every later restart.
  Piece().loopTime = now + LoopLengthMs();
  StartFromBeginning();
}

}  // namespace kvn
