// The one audio output: an SDL device pulling frames from the runtime's mixer, or, without a device
// (or headless), the same mixer driven from the clock so that sounds still play out in time. What the
// sound library says while SDL starts it (without a sound card, lines of its own on standard error)
// is kept for the runtime's log instead.
#include <SDL.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/platform/os_internal.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/platform_state.h"

namespace kvn::platform {
namespace {

AudioOutput& TheOutput() { return State().audioOutput; }

// The sound library's messages (kept in PlatformState) are bounded.
constexpr size_t kMessagesMaxBytes = 2048;
constexpr size_t kDistinctMessagesMax = 64;

}  // namespace

void KeepSoundLibraryMessage(const std::string& message) {
  PlatformState& state = State();
  const std::lock_guard lock(state.soundMessagesLock);
  if (state.seenSoundMessages.size() >= kDistinctMessagesMax ||
      std::find(state.seenSoundMessages.begin(), state.seenSoundMessages.end(), message) !=
          state.seenSoundMessages.end())
    return;
  state.seenSoundMessages.push_back(message);
  if (state.soundMessages.size() >= kMessagesMaxBytes) return;
  if (!state.soundMessages.empty()) state.soundMessages += "; ";
  state.soundMessages += message.substr(0, kMessagesMaxBytes - state.soundMessages.size());
}

namespace {

void DeviceCallback(void* user, Uint8* stream, int bytes) {
  auto* out = static_cast<AudioOutput*>(user);
  out->callback(out->user, reinterpret_cast<int16_t*>(stream), bytes / 4);
}

// The output holds one start of SDL's audio part, from PrepareAudio or OpenAudio until CloseAudio.
bool AudioStarted() {
  if (SDL_WasInit(SDL_INIT_AUDIO) != 0) return true;
  CatchSoundLibraryMessages();
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// Closes the device and forgets the callback; SDL's audio part stays started.
void CloseDevice() {
  AudioOutput& output = TheOutput();
  if (output.device != 0) SDL_CloseAudioDevice(output.device);
  output = AudioOutput();
}

}  // namespace

void PrepareAudio() {
  if (!State().headless) AudioStarted();
}

bool OpenAudio(int rate, AudioCallback callback, void* user) {
  AudioOutput& output = TheOutput();
  CloseDevice();
  if (callback == nullptr || rate <= 0) return false;
  output.callback = callback;
  output.user = user;
  output.rate = rate;
  output.pumpedFrames = 0;
  output.startMicros = CounterValue();
  if (State().headless || !AudioStarted()) return true;
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 512;
  wanted.callback = DeviceCallback;
  wanted.userdata = &output;
  output.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (output.device != 0) SDL_PauseAudioDevice(output.device, 0);
  return true;
}

void CloseAudio() {
  CloseDevice();
  if (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void LockAudio() {
  AudioOutput& output = TheOutput();
  if (output.device != 0) SDL_LockAudioDevice(output.device);
}

void UnlockAudio() {
  AudioOutput& output = TheOutput();
  if (output.device != 0) SDL_UnlockAudioDevice(output.device);
}

bool AudioDeviceOpen() { return TheOutput().device != 0; }

std::string TakeSoundLibraryMessages() {
  const std::lock_guard lock(State().soundMessagesLock);
  std::string taken;
  taken.swap(State().soundMessages);
  return taken;
}

void PumpAudio() {
  AudioOutput& output = TheOutput();
  if (output.callback == nullptr || output.device != 0) return;
  const int64_t elapsed = CounterValue() - output.startMicros;
  const int64_t due = elapsed * output.rate / 1000000;
  while (output.pumpedFrames < due) {
    const int frames = static_cast<int>(std::min<int64_t>(due - output.pumpedFrames, 4096));
    output.scratch.resize(static_cast<size_t>(frames) * 2);
    output.callback(output.user, output.scratch.data(), frames);
    output.pumpedFrames += frames;
  }
}

}  // namespace kvn::platform
