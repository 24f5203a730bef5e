// Gaussian blurs of any sigma. They repeat the image's edge and may run in place. Up to a sigma of 1.8, where the 7 x 7
// filters run, images that share a byte other than in place are BAD_ARGUMENT, as for those filters. Above it, and for
// FLOAT and RGB888 at any sigma, a plane may share bytes with the same plane of the other image;
// vtl_ImageProc_gaussBlur2 refuses a plane that shares bytes with another plane of the other image, and
// vtl_ImageProc_pgaussBlur reads such a source from a copy. A refusal writes no plane.
//
// The chroma of 4:2:0 is taken as half of each side, rounded down; the last chroma column and row of an odd size then
// repeat those before them. With a side of 1, no chroma is written. A 4:2:2 destination has a chroma row of its own
// for each row, and the last chroma column of an odd width repeats the one before it.
#pragma once

#include "vantil/imageproc/context.h"

/// A separable Gaussian out to where its weights fall under 1/4096, but no further than half the shorter side or 101
/// pixels. Up to a sigma of 1.8, all formats but FLOAT and RGB888 get the 7 x 7 filters instead.
///
/// Both images are UINT8, UINT16, UINT88, FLOAT, RGB888 or the same semiplanar 4:2:0 format, whose chroma gets half the
/// sigma; or `dst` is UINT8 and takes the luma of such a source. BAD_ARGUMENT for any other pair, and for a source
/// smaller than `dst`.
VTL_API vtl_Status vtl_ImageProc_gaussBlur2(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, double sigma);

/// Approximates that blur on a pyramid of halved copies, so that a large sigma costs little more than a small one.
/// A semiplanar 4:2:0 source is blurred plane by plane into a semiplanar destination: its chroma pairs as they lie,
/// so either order of 4:2:0 may take the other's, and the two lie on each other in place as images of one format do.
/// Up to a sigma of 3.6, where the chroma's half of it takes the 7 x 7 filters, a 4:2:2 destination is BAD_ARGUMENT,
/// and so is one of a single row, whose chroma row the source lacks. With a side of 1, no chroma is written.
/// Above a sigma of 1.8 a source of another format is resized into `dst`, which then takes a last pass in place: a
/// `dst` of a format that vtl_ImageProc_gaussBlur2 does not take in place is BAD_ARGUMENT, and a FLOAT source into a
/// semiplanar 4:2:0 destination, whose chroma it cannot make, is UNSUPPORTED at every size.
/// Below a side of 33 the levels stay at one size, one pass of sigma 1.8 each; these passes stop once the image comes
/// back to an earlier state, from where they could only go round again.
/// BAD_ARGUMENT for a sigma so large that no number of passes adds up to it. These refusals write nothing; after a
/// lack of memory `dst` may be half done.
///
/// The cost stays small only where the image can be halved. Below a side of 33 the sigmas of the levels are worked out
/// one after the other, about sigma^2 / 3.24 of them, so on an image of at most 32 x 32 pixels the time grows with the
/// square of sigma: on one server core it stays under a second up to a sigma of 5000, and takes over 2 s at 10^4 and
/// minutes at 10^5. A longer image with a side of 32 or less runs each of its passes at its full size, and can take far
/// longer still: a FLOAT image of 640 x 32 took 24 s at a sigma of 300.
VTL_API vtl_Status vtl_ImageProc_pgaussBlur(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src, double sigma);

/// Scales `count` weights so that they sum to 1; weights that are all 0 stay so.
VTL_API vtl_Status vtl_ImageProc_gaussBlur2_normalize(float* weights, int32_t count);
