// Math in degrees with its clamps, the remainders, the int32 truncation, and the random generator:
// ranges, seeding determinism and the published ISAAC output.
#include "runtime/values/rt_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace kvn {
namespace {

TEST(RtMath, DegreesAndClamps) {
  EXPECT_NEAR(Sin(90), 1, 1e-15);
  EXPECT_NEAR(Sin(30), 0.5, 1e-15);
  EXPECT_NEAR(Cos(180), -1, 1e-15);
  EXPECT_NEAR(Tan(45), 1, 1e-15);
  EXPECT_NEAR(ATan2(1, 1), 45, 1e-12);
  EXPECT_NEAR(ATan2(-1, 0), -90, 1e-12);
  EXPECT_NEAR(ASin(0.5), 30, 1e-12);
  EXPECT_NEAR(ACos(0.5), 60, 1e-12);
  EXPECT_EQ(ASin(1.5), 90);
  EXPECT_EQ(ASin(1), 90);
  EXPECT_EQ(ASin(-2), -90);
  EXPECT_EQ(ACos(-2), 180);
  EXPECT_EQ(ACos(1), 0);
  EXPECT_EQ(Sqrt(6.25), 2.5);
  EXPECT_NEAR(Log(std::exp(2.0)), 2, 1e-15);
  EXPECT_EQ(Pow(2, 10), 1024);
}

TEST(RtMath, RemaindersWithZeroDivisors) {
  EXPECT_EQ(FMod(5, 0), 0);
  EXPECT_EQ(FMod(5.5, 2), 1.5);
  EXPECT_EQ(FMod(-5.5, 2), -1.5);
  struct Case {
    int32_t a, b, result;
  };
  for (const Case& c : {Case{-7, 3, -1}, Case{7, -3, 1}, Case{7, 3, 1}, Case{7, 0, 0}, Case{INT32_MIN, -1, 0},
                        Case{INT32_MIN, 7, -2}}) {
    EXPECT_EQ(IntMod(c.a, c.b), c.result) << c.a << " % " << c.b;
  }
}

TEST(RtMath, TruncateToInt32) {
  EXPECT_EQ(TruncateToInt32(2.9), 2);
  EXPECT_EQ(TruncateToInt32(-2.9), -2);
  EXPECT_EQ(TruncateToInt32(-0.5), 0);
  EXPECT_EQ(TruncateToInt32(1e20), INT32_MAX);
  EXPECT_EQ(TruncateToInt32(-1e20), INT32_MIN);
  EXPECT_EQ(TruncateToInt32(-2147483648.9), INT32_MIN);
  EXPECT_EQ(TruncateToInt32(std::nan("")), INT32_MIN);
  EXPECT_EQ(TruncateToInt32(std::numeric_limits<double>::infinity()), INT32_MAX);
}

TEST(RtRandom, RangesAreInclusive) {
  SeedRandom(7);
  EXPECT_EQ(RandomInt(0), 0);
  EXPECT_EQ(RandomInt(-3), 0);
  std::set<int32_t> seen;
  for (int i = 0; i < 600; ++i) {
    const int32_t value = RandomInt(5);
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 5);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 6u);
  std::set<int32_t> coin;
  for (int i = 0; i < 100; ++i) coin.insert(RandomInt(1));
  EXPECT_EQ(coin, (std::set<int32_t>{0, 1}));
  for (int i = 0; i < 100; ++i) ASSERT_GE(RandomInt(INT32_MAX), 0);
}

TEST(RtRandom, SeedingIsDeterministic) {
  auto draw = [](int32_t seed) {
    SeedRandom(seed);
    std::vector<int32_t> values;
    for (int i = 0; i < 20; ++i) values.push_back(RandomInt(1000000));
    return values;
  };
  EXPECT_EQ(draw(42), draw(42));
  EXPECT_NE(draw(42), draw(43));
  EXPECT_NE(draw(-1), draw(0));
}

// With seed 0 the seeding is the standard ISAAC initialisation of an all-zero seed, so every draw
// returns the first word of the next result block of the published sequence, which opens with
// f650e4c8.
TEST(RtRandom, MatchesThePublishedIsaacSequence) {
  SeedRandom(0);
  EXPECT_EQ(static_cast<uint32_t>(RandomInt(INT32_MAX)), 0xf650e4c8u % 0x80000000u);
}

}  // namespace
}  // namespace kvn
