/*
 * Fits a rotation with scale and a shift to each image after the first, by linear least squares.
 * Pairs with image 0 feed the right-hand side, other pairs an off-diagonal block, and both kinds
 * the diagonal. As the parameters enter linearly, a single solve over the expanded blocks is
 * enough. The fitted map leads into image 0, so output inverts it.
 */
#include "vantil/motion/similarity_fitter.h"

#include "motion/fitter_core.h"
#include "motion/similarity.h"

namespace vtl {
namespace {

/// The weighted sums that make up J(p)^T J(q), where J(p) is the derivative of a mapped point by the parameters.
enum Moment { kDot, kCross, kPx, kPy, kQx, kQy, kW, kMomentCount };

constexpr int kParams = 4;
// Also the start value of params: all zeros would have determinant 0, and output would fail.
constexpr double kIdentityParams[kParams] = {1, 0, 0, 0};

// Images count from 1 here, since image 0 is fixed and has no block. With four images fittedImages
// is 3, and block (2, 3) starts at (1 * 3 + 2) * 7 = 35.
double* block(const vtl_MILsm4& self, int i, int j) {
  return self.blocks + ((i - 1) * self.fittedImages + j - 1) * kMomentCount;
}

/// Only the upper triangle of a diagonal block is read, so it needs no sums of q.
void addToDiagonal(vtl_MILsm4& self, ImagePoint p, double weight) {
  double* sums = block(self, p.image, p.image);
  sums[kDot] += weight * (p.x * p.x + p.y * p.y);
  sums[kPx] += weight * p.x;
  sums[kPy] += weight * p.y;
  sums[kW] += weight;
}

void expandBlock(NormalEquations& equations, const double* m, int row, int column) {
  const double expanded[kParams][kParams] = {
      {m[kDot], m[kCross], m[kPx], m[kPy]},
      {-m[kCross], m[kDot], -m[kPy], m[kPx]},
      {m[kQx], -m[kQy], m[kW], 0},
      {m[kQy], m[kQx], 0, m[kW]},
  };
  for (int t = 0; t < kParams; ++t) std::copy_n(expanded[t], kParams, &equations.at(row + t, column));
}

struct SimilarityModel : FitterModel<vtl_MILsm4> {
  static constexpr std::tuple kArrays = {
      Array<double>{&Fitter::blocks, kFittedImageSquare, kMomentCount},
      Array<double>{&Fitter::rhs, kPerFittedImage, kParams},
      Array<double>{&Fitter::params, kPerFittedImage, kParams, kIdentityParams, /*survivesClear=*/true}};
  static constexpr int kParamsPerImage = kParams;

  static void onResize(Fitter& self) { self.fittedImages = self.imageCount - 1; }

  static void add(Fitter& self, ImagePoint p, ImagePoint q, double weight) {
    // The first four terms double as J(q)^T p, the right-hand side for a fixed p, so the order of
    // Moment matters. For p = (3, 4) and q = (1, 2) they are 11, -2, 3, 4.
    const double terms[kMomentCount] = {p.x * q.x + p.y * q.y, q.x * p.y - p.x * q.y, p.x, p.y, q.x, q.y, 1};
    addToDiagonal(self, q, weight);
    if (p.image == 0) {
      for (int m = 0; m < kParams; ++m) self.rhs[(q.image - 1) * kParams + m] += weight * terms[m];
    } else {
      addToDiagonal(self, p, weight);
      // Subtracted, as the residual is the difference of two mapped points. p.image must be the
      // lower number, because solve reads the blocks with j >= i.
      for (int m = 0; m < kMomentCount; ++m) block(self, p.image, q.image)[m] -= weight * terms[m];
    }
  }

  static vtl_MILsmFailureCode solve(Fitter& self, NormalEquations& equations) {
    const int images = self.imageCount;
    std::copy_n(self.rhs, equations.size(), equations.rightSide().begin());
    for (int i = 1; i < images; ++i) {
      for (int j = i; j < images; ++j) expandBlock(equations, block(self, i, j), (i - 1) * kParams, (j - 1) * kParams);
    }
    return solveInto(self.params, equations, {.least = kVanishing});
  }
};

using Similar = FitterCore<SimilarityModel>;

vtl_Status output(const vtl_MILsm4* self, auto* out, int32_t image) {
  VTL_TRY(Similar::check(self, out, image));
  const double* params = image == 0 ? kIdentityParams : self->params + (image - 1) * kParams;
  return Similarity{params[0], params[1], params[2], params[3]}.invertInto(*out);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

VTL_FITTER_ENTRIES(MILsm4, Similar)

vtl_Status vtl_MILsm4_clearBlock(vtl_MILsm4*, int32_t, int32_t) { return VTL_STATUS_UNSUPPORTED; }

vtl_Status vtl_MILsm4_outputMvec(const vtl_MILsm4* self, vtl_Mvec6F32* out, int32_t image) {
  return output(self, out, image);
}

// Without an inverse this writes the identity and still gives FAILURE, while the other two outputs
// leave `out` as it was.
vtl_Status vtl_MILsm4_outputMvec8(const vtl_MILsm4* self, vtl_Mvec8F32* out, int32_t image) {
  return output(self, out, image);
}

vtl_Status vtl_MILsm4_outputMvec8Real(const vtl_MILsm4* self, vtl_Mvec8Real* out, int32_t image) {
  return output(self, out, image);
}
