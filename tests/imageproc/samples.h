// Checks for the operations that work sample by sample, whatever the type of the samples.
#pragma once

#include <cmath>
#include <set>

#include "imageproc/operations.h"

namespace vtl::test {

constexpr vtl_ImageFormat kU8 = VTL_FORMAT_UINT8, kU16 = VTL_FORMAT_UINT16, kI32 = VTL_FORMAT_INT32,
                          kF32 = VTL_FORMAT_FLOAT, kNv12 = VTL_FORMAT_YUV420_SEMIPLANAR,
                          kNv21 = VTL_FORMAT_YVU420_SEMIPLANAR, kRgb = VTL_FORMAT_RGB888;

/// Odd sides, with whole vectors and a remainder in each row.
constexpr int kWidth = 43, kHeight = 11;

inline double valueAt(const TestImage& image, int x, int y) {
  if (image.format == kF32) return image.at<float>(x, y);
  if (image.format == kI32) return image.at<int32_t>(x, y);
  return image.format == kU16 ? image.at<uint16_t>(x, y) : image.at(x, y);
}

/// The low bits of `value` that a sample of the format has.
inline double wrapTo(vtl_ImageFormat format, int64_t value) {
  return format == kI32 ? static_cast<int32_t>(value) : value & (format == kU16 ? 0xFFFF : 0xFF);
}

/// Random samples, with small and extreme values among them. Rows 1 and 2 pair every two of the extremes.
inline TestImage sampleImage(vtl_ImageFormat format, uint32_t seed = 1) {
  TestImage image = randomImage(kWidth, kHeight, format, 0, seed);
  constexpr int32_t kIntegers[] = {0, -1, 255, 256, INT32_MIN, INT32_MAX};
  constexpr float kFloats[] = {0, -0.5f, 65535.9f, 70000.5f, 5e9f, -5e9f, NAN, INFINITY};
  for (int x = 0; x < kWidth; ++x) {
    const auto pick = [&](const auto& values, int y) {
      const size_t i = x + (y - 1) * kWidth;
      return values[(seed % 2 ? i : i / std::size(values)) % std::size(values)];
    };
    if (format == kI32) image.at<int32_t>(x, 0) >>= 22;
    for (const int y : {1, 2}) {
      if (format == kI32) image.at<int32_t>(x, y) = pick(kIntegers, y);
      if (format == kF32) image.at<float>(x, y) = pick(kFloats, y);
    }
  }
  return image;
}

/// Whether plane 0 is `expected(x, y)`, NaN included, and the other planes of a fresh image are untouched.
template <class Expected>
testing::AssertionResult hasValues(const TestImage& image, Expected expected) {
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const double actual = valueAt(image, x, y), wanted = expected(x, y);
      if (actual == wanted || (std::isnan(actual) && std::isnan(wanted))) continue;
      return testing::AssertionFailure() << actual << " instead of " << wanted << " at (" << x << ", " << y << ")";
    }
  }
  for (int i = 1; i < planeCount(image); ++i) {
    if (auto kept = matches(
            image, [](int, int) { return TestImage::kFill; }, 0, i);
        !kept)
      return kept;
  }
  return testing::AssertionSuccess();
}

/// The format of a destination and that of its source.
struct Pair {
  vtl_ImageFormat to, from;
  auto operator<=>(const Pair&) const = default;
};
using Pairs = std::set<Pair>;

/// Calls `check(dstFormat, srcFormat)` for each of `accepted`, and expects BAD_ARGUMENT for a source that is too small
/// and for all other pairs.
template <class Check>
void forEachPair(const Pairs& accepted, const Operation& operation, Check check) {
  vtl_ImageProc proc = {};
  for (vtl_ImageFormat to = 0; to <= VTL_FORMAT_COUNT; ++to) {
    for (vtl_ImageFormat from = 0; from <= VTL_FORMAT_COUNT; ++from) {
      if (accepted.contains({to, from})) {
        SCOPED_TRACE(testing::Message() << formatInfo(to).name << " from " << formatInfo(from).name);
        expectRefusal(VTL_STATUS_BAD_ARGUMENT, operation, TestImage(4, 4, to), TestImage(4, 3, from));
        check(to, from);
      } else {
        uint8_t bytes[16] = {};
        vtl_Image dst = {1, 1, to, 1, bytes, bytes, bytes}, src = withFormat(dst, from);
        ASSERT_EQ(operation({.proc = &proc}, &dst, &src), VTL_STATUS_BAD_ARGUMENT) << to << " from " << from;
      }
    }
  }
}

inline InPlace inPlaceIfScalar(vtl_ImageFormat to, vtl_ImageFormat from) {
  return layoutOf(to).planeCount() == 1 ? inPlaceIfSame(to, from) : InPlace::kNo;
}

}  // namespace vtl::test
