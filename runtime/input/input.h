/// Input: the keyboard by scan code, typed characters, the mouse and the joysticks. Each presented
/// frame refreshes keyboard and mouse once; a program reads them.
///
/// KeyState takes a key's scan code: its place on a PC keyboard, the same on every system and layout
/// (1 Escape, 2 to 11 the digits 1 to 0, 28 Enter, 57 Space, 200, 203, 205 and 208 the arrows up,
/// left, right and down); the table of scan codes lists every key. A number is taken modulo 256.
/// Escape and left Alt with F4 end the program from PresentFrame, Escape only while the quit keys are
/// on (SetQuitKeyEnabled, app).
#pragma once

#include <cstdint>

#include "runtime/values/values.h"

namespace kvn {

// ---- Keyboard ----------------------------------------------------------------------------------

// 1 when the key with this scan code is down, else 0. Refreshes the keyboard itself after 128
// queries within one frame, running the keyboard wait step first.
/// 1 when the key with this scan code is down (or went down since the last poll), else 0.
int KeyState(double scanCode);
/// Whether any key 0 to 254 is down in the last keyboard state.
bool AnyKeyDown();

// ---- Typed characters --------------------------------------------------------------------------

/// Whether a typed character waits to be read.
bool TypedCharPending();
/// The oldest typed character as a one-character string (Enter gives "\n"); "" when none waits.
RtString ReadTypedKey();

// ---- Mouse -------------------------------------------------------------------------------------

/// The mouse position limited to the screen (orientation applied) and its two main buttons.
void ReadMouse(double* x, double* y, double* button1, double* button2);
/// ReadMouse in int32 numbers.
void ReadMouse(int32_t* x, int32_t* y, int32_t* button1, int32_t* button2);
// Without moving the update point: 0 x movement, 1 y movement, 2 wheel, 3 to 5 buttons 1 to 3;
// any other n gives 0.
/// Mouse axis n without moving the update point: 0 x, 1 y, 2 wheel, 3 to 5 buttons 1 to 3; 0 for any other n.
double ReadMouseAxis(double n);
/// Places the mouse at the screen point (x, y), which also becomes its previous position.
void MoveMouse(double x, double y);
/// Shows (show != 0) or hides the mouse pointer; hidden, the mouse moves relatively.
void ShowMousePointer(double show);
/// Whether the mouse pointer is shown.
bool MousePointerShown();
/// The number of mice attached.
int CountMice();

// ---- Joysticks ---------------------------------------------------------------------------------

/// The number of joysticks attached.
int JoyCount();
// True when joystick n has a button pressed, an X, Y or Z axis beyond 0.1 of its range, or its
// point-of-view hat pointing anywhere: the activity that ends a short wait.
/// Whether joystick n has a button pressed, an X, Y or Z axis beyond 0.1 of its range or its hat pointing.
bool JoystickActive(int n);

// Axes of joystick n as -1 ... 1 (axis / 32767, limited); X and Y, and the rotations about them,
// turn with the screen orientation.
/// The X axis of joystick n as -1 to 1, turned with the screen; 0 for no such joystick.
double JoyX(double n);
/// The Y axis of joystick n as -1 to 1, turned with the screen; 0 for no such joystick.
double JoyY(double n);
/// The Z axis of joystick n as -1 to 1; 0 for no such joystick.
double JoyZ(double n);
/// The rotation about the X axis of joystick n as -1 to 1, turned with the screen; 0 for no such joystick.
double JoyRX(double n);
/// The rotation about the Y axis of joystick n as -1 to 1, turned with the screen; 0 for no such joystick.
double JoyRY(double n);
/// The rotation about the Z axis of joystick n as -1 to 1; 0 for no such joystick.
double JoyRZ(double n);
/// The first hat of joystick n across: -1 left, 0, 1 right; 0 for no such joystick.
double JoyHatX(double n);
/// The first hat of joystick n down: -1 up, 0, 1 down; 0 for no such joystick.
double JoyHatY(double n);
/// Button byte b (0 to 31) of joystick n: 0x80 while pressed, else 0 (also for any other b or joystick).
int JoyButton(double n, double b);
/// Joystick 0 as x and y of -1, 0 or 1 and button bytes 0 and 1 (0x80 pressed).
void JoyState(double* x, double* y, double* button1, double* button2);
/// JoyState in int32 numbers.
void JoyState(int32_t* x, int32_t* y, int32_t* button1, int32_t* button2);
/// "instance, product" of joystick n, or "" when there is no such joystick.
RtString JoyName(double n);

}  // namespace kvn
