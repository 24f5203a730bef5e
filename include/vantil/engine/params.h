// Every tunable of the burst engine, as a plain record that is copied by value.
#pragma once

#include "vantil/base/export.h"
#include "vantil/base/status.h"

/// The defaults stand in brackets. Nothing checks the fields: keep `level` within 0 to 4, `scale` at 1 << `level`
/// and `tracker_level` at most `level`.
typedef struct vtl_ImageStab4Params {
  int32_t diff_weight_mode;         ///< [0] nonzero weighs the three components of a colour difference otherwise
  int32_t saturation;               ///< [1024] chroma gain, Q10
  double obc;                       ///< [0.5] how fast a pixel's merge weight falls with its difference; 0: never
  int32_t chroma_curve;             ///< [0] nonzero pulls faint colour casts to grey
  int32_t contrast;                 ///< [0] local contrast, Q10
  double y_nr_strength;             ///< [4] luma strength of the denoisers, and the noise floor of the local contrast
  double c_nr_level;                ///< [4] chroma strength of the denoisers
  double noise_level_4ghost_ratio;  ///< [4] only reported in debug dumps
  int32_t y_nr_times;               ///< [0] luma passes of vtl_ImageStab4_noiseReduction2
  int32_t y_nr_modes[3];            ///< [0, 1, 1] the radius of each such pass; the last serves all later ones
  int32_t y_nr_center_weight;       ///< [3] the denoisers' weight of the centre pixel, 2 to 64
  int32_t c_nr_times;               ///< [0] chroma passes
  int32_t sharpness;                ///< [900] sharpening amount, Q8
  int32_t spike_noise_level;        ///< [0] strength of the spike removal
  double sharpness_sigma1;          ///< [0.2] the narrow Gaussian of the sharpening
  double sharpness_sigma2;          ///< [0.6] the wide one
  double sharpness_min_ratio;       ///< [0.4] the share of the sharpening where only the base was merged
  double sharpness_coring;          ///< [0] detail below this many grey levels is not sharpened
  double gain;                      ///< [-3.9] of the input curve, which the burst API applies if this is above 0
  double gamma;                     ///< [-1.3] its exponent
  double gamma_offset;              ///< [-0] its offset
  int32_t auto_sorting;             ///< [1] nonzero scores each frame's sharpness
  double blur_sigma;                ///< [0.7] the scale of that score
  int32_t output_as_target;         ///< [0] nonzero merges straight into the output
  int32_t luma_correction_mode;     ///< [0] 1 or 2 evens out brightness before comparing, locally or widely
  int32_t in_place_merge;           ///< [1] with `auto_scaling` off, the buffer size omits a merge target
  int32_t auto_scaling;             ///< [1] nonzero crops to what all frames cover; 0 merges into the base frame
  int32_t zoom_separate;            ///< [0] nonzero keeps that crop's zoom out of the motions and the merge
  int32_t level;                    ///< [by size] the small frames are 2^level times smaller
  int32_t tracker_level;            ///< [level] likewise the tracker's working image
  int32_t scale;                    ///< [1 << level] the analysis images are this many times smaller
  double analysis_blur_sigma;       ///< [8] their blur, in full-size pixels
  int32_t large_move_ratio_thres;   ///< [95] the percentage of the base that a frame must cover
  int32_t large_ghost_area;         ///< [15] the percentage of a frame that may differ from the base; 0: any
  double score_weight_floor;        ///< [0.85] the relative score at which a frame's weight reaches 0
  int32_t score_weighting;          ///< [0] nonzero weighs frames by their sharpness
  double zoom;                      ///< [1] magnification of the centre, with `auto_scaling`
  int32_t crop_width;               ///< [-1] of the merge target's crop; negative: the frame's
  int32_t crop_height;              ///< [-1]
  int32_t y_nr_level;               ///< [0] strength of the guided filter on luma
  int32_t nr_mode;                  ///< [0] added to the frame count that stands for the least noise
} vtl_ImageStab4Params;

/// Writes the defaults for a frame size. The level is the first at which one more halving falls under 640 x 480 both
/// ways, at most 4. FAILURE for a null record.
VTL_API vtl_Status vtl_ImageStab4Params_setDefault(vtl_ImageStab4Params* params, int32_t width, int32_t height);
