// Noise filters for semiplanar 4:2:0 images, in either chroma order, that run on the kernel queue.
//
// `map` is a UINT8 image with a byte for every pixel: the larger it is, the more noise there is and the stronger the
// filter. Its plane 0 is read as such bytes whatever its format. An empty image, a map or source that is smaller than
// the image to write, a map or `guide` whose own format and pitch do not lay out the bytes read in rows that lie apart,
// an image to write whose rows do not lie apart in a plane written (a pitch shorter than a row), or an image of some
// pixels without a plane that its format has, is BAD_ARGUMENT, and nothing is written. Chroma passes need one of the
// two semiplanar 4:2:0 formats, and passes in place a format whose first plane is luma; other formats are UNSUPPORTED.
//
// A luma mode chooses the samples that are averaged: 0 and 1 the 3 x 3 window, 2, 3 and 4 sparse sets that reach 3, 4
// and 20 pixels. The pixel itself counts `centreWeight` times, at least once; 2 to 64 is the useful range.
#pragma once

#include "vantil/concurrent/pel.h"
#include "vantil/image/image.h"

/// Far beyond any use. It only keeps a wild count from running for days.
enum { VTL_DENOISER_MAX_PASSES = 1024 };

/// Filters `image` in place: a pass against dark spikes unless `spikeLevel` is 0, a luma pass for each of `yModes` that
/// is below 5, then `uvPasses` chroma passes. A map that shares a byte with the image is BAD_ARGUMENT. `levels` holds
/// three strengths of 0 to 255: for luma, and for the first and the second byte of a chroma pair. A negative count is
/// none, and one above VTL_DENOISER_MAX_PASSES is BAD_ARGUMENT. 8 KB come from `env` for the call. The result is the
/// same for any number of workers.
VTL_API vtl_Status vtl_ImageStab4Denoiser_denoiseInplace(vtl_Pel* pel, vtl_Env* env, vtl_Image* image,
                                                         const vtl_Image* map, int32_t spikeLevel,
                                                         const uint32_t* yModes, int32_t yPasses, int32_t yCentreWeight,
                                                         int32_t uvPasses, const double* levels);

/// One chroma pass into another image. `guide` is a UINT8 image with the luma of each chroma pair; a row is written for
/// each of its rows. A strength counts eight times as much as a level of denoiseInplace. A chroma plane of `dst` that
/// shares a byte with that of `src`, with `guide` or with `map` is BAD_ARGUMENT, and nothing is written: this holds for
/// one image passed twice and for views that meet, but not for views side by side in one buffer, nor for `dst`'s luma.
/// Here and below only bytes that are really shared count, also for planes whose rows go upward (a negative pitch); but
/// a plane whose rows overlap one another (a pitch shorter than its row, such as a pitch of 0) counts as sharing a byte
/// with another as soon as their extents meet.
VTL_API vtl_Status vtl_ImageStab4Denoiser_denoiseUVPEL(vtl_Pel* pel, vtl_Image* dst, const vtl_Image* src,
                                                       const vtl_Image* guide, const vtl_Image* map, double strengthU,
                                                       double strengthV);

/// One luma pass into plane 0 of another image. A mode above 4 is mode 4. As for chroma, a plane 0 of `dst` that shares
/// a byte with that of `src` or with `map` is BAD_ARGUMENT, and nothing is written. Both images are UINT8 or planar or
/// semiplanar, whose plane 0 is luma; other formats are UNSUPPORTED. The map's plane 0 is read as UINT8.
VTL_API vtl_Status vtl_ImageStab4Denoiser_denoiseYPEL(vtl_Pel* pel, vtl_Image* dst, const vtl_Image* src,
                                                      const vtl_Image* map, uint32_t mode, int32_t centreWeight,
                                                      double level);

/// Pulls pixels of plane 0 that stand out, bright or dark, toward the mean of their neighbours. Only the low 8 bits of
/// the level's whole part count. The formats are those of denoiseYPEL. `dst` may be `src` itself, or its top left
/// corner, with the same first byte and pitch of plane 0; seven rows for each worker then come from its heap. A plane 0
/// of `dst` that shares a byte with that of `src` in any other way, or with `map`, is BAD_ARGUMENT, and nothing is
/// written.
VTL_API vtl_Status vtl_ImageStab4Denoiser_removeSpikePEL(vtl_Pel* pel, vtl_Image* dst, const vtl_Image* src,
                                                         const vtl_Image* map, double level);
