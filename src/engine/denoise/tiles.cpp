#include "engine/denoise/tiles.h"

#include "concurrent/kernel.h"

namespace vtl::denoise {
namespace {

constexpr int kSide = TileGrid::kSide;
constexpr int kLast = kSide - 1;
constexpr int kTiles = kSide * kSide;
constexpr int kBorder = 48;
constexpr int kAlignment = 16;

/// Below this size some tiles are empty, and tiles that are not ordered can touch.
constexpr int kLeastParallelSize = 2 * kBorder + (kSide - 2) * kAlignment;

std::array<int, kSide + 1> boundsAlong(int size) {
  const int64_t middle = std::max(size - 2 * kBorder, 0);
  std::array<int, kSide + 1> bounds = {};
  for (int i = 1; i < kSide; ++i) {
    const int start = kBorder + static_cast<int>((i - 1) * middle / (kSide - 2));
    bounds[i] = std::min(start / kAlignment * kAlignment, size);
  }
  bounds[kSide] = size;
  return bounds;
}

}  // namespace

TileGrid::TileGrid(vtl_Pel* pel, vtl_Env* env, int width, int height)
    : columns_(boundsAlong(width)),
      rows_(boundsAlong(height)),
      pel_(std::min(width, height) >= kLeastParallelSize ? runningOrNull(pel) : nullptr),
      tasks_(env, kTiles),
      events_(env, kTiles) {}

Tile TileGrid::tile(int index) const {
  const int x = index % kSide, y = index / kSide;
  return {columns_[x], columns_[x + 1], {rows_[y], rows_[y + 1]}, x == 0 || y == 0 || x == kLast || y == kLast};
}

// A tile waits for the one to its left and the one above and to its right, which orders it with all eight neighbours.
vtl_Status TileGrid::runWavefront(detail::Job job) const {
  static constexpr vtl_PelKernel kKernel = taskKernel<const Task, runTask>();
  vtl_Status status = VTL_STATUS_OK;
  int index = 0;
  for (; index < kTiles; ++index) {
    vtl_PelEvent before[2] = {};
    int count = 0;
    if (pel_ && index % kSide > 0) before[count++] = events_[index - 1];
    if (pel_ && index % kSide < kLast && index >= kSide) before[count++] = events_[index - kSide + 1];
    tasks_[index] = {&job, index};
    status = vtl_Pel_enqueueTask(pel_, &kKernel, &tasks_[index], count, before, &events_[index]);
    if (status != VTL_STATUS_OK) break;
  }
  return status | finishEvents(pel_, events_.span().first(index));
}

}  // namespace vtl::denoise
