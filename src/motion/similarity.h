// The outputs of the rigid and the similarity fitter.
#pragma once

#include "base/try.h"
#include "motion/matrix3.h"
#include "vantil/motion/affine.h"
#include "vantil/motion/homography.h"

namespace vtl {

/// The map [a -b; b a] p + (tx, ty).
struct Similarity {
  double a, b, tx, ty;

  /// Each of these writes the inverse map, or gives FAILURE if there is none.
  vtl_Status invertInto(Matrix3& out) const {
    constexpr double kLeastDeterminant = 1e-8;
    const double determinant = a * a + b * b;
    if (determinant < kLeastDeterminant) return VTL_STATUS_FAILURE;
    const double c = a * (1 / determinant), s = b * (1 / determinant);
    out = {c, s, -(c * tx + s * ty), -s, c, s * tx - c * ty, 0, 0, 1};
    return VTL_STATUS_OK;
  }

  vtl_Status invertInto(vtl_Mvec8Real& out) const {
    Matrix3 inverse;
    VTL_TRY(invertInto(inverse));
    storeMatrix(out.h, inverse);
    return VTL_STATUS_OK;
  }

  vtl_Status invertInto(vtl_Mvec8F32& out) const {
    Matrix3 inverse = kIdentity3;
    const vtl_Status status = invertInto(inverse);
    storeRounded(out.h, scaled(inverse, kOneQ15));
    return status;
  }

  vtl_Status invertInto(vtl_Mvec6F32& out) const {
    vtl_Mvec8F32 inverse;
    VTL_TRY(invertInto(inverse));
    out = {inverse.h[0], inverse.h[1], inverse.h[2], inverse.h[3], inverse.h[4], inverse.h[5]};
    return VTL_STATUS_OK;
  }
};

}  // namespace vtl
