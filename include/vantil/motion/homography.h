// The motion of a frame as a plane homography, in Q15 integers and in doubles.
//
// A point maps as x' = (h0 x + h1 y + h2) / (h6 x + h7 y + h8), and y' likewise with h3 to h5, so a common factor of
// the nine elements does not matter. Integer results are rounded half away from zero and saturate. Every operation
// gives BAD_ARGUMENT for a null pointer, and `out` may be one of the inputs.
#pragma once

#include "vantil/base/export.h"
#include "vantil/base/status.h"

typedef struct vtl_Mvec8F32 {
  int32_t h[9];  ///< row by row, Q15
} vtl_Mvec8F32;

typedef struct vtl_Mvec8Real {
  double h[9];      ///< row by row
  double angle[3];  ///< radians about y, x and z: set by the camera-rotation fitters, zeroed with the identity
} vtl_Mvec8Real;

/// The motion that leaves every point in place.
VTL_API vtl_Status vtl_Mvec8F32_setIdentity(vtl_Mvec8F32* motion);
VTL_API vtl_Status vtl_Mvec8Real_setIdentity(vtl_Mvec8Real* motion);

/// Maps a point given in whole pixels.
VTL_API vtl_Status vtl_Mvec8F32_trans2D(const vtl_Mvec8F32* motion, int32_t* outX, int32_t* outY, int32_t x, int32_t y);
VTL_API vtl_Status vtl_Mvec8Real_trans2D(const vtl_Mvec8Real* motion, int32_t* outX, int32_t* outY, int32_t x,
                                         int32_t y);

/// Maps a point given in Q15 pixels.
VTL_API vtl_Status vtl_Mvec8F32_trans2DF32(const vtl_Mvec8F32* motion, int32_t* outX, int32_t* outY, int32_t x,
                                           int32_t y);
VTL_API vtl_Status vtl_Mvec8Real_trans2DF32(const vtl_Mvec8Real* motion, int32_t* outX, int32_t* outY, int32_t x,
                                            int32_t y);

/// Maps a point without rounding.
VTL_API vtl_Status vtl_Mvec8F32_trans2DReal(const vtl_Mvec8F32* motion, double* outX, double* outY, double x, double y);
VTL_API vtl_Status vtl_Mvec8Real_trans2DReal(const vtl_Mvec8Real* motion, double* outX, double* outY, double x,
                                             double y);

/// The matrix times the vector (x, y, z), without the division.
VTL_API vtl_Status vtl_Mvec8Real_trans3DReal(const vtl_Mvec8Real* motion, double* outX, double* outY, double* outZ,
                                             double x, double y, double z);

/// The inverse, scaled to h8 = 1. FAILURE, with `out` untouched, if h0 h4 - h1 h3 is 0.
VTL_API vtl_Status vtl_Mvec8F32_inv(vtl_Mvec8F32* out, const vtl_Mvec8F32* in);

/// The inverse matrix. FAILURE, with `out` the identity, if the determinant is below 1e-16 in magnitude.
VTL_API vtl_Status vtl_Mvec8Real_inv(vtl_Mvec8Real* out, const vtl_Mvec8Real* in);

/// The matrix product: the motion that applies `b` and then `a`.
VTL_API vtl_Status vtl_Mvec8Real_mult(vtl_Mvec8Real* out, const vtl_Mvec8Real* a, const vtl_Mvec8Real* b);

/// The same motion with a diagonal of length 1.
VTL_API vtl_Status vtl_Mvec8Real_normalize(vtl_Mvec8Real* out, const vtl_Mvec8Real* in);

// Motions of a camera that turns about its centre. It looks at the middle of a `width` x `height` image and has a
// diagonal field of view of `fovDeg` degrees. The angles a, b and c, in radians, stand for Rz(c) Rx(b) Ry(a); a
// rotation matrix is nine doubles, row by row.

/// The normalised motion of a rotation or, if `inverse` is set, of its opposite.
VTL_API vtl_Status vtl_Mvec8Real_setRotationAngle(vtl_Mvec8Real* out, int32_t width, int32_t height, int32_t inverse,
                                                  double a, double b, double c, double fovDeg);

/// The same from a matrix, scaled to h0^2 + h1^2 = 1. FAILURE if `inverse` is set and the matrix is singular.
VTL_API vtl_Status vtl_Mvec8Real_setRotationMatrix(vtl_Mvec8Real* out, const double* rotation, int32_t width,
                                                   int32_t height, int32_t inverse, double fovDeg);

/// The angles behind a motion. A singular motion gives FAILURE and the angles of the identity.
VTL_API vtl_Status vtl_Mvec8Real_estimateRotationAngle(double* a, double* b, double* c, const vtl_Mvec8Real* motion,
                                                       int32_t width, int32_t height, double fovDeg);

/// The rotation matrix behind a motion, scaled so that its last column has length 1.
VTL_API vtl_Status vtl_Mvec8Real_estimateRotationMatrix(double* rotation, const vtl_Mvec8Real* motion, int32_t width,
                                                        int32_t height, double fovDeg);
