/*
 * Fits a motion to weighted pairs of points by keeping sums of their products and solving the
 * normal equations that these form. An add folds one pair into the sums, so no points are stored,
 * and a solve reads the sums without changing them. Lsm8 keeps its sums in double; the other
 * models that have sums keep them in 64-bit integers and solve in SoftNumber arithmetic. Where a
 * fit fails, the solve falls back to a simpler motion, the shift between the weighted means, and
 * to the identity if the weights sum to zero. An init must precede the first add, because it
 * clears the sums and sets the pivot limits of the models that keep them.
 */
#include "vantil/motion/pair_fitter.h"

#include <bit>
#include <cmath>

#include "base/fixed_point.h"
#include "motion/soft_elimination.h"

namespace vtl {
namespace {

// The limits are kept in the state as the bits of a double and handed to the elimination with each
// system. As powers of two, they are exact.
constexpr vtl_Double kPivotLow = std::bit_cast<vtl_Double>(-1.0 / 256);
constexpr vtl_Double kPivotHigh = std::bit_cast<vtl_Double>(1.0 / 256);

/// Of positive weight, for the models that are built on the similarity's sums.
constexpr int kLeastPoints = 5;

/// Adds a product. No image is large enough to overflow it, but any input must be defined.
void addProduct(int64_t& sum, auto... factors) {
  // Signed overflow would be undefined, so the product is formed modulo 2^64. Negative factors
  // still come out right: -1 * 3 * 5 gives 2^64 - 15, which reads as -15 in the signed sum.
  sum = wrappingAdd<uint64_t>(sum, (static_cast<uint64_t>(factors) * ...));
}

// Wraps, because the least 64-bit value has no positive counterpart.
int64_t negated(int64_t sum) { return wrappingSub<int64_t>(0, sum); }

int32_t toQ15(SoftNumber value) { return vtl_DoubleToInt32((value * SoftNumber::of(kOneQ15)).bits); }

// The sums are converted before they are subtracted, so the difference cannot overflow an integer.
// Sums of 100 and 160 with a weight of 20 give a shift of 3. The weight must not be zero, which
// the callers test.
SoftNumber meanShift(int64_t from, int64_t to, int64_t weight) {
  return (SoftNumber::of(to) - SoftNumber::of(from)) / SoftNumber::of(weight);
}

void setMeanTranslation(const auto& sums, vtl_Mvec6F32* motion) {
  vtl_Mvec6F32_setIdentity(motion);
  // The sum can be zero without any points, but also when positive and negative weights cancel.
  // The identity set above then stands.
  if (sums.w == 0) return;
  motion->tx = toQ15(meanShift(sums.wx, sums.wu, sums.w));
  motion->ty = toQ15(meanShift(sums.wy, sums.wv, sums.w));
}

// The point (x, y) moves to (u, v). The sums are a template parameter because some models hold
// them directly and others in a nested struct.
void addMeans(auto& sums, int32_t x, int32_t y, int32_t w, int32_t u, int32_t v) {
  addProduct(sums.w, w);
  addProduct(sums.wx, w, x);
  addProduct(sums.wy, w, y);
  addProduct(sums.wu, w, u);
  addProduct(sums.wv, w, v);
}

// Gathers the sums for u = p x + q y + tx and v = -q x + p y + ty. `square` multiplies both p and
// q in the normal equations, while `dot` and `cross` are their right sides.
void addToSimilarity(auto& state, int32_t x, int32_t y, int32_t w, int32_t u, int32_t v) {
  vtl_LsmSimilaritySums& sums = state.sums;
  addMeans(sums, x, y, w, u, v);
  addProduct(sums.square, w, x, x);
  addProduct(sums.square, w, y, y);
  addProduct(sums.dot, w, x, u);
  addProduct(sums.dot, w, y, v);
  addProduct(sums.cross, w, y, u);
  // The minus sign goes in as a factor of its own, so that the whole product wraps in the same
  // way.
  addProduct(sums.cross, -1, w, x, v);
  // Points of zero or negative weight do not count towards the least number, although their
  // products do enter the sums.
  state.count += w > 0;
}

/// x' = p x + q y + tx and y' = -q x + p y + ty.
struct SoftSimilarity {
  // For a scale k and an angle t, p is k cos t and q is k sin t.
  SoftNumber p, q, tx, ty;

  vtl_Mvec6F32 toMotion() const {
    // The second row negates the converted q instead of converting -q, so the two entries are
    // exact opposites. The subtraction wraps so that the least 32-bit value is defined.
    return {toQ15(p), toQ15(q), toQ15(tx), wrappingSub(0, toQ15(q)), toQ15(p), toQ15(ty)};
  }
};

std::optional<SoftSimilarity> fitSimilarity(const auto& state) {
  if (state.count < kLeastPoints) return std::nullopt;
  const vtl_LsmSimilaritySums& s = state.sums;
  // The rows are the derivatives by p, q, tx and ty, with the right side in the last column. The
  // zeros between p and q arise because x y - y x cancels.
  const int64_t system[4][5] = {
      {s.square, 0, s.wx, s.wy, s.dot},
      {0, s.square, s.wy, negated(s.wx), s.cross},
      {s.wx, s.wy, s.w, 0, s.wu},
      {s.wy, negated(s.wx), 0, s.w, s.wv},
  };
  const auto solutions = eliminate(system, {state.pivotLow, state.pivotHigh});
  if (!solutions) return std::nullopt;
  const auto [p, q, tx, ty] = solutions->front();
  return SoftSimilarity{p, q, tx, ty};
}

/// The similarity's rotation alone, placed so that the centroid of the points moves as before.
std::optional<SoftSimilarity> fitRigid(const vtl_Lsm3R& state) {
  const auto similarity = fitSimilarity(state);
  if (!similarity) return std::nullopt;
  const auto [p, q, tx, ty] = *similarity;
  // With p = 3 and q = 4 the scale is 5, which leaves a cosine of 0.6 and a sine of 0.8. A scale
  // of zero has no direction to keep.
  const SoftNumber scale = {vtl_Double_sqrt((p * p + q * q).bits)};
  if (scale.isZero()) return std::nullopt;

  // The centroid is not weighted: `x` and `y` sum the same points that `count` counts. The
  // similarity has succeeded by now, so the count is at least kLeastPoints and the division is
  // defined.
  const SoftNumber count = SoftNumber::of(state.count);
  const SoftNumber mx = SoftNumber::of(state.x) / count, my = SoftNumber::of(state.y) / count;
  // How far the similarity moves the centroid. The translation below is chosen so that the pure
  // rotation moves it equally far; keeping tx and ty would shift the points once the scale is
  // gone.
  const SoftNumber shiftX = tx + p * mx + q * my - mx, shiftY = ty - q * mx + p * my - my;
  const SoftNumber cosine = p / scale, sine = q / scale;
  return SoftSimilarity{cosine, sine, shiftX - cosine * mx - sine * my + mx, shiftY + sine * mx - cosine * my + my};
}

std::optional<SoftSimilarity> fitScale(const vtl_Lsm3S& state) {
  if (state.count < kLeastPoints) return std::nullopt;
  const vtl_LsmSimilaritySums& s = state.sums;
  // The similarity's system without the row and the column of q, which is zero for a motion that
  // does not rotate.
  const int64_t system[3][4] = {
      {s.square, s.wx, s.wy, s.dot},
      {s.wx, s.w, 0, s.wu},
      {s.wy, 0, s.w, s.wv},
  };
  const auto solutions = eliminate(system, {state.pivotLow, state.pivotHigh});
  if (!solutions) return std::nullopt;
  const auto [scale, tx, ty] = solutions->front();
  return SoftSimilarity{scale, {}, tx, ty};
}

void setFitOrMean(const std::optional<SoftSimilarity>& fit, const vtl_LsmSimilaritySums& sums, vtl_Mvec6F32* motion) {
  if (!fit) return setMeanTranslation(sums, motion);
  *motion = fit->toMotion();
}

}  // namespace
}  // namespace vtl

using namespace vtl;

// This model has no state: its functions ignore the pointer and the solves give the identity.
void vtl_Lsm0_init(void*) {}
void vtl_Lsm0_add(void*, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void vtl_Lsm0_solve(const void*, vtl_Mvec6F32* motion) { vtl_Mvec6F32_setIdentity(motion); }
void vtl_Lsm0_solveLowerDOF(const void*, vtl_Mvec6F32* motion) { vtl_Mvec6F32_setIdentity(motion); }

void vtl_Lsm2_init(vtl_Lsm2* state) { *state = {}; }

void vtl_Lsm2_add(vtl_Lsm2* state, int32_t x, int32_t y, int32_t weight, int32_t toX, int32_t toY) {
  addMeans(*state, x, y, weight, toX, toY);
}

void vtl_Lsm2_solve(const vtl_Lsm2* state, vtl_Mvec6F32* motion) { setMeanTranslation(*state, motion); }

// Below a translation there is only the identity left.
void vtl_Lsm2_solveLowerDOF(const vtl_Lsm2*, vtl_Mvec6F32* motion) { vtl_Mvec6F32_setIdentity(motion); }

void vtl_Lsm3R_init(vtl_Lsm3R* state) { *state = {.pivotLow = kPivotLow, .pivotHigh = kPivotHigh}; }

void vtl_Lsm3R_add(vtl_Lsm3R* state, int32_t x, int32_t y, int32_t weight, int32_t toX, int32_t toY) {
  addToSimilarity(*state, x, y, weight, toX, toY);
  // The comparison gives a factor of 0 or 1, so the coordinate is added unweighted, and for
  // exactly the points that `count` includes.
  addProduct(state->x, weight > 0, x);
  addProduct(state->y, weight > 0, y);
}

void vtl_Lsm3R_solve(const vtl_Lsm3R* state, vtl_Mvec6F32* motion) {
  setFitOrMean(fitRigid(*state), state->sums, motion);
}

void vtl_Lsm3R_solveLowerDOF(const vtl_Lsm3R* state, vtl_Mvec6F32* motion) { setMeanTranslation(state->sums, motion); }

// Both models gather the same sums and differ in the system that their solves build.
void vtl_Lsm3S_init(vtl_Lsm3S* state) { vtl_Lsm4_init(state); }

void vtl_Lsm3S_add(vtl_Lsm3S* state, int32_t x, int32_t y, int32_t weight, int32_t toX, int32_t toY) {
  addToSimilarity(*state, x, y, weight, toX, toY);
}

void vtl_Lsm3S_solve(const vtl_Lsm3S* state, vtl_Mvec6F32* motion) {
  setFitOrMean(fitScale(*state), state->sums, motion);
}

void vtl_Lsm3S_solveLowerDOF(const vtl_Lsm3S* state, vtl_Mvec6F32* motion) { setMeanTranslation(state->sums, motion); }

void vtl_Lsm4_init(vtl_Lsm4* state) { *state = {.pivotLow = kPivotLow, .pivotHigh = kPivotHigh}; }

void vtl_Lsm4_add(vtl_Lsm4* state, int32_t x, int32_t y, int32_t weight, int32_t toX, int32_t toY) {
  addToSimilarity(*state, x, y, weight, toX, toY);
}

void vtl_Lsm4_solve(const vtl_Lsm4* state, vtl_Mvec6F32* motion) {
  setFitOrMean(fitSimilarity(*state), state->sums, motion);
}

void vtl_Lsm4_solveLowerDOF(const vtl_Lsm4* state, vtl_Mvec6F32* motion) { setMeanTranslation(state->sums, motion); }

void vtl_Lsm6_init(vtl_Lsm6* state) { *state = {.pivotLow = kPivotLow, .pivotHigh = kPivotHigh}; }

void vtl_Lsm6_add(vtl_Lsm6* state, int32_t x, int32_t y, int32_t weight, int32_t toX, int32_t toY) {
  addMeans(*state, x, y, weight, toX, toY);
  addProduct(state->wxx, weight, x, x);
  addProduct(state->wxy, weight, x, y);
  addProduct(state->wyy, weight, y, y);
  addProduct(state->wxu, weight, x, toX);
  addProduct(state->wyu, weight, y, toX);
  addProduct(state->wxv, weight, x, toY);
  addProduct(state->wyv, weight, y, toY);
}

void vtl_Lsm6_solve(const vtl_Lsm6* state, vtl_Mvec6F32* motion) {
  const vtl_Lsm6& s = *state;
  // u and v depend on separate parameters but share the matrix, so one elimination serves two
  // right sides, the last two columns. There is no test for the number of points here; a system
  // that cannot be eliminated leads to the mean translation.
  const int64_t system[3][5] = {
      {s.wxx, s.wxy, s.wx, s.wxu, s.wxv},
      {s.wxy, s.wyy, s.wy, s.wyu, s.wyv},
      {s.wx, s.wy, s.w, s.wu, s.wv},
  };
  const auto solutions = eliminate(system, {s.pivotLow, s.pivotHigh});
  if (!solutions) return vtl_Lsm6_solveLowerDOF(state, motion);
  const auto& [u, v] = *solutions;
  *motion = {toQ15(u[0]), toQ15(u[1]), toQ15(u[2]), toQ15(v[0]), toQ15(v[1]), toQ15(v[2])};
}

void vtl_Lsm6_solveLowerDOF(const vtl_Lsm6* state, vtl_Mvec6F32* motion) { setMeanTranslation(*state, motion); }

void vtl_LsmRolling_init(vtl_LsmRolling* state) { *state = {}; }

// Gathers the sums for two quadratics in y, one for the horizontal shift toX - x and one for toY
// itself.
void vtl_LsmRolling_add(vtl_LsmRolling* state, int32_t x, int32_t y, int32_t weight, int32_t toX, int32_t toY) {
  const auto addPowers = [&](int64_t& timesYy, int64_t& timesY, int64_t& plain, int64_t value) {
    addProduct(timesYy, weight, value, y, y);
    addProduct(timesY, weight, value, y);
    addProduct(plain, weight, value);
  };
  addProduct(state->wyyyy, weight, y, y, y, y);
  addProduct(state->wyyy, weight, y, y, y);
  // A value of 1 gives the plain power sums, which complete the matrix together with the two
  // higher powers above.
  addPowers(state->wyy, state->wy, state->w, 1);
  // Widened before the subtraction, since the difference of two 32-bit coordinates may not fit in
  // 32 bits.
  addPowers(state->weyy, state->wey, state->we, int64_t{toX} - x);
  addPowers(state->wvyy, state->wvy, state->wv, toY);
}

void vtl_LsmRolling_solve(const vtl_LsmRolling* state, vtl_MvecRolling* motion) {
  const vtl_LsmRolling& s = *state;
  const int64_t system[3][5] = {
      {s.wyyyy, s.wyyy, s.wyy, s.weyy, s.wvyy},
      {s.wyyy, s.wyy, s.wy, s.wey, s.wvy},
      {s.wyy, s.wy, s.w, s.we, s.wv},
  };
  const auto solutions = eliminate(system, {});
  if (!solutions) return vtl_LsmRolling_solveLowerDOF(state, motion);
  // The coefficients run from y squared down to the constant, and are stored as the bits of
  // doubles, not in Q15 like the other motions.
  const auto& [e, v] = *solutions;
  *motion = {e[0].bits, e[1].bits, e[2].bits, v[0].bits, v[1].bits, v[2].bits};
}

void vtl_LsmRolling_solveLowerDOF(const vtl_LsmRolling* state, vtl_MvecRolling* motion) {
  vtl_MvecRolling_setIdentity(motion);
  if (state->w == 0) return;
  // `we` already sums differences, so it is measured from zero, whereas `wv` sums positions and
  // needs `wy` taken off. With w = 2 and we = 6, a2 is 3.
  motion->a2 = meanShift(0, state->we, state->w).bits;
  motion->a5 = meanShift(state->wy, state->wv, state->w).bits;
}

vtl_Status vtl_Lsm8_init(vtl_Lsm8* state) {
  *state = {};
  return VTL_STATUS_OK;
}

// The weight comes last here, while the other models take it between the two points.
vtl_Status vtl_Lsm8_add(vtl_Lsm8* state, int32_t x, int32_t y, int32_t toX, int32_t toY, int32_t weight) {
  const double w = weight, wx = w * x, wy = w * y, wxx = wx * x, wxy = wx * y, wyy = wy * y;
  // The residuals U - u W and V - v W of a projective motion both multiply W by a target
  // coordinate, so the squares of W's terms need u u + v v.
  const double u = toX, v = toY, r = u * u + v * v;
  // Adds one monomial of (x, y) by itself and times u, v and r. Each fused step rounds once, so
  // splitting it into a product and a sum can change the last bits.
  const auto addTimes = [&](double factor, double& plain, double& timesU, double& timesV, double& timesR) {
    plain += factor;
    timesU = std::fma(factor, u, timesU);
    timesV = std::fma(factor, v, timesV);
    timesR = std::fma(factor, r, timesR);
  };
  vtl_Lsm8& s = *state;
  // The constant monomial has no sum with r, as that would enter the error's constant part but not
  // the equations for eight parameters.
  s.w += w;
  s.wu += w * u;
  s.wv += w * v;
  addTimes(wx, s.wx, s.wxu, s.wxv, s.wxr);
  addTimes(wy, s.wy, s.wyu, s.wyv, s.wyr);
  addTimes(wxx, s.wxx, s.wxxu, s.wxxv, s.wxxr);
  addTimes(wxy, s.wxy, s.wxyu, s.wxyv, s.wxyr);
  addTimes(wyy, s.wyy, s.wyyu, s.wyyv, s.wyyr);
  return VTL_STATUS_OK;
}

vtl_Status vtl_Lsm8_solve(const vtl_Lsm8*) { return VTL_STATUS_OK; }

vtl_Status vtl_Lsm8_outputMvec(const vtl_Lsm8*, vtl_Mvec8F32*) { return VTL_STATUS_OK; }
