// usage: merge_burst [FRAME.jpg | FRAME.png ...]
//
// Merges the frames, or without any a synthetic burst, into result.png and before_after.png.
#include <vantil/api/image_stabilizer.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "pictures.h"
#include "street_scene.h"

namespace {

constexpr char kNv21[] = "YVU420_SEMIPLANAR";

// Tests with VTL_FAILED instead of comparing with OK, because a successful getResult may carry the
// blur condition's flag, 0x100. A throw from here unwinds `merge`, which finalizes the handle, and
// ends in main's handler.
void check(vtl_Status status, const char* call) {
  if (!VTL_FAILED(status)) return;
  char message[80];
  std::snprintf(message, sizeof message, "%s failed with status 0x%08x", call, status);
  throw std::runtime_error(message);
}

// The record only points into the frame's vectors, so the frame must outlive its use and its
// vectors must not be resized. A chroma row holds width / 2 pairs of two bytes, so its pitch
// equals that of luma. The third plane stays null.
vantil_ImageEx recordOf(Frame& frame) {
  return {frame.width, frame.height, {frame.luma.data(), frame.chroma.data()}, {frame.width, frame.width}};
}

/// Takes its own copy of the frames, because the merge overwrites the sharpest.
Frame merge(std::vector<Frame> frames) {
  // Needs at least one frame. Both sources ensure that: main calls readBurst only with a path, and
  // the street scene has a fixed number of frames.
  const int width = frames[0].width, height = frames[0].height, count = static_cast<int>(frames.size());
  Frame result(width, height);

  // The library works in this buffer alone. A camera keeps it, and calls reset between bursts.
  const uint32_t bytes = vantil_ImageStabilizer4_getBufferSize(width, height, count, kNv21);
  const std::unique_ptr<uint8_t[]> buffer(new uint8_t[bytes]);
  vantil_ImageStabilizer4 handle;
  // The size reported for a huge picture, 0xFFFFFFFF, becomes -1 in this cast, and initialize
  // refuses it.
  check(vantil_ImageStabilizer4_initialize(&handle, buffer.get(), static_cast<int32_t>(bytes), width, height),
        "initialize");
  // Declared after `buffer` and so destroyed before it: the threads stop and the context is let go
  // while its memory still exists, also when a later check throws.
  const std::unique_ptr<vantil_ImageStabilizer4, decltype(&vantil_ImageStabilizer4_finalize)> finalizer(
      &handle, vantil_ImageStabilizer4_finalize);

  check(vantil_ImageStabilizer4_setImageFormat(&handle, kNv21), "setImageFormat");
  check(vantil_ImageStabilizer4_setLumaNoiseReductionLevel(&handle, 4), "setLumaNoiseReductionLevel");
  check(vantil_ImageStabilizer4_setChromaNoiseReductionLevel(&handle, 2), "setChromaNoiseReductionLevel");
  check(vantil_ImageStabilizer4_setSharpnessEnhanceLevel(&handle, 300), "setSharpnessEnhanceLevel");
  check(vantil_ImageStabilizer4_start(&handle, count), "start");

  // Thread start and burst preparation are over by now, so the time covers only adding and
  // merging.
  const auto begun = std::chrono::steady_clock::now();
  for (Frame& frame : frames) {
    const vantil_ImageEx record = recordOf(frame);
    check(vantil_ImageStabilizer4_addImageEx(&handle, &record), "addImageEx");
  }
  const vantil_ImageEx output = recordOf(result);
  check(vantil_ImageStabilizer4_getResult(&handle, &output), "getResult");
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - begun;

  // The status exists only once there is a result, so this loop must follow getResult.
  for (int i = 0; i < count; ++i) {
    uint32_t status;
    check(vantil_ImageStabilizer4_getMergeStatus(&handle, &status, i), "getMergeStatus");
    std::printf("frame %d: %s\n", i,
                status == 0   ? "merged"
                : status == 1 ? "left out: could not be aligned"
                : status == 3 ? "left out: too much moved"
                              : "left out: more than the number to merge");
  }
  std::printf("%d frames of %d x %d in %.1f ms\n", count, width, height, took.count());
  return result;
}

std::vector<Frame> readBurst(char** paths, int count) {
  if (count > VANTIL_IMAGESTABILIZER4_MAX_FRAMES) throw std::runtime_error("a burst has at most 20 frames");
  std::vector<Frame> frames;
  int width = 0, height = 0;
  for (int i = 0; i < count; ++i) {
    const Picture picture = readPicture(paths[i]);
    if (i == 0) {
      width = picture.width;
      height = picture.height;
    }
    // Compares the sizes as read, before toFrame trims them: 4001 and 4000 columns are refused
    // together, although both would become 4000.
    if (picture.width != width || picture.height != height) {
      throw std::runtime_error(std::string(paths[i]) + " has another size than " + paths[0]);
    }
    const Frame& frame = frames.emplace_back(toFrame(picture));
    // Checks the trimmed sides in either orientation: 480 x 640 passes, while 639 x 480 becomes
    // 638 x 480 and fails.
    if (std::max(frame.width, frame.height) < 640 || std::min(frame.width, frame.height) < 480) {
      throw std::runtime_error(std::string(paths[i]) + " is smaller than 640 x 480");
    }
  }
  return frames;
}

}  // namespace

int main(int argc, char** argv) try {
  const std::vector<Frame> frames = argc > 1 ? readBurst(argv + 1, argc - 1) : shootStreetScene();
  const Picture result = toPicture(merge(frames));
  writePng("result.png", result);
  // The first frame also comes back from NV21, so both halves have the same chroma subsampling and
  // differ by the merge alone.
  writePng("before_after.png", middlesSideBySide(toPicture(frames[0]), result));
  std::puts("wrote result.png and before_after.png (the first frame on the left, the result on the right)");
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "merge_burst: %s\n", error.what());
  return 1;
}
