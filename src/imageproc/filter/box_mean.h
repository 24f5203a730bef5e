// The two passes of a box blur.
#pragma once

#include <cstdint>
#include <type_traits>

#include "base/fixed_point.h"
#include "base/simd.h"
#include "imageproc/filter/running_sum.h"

namespace vtl {

/// Divides the sums of a window of 2 * radius + 1 samples by its size. For integers it multiplies by a truncated
/// reciprocal with `bits` fraction bits, which must leave the product within 32 bits unless the sums have 64. A window
/// too large to have such a reciprocal is divided exactly.
class BoxMean {
 public:
  BoxMean(int64_t radius, int bits, Rounding rounding = Rounding::kNearest)
      : size_(2 * radius + 1),
        bits_(bits),
        reciprocal_((int64_t{1} << bits) / size_),
        half_(rounding == Rounding::kNearest ? 1 << (bits - 1) : 0) {}

  int64_t radius() const { return size_ / 2; }

  template <class V>
  VTL_INLINE V operator()(V sums) const {
    using Sum = simd::LaneOf<V>;
    if constexpr (std::is_floating_point_v<Sum>) {
      return sums * (1.0f / static_cast<float>(size_));
    } else if (reciprocal_ == 0) [[unlikely]] {
      for (int i = 0; i < simd::kLanesOf<V>; ++i) sums[i] = static_cast<Sum>(quotient(sums[i]));
      return sums;
    } else if constexpr (sizeof(Sum) == 2) {
      return simd::reinterpret<Sum>(
          simd::narrow((simd::widen(sums) * static_cast<int32_t>(reciprocal_) + half_) >> bits_));
    } else {
      return (sums * static_cast<Sum>(reciprocal_) + static_cast<Sum>(half_)) >> bits_;
    }
  }

 private:
  int64_t quotient(int64_t sum) const {
    if (half_ != 0) sum += radius();
    return sum / size_ - (sum % size_ < 0);  // downward, as a shift goes
  }

  int64_t size_;
  int bits_;
  int64_t reciprocal_;
  int32_t half_;
};

/// Blurs a row of `width` >= 1 pixels of `channels` samples.
template <class Sum, class T>
void blurAlongRow(T* dst, const T* src, int width, int channels, BoxMean mean) {
  sumAlongRow<Sum>(src, width, channels, mean.radius(),
                   [=](int index, auto sums) { simd::store(dst + index, mean(sums)); });
}

/// Blurs some `columns` of a plane with rows, in their part of a row of `sums`. The sums are divided as `Product`.
template <class Product, class Sum, class T>
void blurDownColumns(Plane<T> dst, std::type_identity_t<Plane<const T>> src, Sum* sums, Rows columns, BoxMean mean) {
  sumDownColumns(sums + columns.first, stripeOf(src, columns), mean.radius(), [=](int y) {
    simd::forEachVector<Product>(columns.first, columns.end, [=, row = dst.row(y)](int x, auto lanes) {
      simd::store(row + x, mean(simd::loadAs<Product>(lanes, sums + x)));
    });
  });
}

}  // namespace vtl
