// Each pixel's difference from the mean of its neighbourhood.
#include "base/rows.h"
#include "base/simd.h"
#include "base/try.h"
#include "image/plane.h"
#include "image/scoped_image.h"
#include "vantil/image/view.h"
#include "vantil/tracking/feature_points.h"

namespace vtl {
namespace {

constexpr int kRadius = 2;
constexpr int kOneOverArea = 2621;  // 1 / 25 in Q16, rounded down

// Half-open and cut at the edges: of 100 pixels, index 0 has [0, 3), index 50 has [48, 53) and
// index 99 has [97, 100).
Rows neighbours(int index, int size) { return {std::max(index - kRadius, 0), std::min(index + kRadius + 1, size)}; }

/// For pixels whose window is cut by an edge.
void contrastAtEdge(uint8_t* out, Plane<const uint8_t> in, Rows columns, int y) {
  const Rows windowRows = neighbours(y, in.height);
  for (int x : columns) {
    const Rows windowColumns = neighbours(x, in.width);
    int sum = 0;
    for (int j : windowRows) {
      for (int i : windowColumns) sum += in.at(i, j);
    }
    // Divides by the pixels that the cut window really has, 9 in the corner of a large image, so a
    // flat area comes out as 128.
    out[x] = saturate<uint8_t>(128 + in.at(x, y) - sum / (windowRows.size() * windowColumns.size()));
  }
}

void contrastInside(uint8_t* out, Plane<const uint8_t> in, Rows columns, int y) {
  // Lanes of 16 bits are enough, since 25 pixels of 255 sum to 6375.
  simd::forEachVector<int16_t>(columns.first, columns.end, [&](int x, auto lanes) {
    auto sum = simd::splat<int16_t>(lanes, 0);
    for (int j = -kRadius; j <= kRadius; ++j) {
      for (int i = -kRadius; i <= kRadius; ++i) sum += simd::loadAs<int16_t>(lanes, &in.at(x + i, y + j));
    }
    // The high half of the product is already the mean, as the factor is in Q16. It rounds down:
    // 25 pixels of 100 sum to 2500, 2500 * 2621 >> 16 is 99, and this flat area comes out as 129.
    const auto mean = simd::mulHigh(sum, simd::splat<int16_t>(lanes, kOneOverArea));
    simd::storeSaturated(out + x, 128 + simd::loadAs<int16_t>(lanes, &in.at(x, y)) - mean);
  });
}

void localContrast(Plane<uint8_t> out, Plane<const uint8_t> in) {
  for (int y = 0; y < in.height; ++y) {
    const bool hasWholeWindows = y >= kRadius && y < in.height - kRadius && in.width > 2 * kRadius;
    // An empty range leaves the whole row to the second edge call. In a row of 5 pixels only
    // column 2 is inside.
    const Rows inside = hasWholeWindows ? Rows{kRadius, in.width - kRadius} : Rows{};
    contrastAtEdge(out.row(y), in, {0, inside.first}, y);
    contrastInside(out.row(y), in, inside, y);
    contrastAtEdge(out.row(y), in, {inside.end, in.width}, y);
  }
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageUint8_calcLocalY(vtl_Image* dst, const vtl_Image* src) {
  if (!dst || !src || !hasLumaPlane(dst->format) || !hasLumaPlane(src->format) || !sameSize(*dst, *src) ||
      !isReadableAs(*dst, VTL_FORMAT_UINT8) || !holds(*dst, VTL_FORMAT_UINT8) ||
      !isReadableAs(*src, VTL_FORMAT_UINT8)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }
  ScopedImage copy(src->env);
  // Windows reach two rows back, where shared memory would already hold results. The copy is
  // declared outside this branch because `src` points to it until the end.
  if (shareBytes(bytesOf(*dst), bytesOf(*src))) {
    VTL_TRY(vtl_Image_copy(&copy, src));
    src = &copy;
  }
  localContrast(plane<uint8_t>(*dst), plane<const uint8_t>(*src));
  return VTL_STATUS_OK;
}
