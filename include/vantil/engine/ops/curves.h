// Pixel values mapped through tables. `dst` may be `src`, which must be at least as large: the same first byte and
// pitch in every plane. A smaller source, images that share a byte in any other way, a destination whose rows do not
// lie apart in each plane written (a pitch shorter than a row), or an image of some pixels without a plane that its
// format has, are BAD_ARGUMENT, and nothing is written.
#pragma once

#include "vantil/concurrent/executor.h"
#include "vantil/concurrent/pel.h"
#include "vantil/image/image.h"

/// Maps a byte for each pixel of plane 0 through `lut`, whatever the formats. BAD_ARGUMENT for a destination without
/// rows, and for an image whose own format and pitch do not lay out those bytes in rows that lie apart.
VTL_API vtl_Status vtl_ImageStab4ImageFunc_table(vtl_Pel* pel, vtl_Image* dst, const vtl_Image* src,
                                                 const uint8_t lut[256]);

/// Sends the red, green and blue of a semiplanar 4:2:0 frame through 255 * gain * (v / 255)^gamma + offset, sampled at
/// every eighth level. `params` is {gain, gamma, offset}. Any other format is BAD_ARGUMENT.
VTL_API vtl_Status vtl_ImageStab4ImageFunc_gamma(vtl_ParallelExecutor* exec, vtl_Image* dst, const vtl_Image* src,
                                                 const double params[3]);

/// The same with a curve {a, b, c, d} for each channel, 255 * (a * (v / 255 + c)^b + d), evaluated at every level.
VTL_API vtl_Status vtl_ImageStab4ImageFunc_gammaRGB(vtl_ParallelExecutor* exec, vtl_Image* dst, const vtl_Image* src,
                                                    const double red[4], const double green[4], const double blue[4]);
