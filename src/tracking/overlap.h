// Compares two planes, of which one is shifted, where they overlap.
#pragma once

#include <cstdlib>

#include "base/rows.h"
#include "image/plane.h"

namespace vtl {

struct Shift {
  int x = 0, y = 0;
};

/// A mean, kept as a fraction so that it can be compared without dividing.
struct MeanDifference {
  uint64_t sum, area;
};

template <class T>
uint64_t sumOfDifferences(const T* a, const T* b, int count) {
  // In this form compilers use the processor's instruction for bytes.
  using Difference = std::conditional_t<sizeof(T) == 1, int32_t, int64_t>;
  std::make_unsigned_t<Difference> sum = 0;
  for (int x = 0; x < count; ++x) sum += std::abs(Difference{a[x]} - b[x]);
  return sum;
}

/// Replaces `best` by the mean of |a(p) - b(p + shift)| if there is an overlap and `isLess(mean, best)`.
template <class T, class IsLess>
bool tryShift(MeanDifference& best, Plane<const T> a, Plane<const T> b, Shift shift, IsLess isLess) {
  const Rows columns = {std::max(0, -shift.x), std::min(a.width, b.width - shift.x)};
  const Rows rows = {std::max(0, -shift.y), std::min(a.height, b.height - shift.y)};
  if (columns.empty() || rows.empty()) return false;

  MeanDifference difference = {0, uint64_t{1} * columns.size() * rows.size()};
  for (int y : rows) {
    difference.sum +=
        sumOfDifferences(&a.at(columns.first, y), &b.at(columns.first + shift.x, y + shift.y), columns.size());
    if (!isLess(difference, best)) return false;
  }
  best = difference;
  return true;
}

}  // namespace vtl
