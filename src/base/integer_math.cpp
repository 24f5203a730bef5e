#include "vantil/base/integer_math.h"

#include <cstdlib>
#include <numbers>

#include "base/fixed_point.h"
#include "base/tabulate.h"

namespace vtl {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kSteps = 1024;

/// Both tables truncate. This keeps an entry that is whole, such as 30 degrees, from falling to the one below.
constexpr double kNudge = 1e-9;

/// A quarter turn, Q15.
constexpr auto kCosine =
    tabulate<int32_t, kSteps + 1>([](int i) { return series::cos(i * kPi / (2 * kSteps)) * kOneQ15 + kNudge; });

/// Tenths of a degree.
constexpr auto kArcsine =
    tabulate<int16_t, kSteps + 1>([](int i) { return series::asin(1.0 * i / kSteps) * 1800 / kPi + kNudge; });

}  // namespace
}  // namespace vtl

using namespace vtl;

int32_t vtl_getCOS(int32_t angle) {
  constexpr int kPiQ10 = 3217;
  constexpr int kHalfTurn = 2 * kSteps;
  // The phase is counted in 2048ths of a turn, so only every other entry is met.
  int phase = 2 * static_cast<int>(std::abs(int64_t{angle}) * 32 / kPiQ10 % 2048);
  if (phase > kHalfTurn) phase = 2 * kHalfTurn - phase;
  return phase > kSteps ? -kCosine[kHalfTurn - phase] : kCosine[phase];
}

int32_t vtl_getASIN(uint32_t value) { return value <= kSteps ? kArcsine[value] : 0; }

int32_t vtl_isqrt(int32_t n) { return n > 0 ? static_cast<int32_t>(floorSqrt(n)) : 0; }
