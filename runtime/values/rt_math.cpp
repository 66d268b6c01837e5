// The script math functions: trigonometry in degrees with clamped inverse functions, and the
// remainders that return 0 for a zero divisor.
#include "runtime/values/rt_math.h"

#include <cmath>

namespace kvn {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;

}  // namespace

double Sin(double degrees) { return std::sin(degrees * kRadiansPerDegree); }
double Cos(double degrees) { return std::cos(degrees * kRadiansPerDegree); }
double Tan(double degrees) { return std::tan(degrees * kRadiansPerDegree); }
double ATan2(double y, double x) { return std::atan2(y, x) * kDegreesPerRadian; }

double ASin(double x) {
  if (x >= 1) return 90;
  if (x <= -1) return -90;
  return std::asin(x) * kDegreesPerRadian;
}

double ACos(double x) {
  if (x >= 1) return 0;
  if (x <= -1) return 180;
  return std::acos(x) * kDegreesPerRadian;
}

double Sqrt(double x) { return std::sqrt(x); }
double Log(double x) { return std::log(x); }
double Pow(double x, double y) { return std::pow(x, y); }
double FMod(double x, double y) { return y == 0 ? 0 : std::fmod(x, y); }

int32_t IntMod(int32_t a, int32_t b) {
  if (b == 0 || b == -1) return 0;  // x % -1 is always 0, and INT32_MIN % -1 would trap
  return a % b;
}

}  // namespace kvn
