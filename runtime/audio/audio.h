/// Audio: sound effects in 4096 slots of one to four buffers each, and one piece of music at a time,
/// all mixed into one output of 22050 Hz, 16-bit stereo.
#pragma once

#include <cstdint>

#include "runtime/values/values.h"

namespace kvn {

constexpr int32_t kSoundSlotCount = 4096;
constexpr int32_t kSoundBuffersMax = 4;

// ---- Sound effects -----------------------------------------------------------------------------

// Loads a PCM WAV file into the slot with 1 to 4 buffers (buffers is limited to that range).
// LastError 7 for a slot outside 0 to 4095, 3 when the file cannot be found or read as a sound.
void LoadSound(const RtString& file, int32_t slot, int32_t buffers);
// Plays the slot with pan -1 (left) to 1 (right) and volume 0 to 1; the result is the channel
// (slot × 256 + buffer), or -1 when nothing was started.
int32_t PlaySound(int32_t slot, double pan, double volume);
// Stops and rewinds the channel's buffer; a buffer number beyond the slot's stops all of them.
void StopSound(int32_t channel);
bool IsSoundPlaying(int32_t channel);
void StopAllSounds();
// The highest empty slot, or -1 with LastError 7 when every slot is in use.
int32_t GetFreeSoundSlot();

// ---- Music -------------------------------------------------------------------------------------

// Stops the current piece and plays the file (MP3 or WAV); with loop it restarts every
// max(length, 500 ms). LastError 3 when the file is not found; a file that cannot be decoded plays
// nothing. Opening a piece while the window has the focus reports a resume (below).
void PlayMusic(const RtString& file, int32_t loop);
// Stops the current piece.
void StopMusic();
// Volume on the scale where 1 (sent as 1000) is normal.
void SetMusicVolume(double volume);
// True while a looping piece runs its loop time, or while a piece has not reached its end.
bool MusicIsRunning();
// Pauses (pause != 0) or resumes the piece; a pause moves the next loop restart back by its length.
void PauseMusic(int32_t pause);
// Seeks the piece to its start.
void RestartMusic();

}  // namespace kvn
