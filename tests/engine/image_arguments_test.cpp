// What every exported engine operation refuses of its images, whichever of its arguments they are: an image of some
// pixels that lacks a plane of its format, one whose own format lays out no byte of what is read or written, and a map
// that shares a byte with an image that is written.
#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "support/guarded_block.h"
#include "support/operation_harness.h"
#include "vantil/engine/denoise/denoiser.h"
#include "vantil/engine/denoise/second_denoiser.h"
#include "vantil/engine/ops/blur.h"
#include "vantil/engine/ops/curves.h"
#include "vantil/engine/ops/difference.h"
#include "vantil/engine/ops/sharpen.h"
#include "vantil/engine/ops/shrink.h"
#include "vantil/engine/ops/update.h"
#include "vantil/engine/ops/warp.h"
#include "vantil/engine/steps.h"

namespace vtl::test {
namespace {

constexpr vtl_ImageFormat kNv12 = VTL_FORMAT_YUV420_SEMIPLANAR, kNv21 = VTL_FORMAT_YVU420_SEMIPLANAR;
constexpr vtl_ImageFormat kGrey = VTL_FORMAT_UINT8;
constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

struct On {
  vtl_Env* env;
  vtl_ParallelExecutor* pool;
  vtl_Pel* queue;
};

/// One exported operation: the images it is given, in the order of its arguments, and a call on them.
struct Entry {
  std::string name;
  std::vector<vtl_Image> shapes;  // size and format; the pixels are random
  std::function<vtl_Status(const On&, std::span<vtl_Image>)> call;
  bool writes = true;                          // to an image; else only to a number
  std::vector<std::pair<int, int>> maps = {};  // a map that is read, and an image that is written while it is
};

vtl_Image shape(int width, int height, vtl_ImageFormat format) { return {width, height, format}; }

const vtl_ImageStab4Denoiser2Params kPasses = {.spike_noise_level = 3,
                                               .y_nr_times = 1,
                                               .c_nr_times = 1,
                                               .y_radius = {2},
                                               .c_radius = {3},
                                               .y_points = {8},
                                               .c_points = {8},
                                               .c_center_weight = {4},
                                               .y_center_weight = {4},
                                               .y_level = {20},
                                               .c_level = {20},
                                               .sharpness = 100,
                                               .sharpness_sigma1 = 0.5,
                                               .sharpness_sigma2 = 1.2,
                                               .saturation = 1100};

/// Calls `run(engine)` on an engine that has only been constructed.
vtl_Status onEngine(const On& on, const std::function<vtl_Status(vtl_ImageStab4*)>& run) {
  vtl_ImageStab4 engine;
  vtl_construct_ImageStab4(&engine, on.env);
  engine.executor = on.pool;
  engine.pel = on.queue;
  const vtl_Status status = run(&engine);
  vtl_destruct_ImageStab4(&engine);
  return status;
}

std::vector<Entry> entries() {
  const vtl_Image frame = shape(40, 24, kNv12), grey = shape(40, 24, kGrey), smallMap = shape(10, 6, kGrey);
  using Images = std::span<vtl_Image>;
  const auto sharpening = [](auto function) {
    return [=](const On& on, Images i) { return function(on.pool, on.env, &i[0], &i[1], &i[2], 1.2, 0.5, 300, 1); };
  };
  const auto shrinking = [](auto function) {
    return [=](const On& on, Images i) { return function(on.pool, &i[0], &i[1]); };
  };
  return {
      {"blur_uint8",
       {grey, grey},
       [](const On& on, Images i) { return vtl_ImageStab4ImageFunc_blur_uint8(on.pool, on.env, &i[0], &i[1], 1.5); }},
      {"blur_uint88",
       {shape(20, 12, VTL_FORMAT_UINT88), shape(20, 12, VTL_FORMAT_UINT88)},
       [](const On& on, Images i) { return vtl_ImageStab4ImageFunc_blur_uint88(on.pool, on.env, &i[0], &i[1], 1.5); }},
      {"evalBlur",
       {grey},
       [](const On& on, Images i) {
         uint32_t score = 1;
         const vtl_Status status = vtl_ImageStab4ImageFunc_evalBlur(on.pool, on.env, &score, &i[0], 0.5, 1.5);
         EXPECT_EQ(score == 0, status != VTL_STATUS_OK);
         return status;
       },
       false},
      {"table",
       {frame, frame},
       [](const On& on, Images i) {
         uint8_t lut[256];
         for (int level = 0; level < 256; ++level) lut[level] = static_cast<uint8_t>(255 - level);
         return vtl_ImageStab4ImageFunc_table(on.queue, &i[0], &i[1], lut);
       }},
      {"gamma",
       {frame, frame},
       [](const On& on, Images i) {
         const double params[3] = {1.1, 0.8, 3};
         return vtl_ImageStab4ImageFunc_gamma(on.pool, &i[0], &i[1], params);
       }},
      {"gammaRGB",
       {frame, frame},
       [](const On& on, Images i) {
         const double curve[4] = {1, 0.7, 0.01, 0.02};
         return vtl_ImageStab4ImageFunc_gammaRGB(on.pool, &i[0], &i[1], curve, curve, curve);
       }},
      {"diff",
       {grey, shape(40, 24, kNv21), shape(40, 24, kNv21)},
       [](const On& on, Images i) {
         const uint32_t weights[3] = {9000, 8000, 7000};
         return vtl_ImageStab4ImageFunc_diff(on.pool, &i[0], &i[1], &i[2], weights);
       }},
      {"adaSharp5x5_uint8_withmap",
       {grey, grey, grey},
       sharpening(vtl_ImageStab4ImageFunc_adaSharp5x5_uint8_withmap),
       true,
       {{2, 0}}},
      {"adaSharp7x7_uint8_withmap",
       {grey, grey, grey},
       sharpening(vtl_ImageStab4ImageFunc_adaSharp7x7_uint8_withmap),
       true,
       {{2, 0}}},
      {"adaSharp5x5_uint8",
       {grey, grey},
       [](const On& on, Images i) {
         return vtl_ImageStab4ImageFunc_adaSharp5x5_uint8(on.pool, on.env, &i[0], &i[1], 1.2, 0.5, 300, 1);
       }},
      {"adaSharp7x7_uint8",
       {grey, grey},
       [](const On& on, Images i) {
         return vtl_ImageStab4ImageFunc_adaSharp7x7_uint8(on.pool, on.env, &i[0], &i[1], 1.2, 0.5, 300);
       }},
      {"deconv_withmap",
       {grey, grey, grey},
       [](const On& on, Images i) {
         return vtl_ImageStab4ImageFunc_deconv_withmap(on.queue, on.env, &i[0], &i[1], &i[2], 1.2, 0.5, 300, 1);
       },
       true,
       {{2, 0}}},
      {"shrink2", {shape(20, 12, kNv12), frame}, shrinking(vtl_ImageStab4ImageFunc_shrink2)},
      {"shrink4", {shape(10, 6, kNv12), frame}, shrinking(vtl_ImageStab4ImageFunc_shrink4)},
      {"shrink2_PEL",
       {shape(20, 12, kNv12), frame},
       [](const On& on, Images i) { return vtl_ImageStab4ImageFunc_shrink2_PEL(on.queue, &i[0], &i[1]); }},
      {"shrinkImage",
       {shape(10, 6, kNv12), frame},
       [](const On& on, Images i) {
         i[0].env = on.env;
         return vtl_ImageStab4ImageFunc_shrinkImage(on.pool, on.queue, &i[0], &i[1]);
       }},
      {"render",
       {frame, frame},
       [](const On& on, Images i) {
         return vtl_ImageStab4ImageFunc_render(on.queue, on.env, &i[0], &i[1], kIdentity);
       }},
      {"accumWithLuminanceCorrection",
       {frame, frame},
       [](const On& on, Images i) {
         return vtl_ImageStab4ImageFunc_accumWithLuminanceCorrection(on.pool, on.env, &i[0], &i[1], nullptr, nullptr,
                                                                     kIdentity);
       }},
      {"renderAccum",
       {frame, frame, smallMap},
       [](const On& on, Images i) {
         return vtl_ImageStab4ImageFunc_renderAccum(on.queue, on.env, &i[0], &i[1], kIdentity, &i[2]);
       },
       true,
       {{2, 0}}},
      {"renderAccum2",
       {frame, frame, smallMap},
       [](const On& on, Images i) {
         return vtl_ImageStab4ImageFunc_renderAccum2(on.queue, on.env, &i[0], &i[1], kIdentity, &i[2]);
       },
       true,
       {{2, 0}}},
      {"updateImage",
       {frame, frame, smallMap, smallMap},
       [](const On& on, Images i) {
         return vtl_ImageStab4ImageFunc_updateImage(on.pool, on.env, &i[0], &i[1], &i[2], &i[3]);
       },
       true,
       {{2, 0}, {3, 0}}},
      {"denoiseInplace",
       {frame, grey},
       [](const On& on, Images i) {
         const uint32_t modes[] = {0, 3};
         const double levels[] = {30, 20, 20};
         return vtl_ImageStab4Denoiser_denoiseInplace(on.queue, on.env, &i[0], &i[1], 40, modes, 2, 4, 1, levels);
       },
       true,
       {{1, 0}}},
      {"denoiseUVPEL",
       {frame, frame, shape(20, 12, kGrey), grey},
       [](const On& on, Images i) {
         return vtl_ImageStab4Denoiser_denoiseUVPEL(on.queue, &i[0], &i[1], &i[2], &i[3], 2, 3);
       }},
      {"denoiseYPEL",
       {frame, frame, grey},
       [](const On& on, Images i) {
         return vtl_ImageStab4Denoiser_denoiseYPEL(on.queue, &i[0], &i[1], &i[2], 2, 4, 20);
       }},
      {"removeSpikePEL",
       {frame, frame, grey},
       [](const On& on, Images i) {
         i[0].env = on.env;
         return vtl_ImageStab4Denoiser_removeSpikePEL(on.queue, &i[0], &i[1], &i[2], 40);
       }},
      {"reduceNoise",
       {frame, frame, shape(5, 3, kGrey)},
       [](const On& on, Images i) {
         vtl_ImageStab4Denoiser2 den;
         EXPECT_OK(vtl_construct_ImageStab4Denoiser2(&den, on.env));
         EXPECT_OK(vtl_ImageStab4Denoiser2_setPel(&den, on.queue));
         den.executor = on.pool;
         return vtl_ImageStab4Denoiser2_reduceNoise(&den, &i[0], &i[1], &i[2], &kPasses);
       },
       true,
       {{2, 0}, {2, 1}}},
      {"shrinkPyramid",
       {shape(10, 6, kNv12), frame},
       [](const On& on, Images i) {
         return onEngine(on,
                         [&](vtl_ImageStab4* engine) { return vtl_ImageStab4_shrinkPyramid(engine, &i[0], &i[1]); });
       }},
      {"deconv",
       {grey},
       [](const On& on, Images i) {
         return onEngine(on, [&](vtl_ImageStab4* engine) { return vtl_ImageStab4_deconv(engine, &i[0], 1.0, 0.6); });
       }},
  };
}

void PrintTo(const Entry& entry, std::ostream* out) { *out << entry.name; }

class ImageArguments : public testing::TestWithParam<Entry> {
 protected:
  TestHeap heap;
  TestPool pool{heap.env(), 3};
  TestQueue queue{heap.env(), 3};
};

TEST_P(ImageArguments, WithoutAPlaneAreRefusedAndNothingIsWritten) {
  const Entry& entry = GetParam();
  std::vector<TestImage> originals;
  for (size_t k = 0; k < entry.shapes.size(); ++k) {
    const vtl_Image& image = entry.shapes[k];
    originals.push_back(randomImage(image.width, image.height, image.format, 0, static_cast<uint32_t>(k + 1)));
  }
  for (const On& on : {On{heap.env(), nullptr, nullptr}, On{heap.env(), pool.get(), queue.get()}}) {
    const auto run = [&](int argument, int missing) {
      const std::vector<TestImage> images(originals.begin(), originals.end());
      std::vector<vtl_Image> given(images.begin(), images.end());
      if (argument >= 0) *std::array{&given[argument].plane0, &given[argument].plane1}[missing] = nullptr;
      const vtl_Status status = entry.call(on, given);
      // A refusal writes nothing; a success does, or nothing written would prove nothing.
      bool unchanged = true;
      for (size_t k = 0; k < images.size(); ++k) unchanged &= bool(samePixels(images[k], originals[k]));
      return std::pair(status, unchanged);
    };
    // Whole images are taken, so a refusal below is for the missing plane alone.
    EXPECT_EQ(run(-1, 0), std::pair(VTL_STATUS_OK, !entry.writes));
    for (int argument = 0; argument < std::ssize(originals); ++argument) {
      for (int missing = 0; missing < planeCount(originals[argument]); ++missing) {
        EXPECT_EQ(run(argument, missing), std::pair(VTL_STATUS_BAD_ARGUMENT, true))
            << "image " << argument << " without plane " << missing << (on.pool ? ", with workers" : "");
      }
    }
  }
}

// A descriptor of format NONE with pixels and a plane, and the pitch 0 that such an image has, holds no byte, whatever
// the call takes its plane 0 for. Its plane lies on a page that cannot be touched, so a byte read or written there
// stops the test.
TEST_P(ImageArguments, OfAFormatWithoutBytesAreRefusedAndNothingIsWritten) {
  const Entry& entry = GetParam();
  std::vector<TestImage> originals;
  for (size_t k = 0; k < entry.shapes.size(); ++k) {
    const vtl_Image& image = entry.shapes[k];
    originals.push_back(randomImage(image.width, image.height, image.format, 0, static_cast<uint32_t>(k + 1)));
  }
  constexpr int64_t kBytes = 64;
  const GuardedBlock block(kBytes, true);
  for (const On& on : {On{heap.env(), nullptr, nullptr}, On{heap.env(), pool.get(), queue.get()}}) {
    for (int argument = 0; argument < std::ssize(originals); ++argument) {
      SCOPED_TRACE(testing::Message() << "image " << argument << (on.pool ? ", with workers" : ""));
      const std::vector<TestImage> images(originals.begin(), originals.end());
      std::vector<vtl_Image> given(images.begin(), images.end());
      const vtl_Image& shape = entry.shapes[argument];
      given[argument] = {.width = shape.width,
                         .height = shape.height,
                         .format = VTL_FORMAT_NONE,
                         .external = 1,
                         .plane0 = block.data() + kBytes,
                         .env = shape.env};
      EXPECT_NE(entry.call(on, given), VTL_STATUS_OK);
      for (size_t k = 0; k < images.size(); ++k) {
        if (static_cast<int>(k) == argument) continue;
        EXPECT_TRUE(samePixels(images[k], originals[k])) << "image " << k;
      }
    }
  }
}

// A map from 2 rows into the luma of the image written, one that ends on that row, or one over its chroma, is read
// after some of its bytes have been written. The other images have buffers of their own.
TEST_P(ImageArguments, MapsOverAWrittenImageAreRefusedAndNothingIsWritten) {
  const Entry& entry = GetParam();
  for (const auto& uses : entry.maps) {
    const int map = uses.first, written = uses.second;
    std::vector<TestImage> images;
    for (size_t k = 0; k < entry.shapes.size(); ++k) {
      const vtl_Image& image = entry.shapes[k];
      images.push_back(randomImage(image.width, image.height, image.format, 0, static_cast<uint32_t>(k + 1)));
    }
    const Operation operation = [&](const Runtime& on, vtl_Image* writtenImage, const vtl_Image* mapImage) {
      std::vector<vtl_Image> given(images.begin(), images.end());
      given[written] = *writtenImage;
      given[map] = *mapImage;
      return entry.call({on.env, on.pool, on.queue}, given);
    };
    const vtl_Image &target = entry.shapes[written], &mapShape = entry.shapes[map];
    const int64_t pitch = target.width, luma = pitch * target.height, lumaAt = 4 * luma, chromaAt = 6 * luma;
    const int64_t mapLastRow = int64_t{mapShape.height - 1} * mapShape.width;
    for (const int64_t mapAt : {lumaAt + 2 * pitch, lumaAt + 2 * pitch - mapLastRow, chromaAt}) {
      if (mapAt == chromaAt && planeCount(target) < 2) continue;
      SCOPED_TRACE(testing::Message() << "image " << map << " over image " << written << " at " << mapAt - lumaAt);
      Sheet sheet(10 * luma);
      const vtl_Image onSheet =
          sheet.image(target.width, target.height, target.format, {lumaAt, chromaAt}, {int32_t(pitch), int32_t(pitch)});
      expectOnSheet(Outcome::kRefused, operation, sheet, onSheet,
                    sheet.image(mapShape.width, mapShape.height, mapShape.format, {mapAt}, {mapShape.width}));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EngineEntries, ImageArguments, testing::ValuesIn(entries()),
                         [](const testing::TestParamInfo<Entry>& entry) { return entry.param.name; });

}  // namespace
}  // namespace vtl::test
