// The grid of 20 x 20 tiles in which an image is filtered in place.
#pragma once

#include <array>

#include "base/scratch.h"
#include "concurrent/bands.h"
#include "engine/denoise/columns.h"

namespace vtl::denoise {

struct Tile {
  int left, right;  // `right` is exclusive
  Rows rows;
  bool border;  // otherwise its sides are multiples of 16, and 48 pixels or more from the image's

  Grouping grouping() const { return border ? Grouping::kSingly : Grouping::kGroups; }
};

class TileGrid {
 public:
  static constexpr int kSide = 20;

  /// False if its records could not be had.
  TileGrid(vtl_Pel* pel, vtl_Env* env, int width, int height);
  explicit operator bool() const { return tasks_ && events_; }

  /// Runs `filter(tile)` for every tile and waits. The result is that of raster order, for a filter that writes its
  /// own tile and reads at most 32 pixels along an axis or 16 in any other direction.
  template <class Filter>
  vtl_Status runPass(const Filter& filter) const {
    const auto body = [&](int index) { filter(tile(index)); };
    return runWavefront(detail::jobOf(body));
  }

 private:
  struct Task {
    const detail::Job* job;
    int index;
  };

  static vtl_Status runTask(const Task& task) { return task.job->call(task.job->body, task.index, 0); }
  Tile tile(int index) const;
  vtl_Status runWavefront(detail::Job job) const;

  std::array<int, kSide + 1> columns_, rows_;
  vtl_Pel* pel_;
  Scratch<Task> tasks_;
  Scratch<vtl_PelEvent> events_;
};

}  // namespace vtl::denoise
