// Game controllers played as players expect: the d-pad or the left stick walks (the arrow keys),
// the south button drops a fish (Space), Start is key 1 and Back is key 0. Their buttons are added
// to the keyboard that the runtime reads, so programs see them as those keys.
#pragma once

#include <cstdint>

#include "runtime/platform/platform.h"

namespace kvn::platform {

struct ControllerState {
  bool buttons[kControllerButtonCount] = {};  // by ControllerButton
  int stickX = 0, stickY = 0;                 // the left stick, -32768 .. 32767, y growing downwards
};

// How far the stick must lean before it walks: half way, so that a stick resting a little off its
// centre walks nowhere.
inline constexpr int kStickThreshold = 16384;

// Adds the keys that the controller holds down to a keyboard state by scan code (0x80: held).
void AddControllerKeys(const ControllerState& controller, uint8_t state[kKeyCount]);

// The ControllerButton that SDL's controller button plays; -1 for none.
int ControllerButtonFromSdl(int sdlButton);

// The scripted controller while a script runs; otherwise every connected controller merged (none
// when headless).
ControllerState ReadControllers();

}  // namespace kvn::platform
