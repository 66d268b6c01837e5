// The sound engine and its slots: opening the output, loading WAV files into slots whose buffers
// share one sample block, playing them with the volume curve in hundredths of a decibel and the
// pan range, stopping, and the free-slot search.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "runtime/audio/media_file.h"
#include "runtime/audio/sound_engine.h"
#include "runtime/audio/wav_reader.h"
#include "runtime/base/log.h"
#include "runtime/base/run_state_slot.h"
#include "runtime/platform/platform.h"
#include "runtime/values/error_state.h"
#include "runtime/values/rt_math.h"

namespace kvn {
namespace {

// -100 dB, a gain of 10^-5: the floor both for volume 0 and for the side that the pan lowers.
constexpr int kSilentCentibels = -10000;
// Channels are slot × 256 + buffer, so every valid channel lies below 4096 × 256.
constexpr int32_t kChannelLimit = kSoundSlotCount * 256;

// Runs in the output callback, with the mixer that InitSound passed to OpenAudio as user.
void MixCallback(void* user, int16_t* frames, int frameCount) { static_cast<Mixer*>(user)->Mix(frames, frameCount); }

// False before InitSound and after ReleaseSound, as well as for slots outside 0 to 4095.
bool SlotInTable(int32_t slot) { return slot >= 0 && slot < kSoundSlotCount && Sound().created; }

// The sound library's own complaints (no sound card, say) go to the log in one line, a driver
// problem being no business of the player's.
void LogSoundLibraryMessages() {
  const std::string said = platform::TakeSoundLibraryMessages();
  if (!said.empty()) WriteLogF("Sound library: %s\n", said.c_str());
}

// Stops and rewinds every buffer of the slot and lets go of its samples.
void ReleaseSoundSlot(SoundSlot& slot) {
  platform::LockAudio();
  for (Voice& buffer : slot.buffers) {
    Sound().mixer.Stop(&buffer, true);
    // Resetting the voice drops its shared sample handle and restores the default gains and
    // rewindAtEnd.
    buffer = Voice();
  }
  platform::UnlockAudio();
  slot.bufferCount = 0;
  slot.nextBuffer = 0;
}

SampleHandle ReadSoundSamples(const char* name) {
  std::vector<uint8_t> bytes;
  WavSound wav;
  // A file that is missing, unreadable or not a supported PCM WAV gives null; LoadSound reports
  // all of these as a missing file.
  if (!ReadSoundFile(name, &bytes) || !ReadWav(bytes.data(), bytes.size(), &wav)) return nullptr;
  auto samples = std::make_shared<SampleData>();
  if (!ConvertToOutput(wav.data, wav.frames, wav.format, samples.get())) return nullptr;
  return samples;
}

// Attenuation of a volume in percent: silent at 0, else 2000 × log10(percent / 100).
int VolumeCentibels(int percent) {
  // After PlaySound's clamp the percent is 1 to 100, giving -4000 to 0; 50 gives -602, since 2000
  // × log10(0.5) = -602.06 truncated.
  if (percent <= 0) return kSilentCentibels;
  return TruncateToInt32(2000.0 * std::log10(percent / 100.0));
}

}  // namespace

namespace {

// Sound() returns whichever engine UseSoundEngine last attached to this run-state slot.
RunStateSlot<SoundEngine> slot;

}  // namespace

SoundEngine& Sound() { return slot.Get(); }

void UseSoundEngine(SoundEngine* run) {
  // The swap happens under the output lock, so MixOutput never reads Sound() in the middle of it.
  platform::LockAudio();
  slot.Use(run);
  platform::UnlockAudio();
}

void MixOutput(int16_t* frames, int frameCount) {
  platform::LockAudio();
  Sound().mixer.Mix(frames, frameCount);
  platform::UnlockAudio();
}

void InitSound() {
  // Initialising again first releases an engine that was already created, stopping its music and
  // closing its output.
  ReleaseSound();
  SoundEngine& engine = Sound();
  engine.slots.Clear();
  engine.music.rewindAtEnd = false;
  engine.created = true;
  // If the output fails to open, created is still true but output is false: loads then fail as
  // missing files, and the slots cannot play.
  engine.output = platform::OpenAudio(kOutputRate, MixCallback, &engine.mixer);
  LogSoundLibraryMessages();
}

void ReleaseSound() {
  SoundEngine& engine = Sound();
  if (!engine.created) return;
  StopMusic();
  platform::CloseAudio();
  LogSoundLibraryMessages();
  // The active list, which points into slot voices, is emptied before the slots holding those
  // voices are cleared.
  engine.mixer.StopAll();
  engine.slots.Clear();
  engine.music = Voice();
  engine.created = false;
  engine.output = false;
}

void LoadSound(const RtString& file, int32_t slot, int32_t buffers) {
  ClearLastError();
  // The range is checked before the engine, so an out-of-range slot reports its error even before
  // start-up.
  if (slot < 0 || slot >= kSoundSlotCount) {
    SetLastError(kErrorOutOfMemory);
    return;
  }
  SoundEngine& engine = Sound();
  if (!engine.created) {
    SetLastError(kErrorNoSuchFile);
    return;
  }
  SoundSlot& target = engine.slots[static_cast<size_t>(slot)];
  // The old contents are released even when the new file then fails, which leaves the slot empty.
  ReleaseSoundSlot(target);
  // Records whether the output was open at load time; PlaySound refuses slots loaded without it.
  target.engine = engine.output;
  const SampleHandle samples = engine.output ? ReadSoundSamples(file.c_str()) : nullptr;
  if (samples == nullptr) {
    target.fileName.clear();
    SetLastError(kErrorNoSuchFile);
    return;
  }
  // buffers 0 becomes 1, and 9 becomes 4.
  target.bufferCount = std::clamp(buffers, 1, kSoundBuffersMax);
  target.fileName = file.c_str();
  for (int i = 0; i < target.bufferCount; ++i) target.buffers[i].data = samples;
}

int32_t PlaySound(int32_t slot, double pan, double volume) {
  if (slot < 0 || slot >= kSoundSlotCount) {
    SetLastError(kErrorOutOfMemory);
    return -1;
  }
  // Before start-up this returns -1 without setting an error.
  if (!SlotInTable(slot)) return -1;
  const double panLimited = std::isnan(pan) ? 0.0 : std::clamp(pan, -1.0, 1.0);
  // Truncated to whole percent: 0.579 gives 57, negative volumes give 0, and volumes above 1 give
  // 100.
  const int percent = std::clamp(TruncateToInt32(volume * 100), 0, 100);
  SoundSlot& target = Sound().slots[static_cast<size_t>(slot)];
  if (target.bufferCount == 0 || !target.engine) return -1;

  platform::PumpAudio();
  platform::LockAudio();
  Mixer& mixer = Sound().mixer;
  // nextBuffer is the buffer started last; if it has finished, it is used again.
  Voice* buffer = &target.buffers[target.nextBuffer];
  if (buffer->playing) {
    // A one-buffer slot that is still playing refuses the new play instead of cutting the sound.
    if (target.bufferCount == 1) {
      platform::UnlockAudio();
      return -1;
    }
    // With 3 buffers and buffer 1 still playing, buffer 2 is tried. If it is playing too, it is
    // rewound and reused, so when all buffers are busy the one after the last started is cut.
    target.nextBuffer = (target.nextBuffer + 1) % target.bufferCount;
    buffer = &target.buffers[target.nextBuffer];
    if (buffer->playing) mixer.Stop(buffer, true);  // the oldest sound is cut
  }
  const int attenuation = VolumeCentibels(percent);
  const int panCentibels = TruncateToInt32(panLimited * 10000);
  // A pan lowers only the opposite side. With volume 0.5 and pan 0.06, the left side gets -602 -
  // 600 = -1202 and the right side -602; the floor is -10000.
  buffer->gainLeft = GainFromCentibels(std::max(attenuation - std::max(panCentibels, 0), kSilentCentibels));
  buffer->gainRight = GainFromCentibels(std::max(attenuation - std::max(-panCentibels, 0), kSilentCentibels));
  mixer.Start(buffer);
  platform::UnlockAudio();
  // Slot 3, buffer 2 gives channel 770.
  return target.nextBuffer + slot * 256;
}

void StopSound(int32_t channel) {
  // Channels beyond the slot table name no buffer: they are ignored like negative ones.
  if (channel < 0 || channel >= kChannelLimit || !SlotInTable(channel >> 8)) return;
  // The slot is channel >> 8 and the buffer is channel & 255.
  SoundSlot& target = Sound().slots[static_cast<size_t>(channel >> 8)];
  const int index = channel & 255;
  platform::LockAudio();
  for (int i = 0; i < target.bufferCount; ++i)
    if (index >= target.bufferCount || i == index) Sound().mixer.Stop(&target.buffers[i], true);
  platform::UnlockAudio();
}

bool IsSoundPlaying(int32_t channel) {
  if (channel < 0 || channel >= kChannelLimit) {
    SetLastError(kErrorOutOfMemory);
    return false;
  }
  // Before start-up this is false, without an error.
  if (!SlotInTable(channel >> 8)) return false;
  const SoundSlot& target = Sound().slots.Peek(static_cast<size_t>(channel >> 8));
  const int index = channel & 255;
  // A buffer past the slot's count reads as not playing, without an error.
  if (index >= target.bufferCount) return false;
  platform::PumpAudio();
  platform::LockAudio();
  const bool playing = target.buffers[index].playing;
  platform::UnlockAudio();
  return playing;
}

void StopAllSounds() {
  SoundEngine& engine = Sound();
  platform::LockAudio();
  engine.slots.ForEachMade([&](size_t, SoundSlot& slot) {
    for (int i = 0; i < slot.bufferCount; ++i) engine.mixer.Stop(&slot.buffers[i], true);
  });
  platform::UnlockAudio();
}

int32_t GetFreeSoundSlot() {
  const SoundEngine& engine = Sound();
  if (engine.created) {
    // The search runs from 4095 downwards, so the highest empty slot is returned; a slot whose
    // load failed counts as empty.
    for (int32_t slot = kSoundSlotCount - 1; slot >= 0; --slot)
      if (engine.slots.Peek(static_cast<size_t>(slot)).bufferCount == 0) return slot;
  }
  // Also reached before start-up, when no slot is searched.
  SetLastError(kErrorOutOfMemory);
  return -1;
}

}  // namespace kvn
