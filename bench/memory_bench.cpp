// How much of its work buffer a burst uses, with every finishing step on and the most threads. A row runs one size and
// frame count as a batch and frame by frame, twice each with resets between, in the buffer that the library asks for.
#include <memory>
#include <vector>

#include "api/context.h"
#include "base/try.h"
#include "side_by_side.h"
#include "support/scene.h"

namespace vtl::bench {
namespace {

constexpr int kMostThreads = 17;
constexpr double kMebibyte = 1 << 20;

struct Frame {
  Frame(int width, int height) {
    const int pitch = (width + 1) & ~1;
    bytes.resize(size_t{1} * pitch * (height + (height + 1) / 2));
    record = {width, height, {bytes.data(), bytes.data() + size_t{1} * pitch * height}, {pitch, pitch}};
  }

  std::vector<uint8_t> bytes;
  vantil_ImageEx record;
};

/// The input curve takes no memory, and is left off so that one frame can stand for all.
vtl_Status runBursts(Handle* handle, int frames, const Frame& frame, const Frame& out) {
  VTL_TRY(vantil_ImageStabilizer4_setCoreSetting(handle, kMostThreads, 0) |
          vantil_ImageStabilizer4_setAutoScaling(handle, 1) | vantil_ImageStabilizer4_setSaturationLevel(handle, 1200) |
          vantil_ImageStabilizer4_setLumaNoiseReductionLevel(handle, 7) |
          vantil_ImageStabilizer4_setChromaNoiseReductionLevel(handle, 7) |
          vantil_ImageStabilizer4_setRemoveSpikeNoiseLevel_internal(handle, 8) |
          vantil_ImageStabilizer4_setContrast(handle, 300));
  VTL_TRY(vantil_ImageStabilizer4_start(handle, frames));
  for (const bool isBatch : {true, false, true, false}) {
    const auto add = isBatch ? vantil_ImageStabilizer4_addImageEx : vantil_ImageStabilizer4_addImageEx_s;
    for (int i = 0; i < frames; ++i) VTL_TRY(add(handle, &frame.record));
    VTL_TRY((isBatch ? vantil_ImageStabilizer4_getResult : vantil_ImageStabilizer4_getResult_s)(handle, &out.record));
    if (handle->context->engine.mergedCount != frames) return VTL_STATUS_FAILURE;
    VTL_TRY(vantil_ImageStabilizer4_reset(handle));
  }
  return VTL_STATUS_OK;
}

void workBuffer(benchmark::State& state, int width, int height) {
  const int frames = static_cast<int>(state.range(0));
  const Frame frame(width, height), out(width, height);
  vtl_Image image = {};
  vtl_IF_initImageEx(&image, &frame.record, VTL_FORMAT_YVU420_SEMIPLANAR);
  test::Scene{.edge = 4, .zoom = std::max(width, height) / 2000}.render(image, {}, 6);

  const uint32_t size = vantil_ImageStabilizer4_getBufferSize(width, height, frames, "YVU420_SEMIPLANAR");
  const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(size);
  Handle handle = {};
  vantil_ImageStabilizer4_initialize(&handle, buffer.get(), static_cast<int32_t>(size), width, height);
  for (auto _ : state) {
    if (runBursts(&handle, frames, frame, out) != VTL_STATUS_OK) state.SkipWithError("a burst failed");
  }
  const double peak = sizeof(Context) + vtl_Heap2_getMaxUsedSize(&handle.context->env.heap);
  state.counters = {{"buffer_MiB", size / kMebibyte}, {"peak_MiB", peak / kMebibyte}, {"share", peak / size}};
  vantil_ImageStabilizer4_finalize(&handle);
}

const bool kRegistered = [] {
  constexpr int kSizes[][2] = {{640, 480},   {480, 640},   {641, 481},   {1082, 722},  {1279, 959}, {1280, 960},
                               {2559, 1919}, {4000, 3000}, {3001, 4001}, {16001, 480}, {480, 16001}};
  for (const auto& [width, height] : kSizes) {
    const std::string name = "workBuffer/" + std::to_string(width) + "x" + std::to_string(height);
    auto* rows = benchmark::RegisterBenchmark(name.c_str(), workBuffer, width, height);
    rows->ArgName("frames")->Iterations(1)->Unit(benchmark::kMillisecond);
    for (const int frames : {1, 2, 3, 8, 13, kMaxFrames}) rows->Arg(frames);
  }
  return true;
}();

}  // namespace
}  // namespace vtl::bench
