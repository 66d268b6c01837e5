// The input object: keyboard state by scan code, the typed-character queue, the mouse and the
// joysticks. The frame present refreshes keyboard and mouse once per frame; scripts read them.
#pragma once

#include <cstdint>

#include "runtime/platform/platform.h"
#include "runtime/values/rt_string.h"

namespace kvn {

// Start-up: creates the input object for the render window. hidePointer takes the mouse exclusively.
void InitInput(platform::Window* window, bool hidePointer);
// Program end: releases the devices and the input object.
void ReleaseInput();
bool InputExists();

// ---- Keyboard ----------------------------------------------------------------------------------

void ResetKeyQueryCounter();
void RefreshKeyboard();
// 1 when the key with this scan code is down, else 0. Refreshes the keyboard itself after 128
// queries within one frame.
int KeyState(double scanCode);
// True when any key 0..254 is down in the last keyboard state.
bool AnyKeyDown();

// ---- Typed characters --------------------------------------------------------------------------

void PushTypedChar(int character);
bool TypedCharPending();
RtString ReadTypedKey();

// ---- Mouse -------------------------------------------------------------------------------------

struct MouseSample {
  int16_t button1 = 0, button2 = 0, button3 = 0;
  int16_t dx = 0, dy = 0;
  int16_t wheel = 0;
};

// Refreshes the current mouse record; with advance its movement starts anew from here.
void UpdateMouse(MouseSample* sample, bool advance);
// Adds wheel steps that the message pump received.
void AddMouseWheel(int steps);
// The mouse position limited to the screen (orientation applied) and its two main buttons.
void ReadMouse(double* x, double* y, double* button1, double* button2);

// ---- Joysticks ---------------------------------------------------------------------------------

int JoyCount();
// True when joystick n has a button pressed, an X, Y or Z axis beyond 0.1 of its range, or its
// point-of-view hat pointing anywhere: the activity that ends a short wait.
bool JoystickActive(int n);

}  // namespace kvn
