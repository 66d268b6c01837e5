// Joysticks: samples from the platform's devices, the axis, hat and button operations with the
// screen orientation, and the activity test that ends a short wait.
#include "runtime/input/joystick.h"

#include <algorithm>
#include <cmath>

#include "runtime/base/orientation.h"
#include "runtime/input/input_lifecycle.h"
#include "runtime/input/input_state.h"
#include "runtime/values/rt_math.h"

namespace kvn {
namespace {

// Pairs a combination of hat bits with its angle. kHatDirections holds only the eight combinations
// that name a direction, so anything else falls through PovFromHatBits to kHatCentred: 0 (centred)
// or opposite bits such as 1 | 4.
struct HatDirection {
  int bits;
  uint32_t pov;
};

constexpr HatDirection kHatDirections[] = {
    {1, 0}, {1 | 2, 4500}, {2, 9000}, {2 | 4, 13500}, {4, 18000}, {4 | 8, 22500}, {8, 27000}, {8 | 1, 31500},
};

// n is truncated first, so 1.9 reads joystick 1. An n that names no joystick gives the neutral
// sample, so every axis and hat operation then reads 0.
JoystickSample Sample(double n) { return ReadJoystickSample(TruncateToInt32(n)); }

// An axis pair turned with the screen; which picks the component returned (0 first, 1 second).
double OrientedAxis(int32_t first, int32_t second, int which) {
  // Both components are converted before turning, because OrientDirection mixes x and y when the
  // screen is rotated; one component alone would lose the other's share.
  double x = AxisFraction(first);
  double y = AxisFraction(second);
  OrientDirection(&x, &y, ScreenOrientation());
  return which == 0 ? x : y;
}

// The first hat's components turned with the screen.
void OrientedHat(const JoystickSample& sample, double* x, double* y) {
  *x = HatX(sample.pov[0]);
  *y = HatY(sample.pov[0]);
  // The hat is turned like the axes, so its -1, 0 or 1 components follow the screen orientation.
  OrientDirection(x, y, ScreenOrientation());
}

}  // namespace

// Exact match only: bits 3 (up and right) give 4500 and bits 6 (right and down) give 13500.
uint32_t PovFromHatBits(int bits) {
  for (const HatDirection& direction : kHatDirections)
    if (direction.bits == bits) return direction.pov;
  return kHatCentred;
}

int HatX(uint32_t pov) {
  // The eastern half of the compass reads 1, e.g. 4500 (north-east); kHatCentred matches no case
  // and reads 0.
  if (pov == 4500 || pov == 9000 || pov == 13500) return 1;
  if (pov == 22500 || pov == 27000 || pov == 31500) return -1;
  return 0;
}

int HatY(uint32_t pov) {
  if (pov == 13500 || pov == 18000 || pov == 22500) return 1;
  if (pov == 0 || pov == 4500 || pov == 31500) return -1;
  return 0;
}

// 32767 gives 1; -32768 gives about -1.00003, which the clamp limits to -1.
double AxisFraction(int32_t value) { return std::clamp(value / 32767.0, -1.0, 1.0); }

JoystickSample SampleFromDevice(const platform::JoystickState& device) {
  JoystickSample sample;
  // Device axis i fills these fields in this order, so axis 2 becomes z and axis 6 becomes slider
  // 0. Axes past 8, hats past 4 and buttons past 32 are dropped.
  int32_t* axes[] = {&sample.x,  &sample.y,  &sample.z,          &sample.rx,
                     &sample.ry, &sample.rz, &sample.sliders[0], &sample.sliders[1]};
  for (int i = 0; i < device.axisCount && i < 8; ++i) *axes[i] = device.axes[i];
  for (int i = 0; i < device.hatCount && i < 4; ++i) sample.pov[i] = PovFromHatBits(device.hats[i]);
  // Bit i of the device's button mask becomes byte 0x80 for button i.
  for (int i = 0; i < device.buttonCount && i < 32; ++i) sample.buttons[i] = (device.buttons >> i & 1u) != 0 ? 0x80 : 0;
  return sample;
}

JoystickSample ReadJoystickSample(int n) {
  // The count is checked before the platform is asked; a failed read also gives the neutral
  // sample.
  if (n < 0 || n >= Input().joystickCount) return JoystickSample();
  platform::JoystickState device;
  if (!platform::ReadJoystick(n, &device)) return JoystickSample();
  return SampleFromDevice(device);
}

int JoyCount() { return Input().joystickCount; }

bool JoystickActive(int n) {
  const JoystickSample sample = ReadJoystickSample(n);
  // Values are read before any turning, since activity does not depend on direction; 0.1 of the
  // range is about 3277.
  if (std::any_of(std::begin(sample.buttons), std::end(sample.buttons), [](uint8_t b) { return b != 0; })) return true;
  for (const int32_t axis : {sample.x, sample.y, sample.z})
    if (std::abs(AxisFraction(axis)) > 0.1) return true;
  return HatX(sample.pov[0]) != 0 || HatY(sample.pov[0]) != 0;
}

double JoyX(double n) {
  const JoystickSample s = Sample(n);
  return OrientedAxis(s.x, s.y, 0);
}

double JoyY(double n) {
  const JoystickSample s = Sample(n);
  return OrientedAxis(s.x, s.y, 1);
}

double JoyZ(double n) { return AxisFraction(Sample(n).z); }

double JoyRX(double n) {
  const JoystickSample s = Sample(n);
  return OrientedAxis(s.rx, s.ry, 0);
}

double JoyRY(double n) {
  const JoystickSample s = Sample(n);
  return OrientedAxis(s.rx, s.ry, 1);
}

double JoyRZ(double n) { return AxisFraction(Sample(n).rz); }

double JoyHatX(double n) {
  double x = 0, y = 0;
  OrientedHat(Sample(n), &x, &y);
  return x;
}

double JoyHatY(double n) {
  double x = 0, y = 0;
  OrientedHat(Sample(n), &x, &y);
  return y;
}

int ButtonByte(const JoystickSample& sample, double b) {
  // b is truncated, so 2.7 reads button 2.
  const int32_t button = TruncateToInt32(b);
  if (button < 0 || button > 31) return 0;
  return sample.buttons[button];
}

int JoyButton(double n, double b) { return ButtonByte(Sample(n), b); }

void JoyState(int32_t* x, int32_t* y, int32_t* button1, int32_t* button2) {
  // Integer division truncates toward zero: only readings of magnitude 30000 or more give ±1. For
  // example, 29999 gives 0 and 32767 gives 1. No screen orientation is applied here.
  const JoystickSample s = ReadJoystickSample(0);
  *x = s.x / 30000;
  *y = s.y / 30000;
  *button1 = ButtonByte(s, 0);
  *button2 = ButtonByte(s, 1);
}

void JoyState(double* x, double* y, double* button1, double* button2) {
  int32_t ix = 0, iy = 0, b1 = 0, b2 = 0;
  JoyState(&ix, &iy, &b1, &b2);
  *x = ix;
  *y = iy;
  *button1 = b1;
  *button2 = b2;
}

RtString JoyName(double n) {
  const int32_t index = TruncateToInt32(n);
  // Relies on joystickNames holding at least joystickCount entries.
  if (index < 0 || index >= Input().joystickCount) return RtString();
  return RtString(Input().joystickNames[static_cast<size_t>(index)].c_str());
}

}  // namespace kvn
