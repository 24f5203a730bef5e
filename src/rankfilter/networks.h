// The rank filters' operations, as fixed sequences of minima and maxima on vectors of samples.
#pragma once

#include "base/simd.h"

namespace vtl::rank {

template <class V>
struct Triple {
  V left, centre, right;
};

template <class V>
struct Neighbourhood {
  Triple<V> above, middle, below;
};

// ---- Orders. They differ only in what a NaN does.

struct SpreadingNan {
  VTL_INLINE static auto min(auto a, auto b) { return simd::minimum(a, b); }
  VTL_INLINE static auto max(auto a, auto b) { return simd::maximum(a, b); }
};

struct SkippingNan {
  VTL_INLINE static auto min(auto a, auto b) { return simd::minimum(a == a ? a : b, b == b ? b : a); }
  VTL_INLINE static auto max(auto a, auto b) { return simd::maximum(a == a ? a : b, b == b ? b : a); }
};

// ---- Operations

template <class V, class Pick>
VTL_INLINE V extremeOfNine(const Neighbourhood<V>& n, Pick pick) {
  const auto ofRow = [pick](const Triple<V>& row) { return pick(pick(row.left, row.centre), row.right); };
  return pick(pick(ofRow(n.above), ofRow(n.middle)), ofRow(n.below));
}

template <class Order, class V>
VTL_INLINE V medianOfThree(V a, V b, V c) {
  return Order::max(Order::min(a, b), Order::min(Order::max(a, b), c));
}

struct Maximum {
  template <class Order, class V>
  VTL_INLINE static V of(const Neighbourhood<V>& n) {
    return extremeOfNine(n, [](V a, V b) { return Order::max(a, b); });
  }
};

struct Minimum {
  template <class Order, class V>
  VTL_INLINE static V of(const Neighbourhood<V>& n) {
    return extremeOfNine(n, [](V a, V b) { return Order::min(a, b); });
  }
};

/// With each row sorted, the median lies among three: the greatest low, the median middle and the least high.
/// Where NaNs are skipped, the pairing of the operands decides which number comes out.
struct MedianOfNine {
  template <class Order, class V>
  VTL_INLINE static V of(const Neighbourhood<V>& n) {
    struct Sorted {
      V low, middle, high;
    };
    const auto sort = [](const Triple<V>& row) {
      const V lesser = Order::min(row.left, row.centre), greater = Order::max(row.left, row.centre);
      const V other = Order::min(greater, row.right);
      return Sorted{Order::min(lesser, other), Order::max(lesser, other), Order::max(greater, row.right)};
    };
    const Sorted a = sort(n.above), b = sort(n.middle), c = sort(n.below);
    const V greatestLow = Order::max(Order::max(a.low, b.low), c.low);
    const V leastHigh = Order::min(Order::min(a.high, b.high), c.high);
    return medianOfThree<Order>(medianOfThree<Order>(a.middle, b.middle, c.middle), leastHigh, greatestLow);
  }
};

/// Neither the least nor the greatest of the four neighbours can be the median; the other two and the centre can.
struct MedianOfCross {
  template <class Order, class V>
  VTL_INLINE static V of(const Neighbourhood<V>& n) {
    const V left = n.middle.left, right = n.middle.right, up = n.above.centre, down = n.below.centre;
    const V notLeast = Order::max(Order::min(left, up), Order::min(right, down));
    const V notGreatest = Order::min(Order::max(left, up), Order::max(right, down));
    return medianOfThree<Order>(n.middle.centre, notGreatest, notLeast);
  }
};

}  // namespace vtl::rank
