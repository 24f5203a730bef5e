/*
 * Runs six multi-image fitters through one set of tests, then checks what is particular to some of
 * them. A Fitter is fed point pairs made from known motions, a solve finds the motions of the
 * images after image 0, which stays the identity, and error() compares corners with the known
 * motions. Points that give no fit are reported through the failure code while the solve itself
 * returns OK, so the two results are checked separately. Model types are ordered numbers:
 * comparisons such as type >= VTL_MILSM_HOMOGRAPHY and the tables indexed by type depend on that
 * order. Some of the later tests reach into the variant and check its parameters directly.
 */
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "motion/known_motion.h"
#include "motion/slot.h"
#include "vantil/motion/homography_fitter.h"
#include "vantil/motion/rigid_fitter.h"
#include "vantil/motion/rotation_fitter.h"
#include "vantil/motion/similarity_fitter.h"

namespace vtl::test {
namespace {

class EveryModel : public HeapTest, public testing::WithParamInterface<vtl_MILsmType> {
 protected:
  const vtl_MILsmType type = GetParam();
  // The two rotation types have the highest numbers, so one comparison finds both.
  const bool isRotation = type >= VTL_MILSM_ROTATION;
  /// In pixels. One Q15 step in an element of a rotation moves a corner by up to 0.05.
  const double tolerance = type == VTL_MILSM_ROTATION_FIXED_POINT ? 0.15 : 1e-6;
};

// The end is exclusive, so the types run from 0 to 5. A further model needs a wider range here and
// a new entry in the tables indexed by type.
INSTANTIATE_TEST_SUITE_P(, EveryModel, testing::Range(0u, 6u));

TEST_P(EveryModel, RecoversKnownMotionsOfTwoToSixImages) {
  for (int images = 2; images <= 6; ++images) {
    Fitter fitter(env, type, images);
    EXPECT_EQ(fitter.failureCode(), VTL_MILSM_NEVER_SOLVED);
    // The links make a chain with shortcuts: of six images, image 5 is linked to just 4 and 3, so
    // its motion depends on theirs. The points are exact, so the weight of 0.5 must not change the
    // result.
    for (int k = 1; k < images; ++k) {
      fitter.link(k, k - 1);  // only images 1 and 2 see image 0
      if (k > 1) fitter.link(k - 2, k, 0.5);
    }
    ASSERT_EQ(fitter.solve(), VTL_MILSM_SOLVED) << images;
    for (int k = 0; k < images; ++k) EXPECT_LT(fitter.error(k), tolerance) << k << " of " << images;
  }
}

TEST_P(EveryModel, TheQ15OutputIsTheRoundedMotion) {
  Fitter fitter(env, type, 2);
  EXPECT_LT(cornerError(fitter.motion(1), kIdentity), 1e-9);
  fitter.link(0, 1);
  fitter.solve();
  for (int k : {0, 1}) {
    vtl_Mvec8F32 fixed;
    ASSERT_OK(vtl_MILsm_outputMvec(&fitter, &fixed, k));
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(fixed.h[i], std::lround(fitter.motion(k).h[i] * 32768));
      // Image 0 is the fixed reference, so a solve must leave it the exact identity, without even
      // a rounding error.
      EXPECT_EQ(fitter.motion(0).h[i], kIdentity.h[i]);
    }
  }
}

TEST_P(EveryModel, AllThreeAddsAgreeEvenWhereProductsExceed32Bits) {
  const View view = {4000, 3000};
  Fitter whole(env, type, 2, view), q15(env, type, 2, view), real(env, type, 2, view);
  for (Point p : gridPoints(view)) {
    // Grid coordinates are multiples of 1000 here, so the divisions by 500 are exact and the
    // points follow a linear motion, u = x + 9 + 0.002 y. The largest weight, 4300, times 4000
    // squared is 6.9e10, well beyond 32 bits.
    const int x = p.x, y = p.y, u = x + 9 + y / 500, v = y - 5 - x / 500, weight = 300 + x;
    // This call names image 1 first and the other two name image 0 first, so the order within a
    // pair must not matter either.
    EXPECT_OK(vtl_MILsm_add(&whole, 1, u, v, 0, x, y, weight));
    EXPECT_OK(vtl_MILsm_addF32(&q15, 0, x << 15, y << 15, 1, u << 15, v << 15, weight << 15));
    EXPECT_OK(vtl_MILsm_addReal(&real, 0, 1, x, y, u, v, weight));
  }
  for (Fitter* fitter : {&real, &whole, &q15}) {
    ASSERT_EQ(fitter->solve(), VTL_MILSM_SOLVED);
    // The bound is zero because whole numbers and Q15 values of this size convert to double
    // exactly, so the three fitters must get identical sums.
    EXPECT_EQ(cornerError(fitter->motion(1), real.motion(1)), 0);
  }
}

TEST_P(EveryModel, FailsWithoutPointsOrWithPointsThatAreNotFinite) {
  Fitter fitter(env, type, 2);
  fitter.link(0, 1);
  // The add accepts the point, and the NaN surfaces in the solve, which must then leave the motion
  // at the identity.
  EXPECT_OK(vtl_MILsm_addReal(&fitter, 0, 1, NAN, 2, 3, 4, 1));
  EXPECT_EQ(fitter.solve(), VTL_MILSM_FACTORISATION_FAILED);
  EXPECT_LT(cornerError(fitter.motion(1), kIdentity), 1e-9);

  // Clearing has to wipe the NaN out of the sums as well. What fails next is the lack of points,
  // which the rotations report with a different code.
  EXPECT_OK(vtl_MILsm_clear(&fitter));
  EXPECT_EQ(fitter.solve(), isRotation ? VTL_MILSM_SOLUTION_FAILED : VTL_MILSM_FACTORISATION_FAILED);
}

TEST_P(EveryModel, ClearForgetsTheMotionsExceptOfASimilarity) {
  Fitter fitter(env, type, 2);
  fitter.link(0, 1);
  fitter.solve();
  EXPECT_OK(vtl_MILsm_clear(&fitter));
  EXPECT_LT(cornerError(fitter.motion(1), type == VTL_MILSM_SIMILARITY ? knownMotion(type, 1) : kIdentity), 1e-6);
}

TEST_P(EveryModel, ResizingAndCopyingKeepTheCommonImages) {
  Fitter fitter(env, type, 4);
  // Image 1 reaches image 0 only through 3 and 2, and image 4 hangs on image 1, so a pair lost in
  // a resize or a copy breaks the chain.
  for (const auto& [a, b] : {std::pair{0, 2}, {2, 3}, {1, 3}}) fitter.link(a, b);
  ASSERT_OK(vtl_MILsm_changeImageNum(&fitter, 6));
  fitter.link(1, 4);
  // Noise of up to 50 pixels spoils this pair, so any trace of it left after image 5 is dropped
  // shows in the errors.
  fitter.link(2, 5, 1, 50);
  ASSERT_OK(vtl_MILsm_changeImageNum(&fitter, 5));

  // The target starts with another model and another size, and both must be replaced.
  Fitter copy(env, (type + 1) % 6, 2);
  ASSERT_OK(vtl_MILsm_copy(&copy, &fitter));
  ASSERT_OK(vtl_MILsm_copy(&copy, &copy));
  EXPECT_EQ(copy.imageCount, 5u);
  // The models that sum the points of an image over all of its pairs still feel those of the dropped one.
  if (type == VTL_MILSM_SIMILARITY || isRotation) {
    ASSERT_OK(vtl_MILsm_changeImageNum(&copy, 6));
    // The jitter is seeded from the image numbers, so this makes the same noisy points again, and
    // the weight of -1 takes out what the first link put in.
    copy.link(2, 5, -1, 50);
    ASSERT_OK(vtl_MILsm_changeImageNum(&copy, 5));
  }
  ASSERT_EQ(copy.solve(), VTL_MILSM_SOLVED);
  for (int k = 1; k < 5; ++k) EXPECT_LT(copy.error(k), tolerance) << k;
}

TEST_P(EveryModel, ClearBlockDropsOnePair) {
  Fitter fitter(env, type, 3);
  fitter.link(0, 1);
  fitter.link(0, 2, 1, 50);
  fitter.link(1, 2, 1, 50);
  // These models keep sums per image that mix the points of several pairs, so a single pair cannot
  // be taken out again.
  if (type == VTL_MILSM_SIMILARITY || isRotation) {
    EXPECT_EQ(vtl_MILsm_clearBlock(&fitter, 0, 2), VTL_STATUS_UNSUPPORTED);
    return;
  }
  // The images of a pair may be named in either order. Pair 0-2 stays empty from here on, so image
  // 2 is found through image 1 alone.
  EXPECT_OK(vtl_MILsm_clearBlock(&fitter, 2, 0) | vtl_MILsm_clearBlock(&fitter, 1, 2));
  EXPECT_EQ(vtl_MILsm_clearBlock(&fitter, 1, 3), VTL_STATUS_BAD_ARGUMENT);
  fitter.link(1, 2);
  ASSERT_EQ(fitter.solve(), VTL_MILSM_SOLVED);
  EXPECT_LT(fitter.error(2), tolerance);
}

TEST_P(EveryModel, AStartingMotionIsTheOutputUntilASolve) {
  Fitter fitter(env, type, 3);
  vtl_Mvec8Real start = knownMotion(type, 2);
  vtl_Mvec8Real_normalize(&start, &start);  // so h8 is not 1
  ASSERT_OK(vtl_MILsm_setInitialMvecReal(&fitter, &start, 2));
  // The rigid and similarity models accept a start without using it, so they still put out the
  // identity.
  EXPECT_LT(cornerError(fitter.motion(2), type >= VTL_MILSM_HOMOGRAPHY ? start : kIdentity), 1e-6);

  // The elements count relative to h[8], so 163840 / 16384 is a shift of 10 pixels.
  const vtl_Mvec8F32 fixedStart = {{16384, 100, 163840, -100, 16000, 0, 0, 0, 16384}};
  ASSERT_OK(vtl_MILsm_setInitialMvec(&fitter, &fixedStart, 1));
  // The rotations take a start in doubles but ignore one in Q15.
  const bool takesQ15 = type >= VTL_MILSM_HOMOGRAPHY && !isRotation;
  EXPECT_LT(takesQ15 ? cornerError(fitter.motion(1), fixedStart) : cornerError(fitter.motion(1), kIdentity), 1e-6);
}

TEST_P(EveryModel, RefusesImagesThatItDoesNotHave) {
  Fitter fitter(env, type, 3);
  vtl_Mvec8Real real = kIdentity;
  vtl_Mvec8F32 fixed;
  for (int bad : {-1, 3}) {
    EXPECT_EQ(vtl_MILsm_add(&fitter, 0, 1, 1, bad, 1, 1, 1), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(vtl_MILsm_addF32(&fitter, bad, 1, 1, 1, 1, 1, 1), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(vtl_MILsm_outputMvec(&fitter, &fixed, bad), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(vtl_MILsm_outputMvecReal(&fitter, &real, bad), VTL_STATUS_BAD_ARGUMENT);
    // A model that ignores the start does not look at the image number either.
    EXPECT_EQ(vtl_MILsm_setInitialMvecReal(&fitter, &real, bad),
              type >= VTL_MILSM_HOMOGRAPHY ? VTL_STATUS_BAD_ARGUMENT : VTL_STATUS_OK);
  }
  EXPECT_EQ(vtl_MILsm_addReal(&fitter, 0, 0, 1, 1, 1, 1, 1),
            type == VTL_MILSM_RIGID ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_MILsm_init(&fitter, type, isRotation ? 1 : 0), VTL_STATUS_BAD_ARGUMENT);
  for (uint32_t huge : {40000u, UINT32_MAX}) EXPECT_EQ(vtl_MILsm_init(&fitter, type, huge), VTL_STATUS_OUT_OF_MEMORY);
  // Running out of memory in an init leaves the fitter without a usable model. An init refused for
  // its arguments keeps the old one, as the next test checks.
  EXPECT_EQ(vtl_MILsm_solve(&fitter), VTL_STATUS_BAD_STATE);
}

TEST_P(EveryModel, ARefusedInitKeepsTheModelItReplaces) {
  Fitter fitter(env, type, 3), untouched(env, type, 3);
  for (Fitter* each : {&fitter, &untouched}) {
    each->link(0, 1);
    each->solve();
  }
  // The bytes include pointers, so replacing an array by an equal one at another address counts as
  // a change. The contents of the arrays are not included.
  const auto bytesOf = [&](const vtl_MILsm& f) {
    std::vector<uint8_t> bytes(sizeof f);
    std::memcpy(bytes.data(), &f, sizeof f);
    const auto* variant = static_cast<const uint8_t*>(f.variant);
    const size_t sizes[] = {sizeof(vtl_MILsm3R),  sizeof(vtl_MILsm4),  sizeof(vtl_MILsm8),
                            sizeof(vtl_MILsm8St), sizeof(vtl_MILsm8R), sizeof(vtl_MILsm8RFixedPoint)};
    if (variant) bytes.insert(bytes.end(), variant, variant + sizes[type]);
    return bytes;
  };
  const auto before = bytesOf(fitter);
  const std::pair<vtl_MILsmType, uint32_t> refused[] = {
      {6, 3}, {9, 3}, {UINT32_MAX, 3}, {type, isRotation ? 1u : 0u}, {type, 0}};
  for (const auto& [otherType, images] : refused) {
    EXPECT_EQ(vtl_MILsm_init(&fitter, otherType, images), VTL_STATUS_BAD_ARGUMENT) << otherType << ", " << images;
    EXPECT_EQ(bytesOf(fitter), before) << otherType << ", " << images;
  }
  // Solving both fitters once more covers the arrays that bytesOf leaves out: had a refused init
  // touched the sums, the motions would differ.
  for (Fitter* each : {&fitter, &untouched}) {
    each->link(1, 2);
    each->solve();
  }
  EXPECT_EQ(fitter.failureCode(), untouched.failureCode());
  for (int k = 0; k < 3; ++k) EXPECT_EQ(std::to_array(fitter.motion(k).h), std::to_array(untouched.motion(k).h));
}

TEST_P(EveryModel, AVariantHasNoArraysFromMemClearToTheNextInit) {
  vtl_Status (*const memClear[])(void*) = {slot<vtl_MILsm3R_memClear>, slot<vtl_MILsm4_memClear>,
                                           slot<vtl_MILsm8_memClear>,  slot<vtl_MILsm8St_memClear>,
                                           slot<vtl_MILsm8R_memClear>, slot<vtl_MILsm8RFixedPoint_memClear>};
  Fitter fitter(env, type, 3);
  const uint32_t withArrays = heap.used();
  // This goes past the fitter, which still holds its variant and ops, so the solve has to notice
  // by itself that the arrays are gone.
  ASSERT_OK(memClear[type](fitter.variant));
  EXPECT_LT(heap.used(), withArrays);
  EXPECT_EQ(vtl_MILsm_solve(&fitter), VTL_STATUS_BAD_STATE);
  ASSERT_OK(fitter.ops.init(fitter.variant, 3));
  EXPECT_EQ(heap.used(), withArrays);
}

TEST_P(EveryModel, LosesNothingWhenMemoryRunsOut) {
  Fitter fitter(env, type, 2);
  fitter.link(0, 1);
  EXPECT_GT(expectCleanFailuresUntilItFits(env,
                                           [&] {
                                             // The check sits inside the callback, so each attempt
                                             // to grow must find the two images that the fitter
                                             // had before.
                                             EXPECT_EQ(fitter.imageCount, 2u);
                                             return vtl_MILsm_changeImageNum(&fitter, 4);
                                           }),
            0);
  fitter.link(1, 2);
  fitter.link(0, 3);
  {
    // The inner scope ends the starvation before the next solve.
    const Starvation starvation(env);
    EXPECT_EQ(vtl_MILsm_solve(&fitter), VTL_STATUS_OUT_OF_MEMORY);
    EXPECT_EQ(fitter.failureCode(), VTL_MILSM_OUT_OF_MEMORY);
  }
  // The starved solve must not have used up the sums. Image 2 also needs pair 0-1, which was added
  // before the growth.
  ASSERT_EQ(fitter.solve(), VTL_MILSM_SOLVED);
  EXPECT_LT(fitter.error(2), tolerance);

  vtl_MILsm_memClear(&fitter);
  expectCleanFailuresUntilItFits(env, [&] {
    // The status is kept in a variable because the operands of | have no fixed order, and memClear
    // must run after init.
    const vtl_Status status = vtl_MILsm_init(&fitter, type, 4);
    return status | vtl_MILsm_memClear(&fitter);
  });
}

using MultiFitter = HeapTest;

TEST_F(MultiFitter, GetsNoModelFromAnUnknownType) {
  vtl_MILsm fitter;
  ASSERT_OK(vtl_construct_MILsm(&fitter, env));
  Fitter other(env, VTL_MILSM_RIGID, 3);
  EXPECT_EQ(vtl_MILsm_init(&fitter, 6, 2), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_MILsm_clear(&fitter), VTL_STATUS_BAD_STATE);
  EXPECT_EQ(vtl_MILsm_setCameraParam(&fitter, 640, 480, 60), VTL_STATUS_BAD_STATE);
  // A source without a model cannot be copied, and the target must keep its own three images.
  EXPECT_EQ(vtl_MILsm_copy(&other, &fitter), VTL_STATUS_BAD_STATE);
  EXPECT_EQ(other.imageCount, 3u);
}

TEST_F(MultiFitter, CollinearPointsGiveNoHomography) {
  for (vtl_MILsmType type : {VTL_MILSM_HOMOGRAPHY, VTL_MILSM_RESTRAINED_HOMOGRAPHY}) {
    for (const auto& [dx, dy] : {std::pair{40, 0}, {0, 30}, {30, 30}, {40, 17}}) {
      Fitter fitter(env, type, 2);
      // The shift by (3, -2) fits these points exactly, yet points on one line leave some of the
      // eight parameters free.
      for (int i = 0; i < 20; ++i) vtl_MILsm_add(&fitter, 0, 5 + i * dx, 7 + i * dy, 1, 8 + i * dx, 5 + i * dy, 1);
      EXPECT_NE(fitter.solve(), VTL_MILSM_SOLVED) << "type " << type << " along " << dx << ", " << dy;
    }
  }
}

TEST_F(MultiFitter, OnlyTheRestrainedHomographyTakesNegativePivots) {
  Fitter plain(env, VTL_MILSM_HOMOGRAPHY, 2), restrained(env, VTL_MILSM_RESTRAINED_HOMOGRAPHY, 2);
  // A negative weight turns the sum of squares upside down. The best parameters stay where they
  // were, but the matrix becomes negative definite.
  plain.link(0, 1, -1);
  restrained.link(0, 1, -1);
  EXPECT_EQ(plain.solve(), VTL_MILSM_FACTORISATION_FAILED);
  EXPECT_EQ(restrained.solve(), VTL_MILSM_SOLVED);
}

/// The algebraic error of the points of one pair, from the parameters of all images.
double pairEnergy(const Fitter& fitter, const double* params, int a, int b) {
  // The parameters lead from an image to image 0, the reverse of the motion that the fitter puts
  // out. Each image after 0 has eight, so those of image 2 start at params + 8, and the ninth
  // element is fixed at 1.
  const auto lift = [&](int image, Point p) {
    const double* h = image == 0 ? kIdentity.h : params + 8 * (image - 1);
    return std::array{h[0] * p.x + h[1] * p.y + h[2], h[3] * p.x + h[4] * p.y + h[5], h[6] * p.x + h[7] * p.y + 1};
  };
  double energy = 0;
  for (const auto& c : fitter.added) {
    if (c.a != a || c.b != b) continue;
    const auto u = lift(a, c.p), v = lift(b, c.q);
    // Each difference is zero when u[0] / u[2] equals v[0] / v[2], but nothing is divided, so the
    // error is algebraic and not in pixels.
    energy += c.weight * (std::pow(u[0] * v[2] - v[0] * u[2], 2) + std::pow(u[1] * v[2] - v[1] * u[2], 2));
  }
  return energy;
}

/// Moving any one parameter either way must raise the objective.
void expectMinimum(double* params, int count, const std::function<double()>& objective) {
  // Each step moves a point by about 1e-4 pixels at coordinates near 1000: 1e-7 * 1000 for the
  // linear elements, 1e-4 for the shifts and 1e-10 * 1000 * 1000 for the perspective ones.
  constexpr double kSteps[8] = {1e-7, 1e-7, 1e-4, 1e-7, 1e-7, 1e-4, 1e-10, 1e-10};
  const double least = objective();
  for (int t = 0; t < count; ++t) {
    for (double step : {kSteps[t % 8], -kSteps[t % 8]}) {
      const double saved = std::exchange(params[t], params[t] + step);
      EXPECT_GT(objective(), least) << "parameter " << t;
      // Subtracting the step again could leave a rounding error, so the saved value is put back.
      params[t] = saved;
    }
  }
}

TEST_F(MultiFitter, TheHomographyMinimisesTheAlgebraicErrorOfNoisyPoints) {
  Fitter fitter(env, VTL_MILSM_HOMOGRAPHY, 3);
  // The weights are 2, 3 and 4, so ignoring them would move the minimum, and the noise keeps the
  // least error above zero.
  for (const auto& [a, b] : {std::pair{0, 1}, {0, 2}, {1, 2}}) fitter.link(a, b, 1 + a + b, 2);
  ASSERT_EQ(fitter.solve(), VTL_MILSM_SOLVED);
  double* params = static_cast<vtl_MILsm8*>(fitter.variant)->params;
  expectMinimum(params, 16, [&] {
    return pairEnergy(fitter, params, 0, 1) + pairEnergy(fitter, params, 0, 2) + pairEnergy(fitter, params, 1, 2);
  });
}

TEST_F(MultiFitter, TheRestraintMultipliesTheErrorAndIsCentredOnTheStart) {
  Fitter fitter(env, VTL_MILSM_RESTRAINED_HOMOGRAPHY, 3);
  auto* self = static_cast<vtl_MILsm8St*>(fitter.variant);
  const double widths[8] = {0.05, 0.05, 100, 0.05, 0.05, 100, 2e-5, 2e-5};
  // Image 0 has no parameters that could be restrained.
  EXPECT_EQ(vtl_MILsm8St_setRestraint(self, widths, 0), VTL_STATUS_BAD_ARGUMENT);
  ASSERT_OK(vtl_MILsm8St_setRestraint(self, widths, 2));
  const vtl_Mvec8Real start = {{1, 0, -9, 0, 1, 5, 0, 0, 1}};
  ASSERT_OK(vtl_MILsm_setInitialMvecReal(&fitter, &start, 2));
  for (const auto& [a, b] : {std::pair{0, 1}, {0, 2}, {1, 2}}) fitter.link(a, b, 1, 2);
  ASSERT_EQ(fitter.solve(), VTL_MILSM_SOLVED);

  // The start shifts image 2 by (-9, 5), and its parameters hold the inverse, so the centre is (9,
  // -5).
  const double centres[2][8] = {{1, 0, 0, 0, 1, 0, 0, 0}, {1, 0, 9, 0, 1, -5, 0, 0}};
  const double defaultWidths[8] = {1, 1, 1e10, 1, 1, 1e10, 0.001, 0.001};
  // With a width of 100, a shift that is 10 pixels off its centre gives a factor of exp(0.01) =
  // 1.01. The default width of 1e10 leaves shifts practically free.
  const auto restraint = [&](int set, const double* width) {
    double sum = 0;
    for (int t = 0; t < 8; ++t) sum += std::pow((self->params[8 * set + t] - centres[set][t]) / width[t], 2);
    return std::exp(sum);
  };
  // The terms are weighed as if their restraints stood at 1, so each restraint counts relative to its solved value.
  const double solved1 = restraint(0, defaultWidths), solved2 = restraint(1, widths);
  expectMinimum(self->params, 16, [&] {
    const double r1 = restraint(0, defaultWidths) / solved1, r2 = restraint(1, widths) / solved2;
    // Image 0 brings no factor, so pair 0-1 carries r1 alone while pair 1-2 carries both.
    return pairEnergy(fitter, self->params, 0, 1) * r1 + pairEnergy(fitter, self->params, 0, 2) * r2 +
           pairEnergy(fitter, self->params, 1, 2) * r1 * r2;
  });
}

TEST_F(MultiFitter, ASingularStartIsIgnored) {
  Fitter fitter(env, VTL_MILSM_RESTRAINED_HOMOGRAPHY, 2);
  const vtl_Mvec8Real good = knownMotion(fitter.type, 1), singular = {{1, 2, 3, 2, 4, 5, 0, 0, 1}};
  EXPECT_OK(vtl_MILsm_setInitialMvecReal(&fitter, &good, 1));
  // The rows begin with (1, 2) and (2, 4), so the determinant is 0 and there is no inverse to
  // store. The call still returns OK, and the earlier start stays.
  EXPECT_OK(vtl_MILsm_setInitialMvecReal(&fitter, &singular, 1));
  EXPECT_LT(fitter.error(1), 1e-9);
}

TEST_F(MultiFitter, RigidAndSimilarityFitsComeAsAffineMotionsToo) {
  Fitter rigid(env, VTL_MILSM_RIGID, 2), similar(env, VTL_MILSM_SIMILARITY, 2);
  for (Point p : gridPoints()) {
    vtl_MILsm_addReal(&rigid, 0, 1, p.x, p.y, 0.8 * p.x - 0.6 * p.y + 3, 0.6 * p.x + 0.8 * p.y - 2, 1);
    vtl_MILsm_addReal(&similar, 0, 1, p.x, p.y, 2 * p.x, 2 * p.y + 1, 1);
  }
  ASSERT_EQ(rigid.solve() | similar.solve(), VTL_MILSM_SOLVED);
  vtl_Mvec6F32 m;
  const auto values = [&] { return std::array{m.a, m.b, m.tx, m.c, m.d, m.ty}; };
  EXPECT_OK(vtl_MILsm3R_outputMvec(static_cast<vtl_MILsm3R*>(rigid.variant), &m, 1));
  // These are rounded, not truncated: -0.6 * 32768 = -19660.8 becomes -19661.
  EXPECT_EQ(values(), (std::array{26214, -19661, 98304, 19661, 26214, -65536}));
  auto* variant = static_cast<vtl_MILsm4*>(similar.variant);
  EXPECT_OK(vtl_MILsm4_outputMvec(variant, &m, 1));
  EXPECT_EQ(values(), (std::array{65536, 0, 0, 0, 65536, 32768}));

  vtl_MILsm_clear(&similar);
  // The whole grid of image 1 belongs to one point of image 0. Only a similarity of scale 0 does
  // that, and it cannot be reversed.
  for (Point p : gridPoints()) vtl_MILsm_addReal(&similar, 0, 1, 5, 5, p.x, p.y, 1);
  similar.solve();
  EXPECT_EQ(vtl_MILsm4_outputMvec(variant, &m, 1), VTL_STATUS_FAILURE);
}

TEST_F(MultiFitter, AVariantCopiesIntoOneOfAnotherSize) {
  Fitter small(env, VTL_MILSM_HOMOGRAPHY, 2), large(env, VTL_MILSM_HOMOGRAPHY, 3);
  large.link(0, 1);
  large.link(1, 2);
  auto* variant = static_cast<vtl_MILsm8*>(small.variant);
  // The copy happens below the fitter, and the smaller variant must grow to hold image 2.
  ASSERT_OK(vtl_MILsm8_copy(variant, static_cast<vtl_MILsm8*>(large.variant)));
  ASSERT_EQ(small.solve(), VTL_MILSM_SOLVED);
  EXPECT_LT(small.error(2), 1e-6);
}

}  // namespace
}  // namespace vtl::test
