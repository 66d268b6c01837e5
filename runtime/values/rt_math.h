// The script's math functions (angles in degrees), the number-to-integer truncation used wherever a
// script number becomes an index, extent, slot number or seed, and the random number generator.
#pragma once

#include <cstdint>

namespace kvn {

// Truncation toward zero; values beyond the int32 range saturate at its ends, and not-a-number
// gives INT32_MIN (never a valid index, extent or slot).
constexpr int32_t TruncateToInt32(double value) {
  if (value >= 2147483647.0) return INT32_MAX;
  if (value > -2147483649.0) return static_cast<int32_t>(value);
  return INT32_MIN;
}

double Sin(double degrees);
double Cos(double degrees);
double Tan(double degrees);
double ATan2(double y, double x);  // degrees
double ASin(double x);             // 90 for x >= 1, -90 for x <= -1
double ACos(double x);             // 0 for x >= 1, 180 for x <= -1
double Sqrt(double x);
double Log(double x);  // natural logarithm
double Pow(double x, double y);
double FMod(double x, double y);  // 0 when y is 0
// Truncating remainder with the sign of a; 0 when b is 0 (and for INT32_MIN % -1, whose quotient
// does not exist in 32 bits).
int32_t IntMod(int32_t a, int32_t b);

// Seeds the ISAAC generator; the same seed gives the same sequence. Before any seeding the
// generator behaves as if seeded with 0.
void SeedRandom(int32_t seed);
// 0 when n <= 0, else a value from 0 to n inclusive.
int32_t RandomInt(int32_t n);

}  // namespace kvn
