// Game controllers through SDL's controller mapping, which names the buttons by their place (the
// south button is A on one maker's pads and Cross on another's), merged into one state, and the
// keys that state holds down.
#include "runtime/platform/game_controllers.h"

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "runtime/platform/automation.h"
#include "runtime/platform/platform_state.h"
#include "runtime/platform/scan_codes.h"

namespace kvn::platform {
namespace {

constexpr int kKeyOfButton[kControllerButtonCount] = {scan::kUp,    scan::kDown, scan::kLeft, scan::kRight,
                                                      scan::kSpace, scan::kKey1, scan::kKey0};

constexpr SDL_GameControllerButton kSdlButton[kControllerButtonCount] = {
    SDL_CONTROLLER_BUTTON_DPAD_UP,    SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_BACK};

bool ControllersStarted() {
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) return true;
  return SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

// Opens every connected controller again when one came or went.
void FollowConnections() {
  bool detached = false;
  for (SDL_GameController* controller : State().controllers)
    detached |= SDL_GameControllerGetAttached(controller) == SDL_FALSE;
  const int devices = SDL_NumJoysticks();
  if (devices == State().knownControllerDevices && !detached) return;
  for (SDL_GameController* controller : State().controllers) SDL_GameControllerClose(controller);
  State().controllers.clear();
  State().knownControllerDevices = devices;
  for (int i = 0; i < devices; ++i) {
    if (SDL_IsGameController(i) == SDL_FALSE) continue;
    if (SDL_GameController* controller = SDL_GameControllerOpen(i)) State().controllers.push_back(controller);
  }
}

// The stick leaning furthest wins, so that a second pad at rest cannot cancel the first.
void MergeAxis(int value, int* merged) {
  if (std::abs(value) > std::abs(*merged)) *merged = value;
}

}  // namespace

void AddControllerKeys(const ControllerState& controller, uint8_t state[kKeyCount]) {
  for (int button = 0; button < kControllerButtonCount; ++button) {
    if (controller.buttons[button]) state[kKeyOfButton[button]] = 0x80;
  }
  if (controller.stickY <= -kStickThreshold) state[scan::kUp] = 0x80;
  if (controller.stickY >= kStickThreshold) state[scan::kDown] = 0x80;
  if (controller.stickX <= -kStickThreshold) state[scan::kLeft] = 0x80;
  if (controller.stickX >= kStickThreshold) state[scan::kRight] = 0x80;
}

int ControllerButtonFromSdl(int sdlButton) {
  for (int button = 0; button < kControllerButtonCount; ++button)
    if (kSdlButton[button] == sdlButton) return button;
  return -1;
}

ControllerState ReadControllers() {
  ControllerState merged;
  if (ScriptReadController(&merged)) return merged;
  for (int button = 0; button < kControllerButtonCount; ++button)
    merged.buttons[button] = LastPolledPresses().controllerButtons[button];
  if (State().headless || !State().videoStarted || !ControllersStarted()) return merged;
  FollowConnections();
  for (SDL_GameController* controller : State().controllers) {
    for (int button = 0; button < kControllerButtonCount; ++button)
      merged.buttons[button] |= SDL_GameControllerGetButton(controller, kSdlButton[button]) != 0;
    MergeAxis(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX), &merged.stickX);
    MergeAxis(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY), &merged.stickY);
  }
  return merged;
}

}  // namespace kvn::platform
