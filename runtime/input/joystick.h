// Joystick samples in the layout the joystick operations read (six axes, two sliders, four
// point-of-view hats in hundredths of degrees, 32 button bytes), made from the platform's state.
#pragma once

#include <cstdint>

#include "runtime/platform/platform.h"

namespace kvn {

constexpr uint32_t kHatCentred = 0xFFFFFFFFu;

struct JoystickSample {
  int32_t x = 0, y = 0, z = 0, rx = 0, ry = 0, rz = 0;
  int32_t sliders[2] = {};
  uint32_t pov[4] = {kHatCentred, kHatCentred, kHatCentred, kHatCentred};
  uint8_t buttons[32] = {};
};

// The sample of joystick n; a number that names no joystick gives a neutral sample (axes 0, hats
// centred, no buttons).
JoystickSample ReadJoystickSample(int n);
JoystickSample SampleFromDevice(const platform::JoystickState& device);
// SDL hat bits (1 up, 2 right, 4 down, 8 left) as hundredths of degrees clockwise from north.
uint32_t PovFromHatBits(int bits);
// A hat value's horizontal (right 1) and vertical (down 1) components: -1, 0 or 1.
int HatX(uint32_t pov);
int HatY(uint32_t pov);
// An axis value as -1 ... 1.
double AxisFraction(int32_t value);
// Button byte b (0 to 31) of a sample as read: 0x80 while pressed; 0 for any other b.
int ButtonByte(const JoystickSample& sample, double b);

}  // namespace kvn
