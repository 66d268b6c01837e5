// Keyboard, mouse and joystick state from SDL, by the runtime's scan codes, with the keys that game
// controllers hold; scripted keys, controller and mouse replace the real ones when an automation script runs.
// The input poll: presses are noted as SDL receives them, so that a tap shorter than a frame still
// reads as down at the next poll.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "runtime/platform/automation.h"
#include "runtime/platform/game_controllers.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/platform_state.h"

namespace kvn::platform {
namespace {

int SDLCALL NotePress(void* /*user*/, SDL_Event* event) {
  const std::lock_guard lock(State().pressesLock);
  switch (event->type) {
    case SDL_KEYDOWN:
      if (event->key.repeat == 0) {
        if (const int code = ScanCodeFromSdl(event->key.keysym.scancode); code != 0)
          State().notedPresses.keys[code] = 0x80;
      }
      break;
    case SDL_MOUSEBUTTONDOWN: {
      const int bit = event->button.button == SDL_BUTTON_LEFT     ? 0
                      : event->button.button == SDL_BUTTON_RIGHT  ? 1
                      : event->button.button == SDL_BUTTON_MIDDLE ? 2
                      : event->button.button == SDL_BUTTON_X1     ? 3
                      : event->button.button == SDL_BUTTON_X2     ? 4
                                                                  : -1;
      if (bit >= 0) State().notedPresses.mouseButtons |= 1u << bit;
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
      if (const int button = ControllerButtonFromSdl(event->cbutton.button); button >= 0)
        State().notedPresses.controllerButtons[button] = true;
      break;
    default: break;
  }
  return 1;
}

bool JoysticksStarted() {
  if (SDL_WasInit(SDL_INIT_JOYSTICK) != 0) return true;
  return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
}

}  // namespace

const PolledPresses& LastPolledPresses() { return State().polledPresses; }

void WatchPresses() {
  // SDL calls the watch under a lock of its own, so ours is never held while SDL's is taken here.
  SDL_DelEventWatch(NotePress, nullptr);
  {
    const std::lock_guard lock(State().pressesLock);
    State().notedPresses = PolledPresses();
    State().polledPresses = PolledPresses();
  }
  SDL_AddEventWatch(NotePress, nullptr);
}

void PollInput() {
  const bool scripted = ScriptPollInput();
  if (State().videoStarted) SDL_PumpEvents();
  const std::lock_guard lock(State().pressesLock);
  State().polledPresses = State().notedPresses;
  State().notedPresses = PolledPresses();
  // A script's keys and controller stand in for the real ones.
  if (scripted) {
    std::memset(State().polledPresses.keys, 0, sizeof State().polledPresses.keys);
    std::fill(std::begin(State().polledPresses.controllerButtons), std::end(State().polledPresses.controllerButtons),
              false);
  }
}

void ReadKeyboard(uint8_t state[kKeyCount]) {
  if (!ScriptReadKeyboard(state)) {
    std::memcpy(state, State().polledPresses.keys, kKeyCount);
    if (State().videoStarted && !State().headless) {
      SDL_PumpEvents();
      int count = 0;
      const Uint8* keys = SDL_GetKeyboardState(&count);
      for (int sdl = 0; sdl < count; ++sdl) {
        if (keys[sdl] == 0) continue;
        const int code = ScanCodeFromSdl(sdl);
        if (code != 0) state[code] = 0x80;
      }
    }
  }
  AddControllerKeys(ReadControllers(), state);
}

bool WindowHasFocus() {
  // Scripted runs go by the script's focus events, so that a window manager cannot hide their keys.
  if (State().headless || !State().videoStarted || ScriptActive()) return State().focused;
  return State().currentWindow != nullptr && SDL_GetKeyboardFocus() == State().currentWindow;
}

MouseState ReadMouse() {
  MouseState mouse;
  if (ScriptReadMouse(&mouse)) return mouse;
  mouse.buttons = State().polledPresses.mouseButtons;
  if (State().headless) {
    mouse.x = State().pointerX;
    mouse.y = State().pointerY;
    return mouse;
  }
  if (!State().videoStarted) return mouse;
  const Uint32 buttons = SDL_GetMouseState(&mouse.x, &mouse.y);
  SDL_GetRelativeMouseState(&mouse.dx, &mouse.dy);
  if (const Window* window = State().window) {
    const PictureRect rect = PictureInWindow(window);
    if (rect.width > 0 && rect.height > 0) {
      WindowToPicture(rect, window->pictureWidth, window->pictureHeight, &mouse.x, &mouse.y);
      // Movement in picture pixels; what a window larger than the picture moves by less than a
      // pixel is kept for the next read, so a slow mouse still moves.
      PlatformState& state = State();
      const double dx = static_cast<double>(mouse.dx) * window->pictureWidth / rect.width + state.mouseRestX;
      const double dy = static_cast<double>(mouse.dy) * window->pictureHeight / rect.height + state.mouseRestY;
      mouse.dx = static_cast<int>(dx);
      mouse.dy = static_cast<int>(dy);
      state.mouseRestX = dx - mouse.dx;
      state.mouseRestY = dy - mouse.dy;
    }
  }
  if (buttons & SDL_BUTTON_LMASK) mouse.buttons |= 1u;
  if (buttons & SDL_BUTTON_RMASK) mouse.buttons |= 2u;
  if (buttons & SDL_BUTTON_MMASK) mouse.buttons |= 4u;
  if (buttons & SDL_BUTTON_X1MASK) mouse.buttons |= 8u;
  if (buttons & SDL_BUTTON_X2MASK) mouse.buttons |= 16u;
  return mouse;
}

void SetRelativeMouse(bool relative) {
  if (State().videoStarted && !State().headless) SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE);
}

void ShowCursor(bool show) {
  if (State().videoStarted && !State().headless) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void WarpMouse(Window* window, int x, int y) {
  if (ScriptWarpMouse(x, y)) return;
  if (State().headless) {
    State().pointerX = x;
    State().pointerY = y;
    return;
  }
  if (window == nullptr || State().currentWindow == nullptr) return;
  if (const Window* current = State().window)
    PictureToWindow(PictureInWindow(current), current->pictureWidth, current->pictureHeight, &x, &y);
  SDL_WarpMouseInWindow(State().currentWindow, x, y);
}

int JoystickCount() {
  if (State().headless || !JoysticksStarted()) return 0;
  SDL_JoystickUpdate();
  const int count = std::max(0, SDL_NumJoysticks());
  for (auto* joystick : State().joysticks) SDL_JoystickClose(joystick);
  State().joysticks.clear();
  for (int i = 0; i < count; ++i) {
    if (SDL_Joystick* joystick = SDL_JoystickOpen(i)) State().joysticks.push_back(joystick);
  }
  return static_cast<int>(State().joysticks.size());
}

bool ReadJoystick(int index, JoystickState* state) {
  if (index < 0 || index >= static_cast<int>(State().joysticks.size())) return false;
  SDL_Joystick* joystick = State().joysticks[static_cast<size_t>(index)];
  SDL_JoystickUpdate();
  *state = JoystickState();
  const char* name = SDL_JoystickName(joystick);
  state->name = name != nullptr ? name : "";
  state->axisCount = std::min(SDL_JoystickNumAxes(joystick), 8);
  state->hatCount = std::min(SDL_JoystickNumHats(joystick), 4);
  state->buttonCount = std::min(SDL_JoystickNumButtons(joystick), 32);
  for (int i = 0; i < state->axisCount; ++i) state->axes[i] = SDL_JoystickGetAxis(joystick, i);
  for (int i = 0; i < state->hatCount; ++i) state->hats[i] = SDL_JoystickGetHat(joystick, i);
  for (int i = 0; i < state->buttonCount; ++i)
    if (SDL_JoystickGetButton(joystick, i) != 0) state->buttons |= 1u << i;
  return true;
}

}  // namespace kvn::platform
