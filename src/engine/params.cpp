/*
 * Gives a parameter block its starting values: fixed numbers, plus a level and scale that follow
 * from the image size.
 */
#include "vantil/engine/params.h"

// Replaces the whole struct, so a caller's own settings have to come after this call.
vtl_Status vtl_ImageStab4Params_setDefault(vtl_ImageStab4Params* params, int32_t width, int32_t height) {
  if (!params) return VTL_STATUS_FAILURE;

  // Counts halvings that still leave 640 columns or 480 rows, four at most: 1920 x 1080 passes at
  // 960 x 540 and stops at 480 x 270, so level is 1 and scale 2.
  int level = 0;
  while (level < 4 && (width >> (level + 1) >= 640 || height >> (level + 1) >= 480)) ++level;

  *params = {
      .saturation = 1024,
      .obc = 0.5,
      .y_nr_strength = 4.0,
      .c_nr_level = 4.0,
      .noise_level_4ghost_ratio = 4.0,
      .y_nr_modes = {0, 1, 1},
      .y_nr_center_weight = 3,
      .sharpness = 900,
      .sharpness_sigma1 = 0.2,
      .sharpness_sigma2 = 0.6,
      .sharpness_min_ratio = 0.4,
      .gain = -3.9,
      .gamma = -1.3,
      .gamma_offset = -0.0,
      .auto_sorting = 1,
      .blur_sigma = 0.7,
      .in_place_merge = 1,
      .auto_scaling = 1,
      .level = level,
      .tracker_level = level,
      .scale = 1 << level,
      .analysis_blur_sigma = 8.0,
      .large_move_ratio_thres = 95,
      .large_ghost_area = 15,
      .score_weight_floor = 0.85,
      .zoom = 1.0,
      .crop_width = -1,
      .crop_height = -1,
  };
  return VTL_STATUS_OK;
}
