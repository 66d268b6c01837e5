// State shared by the platform layer's own files; nothing outside runtime/platform/ includes this.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "runtime/platform/os_internal.h"
#include "runtime/platform/platform.h"

namespace kvn::platform {

struct PlatformState {
  bool headless = false;
  bool virtualClock = false;  // headless runs use it unless KVN_REAL_CLOCK=1
  bool videoStarted = false;
  SDL_Window* currentWindow = nullptr;    // the render window whose events are pumped
  struct Window* window = nullptr;        // the same window with its picture
  int64_t virtualMicros = 0;              // the virtual clock, used when headless
  bool focused = true;                    // the last focus event seen (the headless window's focus)
  int pointerX = 0, pointerY = 0;         // the headless pointer, placed by WarpMouse
  double mouseRestX = 0, mouseRestY = 0;  // movement below a picture pixel not yet reported
};

PlatformState& State();

// The render window. The runtime draws into its picture, a framebuffer of the size the window was
// created with (picture.cpp); without one (no framebuffer support, or a multisampled window) it
// draws into the window itself, which then keeps its size.
struct Window {
  SDL_Window* sdl = nullptr;
  int pictureWidth = 0, pictureHeight = 0;
  int samples = 0;
  bool hasPicture = false;
};

// Makes the window's picture the drawing target of the current context, creating it on first use.
void AttachPicture(Window* window, void* context);
void ForgetPicture(void* context);
// Shows the picture in the window's back buffer, scaled and centred on black, after taking the
// screenshots asked for; the caller swaps the buffers.
void ShowPicture(Window* window);
// Where the picture lies in the window, in window coordinates (the mouse's).
PictureRect PictureInWindow(const Window* window);

}  // namespace kvn::platform
