#include "vantil/motion/rigid_fitter.h"

#include "motion/fitter_core.h"
#include "motion/similarity.h"

namespace vtl {
namespace {

/// The weighted sums of a pair block, over the points (x1, y1) of the lower-numbered image and (x2, y2) of the other.
enum Moment { kW, kX1X1, kY1Y1, kX2X2, kY2Y2, kX1, kY1, kX2, kY2, kX1X2, kX1Y2, kY1X2, kY1Y2, kMomentCount };

constexpr int kParams = 3;

double* pairBlock(const vtl_MILsm3R& self, int i, int j) {
  return self.pairBlocks + (std::min(i, j) * self.blockStride + std::max(i, j)) * kMomentCount;
}

/// The map of an image into image 0.
Similarity toReference(const vtl_MILsm3R& self, int image) {
  const double* params = self.params + image * kParams;
  return {vtl_RawDouble_cos(params[0]), vtl_RawDouble_sin(params[0]), params[1], params[2]};
}

/// A pair block as one of its images sees it, with p its own points and q the other's.
struct PairSums {
  double weight;
  double square;      ///< p . p
  double dot, cross;  ///< p . q and p x q
  double px, py, qx, qy;
};

PairSums pairSums(const vtl_MILsm3R& self, int own, int other) {
  const double* m = pairBlock(self, own, other);
  const double dot = m[kX1X2] + m[kY1Y2], cross = m[kX1Y2] - m[kY1X2];
  if (own < other) return {m[kW], m[kX1X1] + m[kY1Y1], dot, cross, m[kX1], m[kY1], m[kX2], m[kY2]};
  return {m[kW], m[kX2X2] + m[kY2Y2], dot, -cross, m[kX2], m[kY2], m[kX1], m[kY1]};
}

/// Adds the terms of the residuals T_i(p) - T_j(q) to the rows of image i.
void addPair(NormalEquations& equations, const vtl_MILsm3R& self, int i, int j) {
  const PairSums sums = pairSums(self, i, j);
  const Similarity ti = toReference(self, i), tj = toReference(self, j);
  const double w = sums.weight;

  // The same sums over the rotated points. The derivative by an angle turns a point by a further quarter.
  const double px = ti.a * sums.px - ti.b * sums.py, py = ti.b * sums.px + ti.a * sums.py;
  const double qx = tj.a * sums.qx - tj.b * sums.qy, qy = tj.b * sums.qx + tj.a * sums.qy;
  const double cosine = ti.a * tj.a + ti.b * tj.b, sine = ti.a * tj.b - ti.b * tj.a;
  const double dot = cosine * sums.dot - sine * sums.cross, cross = sine * sums.dot + cosine * sums.cross;
  const double tx = ti.tx - tj.tx, ty = ti.ty - tj.ty;

  const Vector3 gradient = {px * ty - py * tx - cross, px - qx + w * tx, py - qy + w * ty};
  const Matrix3 ownBlock = {sums.square, -py, px, -py, w, 0, px, 0, w};
  const Matrix3 crossBlock = {-dot, py, -px, qy, -w, 0, -qx, 0, -w};
  const int row = (i - 1) * kParams;
  for (int t = 0; t < kParams; ++t) {
    equations.rightSide()[row + t] -= gradient[t];
    for (int u = 0; u < kParams; ++u) {
      equations.at(row + t, row + u) += ownBlock[3 * t + u];
      if (j > i) equations.at(row + t, (j - 1) * kParams + u) += crossBlock[3 * t + u];
    }
  }
}

struct RigidModel : FitterModel<vtl_MILsm3R> {
  static constexpr std::tuple kArrays = {Array<double>{&Fitter::pairBlocks, kImageSquare, kMomentCount},
                                         Array<double>{&Fitter::params, kPerImage, kParams}};
  static constexpr int kParamsPerImage = kParams;
  static constexpr bool kAcceptsPairWithinImage = true;

  static void onResize(Fitter& self) { self.blockStride = self.imageCount; }

  static void add(Fitter& self, ImagePoint p, ImagePoint q, double weight) {
    const double factors[kMomentCount][2] = {{1, 1},     {p.x, p.x}, {p.y, p.y}, {q.x, q.x}, {q.y, q.y},
                                             {p.x, 1},   {p.y, 1},   {q.x, 1},   {q.y, 1},   {p.x, q.x},
                                             {p.x, q.y}, {p.y, q.x}, {p.y, q.y}};
    double* sums = pairBlock(self, p.image, q.image);
    for (int m = 0; m < kMomentCount; ++m) sums[m] = std::fma(weight * factors[m][0], factors[m][1], sums[m]);
  }

  static vtl_MILsmFailureCode solve(Fitter& self, NormalEquations& equations) {
    const int images = self.imageCount;
    std::fill_n(self.params, images * kParams, 0);
    return gaussNewton(equations, self.params + kParams, [&] {
      for (int i = 1; i < images; ++i) {
        for (int j = 0; j < images; ++j) {
          if (j != i) addPair(equations, self, i, j);
        }
      }
      return equations.solve({.least = kVanishing});
    });
  }
};

using Rigid = FitterCore<RigidModel>;

vtl_Status output(const vtl_MILsm3R* self, auto* out, int32_t image) {
  VTL_TRY(Rigid::check(self, out, image));
  // The library's sine of 0 is not quite 0, but the motion of image 0 is exactly the identity.
  return (image == 0 ? Similarity{1, 0, 0, 0} : toReference(*self, image)).invertInto(*out);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

VTL_FITTER_ENTRIES(MILsm3R, Rigid)

vtl_Status vtl_MILsm3R_clearBlock(vtl_MILsm3R* self, int32_t imageA, int32_t imageB) {
  VTL_TRY(Rigid::checkPair(self, imageA, imageB));
  std::fill_n(pairBlock(*self, imageA, imageB), kMomentCount, 0);
  return VTL_STATUS_OK;
}

vtl_Status vtl_MILsm3R_outputMvec(const vtl_MILsm3R* self, vtl_Mvec6F32* out, int32_t image) {
  return output(self, out, image);
}

vtl_Status vtl_MILsm3R_outputMvec8(const vtl_MILsm3R* self, vtl_Mvec8F32* out, int32_t image) {
  return output(self, out, image);
}

vtl_Status vtl_MILsm3R_outputMvec8Real(const vtl_MILsm3R* self, vtl_Mvec8Real* out, int32_t image) {
  return output(self, out, image);
}

vtl_Status vtl_MILsm3R_setInitialMvec(vtl_MILsm3R*, const vtl_Mvec8F32*, int32_t) { return VTL_STATUS_OK; }
vtl_Status vtl_MILsm3R_setInitialMvecReal(vtl_MILsm3R*, const vtl_Mvec8Real*, int32_t) { return VTL_STATUS_OK; }
