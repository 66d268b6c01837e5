// State shared by the platform layer's own files; nothing outside runtime/platform/ includes this.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace kvn::platform {

struct PlatformState {
  bool headless = false;
  bool virtualClock = false;  // headless runs use it unless KVN_REAL_CLOCK=1
  bool videoStarted = false;
  SDL_Window* currentWindow = nullptr;  // the render window whose events are pumped
  int64_t virtualMicros = 0;            // the virtual clock, used when headless
  bool focused = true;                  // the last focus event seen (the headless window's focus)
  int pointerX = 0, pointerY = 0;       // the headless pointer, placed by WarpMouse
};

PlatformState& State();

// True once after SIGINT or SIGTERM arrived.
bool TakeQuitSignal();
bool QuitSignalPending();

}  // namespace kvn::platform
