/// Input: the keyboard by scan code, typed characters, the mouse and the joysticks. Each presented
/// frame refreshes keyboard and mouse once; a program reads them.
#pragma once

#include <cstdint>

#include "runtime/values/values.h"

namespace kvn {

// ---- Keyboard ----------------------------------------------------------------------------------

// 1 when the key with this scan code is down, else 0. Refreshes the keyboard itself after 128
// queries within one frame, running the keyboard wait step first.
int KeyState(double scanCode);
// True when any key 0..254 is down in the last keyboard state.
bool AnyKeyDown();

// ---- Typed characters --------------------------------------------------------------------------

bool TypedCharPending();
// The oldest typed character as a one-character string; empty when none waits. Enter gives "\n".
RtString ReadTypedKey();

// ---- Mouse -------------------------------------------------------------------------------------

// The mouse position limited to the screen (orientation applied) and its two main buttons.
void ReadMouse(double* x, double* y, double* button1, double* button2);
void ReadMouse(int32_t* x, int32_t* y, int32_t* button1, int32_t* button2);
// Without moving the update point: 0 x movement, 1 y movement, 2 wheel, 3 to 5 buttons 1 to 3;
// any other n gives 0.
double ReadMouseAxis(double n);
// Places the mouse at the screen point (x, y) and makes it the previous position too.
void MoveMouse(double x, double y);
// Shows (show != 0) or hides the pointer; hidden, the mouse moves relatively.
void ShowMousePointer(double show);
bool MousePointerShown();
int CountMice();

// ---- Joysticks ---------------------------------------------------------------------------------

int JoyCount();
// True when joystick n has a button pressed, an X, Y or Z axis beyond 0.1 of its range, or its
// point-of-view hat pointing anywhere: the activity that ends a short wait.
bool JoystickActive(int n);

// Axes of joystick n as -1 ... 1 (axis / 32767, limited); X and Y, and the rotations about them,
// turn with the screen orientation.
double JoyX(double n);
double JoyY(double n);
double JoyZ(double n);
double JoyRX(double n);
double JoyRY(double n);
double JoyRZ(double n);
// The first point-of-view hat as -1, 0 or 1 per direction (right and down positive).
double JoyHatX(double n);
double JoyHatY(double n);
// Button byte b (0 to 31) of joystick n as read: 0x80 while pressed; 0 for any other b.
int JoyButton(double n, double b);
// Joystick 0: x / 30000 and y / 30000 truncated (-1, 0 or 1) and button bytes 0 and 1 (0x80 pressed).
void JoyState(double* x, double* y, double* button1, double* button2);
void JoyState(int32_t* x, int32_t* y, int32_t* button1, int32_t* button2);
// "instance, product" of joystick n, or an empty text when there is no such joystick.
RtString JoyName(double n);

}  // namespace kvn
