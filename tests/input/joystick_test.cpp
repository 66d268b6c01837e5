// Joystick samples from the platform's state (axes, hats in hundredths of degrees, 32 buttons), the
// hat components, and the neutral answers for joysticks that do not exist.
#include "runtime/input/joystick.h"
#include "runtime/values/rt_math.h"
#include "tests/input/input_fixture.h"

namespace kvn::test {
namespace {

TEST(JoystickSample, HatBitsBecomeHundredthsOfDegreesAndComponents) {
  struct Case {
    int bits;  // 1 up, 2 right, 4 down, 8 left
    uint32_t pov;
    int x, y;
  };
  const Case cases[] = {
      {0, kHatCentred, 0, 0}, {1, 0, 0, -1},          {3, 4500, 1, -1},   {2, 9000, 1, 0},
      {6, 13500, 1, 1},       {4, 18000, 0, 1},       {12, 22500, -1, 1}, {8, 27000, -1, 0},
      {9, 31500, -1, -1},     {5, kHatCentred, 0, 0},  // up and down at once is no direction
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PovFromHatBits(c.bits), c.pov) << c.bits;
    EXPECT_EQ(HatX(c.pov), c.x) << c.pov;
    EXPECT_EQ(HatY(c.pov), c.y) << c.pov;
  }
  EXPECT_EQ(HatX(100), 0);
  EXPECT_EQ(HatY(100), 0);
}

TEST(JoystickSample, AxesHatsAndButtonsFromTheDevice) {
  platform::JoystickState device;
  device.axisCount = 8;
  for (int i = 0; i < 8; ++i) device.axes[i] = 1000 * (i + 1);
  device.hatCount = 2;
  device.hats[0] = 2;
  device.hats[1] = 0;
  device.buttonCount = 32;
  device.buttons = 0x80000005u;
  const JoystickSample sample = SampleFromDevice(device);
  EXPECT_EQ(sample.x, 1000);
  EXPECT_EQ(sample.rz, 6000);
  EXPECT_EQ(sample.sliders[1], 8000);
  EXPECT_EQ(sample.pov[0], 9000u);
  EXPECT_EQ(sample.pov[1], kHatCentred);
  EXPECT_EQ(sample.pov[2], kHatCentred);  // hats the device does not have are centred
  EXPECT_NE(sample.buttons[0], 0);
  EXPECT_EQ(sample.buttons[1], 0);
  EXPECT_NE(sample.buttons[2], 0);
  EXPECT_NE(sample.buttons[31], 0);

  struct AxisCase {
    int32_t value;
    double fraction;
  };
  const AxisCase axes[] = {{0, 0}, {32767, 1}, {-32768, -1}, {16384, 16384 / 32767.0}, {40000, 1}, {-40000, -1}};
  for (const AxisCase& c : axes) EXPECT_DOUBLE_EQ(AxisFraction(c.value), c.fraction) << c.value;
}

// JoyButton and JoyState both hand out the sample's button byte as it was read.
TEST(JoystickSample, ButtonsReadAsTheirByte) {
  platform::JoystickState device;
  device.buttonCount = 32;
  device.buttons = 0x80000001u;
  const JoystickSample sample = SampleFromDevice(device);
  struct Case {
    double b;
    int byte;
  };
  const Case cases[] = {{0, 0x80}, {0.9, 0x80}, {1, 0}, {31, 0x80}, {32, 0}, {-1, 0}, {double(NAN), 0}};
  for (const Case& c : cases) EXPECT_EQ(ButtonByte(sample, c.b), c.byte) << c.b;
}

using Joysticks = InputTest;

TEST_F(Joysticks, NumbersWithoutAJoystickGiveNeutralAnswers) {
  Start();
  EXPECT_EQ(JoyCount(), 0);  // headless: no devices
  for (const double n : {0.0, 1.0, 9.0, 10.0, -1.0, 1e12, double(NAN)}) {
    EXPECT_EQ(JoyX(n), 0) << n;
    EXPECT_EQ(JoyY(n), 0) << n;
    EXPECT_EQ(JoyRZ(n), 0) << n;
    EXPECT_EQ(JoyHatX(n), 0) << n;
    EXPECT_EQ(JoyHatY(n), 0) << n;  // a centred hat, not north
    EXPECT_EQ(JoyButton(n, 0), 0) << n;
    EXPECT_TRUE(JoyName(n).empty()) << n;
    EXPECT_FALSE(JoystickActive(TruncateToInt32(n))) << n;
  }
  EXPECT_EQ(JoyButton(0, 32), 0);
  EXPECT_EQ(JoyButton(0, -1), 0);
  double x = 5, y = 5, b1 = 5, b2 = 5;
  JoyState(&x, &y, &b1, &b2);
  EXPECT_EQ(x + y + b1 + b2, 0);
}

}  // namespace
}  // namespace kvn::test
