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

struct Output {
  AudioCallback callback = nullptr;
  void* user = nullptr;
  int rate = 0;
  SDL_AudioDeviceID device = 0;
  int64_t pumpedFrames = 0;  // frames produced from the clock so far
  int64_t startMicros = 0;
  std::vector<int16_t> scratch;
};

Output output;

// The sound library's messages, each one once a process (its device search repeats them every few
// seconds): those not taken yet, joined, and every one seen, both bounded.
constexpr size_t kMessagesMaxBytes = 2048;
constexpr size_t kDistinctMessagesMax = 64;
std::mutex messagesLock;
std::string messages;
std::vector<std::string> seenMessages;

}  // namespace

void KeepSoundLibraryMessage(const std::string& message) {
  const std::lock_guard lock(messagesLock);
  if (seenMessages.size() >= kDistinctMessagesMax ||
      std::find(seenMessages.begin(), seenMessages.end(), message) != seenMessages.end())
    return;
  seenMessages.push_back(message);
  if (messages.size() >= kMessagesMaxBytes) return;
  if (!messages.empty()) messages += "; ";
  messages += message.substr(0, kMessagesMaxBytes - messages.size());
}

namespace {

void DeviceCallback(void* user, Uint8* stream, int bytes) {
  auto* out = static_cast<Output*>(user);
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
  if (output.device != 0) SDL_CloseAudioDevice(output.device);
  output = Output();
}

}  // namespace

void PrepareAudio() {
  if (!State().headless) AudioStarted();
}

bool OpenAudio(int rate, AudioCallback callback, void* user) {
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
  if (output.device != 0) SDL_LockAudioDevice(output.device);
}

void UnlockAudio() {
  if (output.device != 0) SDL_UnlockAudioDevice(output.device);
}

bool AudioDeviceOpen() { return output.device != 0; }

std::string TakeSoundLibraryMessages() {
  const std::lock_guard lock(messagesLock);
  std::string taken;
  taken.swap(messages);
  return taken;
}

void PumpAudio() {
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
