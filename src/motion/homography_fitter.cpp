/*
 * Fits homographies that lead from several images into image 0 to weighted pairs of matching
 * points, either freely or held near given centres. Adding a match only updates the moments of its
 * pair of images. Solving turns these moments and the current parameters into gradient and normal
 * terms, sums them into one system for all images and repeats the step; the plain fitter handles
 * two images without iterating. Motions are inverted on their way in and out, as callers see them
 * leading away from image 0.
 */
#include "vantil/motion/homography_fitter.h"

#include <optional>

#include "motion/fitter_core.h"
#include "motion/homography_moments.h"

namespace vtl {
namespace {

constexpr int kParams = kHomographyParams;
constexpr double kIdentityParams[kParams] = {1, 0, 0, 0, 1, 0, 0, 0};
// The restraint is the exponential of the sum of (offset / width)^2, so being one width off
// multiplies a pair's energy by e. Entries 2 and 5, the shifts, are thus practically free, while
// the perspective entries 6 and 7 are held within thousandths.
constexpr double kDefaultWidths[kParams] = {1, 1, 1e10, 1, 1, 1e10, 0.001, 0.001};
constexpr double kLeastPivot = 1e-8;

/// Where the parameters of an image from 1 on begin.
int firstParam(int image) { return (image - 1) * kParams; }

/// The homography that maps an image into image 0.
Matrix3 toReference(const double* params, int image) {
  // h8 stays 1 from the identity, as only the parameters are copied over it.
  Matrix3 h = kIdentity3;
  if (image > 0) std::copy_n(params + firstParam(image), kParams, h.begin());
  return h;
}

/// The inverse up to a factor, unless it cannot be scaled to h8 = 1.
std::optional<Matrix3> scalableInverse(const Matrix3& h) {
  const Matrix3 inverse = adjugate(h);
  if (std::fabs(inverse[8]) < kVanishing) return std::nullopt;
  return inverse;
}

/// A pair of images as its moments see it: image 0, which has no parameters, comes second.
struct Pair {
  int first, second;

  // Expects the lower number first: of(0, 3) gives {3, 0}, and of(1, 3) gives {1, 3}. That keeps
  // `first` at 1 or more, as firstParam and moments need.
  static Pair of(int low, int high) { return low == 0 ? Pair{high, 0} : Pair{low, high}; }
  int paramCount() const { return second == 0 ? kParams : 2 * kParams; }

  /// The place of one of the pair's parameters among those of all images.
  int param(int t) const { return firstParam(t < kParams ? first : second) + t % kParams; }

  double* moments(const auto& self) const {
    // The blocks form a square over the images from 1 on, in which a pair with image 0 takes the
    // diagonal. With 4 images, {2, 0} is block 1 * 3 + 1 = 4 and {1, 3} is block 0 * 3 + 2 = 2.
    const int column = second == 0 ? first : second;
    return self.blocks + ((first - 1) * (self.imageCount - 1) + column - 1) * kHomographyMoments;
  }
};

void addTerms(NormalEquations& equations, Pair pair, const PairTerms& terms) {
  for (int t = 0; t < pair.paramCount(); ++t) {
    // Subtracted because the step solves normal * step = -gradient.
    equations.rightSide()[pair.param(t)] -= terms.gradient[t];
    // Only the upper triangle is filled. That works because `first` is below `second` in a pair of
    // two fitted images, so param(t) never exceeds param(u).
    for (int u = t; u < pair.paramCount(); ++u) equations.at(pair.param(t), pair.param(u)) += terms.normal[t][u];
  }
}

/// Turns the terms of an energy E into those of E R, divided by the restraint R, which itself could overflow.
void restrain(const vtl_MILsm8St& self, Pair pair, PairTerms& terms) {
  const double halfEnergy = terms.energy / 2;
  const double* v = terms.gradient;
  double slope[PairTerms::kMostParams];  // R' / R
  for (int u = 0; u < pair.paramCount(); ++u) {
    const int param = pair.param(u);
    const double widthSquared = self.widths[param] * self.widths[param];
    slope[u] = 2 * (self.params[param] - self.centres[param]) / widthSquared;
    for (int t = 0; t <= u; ++t) {
      const double curvature = slope[t] * slope[u] + (t == u ? 2 / widthSquared : 0);  // R'' / R
      // The product rule for (E R)'' / R, halved, as the terms hold half the derivatives of E. v
      // must still be the gradient of E alone, so the gradient is updated only after this loop.
      // With v = 0, half energy 2, offset 1 and width 1, the slope is 2 and the curvature 6: the
      // normal term grows by 12 and the gradient by 4.
      terms.normal[t][u] += slope[t] * v[u] + slope[u] * v[t] + halfEnergy * curvature;
    }
  }
  for (int t = 0; t < pair.paramCount(); ++t) terms.gradient[t] += halfEnergy * slope[t];
}

// Lets iterate serve both fitters; the plain one has nothing to restrain.
void restrain(const vtl_MILsm8&, Pair, PairTerms&) {}

template <class Fitter>
struct HomographyModel : FitterModel<Fitter> {
  using Array = FitterArray<Fitter, double>;
  static constexpr Array kBlocks = {&Fitter::blocks, kFittedImageSquare, kHomographyMoments};
  static constexpr Array kParamSets = {&Fitter::params, kPerFittedImage, kParams, kIdentityParams};
  static constexpr int kParamsPerImage = kParams;

  static void add(Fitter& self, ImagePoint first, ImagePoint second, double weight) {
    double* moments = Pair::of(first.image, second.image).moments(self);
    // Puts the point of image 0 second, as Pair does, since iterate reads the moments in that
    // order.
    if (first.image == 0) std::swap(first, second);
    addHomographyMoments(moments, first.x, first.y, second.x, second.y, weight);
  }

  static vtl_MILsmFailureCode iterate(Fitter& self, NormalEquations& equations, PivotRule rule) {
    const auto addPair = [&](Pair pair) {
      PairTerms terms = pairTerms(pair.moments(self), toReference(self.params, pair.first),
                                  toReference(self.params, pair.second), pair.paramCount());
      restrain(self, pair, terms);
      addTerms(equations, pair, terms);
    };
    return gaussNewton(equations, self.params, [&] {
      const int images = self.imageCount;
      // Visits each pair of images once: 4 images give 3 pairs with image 0 and 3 among the
      // others. The terms are rebuilt at each step because they depend on the current parameters.
      for (int k = 1; k < images; ++k) {
        addPair({k, 0});
        for (int l = k + 1; l < images; ++l) addPair({k, l});
      }
      return equations.solve(rule);
    });
  }
};

struct PlainModel : HomographyModel<vtl_MILsm8> {
  static constexpr std::tuple kArrays = {kBlocks, kParamSets};

  static vtl_MILsmFailureCode solve(Fitter& self, NormalEquations& equations) {
    constexpr PivotRule kRule = {.least = kLeastPivot, .mayBeNegative = false, .squareRoots = true};
    if (self.imageCount != 2) return iterate(self, equations, kRule);

    // Against image 0 alone the error is linear, so the step from parameters of zero is the solution.
    equations.clear();
    // The first matrix has its parameters at 0 and h8 at 1, so a starting motion has no influence
    // here. The pair {1, 0} is the only one, and its moments lie at the very start of the blocks.
    addTerms(equations, {1, 0}, pairTerms(self.blocks, {0, 0, 0, 0, 0, 0, 0, 0, 1}, kIdentity3, kParams));
    return solveInto(self.params, equations, kRule);
  }
};

struct RestrainedModel : HomographyModel<vtl_MILsm8St> {
  static constexpr std::tuple kArrays = {kBlocks, kParamSets,
                                         Array{&Fitter::centres, kPerFittedImage, kParams, kIdentityParams},
                                         Array{&Fitter::widths, kPerFittedImage, kParams, kDefaultWidths}};

  // The restraint makes the energy more than quadratic, so even two images need the iteration.
  static vtl_MILsmFailureCode solve(Fitter& self, NormalEquations& equations) {
    return iterate(self, equations, {.least = kLeastPivot});
  }
};

template <class Model>
struct HomographyFitter : FitterCore<Model> {
  using Core = FitterCore<Model>;
  using Fitter = typename Model::Fitter;

  static vtl_Status clearBlock(Fitter* self, int32_t imageA, int32_t imageB) {
    VTL_TRY(Core::checkPair(self, imageA, imageB));
    // Sorting the numbers lets both orders reach the same block. The parameters stay as they are.
    std::fill_n(Pair::of(std::min(imageA, imageB), std::max(imageA, imageB)).moments(*self), kHomographyMoments, 0);
    return VTL_STATUS_OK;
  }

  static vtl_Status output(const Fitter* self, vtl_Mvec8F32* out, int32_t image) {
    VTL_TRY(Core::check(self, out, image));
    // The parameters lead into image 0, the output leads from image 0 to the image. Without a
    // scalable inverse the result is the identity, still with a status of OK.
    const Matrix3 motion = scalableInverse(toReference(self->params, image)).value_or(kIdentity3);
    storeRounded(out->h, scaled(motion, kOneQ15 / motion[8]));
    return VTL_STATUS_OK;
  }

  static vtl_Status output(const Fitter* self, vtl_Mvec8Real* out, int32_t image) {
    VTL_TRY(Core::check(self, out, image));
    const Matrix3 motion = scalableInverse(toReference(self->params, image)).value_or(kIdentity3);
    *out = {};
    storeMatrix(out->h, divided(motion, motion[8]));
    out->h[8] = motion[8] * (1 / motion[8]);  // 1, give or take the last bit
    return VTL_STATUS_OK;
  }

  /// `one` stands in for an h8 of zero.
  static vtl_Status setInitial(Fitter* self, const auto* motion, int32_t image, double one) {
    VTL_TRY(Core::check(self, motion, image, 1));
    // Q15 motions pass 32768 as `one`, so even with an h8 of 0 an h0 of 32768 becomes 1.
    Matrix3 h = divided(loadMatrix(motion->h), motion->h[8] != 0 ? motion->h[8] : one);
    h[8] = 1;

    double* params = self->params + firstParam(image);
    // Without a scalable inverse the earlier parameters stay, and the call still returns OK.
    if (const auto inverse = scalableInverse(h)) {
      std::copy_n(divided(*inverse, inverse->back()).begin(), kParams, params);
    }
    // Only the restrained fitter has centres. They follow the parameters, so that the restraint
    // pulls towards the starting motion.
    if constexpr (requires { self->centres; }) std::copy_n(params, kParams, self->centres + firstParam(image));
    return VTL_STATUS_OK;
  }
};

using Plain = HomographyFitter<PlainModel>;
using Restrained = HomographyFitter<RestrainedModel>;

}  // namespace
}  // namespace vtl

using namespace vtl;

// The entries of a homography fitter, the plain one and the restrained one alike.
#define VTL_HOMOGRAPHY_FITTER_ENTRIES(name, core)                                                            \
  VTL_FITTER_ENTRIES(name, core)                                                                             \
  vtl_Status vtl_##name##_clearBlock(vtl_##name* self, int32_t imageA, int32_t imageB) {                     \
    return core::clearBlock(self, imageA, imageB);                                                           \
  }                                                                                                          \
  vtl_Status vtl_##name##_outputMvec(const vtl_##name* self, vtl_Mvec8F32* out, int32_t image) {             \
    return core::output(self, out, image);                                                                   \
  }                                                                                                          \
  vtl_Status vtl_##name##_outputMvecReal(const vtl_##name* self, vtl_Mvec8Real* out, int32_t image) {        \
    return core::output(self, out, image);                                                                   \
  }                                                                                                          \
  vtl_Status vtl_##name##_setInitialMvec(vtl_##name* self, const vtl_Mvec8F32* motion, int32_t image) {      \
    return core::setInitial(self, motion, image, kOneQ15);                                                   \
  }                                                                                                          \
  vtl_Status vtl_##name##_setInitialMvecReal(vtl_##name* self, const vtl_Mvec8Real* motion, int32_t image) { \
    return core::setInitial(self, motion, image, 1);                                                         \
  }

VTL_HOMOGRAPHY_FITTER_ENTRIES(MILsm8, Plain)

VTL_HOMOGRAPHY_FITTER_ENTRIES(MILsm8St, Restrained)

vtl_Status vtl_MILsm8St_setRestraint(vtl_MILsm8St* self, const double* widths, int32_t image) {
  VTL_TRY(Restrained::check(self, widths, image, 1));
  // restrain divides by the squares of the widths, so their sign does not matter but none may be
  // 0. A large width leaves its parameter nearly free.
  std::copy_n(widths, kParams, self->widths + firstParam(image));
  return VTL_STATUS_OK;
}
