// The guided filter's coefficient stage: from the guide's statistics on the grid to a (Q7) and b of a * I + b.
//
// Every function that returns a status gives BAD_ARGUMENT for a null argument, unless it says otherwise.
#pragma once

#include "vantil/concurrent/pel.h"
#include "vantil/image/image.h"

/// Owns the working images, which have the grid's size.
typedef struct vtl_GuidedFilterCoeff {
  vtl_Env* env;
  vtl_Pel* pel;  ///< not owned; null runs everything on the calling thread
  int32_t width, height;
  vtl_Image winSum;        ///< UINT16 line sums of the guide
  vtl_Image winSumSq;      ///< INT32 line or square sums of its squares
  vtl_Image squareSum;     ///< INT32 square sums of the guide
  vtl_Image aHori, bHori;  ///< UINT8 coefficients of the lines centred on each point, or of the squares
  vtl_Image aVert, bVert;
  vtl_Image aDiag, bDiag;  ///< down and to the right
  vtl_Image aAnti, bAnti;  ///< down and to the left
  vtl_Image blurTmp;       ///< UINT8, between the passes of a box blur
  vtl_Image squareTmp;     ///< INT32, between the passes of a square sum
  vtl_Image colSumRow;     ///< one UINT16 row for the box blur
  vtl_Rect viewRect;       ///< the part of these images in use: `rect` as the last first pass found it
  vtl_Rect rect;
  uint32_t numShrink;  ///< a grid point stands for 2^numShrink pixels a side
} vtl_GuidedFilterCoeff;

/// The heap bytes of the working images, or 0xFFFFFFFF if 32 bits cannot count them. Only the size matters.
VTL_API uint32_t vtl_GuidedFilterCoeff_getBufferSize(int32_t width, int32_t height, vtl_ImageFormat format,
                                                     int32_t window);

/// An empty stage on `env`. Allocates nothing.
VTL_API vtl_Status vtl_construct_GuidedFilterCoeff(vtl_GuidedFilterCoeff* coeff, vtl_Env* env);

/// Recycles the stage and zeroes it.
VTL_API vtl_Status vtl_destruct_GuidedFilterCoeff(vtl_GuidedFilterCoeff* coeff);

/// Recycles, then allocates for a grid of `width` x `height`. Set the rectangle and the shrink afterwards.
VTL_API vtl_Status vtl_GuidedFilterCoeff_init(vtl_GuidedFilterCoeff* coeff, int32_t width, int32_t height);

/// Releases the working images, and forgets the size, the rectangle and the shrink.
VTL_API vtl_Status vtl_GuidedFilterCoeff_recycle(vtl_GuidedFilterCoeff* coeff);

/// Chooses the kernel queue, or none.
VTL_API vtl_Status vtl_GuidedFilterCoeff_setPel(vtl_GuidedFilterCoeff* coeff, vtl_Pel* pel);

/// Chooses the part of the grid to work on; null for none.
VTL_API vtl_Status vtl_GuidedFilterCoeff_setRect(vtl_GuidedFilterCoeff* coeff, const vtl_Rect* rect);

/// BAD_ARGUMENT above 2.
VTL_API vtl_Status vtl_GuidedFilterCoeff_setNumShrink(vtl_GuidedFilterCoeff* coeff, uint8_t numShrink);

/// Fits a and b to lines of (`window` >> 1) | 1 points in four directions, and gives each point the mean of the eight
/// lines that end at it, weighted towards those that smooth most.
///
/// `outA` and `outB` are UINT8. `sumI` and `sumI2` are the guide and its squares (UINT8 and UINT16), or their block
/// sums (UINT16 and INT32), and either format of one goes with either of the other; other formats are UNSUPPORTED. A
/// refused call keeps the rectangle that the last call took up. BAD_ARGUMENT, with no image written, for a negative
/// window, for an image that has not the rectangle's size, lacks its plane, or has rows that do not start on whole
/// samples of its format, for an `outA` or `outB` whose rows overlap (a pitch shorter than a row), for two of the four
/// images that share a byte, and for a rectangle that leaves the grid or is lower than a line. The other forms check
/// their images alike.
VTL_API vtl_Status vtl_GuidedFilterCoeff_calcCoeff(vtl_GuidedFilterCoeff* coeff, vtl_Image* outA, vtl_Image* outB,
                                                   const vtl_Image* sumI, const vtl_Image* sumI2, int32_t window,
                                                   float eps);

/// The same with an epsilon of `eps` * m / 32, where m comes from a UINT8 map of the rectangle's size, with its plane,
/// which shares no byte with `outA` or `outB`.
VTL_API vtl_Status vtl_GuidedFilterCoeff_calcCoeff_with_epsilon_map(vtl_GuidedFilterCoeff* coeff, vtl_Image* outA,
                                                                    vtl_Image* outB, const vtl_Image* sumI,
                                                                    const vtl_Image* sumI2, const vtl_Image* map,
                                                                    int32_t window, float eps);

/// Fits a and b to squares of `window` points a side, and averages them over the same squares. BAD_ARGUMENT also for a
/// window above 257, whose sums of coefficients would overflow, and for an image whose rows overlap (a pitch shorter
/// than a row).
VTL_API vtl_Status vtl_GuidedFilterCoeff_calcCoeff_square(vtl_GuidedFilterCoeff* coeff, vtl_Image* outA,
                                                          vtl_Image* outB, const vtl_Image* sumI,
                                                          const vtl_Image* sumI2, int32_t window, float eps);

/// As calcCoeff, and then replaces `sumI` and `sumI2` by the statistics of the filtered guide. They must be one of the
/// two pairs, guide and squares or block sums; another pair is UNSUPPORTED, and sums whose rows overlap BAD_ARGUMENT,
/// with nothing written.
VTL_API vtl_Status vtl_GuidedFilterCoeff_calcCoeff_first_step(vtl_GuidedFilterCoeff* coeff, vtl_Image* outA,
                                                              vtl_Image* outB, vtl_Image* sumI, vtl_Image* sumI2,
                                                              int32_t window, float eps1);

/// As calcCoeff, on the rectangle of the first step before it; a refused call in between keeps that rectangle.
VTL_API vtl_Status vtl_GuidedFilterCoeff_calcCoeff_second_step(vtl_GuidedFilterCoeff* coeff, vtl_Image* outA,
                                                               vtl_Image* outB, const vtl_Image* sumI,
                                                               const vtl_Image* sumI2, int32_t window, float eps2);

/// Both steps.
VTL_API vtl_Status vtl_GuidedFilterCoeff_calcCoeff_two_step(vtl_GuidedFilterCoeff* coeff, vtl_Image* outA,
                                                            vtl_Image* outB, vtl_Image* sumI, vtl_Image* sumI2,
                                                            int32_t window, float eps1, float eps2);

/// Both steps, the first of which fits each block on its own. UNSUPPORTED without shrinking and for images other than
/// block sums. A rectangle lower than a line of the second step, and sums whose rows overlap, are refused before the
/// first step writes.
VTL_API vtl_Status vtl_GuidedFilterCoeff_calcCoeff_two_step_lite(vtl_GuidedFilterCoeff* coeff, vtl_Image* outA,
                                                                 vtl_Image* outB, vtl_Image* sumI, vtl_Image* sumI2,
                                                                 int32_t window, float eps1, float eps2);
