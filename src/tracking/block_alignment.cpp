// The matcher that follows the template's gradients to a fraction of a pixel.
#include <cstring>
#include <optional>

#include "tracking/block_window.h"
#include "vantil/tracking/block_matcher.h"

namespace vtl {
namespace {

using Matcher = vtl_FeatTrackerBlockICIA7x7;

/// An x and a y.
using Pair = std::array<int, 2>;

constexpr int kStepBits = 5;  // positions count steps of 1/32 pixel
constexpr int kStepsPerPixel = 1 << kStepBits;
constexpr int kMaxIterations = 20;
constexpr int kMinTexture = 32;       // the sum of the squared gradients in each direction
constexpr int kMaxImbalanceBits = 5;  // one direction may have 32 times as much as the other

// Gradients of bytes run from -255 to 255 and need nine bits: `halves` has the upper eight,
// `lowBits` the last one, seven to a byte. 24 bytes of fields, 98 of halves and 14 of low bits
// make 136 without padding.
struct Record {
  uint16_t x, y;
  int16_t strength;  // signed: the full-resolution points have -1
  uint16_t zero;
  int32_t sumGxT, sumGyT, halfSxx, halfSyy;
  int8_t halves[2 * kWindowArea];
  uint8_t lowBits[2 * kWindowArea / 7];
};
static_assert(sizeof(Record) == 136);

/// The sums of gradient times pixel for a window at any position, interpolated from the four whole ones around it.
class Correlator {
 public:
  Correlator(const Matcher& matcher, Plane<const uint8_t> image) : image_(image) {
    for (int i = 0; i < kWindowArea; ++i) {
      for (int axis : {0, 1}) {
        gradients_[axis][i / kWindowSide][i % kWindowSide] = static_cast<int16_t>(matcher.gradients[i][axis]);
      }
    }
  }

  /// Times 32, for the window whose centre is at `position`, in steps.
  Pair at(Pair position) {
    // 117 steps give pixel 3 and remainder 21. Shift and remainder agree only from zero up, which
    // `settle` ensures by testing each position first.
    const int x = position[0] >> kStepBits, y = position[1] >> kStepBits;
    const int right = position[0] % kStepsPerPixel, below = position[1] % kStepsPerPixel;
    const Pair topLeft = atPixel(x, y), topRight = atPixel(x + 1, y);
    const Pair bottomLeft = atPixel(x, y + 1), bottomRight = atPixel(x + 1, y + 1);
    const auto mix = [](int a, int b, int share) { return a * (kStepsPerPixel - share) + b * share; };
    const auto interpolate = [&](int axis) {
      // The inner shift takes one factor of 32 out again; with both kept, the bound of 49 * 255 *
      // 255 * 32 * 32 is beyond an int. The factor that stays matches the one in `sumGxT` and
      // `sumGyT`.
      return mix(mix(topLeft[axis], topRight[axis], right) >> kStepBits,
                 mix(bottomLeft[axis], bottomRight[axis], right) >> kStepBits, below);
    };
    return {interpolate(0), interpolate(1)};
  }

 private:
  // The pixel (-1, -1) marks an empty slot, as no allowed window is centred there.
  struct Corner {
    Pair pixel = {-1, -1};
    Pair sums = {};
  };

  // Going from x = 10 to 11 keeps the sums of column 11 and puts those of 12 in the slot of 10.
  Pair atPixel(int x, int y) {
    // Four neighbours differ in parity, so a move recomputes only the corners that are new.
    Corner& corner = corners_[y & 1][x & 1];
    if (corner.pixel != Pair{x, y}) {
      const Window window = loadWindow(image_, x, y);
      corner = {{x, y}, {dot(gradients_[0], window), dot(gradients_[1], window)}};
    }
    return corner.sums;
  }

  static int dot(const Window& a, const Window& b) {
    simd::Vec<int32_t, 4> sums = {};
    for (int r = 0; r < kWindowSide; ++r) sums += simd::dotPairs(a[r], b[r]);
    return simd::sumLanes<int32_t>(sums);
  }

  Plane<const uint8_t> image_;
  // The eighth lane of each row stays zero, so that `dot` ignores whatever a window has there.
  Window gradients_[2] = {};
  Corner corners_[2][2];
};

/// At most a pixel.
int stepFor(int correlation, int templateCorrelation, int halfTexture) {
  // `init` refuses blocks as flat as this, but `unpack` accepts a zero.
  if (halfTexture == 0) return 0;
  // A gradient is left minus right across two pixels, so minus twice the slope. The difference
  // from the template, weighted by it, is therefore about the missing shift times half the squared
  // gradients, and the factor of 32 makes that steps: 16000 over a half texture of 1000 moves 16
  // steps, half a pixel. Differences smaller than `halfTexture` give 0, which lets the window come
  // to rest.
  const int64_t step = (int64_t{correlation} - templateCorrelation) / halfTexture;
  return static_cast<int>(std::clamp<int64_t>(step, -kStepsPerPixel, kStepsPerPixel));
}

/// The position, in steps, at which the window comes to rest.
std::optional<Pair> settle(const Matcher& matcher, const vtl_Image& image, const Pair start, int radius) {
  // The distance from the start counts in whole pixels. The extra column and row are for the right
  // and lower neighbours that `Correlator::at` interpolates from.
  const auto isAllowed = [&](Pair position) {
    const int x = position[0] >> kStepBits, y = position[1] >> kStepBits;
    return std::abs(x - (start[0] >> kStepBits)) <= radius && std::abs(y - (start[1] >> kStepBits)) <= radius &&
           contains(image, x - kWindowRadius, y - kWindowRadius, kWindowSide + 1, kWindowSide + 1);
  };

  Correlator correlator(matcher, plane<const uint8_t>(image));
  Pair position = start, previous = start;
  for (int iteration = 0; iteration < kMaxIterations && isAllowed(position); ++iteration) {
    const Pair correlation = correlator.at(position);
    const Pair next = {position[0] + stepFor(correlation[0], matcher.sumGxT, matcher.halfSxx),
                       position[1] + stepFor(correlation[1], matcher.sumGyT, matcher.halfSyy)};
    if (next == position) return position;
    if (next == previous) break;  // it would swing back and forth for ever
    previous = std::exchange(position, next);
  }
  // The window left the allowed area, swung between two positions or ran out of iterations.
  return std::nullopt;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_FeatTrackerBlockICIA7x7_init(void* block, const vtl_Image* baseImage, int32_t x, int32_t y, int32_t) {
  if (!isMatchable(*baseImage)) return VTL_STATUS_BAD_ARGUMENT;
  // One more than the window's radius, because the gradients at its rim read the next pixel.
  if (!hasMargin(*baseImage, x, y, kWindowRadius + 1)) return VTL_STATUS_FAILURE;
  Matcher& matcher = *static_cast<Matcher*>(block) = {};
  const auto image = plane<const uint8_t>(*baseImage);
  int xx = 0, yy = 0;
  for (int i = 0; i < kWindowArea; ++i) {
    const uint8_t* pixel = &image.at(x - kWindowRadius + i % kWindowSide, y - kWindowRadius + i / kWindowSide);
    const int gx = matcher.gradients[i][0] = pixel[-1] - pixel[1];
    const int gy = matcher.gradients[i][1] = pixel[-image.pitch] - pixel[image.pitch];
    matcher.sumGxT += kStepsPerPixel * gx * *pixel;
    matcher.sumGyT += kStepsPerPixel * gy * *pixel;
    xx += gx * gx;
    yy += gy * gy;
  }
  // Both directions need texture, or the window could slide along an edge. With 6400 in one, the
  // other needs 200; up to 1024 the floor of 32 decides.
  if (std::min(xx, yy) < std::max(kMinTexture, std::max(xx, yy) >> kMaxImbalanceBits)) return VTL_STATUS_FAILURE;
  matcher.halfSxx = xx >> 1;
  matcher.halfSyy = yy >> 1;
  return VTL_STATUS_OK;
}

vtl_Status vtl_FeatTrackerBlockICIA7x7_alignment(const void* block, const vtl_Image* image, int32_t* x, int32_t* y,
                                                 const int32_t* radii, int32_t*) {
  constexpr int kToQ15 = 15 - kStepBits;
  if (!isMatchable(*image)) return VTL_STATUS_BAD_ARGUMENT;
  // A start of 3.5 pixels, 114688 in Q15, becomes 112 steps. The status is OK for a lost point
  // too, so callers must look at the coordinates.
  const auto found = settle(*static_cast<const Matcher*>(block), *image, {*x >> kToQ15, *y >> kToQ15}, radii[0]);
  *x = found ? (*found)[0] << kToQ15 : VTL_TRACK_LOST;
  *y = found ? (*found)[1] << kToQ15 : VTL_TRACK_LOST;
  return VTL_STATUS_OK;
}

uint32_t vtl_FeatTrackerBlockICIA7x7_getPackedSize(const void*) { return sizeof(Record); }

vtl_Status vtl_FeatTrackerBlockICIA7x7_pack(void* block, void* out, int32_t x, int32_t y, int32_t strength) {
  const Matcher& matcher = *static_cast<const Matcher*>(block);
  Record record = {.x = static_cast<uint16_t>(x),
                   .y = static_cast<uint16_t>(y),
                   .strength = static_cast<int16_t>(strength),
                   .sumGxT = matcher.sumGxT,
                   .sumGyT = matcher.sumGyT,
                   .halfSxx = matcher.halfSxx,
                   .halfSyy = matcher.halfSyy};
  for (int i = 0; i < 2 * kWindowArea; ++i) {
    const int gradient = matcher.gradients[i / 2][i % 2];
    // A gradient of -3 is stored as -2 with a low bit of 1, and comes back as 2 * -2 + 1. For i =
    // 9 the low bit is bit 4 of byte 1.
    record.halves[i] = static_cast<int8_t>(gradient >> 1);
    record.lowBits[i / 7] |= (gradient & 1) << (6 - i % 7);
  }
  std::memcpy(out, &record, sizeof record);
  return VTL_STATUS_OK;
}

vtl_Status vtl_FeatTrackerBlockICIA7x7_unpack(void* block, int32_t* x, int32_t* y, int32_t* strength, const void* in) {
  Record record;
  std::memcpy(&record, in, sizeof record);
  // Checked before the block is written, so a refused record leaves it as it was. A negative value
  // would turn the steps away from the match.
  if (record.halfSxx < 0 || record.halfSyy < 0) return VTL_STATUS_BAD_ARGUMENT;

  Matcher& matcher = *static_cast<Matcher*>(block) = {{}, record.sumGxT, record.sumGyT, record.halfSxx, record.halfSyy};
  for (int i = 0; i < 2 * kWindowArea; ++i) {
    matcher.gradients[i / 2][i % 2] = 2 * record.halves[i] + (record.lowBits[i / 7] >> (6 - i % 7) & 1);
  }
  *x = record.x;
  *y = record.y;
  *strength = record.strength;
  return VTL_STATUS_OK;
}
