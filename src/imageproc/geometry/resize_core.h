// The bilinear resize of one band of one plane, and the 2:1 mean of a row, for both contexts.
#pragma once

#include <cstddef>

#include "base/rows.h"
#include "base/simd.h"
#include "image/plane.h"
#include "vantil/imageproc/context.h"

namespace vtl {

/// What a pixel of a plane is. The last is the same as kPairs but for its vertical blend, which the kernel queue's
/// resize rounds in a way of its own.
enum class ResizeKind { kUint8, kUint16, kInt32, kFloat, kPairs, kQueuePairs };

/// Whether vtl_ImageProc_resizeImage resizes images of `format` between two sizes.
constexpr bool isResizable(vtl_ImageFormat format) {
  switch (format) {
    case VTL_FORMAT_UINT8:
    case VTL_FORMAT_UINT16:
    case VTL_FORMAT_UINT88:
    case VTL_FORMAT_INT32:
    case VTL_FORMAT_FLOAT:
    case VTL_FORMAT_YUV420_SEMIPLANAR:
    case VTL_FORMAT_YVU420_SEMIPLANAR:
    case VTL_FORMAT_RGB888: return true;
    default: return false;
  }
}

/// The planes' widths count pixels, not bytes. Neither may be empty.
struct ResizeJob {
  ResizeKind kind;
  Plane<std::byte> dst;
  Plane<const std::byte> src;

  bool empty() const { return dst.empty() || src.empty(); }

  /// The scratch that one band needs: two interpolated source rows.
  int64_t scratchBytes() const;
  void run(Rows rows, std::byte* scratch) const;
};

/// Plane `index` of both images; the chroma planes of 4:2:0 have half of each side, rounded down.
ResizeJob resizeJob(ResizeKind kind, const vtl_Image& dst, const vtl_Image& src, int index = 0);

/// The horizontal half of the resize of bytes. Both widths are positive.
void resizeRow(uint8_t* out, int width, const uint8_t* in, int sourceWidth);

/// Resizes a whole RGB888 image, neither side empty. It blends rows first, and needs no scratch.
void resizeRgb(const vtl_Image& dst, const vtl_Image& src);

/// (the sum of each 2 x 2 block + bias) >> 2, for `width` output pixels.
template <int Channels>
void halveRow(uint8_t* out, const uint8_t* top, const uint8_t* bottom, int width, int16_t bias) {
  simd::forEachVector<std::array<int16_t, Channels>>(0, width, [&](int x, auto pixels) {
    constexpr simd::Lanes<pixels * Channels> kSamples;
    const auto columnSums = [&](int at) {
      return simd::loadAs<int16_t>(kSamples, top + at) + simd::loadAs<int16_t>(kSamples, bottom + at);
    };
    const auto a = columnSums(2 * x * Channels), b = columnSums(2 * x * Channels + kSamples);
    const auto left = simd::permute<kSamples>(a, b, [](int i) { return 2 * i - i % Channels; });
    const auto right = simd::permute<kSamples>(a, b, [](int i) { return 2 * i - i % Channels + Channels; });
    simd::storeSaturated(out + x * Channels, (left + right + bias) >> 2);
  });
}

/// The copy of a resize at one size, its images checked: each plane that is not in place is copied. vtl_Image_copy
/// leaves images whose plane 0 starts at one byte as they are, so their other planes are copied here.
vtl_Status copyAtOneSize(vtl_Image& dst, const vtl_Image& src);

/// Fills the part that the band records of the resize and the shrink have in common.
template <class Record>
vtl_Status setOperands(Record* record, vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src) {
  record->self = self;
  record->dst = dst;
  record->src = src;
  return VTL_STATUS_OK;
}

}  // namespace vtl
