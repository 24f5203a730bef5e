// An NV21 image in memory that ends with its last pixel, filled cheaply with what a fuzzer's input asks for.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "fuzz/guarded_memory.h"
#include "support/scene.h"
#include "vantil/api/image_records.h"

namespace vtl::test {

class CallerImage {
 public:
  /// Laid out as the integration layer's buffers are. A pitch shorter than a row, or a negative padding, gives an
  /// image of one byte, which the library must refuse untouched. Pixels and margins start as `fill`.
  CallerImage(int width, int height, int pitch, int padding, uint8_t fill) : fill_(fill) {
    const int64_t chromaOffset = int64_t{pitch} * height + padding;
    const int64_t chromaBytes = (int64_t{width} + 1) / 2 * 2;
    const bool isWhole = width > 0 && height > 0 && pitch >= chromaBytes && padding >= 0;
    memory_ = guardedMemory(isWhole ? chromaOffset + int64_t{pitch} * ((height - 1) / 2) + chromaBytes : 1);
    record = {width, height, {data(), data() + (isWhole ? chromaOffset : 0)}, {pitch, pitch}};
    if (!isWhole) return;
    planes_[0] = {data(), width, height, pitch};
    planes_[1] = {data() + chromaOffset, static_cast<int>(chromaBytes), (height + 1) / 2, pitch};
    forEachRow([&](int, int, uint8_t* row, int bytes, int margin) { std::memset(row, fill, bytes + margin); });
  }

  uint8_t* data() const { return memory_.get(); }

  /// One of a few views of a scene, or noise; shifted, sheared and stretched, and perhaps with a flat box in front.
  void paint(FuzzedDataProvider& input) {
    const auto rarely = [&] { return input.ConsumeIntegralInRange(0, 7) == 7; };  // most frames should merge
    const std::vector<uint8_t>& canvas = canvases()[input.ConsumeIntegralInRange(0, rarely() ? kCanvases - 1 : 2)];
    const int reach = rarely() ? input.PickValueInArray({4, 8, 16, 255}) : input.ConsumeIntegralInRange(0, 2);
    const auto amount = [&] { return reach ? input.ConsumeIntegralInRange(-reach, reach) : 0; };
    const int dx = 2 * amount(), dy = 2 * amount(), shear = amount(), stretch = amount();
    const int boxEighths = rarely() ? input.ConsumeIntegralInRange(1, 8) : 0;
    const uint8_t grey = boxEighths ? input.PickValueInArray({0, 255, 128, 90}) : 0;

    forEachRow([&](int index, int y, uint8_t* row, int bytes, int) {
      const int from = ((dy >> index) + y + (y * stretch >> 9)) & ((kCanvasHeight >> index) - 1);
      const uint8_t* source = &canvas[(index * kCanvasHeight + from) * kCanvasWidth];
      for (int x = 0, run; x < bytes; x += run) {
        const int column = (x + ((dx + (y * shear << index >> 9)) & ~index)) & (kCanvasWidth - 1);
        run = std::min(bytes - x, kCanvasWidth - column);
        std::memcpy(row + x, source + column, run);
      }
      if (y * 8 < planes_[index].height * boxEighths) std::memset(row, grey, bytes * boxEighths / 8);
    });
  }

  size_t hashOfPixels() const {
    size_t hash = 0;
    forEachRow([&](int, int, const uint8_t* row, size_t bytes, int) {
      hash = hash * 31 + std::hash<std::string_view>()({reinterpret_cast<const char*>(row), bytes});
    });
    return hash;
  }

  bool hasCleanMargins() const {
    const std::vector<uint8_t> clean(kMargin, fill_);
    int differs = 0;
    forEachRow([&](int, int, const uint8_t* row, int bytes, int margin) {
      differs |= std::memcmp(row + bytes, clean.data(), margin);
    });
    return !differs;
  }

  vantil_ImageEx record;

 private:
  static constexpr int kMargin = 64;  // the bytes behind a row that are watched, if the pitch leaves them
  static constexpr int kCanvases = 5, kCanvasWidth = 512, kCanvasHeight = 256;

  static const std::vector<uint8_t>* canvases() {
    static std::vector<uint8_t> all[kCanvases];
    for (int i = 0; i < kCanvases && all[i].empty(); ++i) {
      all[i].resize(kCanvasWidth * kCanvasHeight * 3 / 2);
      uint8_t *luma = all[i].data(), *chroma = luma + kCanvasWidth * kCanvasHeight;
      const vtl_Image image = {kCanvasWidth, kCanvasHeight, VTL_FORMAT_YVU420_SEMIPLANAR, 1, luma, chroma, nullptr,
                               kCanvasWidth, kCanvasWidth};
      const Scene scene = {.edge = 2 + i, .contrast = std::array{1, 1, 1, 4, 0}[i]};
      scene.render(image, handHeld(i), scene.contrast ? 6 : 120, i);
    }
    return all;
  }

  /// Calls `visit(plane, y, row, bytes, margin)`.
  template <class Visit>
  void forEachRow(Visit visit) const {
    for (const int index : {0, 1}) {
      const Plane<uint8_t>& rows = planes_[index];
      const int margin = std::min<int>(rows.pitch - rows.width, kMargin);
      for (int y = 0; y < rows.height; ++y) {
        visit(index, y, rows.row(y), rows.width, index == 1 && y == rows.height - 1 ? 0 : margin);
      }
    }
  }

  std::shared_ptr<uint8_t> memory_;
  Plane<uint8_t> planes_[2] = {};
  uint8_t fill_;
};

}  // namespace vtl::test
