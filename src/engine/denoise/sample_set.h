// Where a sigma filter looks for values to average.
#pragma once

#include <algorithm>
#include <array>
#include <initializer_list>

namespace vtl::denoise {

struct Offset {
  int dx, dy;
};

/// An offset that is listed twice has twice the weight.
class SampleSet {
 public:
  static constexpr int kCapacity = 31;

  constexpr SampleSet(std::initializer_list<Offset> offsets = {}) {
    for (const Offset offset : offsets) add(offset);
  }

  constexpr void add(Offset offset) {
    offsets_[size_++] = offset;
    reach_ = std::max({reach_, offset.dx, -offset.dx, offset.dy, -offset.dy});
  }

  friend constexpr SampleSet operator+(SampleSet set, const SampleSet& more) {
    for (const Offset offset : more) set.add(offset);
    return set;
  }

  constexpr const Offset* begin() const { return offsets_.data(); }
  constexpr const Offset* end() const { return begin() + size_; }
  constexpr int size() const { return size_; }

  /// How far the farthest sample lies along either axis.
  constexpr int reach() const { return reach_; }

 private:
  std::array<Offset, kCapacity> offsets_ = {};
  int size_ = 0;
  int reach_ = 0;
};

constexpr SampleSet axial(int d) { return {{0, -d}, {-d, 0}, {d, 0}, {0, d}}; }
constexpr SampleSet diagonal(int d) { return {{-d, -d}, {d, -d}, {-d, d}, {d, d}}; }

constexpr SampleSet kCentre = {{0, 0}};
constexpr SampleSet kNeighbours = axial(1) + diagonal(1);

}  // namespace vtl::denoise
