/// Audio: sound effects in 4096 slots of one to four buffers each, and one piece of music at a time,
/// all mixed into one output of 22050 Hz, 16-bit stereo.
///
/// PlaySound's pan runs from -1 (left) through 0 (centre) to 1 (right); beyond that it is limited. A
/// pan p lowers the other side by |p| × 100 dB, so 0.06 lowers it by 6 dB and 0.5 all but silences
/// it. Its volume runs from 0 (silent) to 1 (as recorded) in steps of 0.01 (truncated; beyond
/// that it is limited), at 20 × log10(volume) dB: 0.5 plays 6 dB lower, 0.1 20 dB lower.
/// SetMusicVolume scales the music by the volume in steps of 0.001: 1 as recorded, 0 or less silent.
#pragma once

#include <cstdint>

#include "runtime/values/values.h"

namespace kvn {

/// The number of sound slots (0 to 4095).
constexpr int32_t kSoundSlotCount = 4096;
/// The most buffers a sound slot plays from at once.
constexpr int32_t kSoundBuffersMax = 4;

// ---- Sound effects -----------------------------------------------------------------------------

// Loads a PCM WAV file into the slot with 1 to 4 buffers (buffers is limited to that range).
// LastError 7 for a slot outside 0 to 4095, 3 when the file cannot be found or read as a sound.
/// Loads a PCM WAV file into a slot with 1 to 4 buffers; LastError 7 for a slot outside 0 to 4095, 3 for a bad file.
void LoadSound(const RtString& file, int32_t slot, int32_t buffers);
// Plays the slot with pan -1 (left) to 1 (right) and volume 0 to 1; the result is the channel
// (slot × 256 + buffer), or -1 when nothing was started.
/// Plays a slot at a pan and volume: its channel (slot × 256 + buffer), or -1 (LastError 7 for a slot out of range).
int32_t PlaySound(int32_t slot, double pan, double volume);
/// Stops and rewinds a channel's buffer, or every buffer of its slot for a buffer number beyond them.
void StopSound(int32_t channel);
/// Whether the channel is playing; false (LastError 7 for a channel outside the slots) otherwise.
bool IsSoundPlaying(int32_t channel);
/// Stops every playing sound.
void StopAllSounds();
/// The highest empty sound slot, or -1 with LastError 7 when every slot is in use.
int32_t GetFreeSoundSlot();

// ---- Music -------------------------------------------------------------------------------------

// Stops the current piece and plays the file (MP3 or WAV); with loop it restarts every
// max(length, 500 ms). LastError 3 when the file is not found; a file that cannot be decoded plays
// nothing. Opening a piece while the window has the focus counts as the program being resumed.
/// Plays a piece of music (MP3 or WAV), looping when loop != 0; LastError 3 when the file is not found.
void PlayMusic(const RtString& file, int32_t loop);
/// Stops the current piece of music.
void StopMusic();
/// Sets the music volume, 1 (sent as 1000) being normal.
void SetMusicVolume(double volume);
/// Whether a piece of music is playing (a looping one while its loop time runs).
bool MusicIsRunning();
/// Pauses (pause != 0) or resumes the current piece of music.
void PauseMusic(int32_t pause);
/// Seeks the current piece of music to its start.
void RestartMusic();

}  // namespace kvn
