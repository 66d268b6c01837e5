// State shared by the platform layer's own files; nothing outside runtime/platform/ includes this.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/platform/automation.h"
#include "runtime/platform/game_controllers.h"
#include "runtime/platform/gl_functions.h"
#include "runtime/platform/os_internal.h"
#include "runtime/platform/platform.h"

namespace kvn::platform {

// The automation script of the process (automation.cpp).
struct Script {
  bool active = false;
  std::vector<ScriptEvent> events;  // sorted by frame, stable
  size_t keyCursor = 0;             // next event not yet seen by the keyboard poll
  size_t pumpCursor = 0;            // next event not yet seen by the message pump
  int presentCount = 0;             // frame presents begun so far
  int dueFrame = -1;                // events up to this frame are due
  bool closeInjected = false;
  uint8_t keys[kKeyCount] = {};
  ControllerState controller;
  // Pressed by the events the last poll applied, whether or not they were released again.
  uint8_t pressedKeys[kKeyCount] = {};
  bool pressedButtons[kControllerButtonCount] = {};
  // The scripted mouse, once the script has a mouse event: the pointer on the picture, where the last
  // read saw it, the buttons held (bit 0 left, 1 right, 2 middle) and those pressed since the poll before.
  bool drivesMouse = false;
  int pointerX = 0, pointerY = 0;
  int readX = 0, readY = 0;
  uint32_t mouseButtons = 0;
  uint32_t pressedMouseButtons = 0;
};

// The picture of the one context the runtime draws with (picture.cpp).
struct Picture {
  void* context = nullptr;
  int width = 0, height = 0;
  // Made when a frame first goes into the picture (0 until then): the colour is a texture, the depth
  // and stencil buffer a renderbuffer, made once depthWanted.
  GLuint framebuffer = 0, colour = 0, depthStencil = 0;
  bool depthWanted = false;  // a depth or stencil test has been switched on
  bool direct = false;       // the frame under way is drawn into the window itself
  bool swapCopies = false;   // the buffer swap copies the back buffer out and leaves it as it was
  GlFunctions gl;
};

// The one audio output (audio_device.cpp).
struct AudioOutput {
  AudioCallback callback = nullptr;
  void* user = nullptr;
  int rate = 0;
  SDL_AudioDeviceID device = 0;
  int64_t pumpedFrames = 0;  // frames produced from the clock so far
  int64_t startMicros = 0;
  std::vector<int16_t> scratch;
};

// The presses the last input poll took from the window's events (input_devices.cpp): keys by the
// runtime's scan codes (0x80), mouse buttons by bit as MouseState has them, controller buttons.
struct PolledPresses {
  uint8_t keys[kKeyCount] = {};
  uint32_t mouseButtons = 0;
  bool controllerButtons[kControllerButtonCount] = {};
};

// The platform layer's one place for state: all of it lasts as long as the process (the devices,
// the window, the clock, the automation script), and the runtime's runs come and go above it.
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

  Script script;
  Picture picture;
  void (*pendingDrawFlush)() = nullptr;  // draws what the runtime queued before the picture is read
  AudioOutput audioOutput;
  // The sound library's messages, each one once a process (its device search repeats them every few
  // seconds): those not taken yet, joined, and every one seen, both bounded.
  std::mutex soundMessagesLock;
  std::string soundMessages;
  std::vector<std::string> seenSoundMessages;
  std::vector<SDL_GameController*> controllers;
  int knownControllerDevices = -1;
  std::vector<SDL_Joystick*> joysticks;
  // Presses noted since the last poll, and those the last poll took. SDL may deliver events on a
  // thread of its own, hence the lock.
  std::mutex pressesLock;
  PolledPresses notedPresses;
  PolledPresses polledPresses;
  OsState os;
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

const PolledPresses& LastPolledPresses();
// Notes every press as SDL receives it, for the next poll; again after the event subsystem restarted
// (its end drops the watch).
void WatchPresses();

}  // namespace kvn::platform
