/*
 * Evaluates and edits a motion in which the row alone decides how a point moves. One quadratic in
 * the row, a0 to a2, gives a displacement that is added to x; the other, a3 to a5, gives the new
 * row itself, not a difference. The editing functions rewrite these coefficients in place, in
 * software doubles.
 */
#include "vantil/motion/rolling_shutter.h"

#include "base/scratch.h"
#include "base/soft_number.h"

static_assert(sizeof(vtl_MvecRolling) == 48);

namespace vtl {
namespace {

/// One coordinate's polynomial in the row.
struct Quadratic {
  SoftNumber square, linear, constant;

  // The 64-bit y keeps y * y from overflowing for 32-bit rows.
  SoftNumber at(int64_t y) const { return square * SoftNumber::of(y * y) + linear * SoftNumber::of(y) + constant; }
  SoftNumber slopeAt(int64_t y) const { return SoftNumber::of(2) * square * SoftNumber::of(y) + linear; }
};

Quadratic displacementOf(const vtl_MvecRolling& motion) { return {{motion.a0}, {motion.a1}, {motion.a2}}; }
Quadratic newRowOf(const vtl_MvecRolling& motion) { return {{motion.a3}, {motion.a4}, {motion.a5}}; }

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_MvecRolling* vtl_create_MvecRolling(vtl_Env* env) { return allocate<vtl_MvecRolling>(env, 1); }

vtl_Status vtl_destroy_MvecRolling(vtl_Env* env, vtl_MvecRolling* motion) {
  release(env, motion);
  return VTL_STATUS_OK;
}

vtl_Status vtl_MvecRolling_copy(vtl_MvecRolling* dst, const vtl_MvecRolling* src) {
  *dst = *src;
  return VTL_STATUS_OK;
}

vtl_Status vtl_MvecRolling_setIdentity(vtl_MvecRolling* motion) {
  *motion = {.a4 = vtl_Int32ToDouble(1)};
  return VTL_STATUS_OK;
}

vtl_Status vtl_MvecRolling_setZero(vtl_MvecRolling* motion) {
  *motion = {};
  return VTL_STATUS_OK;
}

vtl_Status vtl_MvecRolling_shift(vtl_MvecRolling* motion, int32_t dx, int32_t dy) {
  motion->a2 = vtl_Double_add(motion->a2, vtl_Int32ToDouble(dx));
  motion->a5 = vtl_Double_add(motion->a5, vtl_Int32ToDouble(dy));
  return VTL_STATUS_OK;
}

// Chaining two quadratics gives degree four in general, which six coefficients cannot hold.
vtl_Status vtl_MvecRolling_mult(vtl_MvecRolling*, const vtl_MvecRolling*, const vtl_MvecRolling*) {
  return VTL_STATUS_UNSUPPORTED;
}

vtl_Status vtl_MvecRolling_trans(const vtl_MvecRolling* motion, int32_t* outX, int32_t* outY, int32_t x, int32_t y) {
  *outX = vtl_DoubleToInt32((displacementOf(*motion).at(y) + SoftNumber::of(x)).bits);
  *outY = vtl_DoubleToInt32(newRowOf(*motion).at(y).bits);
  return VTL_STATUS_OK;
}

// Expands both polynomials about row oy; the x origin has no effect, as x enters neither. New rows
// also count from oy, hence the subtraction: a3 = 0, a4 = 1, a5 = 4 and oy = 10 give 14 - 10 = 4.
vtl_Status vtl_MvecRolling_changeOrigin(vtl_MvecRolling* motion, int32_t, int32_t oy) {
  const Quadratic displacement = displacementOf(*motion), row = newRowOf(*motion);
  motion->a1 = displacement.slopeAt(oy).bits;
  motion->a2 = displacement.at(oy).bits;
  motion->a4 = row.slopeAt(oy).bits;
  motion->a5 = (row.at(oy) - SoftNumber::of(oy)).bits;
  return VTL_STATUS_OK;
}

// Substitutes y / fy for the row and multiplies the results by fx or fy. In the linear term of the
// new row the two factors cancel, so a4 stays. sy must not be 0, since fy is a divisor.
vtl_Status vtl_MvecRolling_scale(vtl_MvecRolling* motion, int32_t sx, int32_t sy) {
  const Quadratic displacement = displacementOf(*motion), row = newRowOf(*motion);
  const SoftNumber fx = SoftNumber::ofQ15(sx), fy = SoftNumber::ofQ15(sy);
  motion->a0 = (displacement.square * fx / (fy * fy)).bits;
  motion->a1 = (displacement.linear * fx / fy).bits;
  motion->a2 = (displacement.constant * fx).bits;
  motion->a3 = (row.square / fy).bits;
  motion->a5 = (row.constant * fy).bits;
  return VTL_STATUS_OK;
}
