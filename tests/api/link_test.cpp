#include "vantil/api/link.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <thread>

#include "api/debug_dump.h"
#include "api/stabilizer.h"
#include "support/log_capture.h"

namespace vtl::test {
namespace {

using Lines = std::vector<std::string>;

// The camera service and the caller's frames lay these records out by hand.
#define AT(record, field, offset) offsetof(record, field) == (offset)
static_assert(AT(vantil_Image, width, 0) && AT(vantil_Image, height, 4) && AT(vantil_Image, planes, 8) &&
              sizeof(vantil_Image::planes) == 24);
static_assert(AT(vantil_ImageEx, width, 0) && AT(vantil_ImageEx, height, 4) && AT(vantil_ImageEx, planes, 8) &&
              AT(vantil_ImageEx, pitches, 32) && sizeof(vantil_ImageEx::pitches) == 12);
static_assert(AT(LINK_vantiltervane_Params, add_mode, 0) && AT(LINK_vantiltervane_Params, width, 4) &&
              AT(LINK_vantiltervane_Params, height, 8) && AT(LINK_vantiltervane_Params, number_image, 12) &&
              AT(LINK_vantiltervane_Params, number_merge, 16) && AT(LINK_vantiltervane_Params, y_nr_times, 24) &&
              AT(LINK_vantiltervane_Params, c_nr_times, 28) && AT(LINK_vantiltervane_Params, gain, 40) &&
              AT(LINK_vantiltervane_Params, gamma, 44) && AT(LINK_vantiltervane_Params, contrast, 48) &&
              AT(LINK_vantiltervane_Params, sharpness, 52) && AT(LINK_vantiltervane_Params, stride, 60) &&
              AT(LINK_vantiltervane_Params, padding, 64) && AT(LINK_vantiltervane_Params, out_stride, 68) &&
              AT(LINK_vantiltervane_Params, out_padding, 72) &&
              AT(LINK_vantiltervane_Params, number_image_threshold, 76) &&
              AT(LINK_vantiltervane_Params, nr_level_ratio, 80) && AT(LINK_vantiltervane_Params, sharpness_ratio, 88) &&
              AT(LINK_vantiltervane_Params, obc, 96) && AT(LINK_vantiltervane_Params, y_nr_level, 112) &&
              AT(LINK_vantiltervane_Params, c_nr_level, 120) && AT(LINK_vantiltervane_Params, nr_weights, 144) &&
              sizeof(LINK_vantiltervane_Params::nr_weights) == 44);
#undef AT

/// NV21 in one buffer, as the camera service has it.
struct Buffer {
  Buffer(int stride, int padding, int width = 640, int height = 480) : bytes(stride * height * 3 / 2 + padding) {
    image = {width,  height, VTL_FORMAT_YVU420_SEMIPLANAR, 1, &bytes[0], &bytes[stride * height + padding], nullptr,
             stride, stride};
  }
  std::string packed() const {
    const TestImage tight(image, 0);
    return std::string(tight.plane0, tight.plane0 + 640 * 480) + std::string(tight.plane1, tight.plane1 + 640 * 240);
  }

  std::vector<uint8_t> bytes;
  vtl_Image image;
};

class Link : public testing::Test {
 protected:
  Link() {
    for (int i = 0; i < 2; ++i) recipe.scene.render(frames[i].image, handHeld(i), recipe.sigma, i);
  }
  ~Link() override { LINK_vantiltervane_finalize(&handle); }

  void start() {
    ASSERT_OK(LINK_vantiltervane_initialize(&handle, &params));
    ASSERT_OK(LINK_vantiltervane_start(&handle, &params));
  }

  void runBurst() {
    for (Buffer& frame : frames) ASSERT_OK(LINK_vantiltervane_addImage(&handle, frame.bytes.data()));
    ASSERT_OK(LINK_vantiltervane_getMergedImage(&handle, out.bytes.data()));
  }

  /// The same burst through the burst API.
  TestImage expected(Mode mode, int sharpness) {
    Stabilizer stabilizer(recipe);
    EXPECT_OK(vantil_ImageStabilizer4_setAutoScaling(stabilizer, 1) |
              vantil_ImageStabilizer4_setAutoSorting(stabilizer, mode == Mode::kBatch) |
              vantil_ImageStabilizer4_setSharpnessEnhanceLevel(stabilizer, sharpness) |
              vantil_ImageStabilizer4_setLumaNoiseReductionLevel_internal(stabilizer, 40) |
              vantil_ImageStabilizer4_setChromaNoiseReductionTimes_internal(stabilizer, 1));
    EXPECT_OK(stabilizer.start());
    return stabilizer.run(recipe.shoot(), mode);
  }

  const BurstRecipe recipe = {.frames = 2};
  LINK_vantiltervane_Params params = {
      .width = 640,
      .height = 480,
      .number_image = 2,
      .number_merge = 2,
      .c_nr_times = 1,
      .sharpness = 500,
      .stride = 672,
      .padding = 100,
      .out_stride = 650,
      .out_padding = 7,
      .nr_level_ratio = 1.5,
      .sharpness_ratio = 0.5,
      .obc = 0.5,
      .y_nr_level = 40,
      .c_nr_level = 4,
      .nr_weights = {0, 700, 170, 70, 30, 10, 5, 5, 5, 5, 5},
  };
  Buffer frames[2] = {{672, 100}, {672, 100}};
  Buffer out{650, 7};
  vantil_ImageStabilizer4 handle = {};
};

TEST_F(Link, ABatchIsTheBurstApisAndIsLogged) {
  const TestImage wanted = expected(Mode::kBatch, 500);
  const LogCapture log;
  start();
  runBurst();
  EXPECT_TRUE(samePixels(out.image, wanted));
  EXPECT_EQ(LINK_vantiltervane_getMergedNumbers(&handle), 2u);
  EXPECT_OK(LINK_vantiltervane_finalize(&handle));
  EXPECT_EQ(log.lines("vantil_tervane_2"), (Lines{"247", "249"}));
  EXPECT_EQ(log.lines(), (Lines{
                             "Vantil Tervane forQVD Ver.4.5.5 2019/01/28 log",
                             "LINK_vantiltervane_initialize = 0",
                             "LINK_vantiltervane_start",
                             "LINK_vantiltervane_start params->add_mode 0",
                             "set_internal_parameter params->number_merge 2",
                             "set_internal_parameter params->obc 0.500000",
                             "set_internal_parameter params->y_nr_level 40.000000",
                             "set_internal_parameter params->c_nr_level 4.000000",
                             "set_internal_parameter params->y_nr_times 0",
                             "set_internal_parameter params->c_nr_times 1",
                             "set_internal_parameter params->gain 0",
                             "set_internal_parameter params->gamma 0",
                             "set_internal_parameter params->sharpness 500",
                             "set_internal_parameter params->contrast 0",
                             "set_internal_parameter params->nr_weights 0.000000, 170.000000",
                             "LINK_vantiltervane_start = 0, w,h=640, 480, stride=672, padding=100",
                             "_LINK_vantiltervane_addImage = 0",
                             "_LINK_vantiltervane_addImage = 0",
                             "real merge num = 2, nr_level = 40, sharpness = 500\n",
                             "_LINK_vantiltervane_getResult = 0",
                             "accum_num = 2",
                             "large_move_ratio_thres = 95",
                             "large_ghost_area = 15",
                             "LINK_vantiltervane_getMergedImage = 0",
                             "LINK_vantiltervane_finalize = 0",
                         }));
}

TEST_F(Link, FrameByFrameWithSettingsChangedOnTheWay) {
  params.add_mode = 1;
  start();
  params.sharpness = 100;
  EXPECT_OK(LINK_vantiltervane_resetParameter(&handle, &params));
  const LogCapture log;
  runBurst();
  EXPECT_EQ(log.lines("vantil_tervane_1"), (Lines{"2138", "2140", "2143"}));
  EXPECT_EQ(log.lines("vantil_tervane_2"), (Lines{"284", "286"}));
  const TestImage wanted = expected(Mode::kFrameByFrame, 100);
  EXPECT_TRUE(samePixels(out.image, wanted));

  params.sharpness = 20000;  // dropped
  EXPECT_OK(LINK_vantiltervane_reset(&handle, &params));
  runBurst();
  EXPECT_TRUE(samePixels(out.image, wanted));
}

TEST_F(Link, RefusalsChangeNothing) {
  auto other = params;
  other.width = 50000;
  other.height = 40000;
  EXPECT_EQ(LINK_vantiltervane_initialize(&handle, &other), VTL_STATUS_OUT_OF_MEMORY);
  EXPECT_EQ(LINK_vantiltervane_start(&handle, &params), VTL_STATUS_BAD_STATE);
  EXPECT_EQ(LINK_vantiltervane_getMergedNumbers(&handle), VTL_STATUS_BAD_ARGUMENT);
  start();
  EXPECT_EQ(LINK_vantiltervane_start(&handle, &other), VTL_STATUS_BAD_STATE);
  EXPECT_EQ(LINK_vantiltervane_resetParameter(&handle, &other), VTL_STATUS_BAD_ARGUMENT);
  other.number_image = 21;
  other.sharpness = 0;
  EXPECT_EQ(LINK_vantiltervane_reset(&handle, &other), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(LINK_vantiltervane_addImage(&handle, nullptr), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(LINK_vantiltervane_getResult(&handle, nullptr), VTL_STATUS_BAD_ARGUMENT);
  runBurst();
  EXPECT_TRUE(samePixels(out.image, expected(Mode::kBatch, 500)));
}

TEST_F(Link, ARefusalLeavesEveryByteOfTheBuffer) {
  const auto bufferOf = [](const vantil_ImageStabilizer4& h) {
    const auto* first = static_cast<const uint8_t*>(h.context->ownerBuffer);
    return workBytes(*h.context, first, h.context->ownerBytes);
  };
  auto other = params;
  other.width = 50000;
  other.number_image = 21;
  for (const int mode : {0, 1}) {
    SCOPED_TRACE(mode ? "frame by frame" : "a batch");
    params.add_mode = mode;
    std::vector<std::vector<uint8_t>> results;
    for (const bool refusing : {true, false}) {
      vantil_ImageStabilizer4 burst = {};
      Buffer copies[2] = {frames[0], frames[1]}, result{650, 7};
      ASSERT_OK(LINK_vantiltervane_initialize(&burst, &params));
      ASSERT_OK(LINK_vantiltervane_start(&burst, &params));
      ASSERT_OK(LINK_vantiltervane_addImage(&burst, copies[0].bytes.data()));
      if (refusing) {
        const std::vector<uint8_t> before = bufferOf(burst);
        EXPECT_EQ(LINK_vantiltervane_addImage(&burst, nullptr), VTL_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(LINK_vantiltervane_getResult(&burst, nullptr), VTL_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(LINK_vantiltervane_start(&burst, &params), VTL_STATUS_BAD_STATE);
        EXPECT_EQ(LINK_vantiltervane_resetParameter(&burst, &other), VTL_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(LINK_vantiltervane_reset(&burst, &other), VTL_STATUS_BAD_ARGUMENT);
        EXPECT_TRUE(bufferOf(burst) == before) << "the work buffer changed";
      }
      ASSERT_OK(LINK_vantiltervane_addImage(&burst, copies[1].bytes.data()));
      ASSERT_OK(LINK_vantiltervane_getResult(&burst, result.bytes.data()));
      ASSERT_OK(LINK_vantiltervane_finalize(&burst));
      results.push_back(result.bytes);
    }
    EXPECT_TRUE(results[0] == results[1]);
  }
}

// The work buffer is taken at initialize, for the record's size and frame count. A burst that needs more than the
// library asks for is refused at once; these two would run out of memory at the result, after all their frames.
TEST_F(Link, ARecordThatOutgrowsTheBufferIsRefused) {
  ASSERT_OK(LINK_vantiltervane_initialize(&handle, &params));
  auto larger = params, longer = params;
  larger.width = larger.stride = larger.out_stride = 1280;
  larger.height = 960;
  longer.number_image = 20;
  for (const LINK_vantiltervane_Params& record : {larger, longer}) {
    const LogCapture log;
    EXPECT_EQ(LINK_vantiltervane_start(&handle, &record), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(log.lines().back(), "LINK_vantiltervane_start = -2147483647, w,h=640, 480, stride=0, padding=0");
  }
  ASSERT_OK(LINK_vantiltervane_start(&handle, &params));
  runBurst();
  const TestImage wanted = expected(Mode::kBatch, 500);
  EXPECT_TRUE(samePixels(out.image, wanted));

  const LogCapture log;
  EXPECT_EQ(LINK_vantiltervane_reset(&handle, &longer), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(log.lines(), (Lines{"LINK_vantiltervane_reset = -2147483647"}));
  EXPECT_OK(LINK_vantiltervane_reset(&handle, &larger)) << "it keeps the size of start";
  runBurst();
  EXPECT_TRUE(samePixels(out.image, wanted));
}

// A buffer holds the luma rows, the padding, then the chroma rows at the same pitch. The luma ends at
// stride * (height - 1) + width and the chroma begins at stride * height + padding, so a padding may go down to
// width - stride, and one byte less puts the first chroma row over the last luma row.
constexpr vtl_Status kRefused = VTL_STATUS_BAD_ARGUMENT;
constexpr struct Geometry {
  int width, height, stride, padding;
  vtl_Status status;
} kGeometries[] = {
    {640, 480, 672, -32, VTL_STATUS_OK},   {640, 480, 672, -33, kRefused},
    {640, 480, 640, 0, VTL_STATUS_OK},     {640, 480, 639, 0, kRefused},  // the stride is below the width
    {640, 480, 639, 100000, kRefused},                                    // however far apart the planes are
    {823, 818, 824, -1, VTL_STATUS_OK},    {823, 818, 824, -2, kRefused},
    {823, 818, 824, -85, kRefused},        {823, 818, 823, 0, kRefused},  // an odd width has chroma rows of 824 bytes
    {640, 480, 672, -672 * 480, kRefused}, {640, 480, 672, INT32_MIN, kRefused},
    {640, 480, 640, -200000, kRefused},  // the chroma over the middle of the luma
    {1280, 960, 1280, -1000000, kRefused}, {1280, 960, 1280, -1228800, kRefused},  // and over its first row
};

std::ostream& operator<<(std::ostream& out, const Geometry& geometry) {
  return out << geometry.width << "x" << geometry.height << ", stride " << geometry.stride << ", padding "
             << geometry.padding;
}

TEST_F(Link, StartRefusesAGeometryWhosePlanesOverlap) {
  for (const bool output : {false, true}) {
    for (const Geometry& geometry : kGeometries) {
      const auto& [width, height, stride, padding, status] = geometry;
      SCOPED_TRACE(testing::Message() << (output ? "output " : "input ") << geometry);
      auto record = params;
      record.width = width;
      record.height = height;
      (output ? record.out_stride : record.stride) = stride;
      (output ? record.out_padding : record.padding) = padding;
      (output ? record.stride : record.out_stride) = std::max(1000, width);
      vantil_ImageStabilizer4 other = {};
      ASSERT_OK(LINK_vantiltervane_initialize(&other, &record));
      const LogCapture log;
      EXPECT_EQ(LINK_vantiltervane_start(&other, &record), status);
      if (status != VTL_STATUS_OK) {
        EXPECT_EQ(log.lines().back(), "LINK_vantiltervane_start = -2147483647, w,h=" + std::to_string(width) + ", " +
                                          std::to_string(height) + ", stride=0, padding=0");
        EXPECT_EQ(std::tuple(other.context->state, other.context->in.stride, other.context->out.stride),
                  std::tuple(uint32_t{kInitialized}, 0, 0))
            << "nothing changed";
      }
      EXPECT_OK(LINK_vantiltervane_finalize(&other));
    }
  }
}

/// A patterned buffer that holds every byte of an NV21 geometry, however its planes lie, and a few more after them.
std::vector<uint8_t> holding(const Geometry& geometry) {
  const auto& [width, height, stride, padding, status] = geometry;
  const int64_t lumaEnd = int64_t{stride} * (height - 1) + width;
  const int64_t chromaEnd = int64_t{stride} * height + padding + int64_t{stride} * ((height + 1) / 2 - 1) + width + 1;
  std::vector<uint8_t> bytes(std::max(lumaEnd, chromaEnd) + 64);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

// Resize takes what start takes, on either side. A geometry whose planes overlap is refused before a byte is written,
// here in buffers large enough for whatever the call would have done with it.
TEST_F(Link, ResizeRefusesTheGeometriesThatStartRefuses) {
  ASSERT_OK(LINK_vantiltervane_initialize(&handle, &params));
  const Geometry frame = {640, 480, params.stride, params.padding}, output = {640, 480, 650, 7};
  for (const bool destination : {true, false}) {
    for (const Geometry& geometry : kGeometries) {
      SCOPED_TRACE(testing::Message() << (destination ? "destination " : "source ") << geometry);
      const Geometry& to = destination ? geometry : output;
      const Geometry& from = destination ? frame : geometry;
      std::vector<uint8_t> dst = holding(to), src = holding(from);
      const std::vector<uint8_t> dstBefore = dst, srcBefore = src;
      EXPECT_EQ(LINK_vantiltervane_resize(&handle, src.data(), dst.data(), from.width, from.height, from.stride,
                                          from.padding, to.width, to.height, to.stride, to.padding),
                geometry.status);
      EXPECT_TRUE(src == srcBefore);
      if (geometry.status != VTL_STATUS_OK) {
        EXPECT_TRUE(dst == dstBefore) << "a refusal writes nothing";
      }
    }
  }
}

/// Every setting that a getter gives back, those that start takes from the record but no getter reads, and the layer's
/// geometry and mode.
std::map<std::string, double> readBack(vantil_ImageStabilizer4* handle) {
  std::map<std::string, double> values;
  const auto read = [&]<class T>(const char* name, vtl_Status (*getter)(vantil_ImageStabilizer4*, T*)) {
    T value = {};
    EXPECT_OK(getter(handle, &value)) << name;
    values[name] = static_cast<double>(value);
  };
#define READ(name) read(#name, vantil_ImageStabilizer4_get##name)
  READ(NumberOfMergeImages), READ(AutoScaling), READ(AutoSorting), READ(ObjBlurCorrectionLevel);
  READ(LumaNoiseReductionLevel), READ(ChromaNoiseReductionLevel), READ(SaturationLevel), READ(Gain), READ(Gamma);
  READ(Contrast), READ(SharpnessEnhanceLevel), READ(ObjBlurCorrectionLevel_internal);
  READ(LumaNoiseReductionLevel_internal), READ(LumaNoiseReductionTimes_internal);
  READ(ChromaNoiseReductionLevel_internal), READ(ChromaNoiseReductionTimes_internal);
  READ(RemoveSpikeNoiseLevel_internal);
#undef READ
  uint32_t threads = 0, cpuMask = 0;
  double sigma1 = 0, sigma2 = 0;
  EXPECT_OK(vantil_ImageStabilizer4_getCoreSetting(handle, &threads, &cpuMask));
  EXPECT_OK(vantil_ImageStabilizer4_getSharpnessEnhanceSigma_internal(handle, &sigma1, &sigma2));
  values.insert({{"threads", threads}, {"cpuMask", cpuMask}, {"sigma1", sigma1}, {"sigma2", sigma2}});
  EXPECT_EQ(values.size(), 21u) << "every getter";

  const Context& context = *handle->context;
  const Settings& settings = context.settings;
  for (int i = 0; i < kSettableNoiseLevels; ++i) values["nrWeights[" + std::to_string(i) + "]"] = settings.nrWeights[i];
  values.insert({{"format", settings.format},
                 {"numberImageThreshold", settings.numberImageThreshold},
                 {"nrLevelRatio", settings.nrLevelRatio},
                 {"sharpnessRatio", settings.sharpnessRatio},
                 {"user sharpness", context.userParams.sharpness},
                 {"user gain", context.userParams.gain},
                 {"state", context.state},
                 {"frames", context.frames},
                 {"width", context.width},
                 {"height", context.height},
                 {"in.stride", context.in.stride},
                 {"in.padding", context.in.padding},
                 {"out.stride", context.out.stride},
                 {"out.padding", context.out.padding},
                 {"sequential", context.sequential}});
  return values;
}

// Each cause of a refusal, and a start that fails for want of memory, with a record whose settings and geometry all
// differ from the handle's.
TEST_F(Link, AStartThatFailsChangesNothing) {
  auto record = params;
  record.add_mode = 1;
  record.stride = 704;
  record.out_stride = 660;
  record.padding = record.out_padding = 0;
  record.number_merge = 1;
  record.y_nr_times = 3;
  record.gain = 150;
  record.gamma = 90;
  record.contrast = 300;
  record.sharpness = 1234;
  record.number_image_threshold = 5;
  record.obc = 2;
  record.y_nr_level = 70;
  record.c_nr_level = 6;
  record.nr_weights[2] = 99;
  using Change = void (*)(LINK_vantiltervane_Params&);
  const Change same = [](LINK_vantiltervane_Params&) {};
  const struct {
    const char* cause;
    Change change;
    uint32_t threads = 8;
    bool startedAlready = false, starved = false;
    vtl_Status status = kRefused;
  } cases[] = {
      {"no threads", same, 0},
      {"18 threads", same, 18},
      {"21 frames", [](LINK_vantiltervane_Params& r) { r.number_image = 21; }},
      {"a small size", [](LINK_vantiltervane_Params& r) { r.height = 320; }},
      {"a larger size", [](LINK_vantiltervane_Params& r) { r.width = r.stride = r.out_stride = 2000; }},
      {"overlapping planes", [](LINK_vantiltervane_Params& r) { r.padding = 640 - r.stride - 1; }},
      {"overlapping output planes", [](LINK_vantiltervane_Params& r) { r.out_padding = 640 - r.out_stride - 1; }},
      {"started already", same, 8, true, false, VTL_STATUS_BAD_STATE},
      {"no memory", same, 8, false, true, VTL_STATUS_OUT_OF_MEMORY},
  };
  for (const auto& [cause, change, threads, startedAlready, starved, status] : cases) {
    SCOPED_TRACE(cause);
    ASSERT_OK(LINK_vantiltervane_initialize(&handle, &params));
    ASSERT_OK(vantil_ImageStabilizer4_setCoreSetting(&handle, threads, 0));
    if (startedAlready) {
      ASSERT_OK(LINK_vantiltervane_start(&handle, &params));
    }
    auto refused = record;
    change(refused);
    vtl_Heap2* heap = &handle.context->env.heap;
    std::vector<void*> taken;
    for (uint32_t size = 1u << 30; starved && size > 0; size /= 2) {
      while (void* block = vtl_Heap2_malloc(heap, size)) taken.push_back(block);
    }
    const auto before = readBack(&handle);
    EXPECT_EQ(LINK_vantiltervane_start(&handle, &refused), status);
    EXPECT_EQ(readBack(&handle), before);
    for (void* block : taken) EXPECT_OK(vtl_Heap2_free(heap, block));
    EXPECT_OK(LINK_vantiltervane_finalize(&handle));
  }

  ASSERT_OK(LINK_vantiltervane_initialize(&handle, &params));
  const auto before = readBack(&handle);
  ASSERT_OK(LINK_vantiltervane_start(&handle, &record));
  const auto after = readBack(&handle);
  EXPECT_GE(std::ranges::count_if(before, [&](const auto& entry) { return after.at(entry.first) != entry.second; }), 20)
      << "the record alone starts, and changes";
}

// At the bound each chroma plane begins on the byte after its luma plane.
TEST_F(Link, APaddingDownToTheGapOfTheLastLumaRowIsSound) {
  const TestImage wanted = expected(Mode::kBatch, 500);
  params.padding = 640 - params.stride;
  params.out_padding = 640 - params.out_stride;
  for (int i = 0; i < 2; ++i) {
    frames[i] = Buffer(params.stride, params.padding);
    recipe.scene.render(frames[i].image, handHeld(i), recipe.sigma, i);
    EXPECT_EQ(frames[i].image.plane1, frames[i].image.plane0 + 479 * params.stride + 640);
  }
  out = Buffer(params.out_stride, params.out_padding);
  start();
  runBurst();
  EXPECT_TRUE(samePixels(out.image, wanted));
}

TEST_F(Link, TheOneCallDriverPrintsItsRunningStatus) {
  const uint8_t* list[] = {frames[0].bytes.data(), frames[1].bytes.data()};
  EXPECT_OK(LINK_vantiltervane_processing(list, out.bytes.data(), &params));
  EXPECT_TRUE(samePixels(out.image, expected(Mode::kBatch, 500)));

  params.width = 320;
  testing::internal::CaptureStdout();
  EXPECT_EQ(LINK_vantiltervane_processing(list, out.bytes.data(), &params), 0x80000003);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "LINK_vantiltervane_initialize -2147483647\n"
            "LINK_vantiltervane_start -2147483645\n"
            "LINK_vantiltervane_addImage -2147483645\n"
            "LINK_vantiltervane_addImage -2147483645\n"
            "LINK_vantiltervane_finalize -2147483645\n");

  // A count that start refuses still has each of its frames offered, and each offer printed.
  params.width = 640;
  params.number_image = 21;
  const std::vector<const uint8_t*> many(21, frames[0].bytes.data());
  std::string expected = "LINK_vantiltervane_start -2147483647\n";
  for (int i = 0; i < 21; ++i) expected += "LINK_vantiltervane_addImage -2147483645\n";
  expected += "LINK_vantiltervane_finalize -2147483645\n";
  testing::internal::CaptureStdout();
  EXPECT_EQ(LINK_vantiltervane_processing(many.data(), out.bytes.data(), &params), 0x80000003);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

TEST_F(Link, EnhancingOneFrameSkipsTheNoiseFilters) {
  EXPECT_EQ(LINK_vantiltervane_enhanceImage(out.bytes.data(), frames[0].bytes.data(), &params),
            VTL_STATUS_BAD_ARGUMENT);
  params.number_image = params.number_merge = 1;
  params.sharpness = 0;
  EXPECT_OK(LINK_vantiltervane_enhanceImage(out.bytes.data(), frames[0].bytes.data(), &params));
  EXPECT_TRUE(samePixels(out.image, recipe.shoot()[0]));
  EXPECT_EQ(params.y_nr_level, 0);
}

TEST_F(Link, ResizesBeforeStart) {
  Buffer small(330, 4, 320, 240);
  const vtl_Image& large = frames[0].image;
  const auto resize = [&](int stride) {
    return LINK_vantiltervane_resize(&handle, large.plane0, small.bytes.data(), 640, 480, 672, 100, 320, 240, stride,
                                     4);
  };
  ASSERT_OK(LINK_vantiltervane_initialize(&handle, &params));
  EXPECT_EQ(resize(319), VTL_STATUS_BAD_ARGUMENT);
  ASSERT_OK(resize(330));
  const auto luma = plane<const uint8_t>(large);
  const auto mean = [&](int x, int y) {
    return (luma.at(2 * x, 2 * y) + luma.at(2 * x + 1, 2 * y) + luma.at(2 * x, 2 * y + 1) +
            luma.at(2 * x + 1, 2 * y + 1)) /
           4.0;
  };
  EXPECT_TRUE(matches(small.image, mean, 1));
}

class Dumps : public Link {
 protected:
  Dumps() {
    EXPECT_TRUE(mkdtemp(folder.data()));
    redirectDumps(folder.c_str());
    setenv("VENDOR_QVD_TERVANE_DINPUT", "dump_input", 1);
    setenv("VENDOR_QVD_TERVANE_DOUTPUT", "dump_output", 1);
  }
  ~Dumps() override {
    unsetenv("VENDOR_QVD_TERVANE_DINPUT");
    unsetenv("VENDOR_QVD_TERVANE_DOUTPUT");
    redirectDumps(nullptr);
    std::filesystem::remove_all(folder);
  }

  /// Reads the files, named without their date, time and milliseconds.
  Lines collect() {
    const std::regex moment(R"(^20\d\d(_\d\d){5}_(\d{3}_(?=output))?)");
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::ostringstream content;
      content << std::ifstream(entry.path(), std::ios::binary).rdbuf();
      files[std::regex_replace(entry.path().filename().string(), moment, "")] = content.str();
    }
    Lines names;
    for (const auto& [name, content] : files) names.push_back(name);
    return names;
  }

  std::string folder = testing::TempDir() + "dumps_XXXXXX";
  std::map<std::string, std::string> files;
};

TEST_F(Dumps, HoldTheFramesThatCameTheResultAndTheSettings) {
  params.number_image = 3;
  params.number_image_threshold = 2;
  start();
  recipe.scene.render(frames[0].image);  // without noise it scores lower
  for (Buffer& frame : frames) ASSERT_OK(LINK_vantiltervane_addImage(&handle, frame.bytes.data()));
  EXPECT_EQ(LINK_vantiltervane_getResult(&handle, out.bytes.data()), VANTIL_IMAGESTABILIZER4_BLUR_CONDITION_APPLIED);

  EXPECT_EQ(collect(), (Lines{"640x480_input_0.yuv", "640x480_input_1.yuv", "output.txt", "output.yuv"}));
  EXPECT_TRUE(files["640x480_input_1.yuv"] == frames[1].packed());
  EXPECT_TRUE(files["output.yuv"] == out.packed());
  EXPECT_EQ(files["output.txt"],
            "version                       = Vantil Tervane forQVD Ver.4.5.5 2019/01/28 log\r\n"
            "out_width                     = 640\r\n"
            "out_height                    = 480\r\n"
            "out_stride                    = 650\r\n"
            "out_padding                   = 7\r\n"
            "num_merge                     = 2\r\n"
            "base_id                       = 1\r\n"
            "enhance                       = false\r\n"
            "y_nr_level                    = 40\r\n"
            "c_nr_level                    = 4.000\r\n"
            "y_nr_times                    = 0\r\n"
            "c_nr_times                    = 1\r\n"
            "sharpness                     = 500\r\n"
            "contrast                      = 0\r\n"
            "saturation                    = 1024\r\n"
            "obc                           = 0.500\r\n"
            "noise_level_4ghost_ratio      = 4.000\r\n"
            "large_move_ratio_thres        = 95\r\n"
            "real_num_merge                = 2\r\n"
            "number_image_threshold        = 2\r\n"
            "nr_level_ratio                = 1.50\r\n"
            "sharpness_ratio               = 0.50\r\n"
            "nr_weights                    = 0.0 700.0 170.0 70.0 30.0 10.0 5.0 5.0 5.0 5.0 5.0\r\n");
}

TEST_F(Dumps, OfABatchHoldEveryFrameHandedInEvenAfterAFailure) {
  start();
  vtl_Heap2* heap = &handle.context->env.heap;
  std::vector<void*> taken;  // the whole heap, so that the first frame cannot be taken in
  for (uint32_t size = 1u << 30; size > 0; size /= 2) {
    while (void* block = vtl_Heap2_malloc(heap, size)) taken.push_back(block);
  }
  for (Buffer& frame : frames)
    EXPECT_EQ(LINK_vantiltervane_addImage(&handle, frame.bytes.data()), VTL_STATUS_OUT_OF_MEMORY);
  for (void* block : taken) ASSERT_OK(vtl_Heap2_free(heap, block));
  EXPECT_EQ(LINK_vantiltervane_getResult(&handle, out.bytes.data()), VTL_STATUS_OUT_OF_MEMORY);

  EXPECT_EQ(collect(), (Lines{"640x480_input_0.yuv", "640x480_input_1.yuv", "output.txt", "output.yuv"}));
  EXPECT_TRUE(files["640x480_input_0.yuv"] == frames[0].packed());
  EXPECT_TRUE(files["640x480_input_1.yuv"] == frames[1].packed());
}

TEST_F(Dumps, FrameByFrameInputsCountOnAcrossBursts) {
  setenv("VENDOR_QVD_TERVANE_DOUTPUT", "dump_output ", 1);
  params.add_mode = 1;
  start();
  runBurst();
  ASSERT_OK(LINK_vantiltervane_reset(&handle, &params));
  ASSERT_OK(LINK_vantiltervane_addImage(&handle, frames[0].bytes.data()));
  EXPECT_EQ(collect(), (Lines{"640x480_input_0.yuv", "640x480_input_1.yuv", "640x480_input_2.yuv"}));
}

TEST_F(Dumps, OfTwoHandlesOnTwoThreadsShareOneCount) {
  params.add_mode = 1;
  start();
  vantil_ImageStabilizer4 second = {};
  ASSERT_OK(LINK_vantiltervane_initialize(&second, &params));
  EXPECT_OK(LINK_vantiltervane_start(&second, &params));
  {
    const std::jthread other([&] { EXPECT_OK(LINK_vantiltervane_addImage(&second, frames[1].bytes.data())); });
    EXPECT_OK(LINK_vantiltervane_addImage(&handle, frames[0].bytes.data()));
  }
  EXPECT_OK(LINK_vantiltervane_finalize(&second));
  EXPECT_EQ(collect(), (Lines{"640x480_input_0.yuv", "640x480_input_1.yuv"}));
}

TEST_F(Dumps, OfTheOneCallDriverSayEnhance) {
  params.number_image = params.number_merge = 1;
  ASSERT_OK(LINK_vantiltervane_enhanceImage(out.bytes.data(), frames[0].bytes.data(), &params));
  EXPECT_EQ(collect(), (Lines{"640x480_enhance_input_0.yuv", "output.txt", "output.yuv"}));
  EXPECT_NE(files["output.txt"].find("enhance                       = true\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vtl::test
