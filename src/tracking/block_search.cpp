// The matcher that tries every whole-pixel position.
#include <cstddef>
#include <cstring>

#include "tracking/block_window.h"
#include "tracking/spiral.h"
#include "vantil/tracking/block_matcher.h"

// A packed record is a plain copy of this struct, so its layout is the record's format.
static_assert(sizeof(vtl_FeatTrackerBlockBM7x7) == 68 && offsetof(vtl_FeatTrackerBlockBM7x7, x) == 52);

namespace vtl {
namespace {

using Matcher = vtl_FeatTrackerBlockBM7x7;

constexpr int kOneQ16 = 1 << 16;
// Pixels that have lost their mean differ by at most 255 on average, so a real candidate costs
// less than this, and it still fits an int.
constexpr int kWorstCost = kWindowArea * 256 * kOneQ16;

// Multiplying by ones adds the 16-bit lanes in pairs into 32-bit ones, so the total cannot
// overflow a lane.
VTL_INLINE int sumOf(WindowRow row) { return simd::sumLanes<int32_t>(simd::dotPairs(row, WindowRow{} + 1)); }

/// Q16.
VTL_INLINE int meanOf(const Window& window) {
  WindowRow columns = {};
  for (const WindowRow& row : window) columns += row;
  const int sum = sumOf(columns);
  // A window of 100s has the sum 4900, which gives 6551300 + 2300 = 6553600, exactly 100 in Q16.
  return sum * 1337 + (sum * 15381 >> 15);  // 65536 / 49 is 1337 + 15381 / 32768
}

Window templateOf(const Matcher& matcher) {
  return loadWindow(tightPlane(matcher.templatePixels, kWindowSide, kWindowSide), kWindowRadius, kWindowRadius);
}

/// The sum of absolute differences, in Q16, once each window has lost its mean.
VTL_INLINE int costOf(const Window& wanted, int wantedMean, const Window& candidate) {
  // The whole part of the offset fits 16-bit lanes. Its fraction lengthens every difference but the negative ones.
  const int offset = meanOf(candidate) - wantedMean;
  // The eighth lane holds no pixel of the window, and an offset there would count in the sums.
  constexpr WindowRow kUsedLanes = {1, 1, 1, 1, 1, 1, 1, 0};
  const WindowRow wholeOffset = kUsedLanes * static_cast<int16_t>(offset >> 16);
  WindowRow distances = {}, negatives = {};
  for (int r = 0; r < kWindowSide; ++r) {
    const WindowRow difference = wanted[r] - candidate[r] + wholeOffset;
    distances += simd::max(difference, -difference);
    // The shift gives -1 for a negative difference and 0 for others, so this counts the negative
    // ones.
    negatives -= difference >> 15;
  }
  // The shift above rounds down, so the fraction is never negative: -1.25 splits into -2 and 0.75.
  // Whole differences of 2 and -2 then become 2.75 and -1.25, one distance longer and one shorter
  // by 0.75.
  return sumOf(distances) * kOneQ16 + (kWindowArea - 2 * sumOf(negatives)) * (offset & (kOneQ16 - 1));
}

/// `lead`, if any, receives how much worse the second best candidate is.
vtl_Status search(const Matcher& matcher, const vtl_Image& image, int32_t& x, int32_t& y, int radius, int32_t* lead) {
  if (!isMatchable(image)) return VTL_STATUS_BAD_ARGUMENT;
  const int startX = x >> 15, startY = y >> 15;
  // Unless the whole search area lies in the image nothing is tried: the position and `lead` stay
  // as they came, and the status is OK. The sum is 64-bit so that a huge radius cannot overflow
  // it.
  if (!hasMargin(image, startX, startY, int64_t{std::max(radius, 0)} + kWindowRadius)) return VTL_STATUS_OK;

  const auto pixels = plane<const uint8_t>(image);
  const Window wanted = templateOf(matcher);
  int best = kWorstCost, second = kWorstCost, bestX = startX, bestY = startY;
  forEachInSpiral(radius, [&](int dx, int dy) {
    const int cost = costOf(wanted, matcher.templateMean, loadWindow(pixels, startX + dx, startY + dy));
    // Must run before `best` changes. With a best of 10 and a second of 14, a cost of 12 makes the
    // second 12, while a cost of 8 makes it 10, the best so far.
    second = std::clamp(cost, best, second);
    // Of equal candidates the first one met stays.
    if (cost >= best) return;
    best = cost;
    bestX = startX + dx;
    bestY = startY + dy;
  });

  x = bestX << 15;
  y = bestY << 15;
  // Rounded up, so that only a tie gives 0: a gap of 2.25 gives 3, and large gaps stop at 255.
  if (lead) *lead = saturate<uint8_t>(ceilDiv(second - best, kOneQ16));
  return VTL_STATUS_OK;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_FeatTrackerBlockBM7x7_init(void* block, const vtl_Image* baseImage, int32_t x, int32_t y, int32_t) {
  if (!isMatchable(*baseImage)) return VTL_STATUS_BAD_ARGUMENT;
  if (!hasMargin(*baseImage, x, y, kWindowRadius)) return VTL_STATUS_FAILURE;
  Matcher& matcher = *static_cast<Matcher*>(block) = {};
  copyPlane(tightPlane(matcher.templatePixels, kWindowSide, kWindowSide),
            plane<const uint8_t>(*baseImage).crop(x - kWindowRadius, y - kWindowRadius, kWindowSide, kWindowSide));
  matcher.templateMean = meanOf(templateOf(matcher));
  return VTL_STATUS_OK;
}

vtl_Status vtl_FeatTrackerBlockBM7x7_alignment(const void* block, const vtl_Image* image, int32_t* x, int32_t* y,
                                               const int32_t* radii, int32_t*) {
  return search(*static_cast<const Matcher*>(block), *image, *x, *y, radii[0], nullptr);
}

// Overwrites the caller's strength with the lead of the best candidate.
vtl_Status vtl_FeatTrackerBlockBM7x7_alignmentWithRel(const void* block, const vtl_Image* image, int32_t* x, int32_t* y,
                                                      const int32_t* radii, int32_t* strength) {
  return search(*static_cast<const Matcher*>(block), *image, *x, *y, radii[0], strength);
}

uint32_t vtl_FeatTrackerBlockBM7x7_getPackedSize(const void*) { return sizeof(Matcher); }

vtl_Status vtl_FeatTrackerBlockBM7x7_pack(void* block, void* out, int32_t x, int32_t y, int32_t strength) {
  Matcher& matcher = *static_cast<Matcher*>(block);
  // Packing writes to the block itself before copying it. The padding is cleared so that equal
  // points give equal bytes.
  std::memset(matcher.padding, 0, sizeof matcher.padding);
  matcher.x = x;
  matcher.y = y;
  matcher.strength = strength;
  std::memcpy(out, &matcher, sizeof matcher);
  return VTL_STATUS_OK;
}

vtl_Status vtl_FeatTrackerBlockBM7x7_unpack(void* block, int32_t* x, int32_t* y, int32_t* strength, const void* in) {
  // Read into a local first, so that a refused record leaves the block untouched.
  Matcher matcher;
  std::memcpy(&matcher, in, sizeof matcher);
  if (matcher.templateMean >= 256 * kOneQ16) return VTL_STATUS_BAD_ARGUMENT;  // the costs would overflow
  *static_cast<Matcher*>(block) = matcher;
  *x = matcher.x;
  *y = matcher.y;
  *strength = matcher.strength;
  return VTL_STATUS_OK;
}
