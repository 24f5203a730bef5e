/*
 * Measures how well the detector's current motion carries the base image onto the input image, and
 * how much texture and feature weight the base image has. The functions only read the detector,
 * and each checks that it has begun, with the images it needs, before touching pixels. The two
 * difference measures walk the base in blocks, send positions through mapPixel and compare cells
 * of 2 x 2 pixels at both ends. The others use the base alone or a spread that is already stored.
 */
#include "vantil/mvecdetect/quality.h"

#include <cstdlib>

#include "mvecdetect/detector_state.h"
#include "vantil/base/integer_math.h"

static_assert(sizeof(vtl_MvecDetectYDiff) == 12);

namespace vtl {
namespace {

constexpr int kDiffBlock = 4;   // pixels
constexpr int kYDiffBlock = 6;  // cells of 2 x 2 pixels

bool isBegun(const vtl_MvecDetect* md) { return checkBegun(md) == VTL_STATUS_OK; }

// The order matters: baseImages is read only after checkBegun has accepted the detector.
bool hasBase(const vtl_MvecDetect* md) { return isBegun(md) && md->baseImages[0].format == VTL_FORMAT_UINT8; }

bool hasBothImages(const vtl_MvecDetect* md) {
  return hasBase(md) && !isEmpty(md->baseImages[0]) && areComparable(md->baseImages[0], md->inputImages[0]);
}

/// The pixels of a cell of 2 x 2.
constexpr Pixel kCell[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

int valueAt(Pixels image, Pixel pixel) { return image.at(pixel.x, pixel.y); }

/// The mean difference of the four cells around two pixels, or 0 at an edge.
int blockDifference(Pixels base, Pixel inBase, Pixels input, Pixel inInput) {
  // The cells reach from two pixels before a position to one after it, so both positions need that
  // margin.
  const auto isInside = [](Pixels image, Pixel p) {
    return p.x >= 2 && p.x < image.width - 2 && p.y >= 2 && p.y < image.height - 2;
  };
  if (!isInside(base, inBase) || !isInside(input, inInput)) return 0;
  int sum = 0;
  for (Pixel cell : {Pixel{-2, -2}, {0, -2}, {-2, 0}, {0, 0}}) {
    // The sign is kept within a cell, so opposite differences cancel; only the cell's total is
    // made absolute.
    int difference = 0;
    for (Pixel p : kCell) difference += valueAt(base, inBase + cell + p) - valueAt(input, inInput + cell + p);
    sum += std::abs(difference);
  }
  // Sixteen pixels were compared: if each differs by 10, the four cells give 4 * 40 = 160, and 160
  // >> 4 is 10.
  return sum >> 4;
}

/// Half the mean difference of the cells that start at two pixels, or 0 if the second leaves the image.
int cellDifference(Pixels base, Pixel inBase, Pixels input, Pixel inInput) {
  // Only the mapped position is tested. The caller must keep the base cell inside its image, as
  // lumaDifference does by clipping to whole cells.
  if (inInput.x < 0 || inInput.x >= input.width - 1 || inInput.y < 0 || inInput.y >= input.height - 1) return 0;
  int sum = 0;
  for (Pixel p : kCell) sum += std::abs(valueAt(base, inBase + p) - valueAt(input, inInput + p));
  // Four pixels that each differ by 10 sum to 40 and give 5; the fraction is dropped for each
  // cell.
  return sum >> 3;
}

/// The sum of `cellDifference` over a rectangle of cells.
int sumOfCells(const vtl_MvecDetect& md, const void* motion, const vtl_Rect& cells) {
  const auto base = plane<const uint8_t>(md.baseImages[0]), input = plane<const uint8_t>(md.inputImages[0]);
  int sum = 0;
  for (int y = 2 * cells.top; y < 2 * cells.bottom; y += 2) {
    for (int x = 2 * cells.left; x < 2 * cells.right; x += 2) {
      sum += cellDifference(base, {x, y}, input, mapPixel(md, motion, {x, y}));
    }
  }
  return sum;
}

vtl_MvecDetectYDiff lumaDifference(const vtl_MvecDetect& md, const void* motion) {
  const int columns = md.baseImages[0].width / 2, rows = md.baseImages[0].height / 2;
  // An image less than two pixels wide or high has no cell, and the divisions below would be by
  // zero.
  if (columns == 0 || rows == 0) return {};
  int64_t total = 0;
  int worst = 0;
  for (int y = 0; y < rows; y += kYDiffBlock) {
    for (int x = 0; x < columns; x += kYDiffBlock) {
      const int right = x + kYDiffBlock, bottom = y + kYDiffBlock;
      const int sum = sumOfCells(md, motion, {x, y, std::min(right, columns), std::min(bottom, rows)});
      total += sum;
      // Blocks cut off by the right or bottom edge count in the total but not here, because the
      // worst sum is divided by the 36 cells of a full block.
      if (right <= columns && bottom <= rows) worst = std::max(worst, sum);
    }
  }
  // Both results carry 8 fractional bits. With 12 x 6 cells of 5 each, the total 360 gives 30,
  // then 7680, then 1280, which is 5 * 256; the worst block gives 180 * 256 / 36 = 1280 too.
  return {static_cast<int32_t>((total / columns << 8) / rows), (worst << 8) / (kYDiffBlock * kYDiffBlock)};
}

/// The second differences of a block of 3 x 3 across its middle row, its middle column and its two diagonals: twice
/// the three pixels on the line, taken from the six others.
std::array<int, 4> curvatures(Pixels block) {
  int all = 0;
  std::array<int, 4> lines = {};
  for (int i = 0; i < 3; ++i) {
    all += block.at(0, i) + block.at(1, i) + block.at(2, i);
    lines = {lines[0] + block.at(i, 1), lines[1] + block.at(1, i), lines[2] + block.at(i, i),
             lines[3] + block.at(2 - i, i)};
  }
  // The line is itself part of `all`, hence 3 and not 2. A middle row of tens among zeros gives 30
  // - 90 = -60 for the row and 30 - 30 = 0 for the other lines.
  for (int& line : lines) line = all - 3 * line;
  return lines;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

uint32_t vtl_MvecDetect_calcFeatSum(const vtl_MvecDetect* md) {
  return hasBothImages(md) ? md->featSpread : VTL_MVEC_UNMEASURED;
}

// A detector that has begun but has no features gives 0, not the unmeasured value; the sum wraps
// at 32 bits.
uint32_t vtl_MvecDetect_calcFeatRelSum(const vtl_MvecDetect* md) {
  if (!isBegun(md)) return VTL_MVEC_UNMEASURED;
  uint32_t sum = 0;
  for (const vtl_FeatPnt& feature : featuresOf(md->baseLists[0])) sum += feature.weight;
  return sum;
}

uint32_t vtl_MvecDetect_calcDiff(const vtl_MvecDetect* md, const vtl_Rect* rect) {
  if (!hasBase(md) || md->inputImages[0].format != VTL_FORMAT_UINT8 || !rect) return 0;
  if (!isReadableAs(md->baseImages[0], VTL_FORMAT_UINT8) || !isReadableAs(md->inputImages[0], VTL_FORMAT_UINT8))
    return 0;
  const auto base = plane<const uint8_t>(md->baseImages[0]), input = plane<const uint8_t>(md->inputImages[0]);
  // Moves a negative start to the first position inside the image on the same grid of 4: -6
  // becomes 2, while 10 stays 10.
  const auto firstInside = [](int first) { return std::max(first, first & (kDiffBlock - 1)); };
  int64_t worst = 0;
  for (int y = firstInside(rect->top); y < std::min(rect->bottom, base.height); y += kDiffBlock) {
    for (int x = firstInside(rect->left); x < std::min(rect->right, base.width); x += kDiffBlock) {
      // Positions too near an edge yield 0 and so cannot raise the maximum.
      worst = std::max<int64_t>(worst, blockDifference(base, {x, y}, input, mapPixel(*md, md->curMvec, {x, y})));
    }
  }
  // The shifts remove 15 bits in two steps: a strengthScale of 32768 becomes 256 and leaves the
  // worst difference as it is.
  return static_cast<uint32_t>(worst * (md->strengthScale >> 7) >> 8);
}

uint32_t vtl_MvecDetect_calcHighFreq(const vtl_MvecDetect* md) {
  if (!hasBase(md) || !isReadableAs(md->baseImages[0], VTL_FORMAT_UINT8)) return 0;
  const auto base = plane<const uint8_t>(md->baseImages[0]);
  constexpr int kSamples = 128;  // about
  // The step is the side of the square that each sample stands for: 641 x 321 pixels give 204800 /
  // 128 = 1600, so 40, and a grid of 16 x 8 samples.
  const int step = std::max(vtl_isqrt(saturate<int32_t>(int64_t{base.width - 1} * (base.height - 1) / kSamples)), 1);

  std::array<int64_t, 4> energies = {};
  for (int y = 1; y + 3 <= base.height; y += step) {
    for (int x = 1; x + 3 <= base.width; x += step) {
      // The 1 added per sample keeps flat images from giving extreme ratios: 128 flat samples give
      // 128 * 256 / 129 = 254.
      for (int i = 0; int curvature : curvatures(base.crop(x, y, 3, 3))) energies[i++] += std::abs(curvature) + 1;
    }
  }
  const auto [least, most] = std::minmax_element(energies.begin(), energies.end());
  // With a side under 4 pixels nothing is sampled, and the added 1 avoids dividing by zero.
  return static_cast<uint32_t>(*most * 256 / (*least + 1));
}

vtl_Status vtl_MvecDetect_calcYDiff(const vtl_MvecDetect* md, vtl_MvecDetectYDiff* out) {
  if (!md || !out) return VTL_STATUS_BAD_ARGUMENT;
  *out = {};
  if (!hasBothImages(md) || !canCompare(md->baseImages[0], md->inputImages[0])) return VTL_STATUS_BAD_STATE;

  const void* motion = md->curMvec;
  // Declared outside the branch because `motion` may point to it until lumaDifference returns; the
  // detector's own motion stays unchanged.
  vtl_Mvec6F32 nudged;
  if (hasAffineMotions(*md)) {
    constexpr int kRoundingSlack = 2;  // Q15: a position this far under a half still rounds up
    nudged = *static_cast<const vtl_Mvec6F32*>(motion);
    for (int32_t* shift : {&nudged.tx, &nudged.ty}) *shift = saturate<int32_t>(int64_t{*shift} + kRoundingSlack);
    motion = &nudged;
  }
  *out = lumaDifference(*md, motion);
  return VTL_STATUS_OK;
}
