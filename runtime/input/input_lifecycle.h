// What the application layer drives of the input subsystem: the input object's start and release for
// the render window, the input poll of each frame, the typed characters and wheel steps that the
// message pump takes in, and the wait step of a key loop. The operations a program calls are in the
// input front door (input.h).
#pragma once

#include <cstdint>

#include "runtime/input/input.h"
#include "runtime/platform/platform.h"

namespace kvn {

// Start-up: creates the input object for the render window. hidePointer takes the mouse exclusively.
void InitInput(platform::Window* window, bool hidePointer);
// Program end: releases the devices and the input object.
void ReleaseInput();
bool InputExists();
void ResetKeyQueryCounter();
// The input poll (while the window has the focus): a key, mouse button or controller button pressed
// since the previous poll reads as down until the next one, even when it was already released.
void RefreshKeyboard();
void PushTypedChar(int character);
// One mouse reading: buttons, movement since the last advancing update, wheel steps.
struct MouseSample {
  int16_t button1 = 0, button2 = 0, button3 = 0;
  int16_t dx = 0, dy = 0;
  int16_t wheel = 0;
};
// Refreshes the current mouse record; with advance its movement starts anew from here.
void UpdateMouse(MouseSample* sample, bool advance);
// Adds wheel steps that the message pump received.
void AddMouseWheel(int steps);
// A script that polls keys without presenting frames is waiting, and nothing else takes in the
// window's events for it (the focus coming back, a close request): the application installs the
// step that does. Null runs none.
using KeyboardWaitStep = void (*)();
void SetKeyboardWaitStep(KeyboardWaitStep step);

}  // namespace kvn
