/*
 * Composes, inverts, rescales and applies affine motions x' = a x + b y + tx, y' = c x + d y + ty,
 * whose six entries are Q15. Integer results are formed in wider types and clamped to 32 bits by
 * narrow. The four products share compose and differ only in the rules they pass, which drop low
 * bits at different places, so their results are not interchangeable bit for bit. Division is an
 * inversion followed by a product.
 */
#include "vantil/motion/affine.h"

#include "base/fixed_point.h"
#include "base/scratch.h"
#include "base/soft_number.h"
#include "base/try.h"

static_assert(sizeof(vtl_Mvec6F32) == 24);

namespace vtl {
namespace {

/// Holds any sum of products of two 32-bit values.
using Wide = __int128;

int32_t narrow(Wide value) { return static_cast<int32_t>(std::clamp<Wide>(value, INT32_MIN, INT32_MAX)); }

Wide dot(Wide a, Wide x, Wide b, Wide y) { return a * x + b * y; }

/// A composition at some precision. Each rule multiplies a row of the outer motion with a column of the inner one:
/// `(near, x, far, y)` stands for near * x + far * y, where `near` lies on the diagonal and so is about 1.
template <class FactorRule, class TranslationRule>
vtl_Status compose(vtl_Mvec6F32* out, const vtl_Mvec6F32* outer, const vtl_Mvec6F32* inner, FactorRule factor,
                   TranslationRule translation) {
  if (!out || !outer || !inner) return VTL_STATUS_BAD_ARGUMENT;
  // The bindings follow the order in which the struct declares its members. The new motion is
  // complete before it is assigned, so out may be the same object as outer or inner.
  const auto [a, b, tx, c, d, ty] = *outer;
  *out = {.a = narrow(factor(a, inner->a, b, inner->c)),
          .b = narrow(factor(a, inner->b, b, inner->d)),
          .tx = narrow(translation(a, inner->tx, b, inner->ty) + tx),
          .c = narrow(factor(d, inner->c, c, inner->a)),
          .d = narrow(factor(d, inner->d, c, inner->b)),
          .ty = narrow(translation(d, inner->ty, c, inner->tx) + ty)};
  return VTL_STATUS_OK;
}

Wide fullRule(Wide near, Wide x, Wide far, Wide y) { return dot(near, x, far, y) >> 15; }

// Each factor is cut to Q10 and each Q20 product is brought back to Q15 on its own. Even a near of
// exactly 1 loses the low five bits of x: 100 becomes 3, and 1024 * 3 >> 5 is 96.
Wide q10Rule(Wide near, Wide x, Wide far, Wide y) {
  return ((near >> 5) * (x >> 5) >> 5) + ((far >> 5) * (y >> 5) >> 5);
}

// Q10 times Q5 is already Q15. The inner translation is cut to 1/32 pixel, while far keeps all its
// bits.
Wide q5TranslationRule(Wide near, Wide x, Wide far, Wide y) { return (near >> 5) * (x >> 10) + (far * (y >> 10) >> 5); }

// Both products meet in Q20 and share the last shift. The near term cuts the translation to 1/1024
// pixel; the far term uses it whole.
Wide q10TranslationRule(Wide near, Wide x, Wide far, Wide y) { return ((near >> 5) * (x >> 5) + (far * y >> 10)) >> 5; }

// Only the sum of products is formed in SoftNumber; compose adds the outer translation afterwards,
// in integers.
Wide softRule(int32_t near, int32_t x, int32_t far, int32_t y) {
  constexpr auto soft = SoftNumber::ofQ15;
  return vtl_DoubleToF32((soft(near) * soft(x) + soft(far) * soft(y)).bits);
}

/// value * numerator / denominator with a Q8 ratio; 0 for a denominator of 0.
int32_t timesRatio(int32_t value, int64_t numerator, int32_t denominator) {
  // The ratio is truncated to 1/256 before it is applied: 1/3 becomes 85/256, so 3000 gives 996,
  // not 1000.
  return denominator == 0 ? 0 : narrow(Wide{value} * ((numerator << 8) / denominator) >> 8);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Mvec6F32* vtl_create_Mvec6F32(vtl_Env* env) { return allocate<vtl_Mvec6F32>(env, 1); }

vtl_Status vtl_destroy_Mvec6F32(vtl_Env* env, vtl_Mvec6F32* motion) {
  release(env, motion);
  return 1;
}

vtl_Status vtl_Mvec6F32_copy(vtl_Mvec6F32* dst, const vtl_Mvec6F32* src) {
  *dst = *src;
  return VTL_STATUS_OK;
}

vtl_Status vtl_Mvec6F32_setIdentity(vtl_Mvec6F32* motion) {
  *motion = {.a = kOneQ15, .d = kOneQ15};
  return VTL_STATUS_OK;
}

vtl_Status vtl_Mvec6F32_setZero(vtl_Mvec6F32* motion) {
  *motion = {};
  return VTL_STATUS_OK;
}

// dx and dy are whole pixels. Q15 in 32 bits reaches just under 65536 pixels, so a shift by 70000
// from 0 is clamped, and shifting back does not undo it.
vtl_Status vtl_Mvec6F32_shift(vtl_Mvec6F32* motion, int32_t dx, int32_t dy) {
  motion->tx = narrow(motion->tx + Wide{dx} * kOneQ15);
  motion->ty = narrow(motion->ty + Wide{dy} * kOneQ15);
  return VTL_STATUS_OK;
}

// Takes and returns whole pixels. With a = 32768, b = 0 and tx = 20000, x = 3 maps to 3.61 and is
// rounded to 4.
vtl_Status vtl_Mvec6F32_trans(const vtl_Mvec6F32* motion, int32_t* outX, int32_t* outY, int32_t x, int32_t y) {
  const auto [a, b, tx, c, d, ty] = *motion;
  *outX = narrow(roundShift(dot(a, x, b, y) + tx, 15));
  *outY = narrow(roundShift(dot(c, x, d, y) + ty, 15));
  return VTL_STATUS_OK;
}

// Re-expresses the motion for coordinates counted from (ox, oy): t becomes t + A o - o, and the
// linear part stays. Doubling about an origin moved by ox = 10 gives tx = 20 - 10 pixels.
vtl_Status vtl_Mvec6F32_changeOrigin(vtl_Mvec6F32* motion, int32_t ox, int32_t oy) {
  auto& [a, b, tx, c, d, ty] = *motion;
  tx = narrow(tx + dot(a, ox, b, oy) - Wide{ox} * kOneQ15);
  ty = narrow(ty + dot(c, ox, d, oy) - Wide{oy} * kOneQ15);
  return VTL_STATUS_OK;
}

// Conjugates the motion with a scaling by Q15 factors, which leaves a and d unchanged. For the
// translation, Q7 times Q8 gives Q15: 1 pixel at sx = 65536 is 128 * 512 = 65536, or 2 pixels.
vtl_Status vtl_Mvec6F32_scale(vtl_Mvec6F32* motion, int32_t sx, int32_t sy) {
  motion->b = timesRatio(motion->b, sx, sy);
  motion->c = timesRatio(motion->c, sy, sx);
  motion->tx = narrow(Wide{motion->tx >> 8} * (sx >> 7));
  motion->ty = narrow(Wide{motion->ty >> 8} * (sy >> 7));
  return VTL_STATUS_OK;
}

vtl_Status vtl_Mvec6F32_mult(vtl_Mvec6F32* out, const vtl_Mvec6F32* a, const vtl_Mvec6F32* b) {
  return compose(out, a, b, q10Rule, q10Rule);
}

vtl_Status vtl_Mvec6F32_mult2(vtl_Mvec6F32* out, const vtl_Mvec6F32* a, const vtl_Mvec6F32* b) {
  return compose(out, a, b, fullRule, q5TranslationRule);
}

vtl_Status vtl_Mvec6F32_mult3(vtl_Mvec6F32* out, const vtl_Mvec6F32* a, const vtl_Mvec6F32* b) {
  return compose(out, a, b, fullRule, q10TranslationRule);
}

vtl_Status vtl_Mvec6F32_multDouble(vtl_Mvec6F32* out, const vtl_Mvec6F32* a, const vtl_Mvec6F32* b) {
  return compose(out, a, b, softRule, softRule);
}

vtl_Status vtl_Mvec6F32_inv(vtl_Mvec6F32* out, const vtl_Mvec6F32* in) {
  if (!out || !in) return VTL_STATUS_BAD_ARGUMENT;
  // Q12 factors keep the product within 64 bits, and the shift by 6 brings b * c from Q30 to the
  // same Q24.
  const int64_t diagonalQ24 = roundShift(int64_t{in->a}, 3) * roundShift(int64_t{in->d}, 3);
  const int64_t determinantQ21 = (diagonalQ24 - roundShift(int64_t{in->b} * in->c, 6)) >> 3;
  if (determinantQ21 == 0) return VTL_STATUS_FAILURE;

  // Q30 over Q21 leaves Q9, so a determinant of 1 gives 512 and one of 1.5 gives 341, slightly
  // below 2/3.
  const Wide reciprocalQ9 = (1 << 30) / determinantQ21;
  const auto over = [&](int32_t factor) { return roundShift(factor * reciprocalQ9, 9); };
  const int32_t a = narrow(over(in->d)), b = narrow(-over(in->b)), c = narrow(-over(in->c)), d = narrow(over(in->a));
  // The translation is rounded to whole pixels, which makes the products Q15 without a shift.
  // vtl_Mvec6F32_inv2 keeps the fraction.
  const Wide x = roundShift(Wide{in->tx}, 15), y = roundShift(Wide{in->ty}, 15);
  *out = {a, b, narrow(-dot(a, x, b, y)), c, d, narrow(-dot(c, x, d, y))};
  return VTL_STATUS_OK;
}

vtl_Status vtl_Mvec6F32_inv2(vtl_Mvec6F32* out, const vtl_Mvec6F32* in) {
  if (!out || !in) return VTL_STATUS_BAD_ARGUMENT;
  constexpr auto soft = SoftNumber::ofQ15;
  const SoftNumber determinant = soft(in->a) * soft(in->d) - soft(in->b) * soft(in->c);
  if (determinant.isZero()) return VTL_STATUS_FAILURE;

  const SoftNumber r = SoftNumber::of(1) / determinant, x = soft(in->tx), y = soft(in->ty);
  // These stay in SoftNumber until the end, so the translation is computed from coefficients not
  // yet rounded to Q15, unlike in vtl_Mvec6F32_inv.
  const SoftNumber a = soft(in->d) * r, b = -(soft(in->b) * r), c = -(soft(in->c) * r), d = soft(in->a) * r;
  const auto q15 = [](SoftNumber value) { return vtl_DoubleToF32(value.bits); };
  *out = {q15(a), q15(b), q15(-(a * x + b * y)), q15(c), q15(d), q15(-(c * x + d * y))};
  return VTL_STATUS_OK;
}

vtl_Status vtl_Mvec6F32_div(vtl_Mvec6F32* out, const vtl_Mvec6F32* a, const vtl_Mvec6F32* b) {
  // b is left to the inversion, which rejects null. As the inverse is a local, out may be a or b,
  // and it stays untouched if b has no inverse.
  if (!out || !a) return VTL_STATUS_BAD_ARGUMENT;
  vtl_Mvec6F32 inverse;
  VTL_TRY(vtl_Mvec6F32_inv(&inverse, b));
  return vtl_Mvec6F32_mult2(out, a, &inverse);
}
