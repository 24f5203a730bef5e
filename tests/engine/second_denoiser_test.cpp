/*
 * Rebuilds the second denoiser's result with plain formulas and compares it pixel by pixel with
 * what the engine gives. `expectedResult` runs the stages in a fixed order: spikes, luma passes,
 * chroma passes, sharpening, saturation. Each filter reads a copy of the frame as it was before
 * the pass, while `Patterns` carries its counts from one pass to the next, so passes must be asked
 * for in order. The chroma passes are guided by the luma that the earlier stages have already
 * changed. Sharpening calls the engine's own operation, so this comparison does not check its
 * arithmetic independently. The remaining tests cover refusals, shared memory and trace lines.
 */
#include "vantil/engine/denoise/second_denoiser.h"

#include <map>
#include <numbers>

#include "engine/denoise_reference.h"
#include "support/log_capture.h"
#include "support/operation_harness.h"
#include "vantil/engine/ops/sharpen.h"

namespace vtl::test {
namespace {

using Params = vtl_ImageStab4Denoiser2Params;
using std::numbers::pi;

/// The angle of a line, to within a third of a degree.
double roughAngle(int dx, int dy) {
  // A line has no direction, so a negative `dy` is turned round, and a negative `dx` is taken back
  // by a quarter turn. The polynomial then only has to cover 0 to pi / 2: (1, 1) gives t = 0.5 and
  // 0.7854, which is pi / 4.
  if (dy < 0) return roughAngle(-dx, -dy);
  if (dx < 0) return pi / 2 + roughAngle(dy, -dx);
  // The small term keeps the division defined when both differences are zero, as for a candidate
  // that lies on a listed point; the angle is then 0.
  const double t = dy / (dx + dy + 1e-9);
  return t * (0.8197536 + t * (2.2531283 - t * 1.5020854));
}

/// The patterns of a series of passes, in doubles and with the standard sine.
class Patterns {
 public:
  explicit Patterns(int passCount) : passCount_(passCount) {}

  Offsets next(int radius, int n) {
    // Every pass starts from the centre and its four neighbours, so that the chosen points also
    // keep clear of those. They are dropped again on return.
    listed_ = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    totals_ = {};
    for (int i = 0; i < n; ++i) {
      // Successive points lie a quarter turn apart: for n = 16, i = 1 gives (0 + 4) / 16 of a turn
      // and i = 4 gives 1 / 16. `i / 4` must stay an integer division. Each pass also turns the
      // ring by its part of an eighth of a turn.
      const double angle = 2 * pi * ((i / 4 + i % 4 * n / 4.0) / n + pass_ / 8.0 / passCount_);
      const int cx = std::floor(radius * std::cos(angle) + 0.5), cy = std::floor(radius * std::sin(angle) + 0.5);
      std::vector<std::array<int, 4>> ranked;
      for (int dy = -4; dy <= 4; ++dy) {
        for (int dx = -4; dx <= 4; ++dx) {
          const int distance = std::abs(dx) + std::abs(dy);
          // Arrays compare element by element, so equal costs are settled by the distance from the
          // ideal point, then by the upper row, then by the left column.
          if (distance <= 4) ranked.push_back({cost(cx + dx, cy + dy, 0), distance, cy + dy, cx + dx});
        }
      }
      const auto best = std::ranges::min(ranked);
      // The choice is committed before it is listed; otherwise it would be paired with itself.
      cost(best[3], best[2], 1);
      listed_.push_back({best[3], best[2]});
    }
    ++pass_;
    return {listed_.begin() + 5, listed_.end()};
  }

 private:
  int cost(int px, int py, int commit) {
    // This copies the totals, so a trial with `commit` 0 leaves the stored ones as they are.
    auto [sumX, sumY, maxXY, maxX, maxY] = totals_;
    int total = 0;
    for (const auto& [qx, qy] : listed_) {
      // The 8.5 rounds to the nearest of eight directions and keeps `bin - 1` positive for the
      // remainder. Angles 0 and pi give 8 and 16, and so the same bin.
      const int sx = qx + px, sy = qy + py, bin = roughAngle(qx - px, qy - py) * 8 / pi + 8.5;
      int &a = byXY_[{sx, sy}], &b = byX_[sx], &c = byY_[sy];
      int &before = bins_[(bin - 1) % 8], &at = bins_[bin % 8], &after = bins_[(bin + 1) % 8];
      // Raising a count c by one raises its square by 2c + 1, and raising it by two adds 4c + 4.
      // The sum is thus how much the squares grow for this pair, less a constant that is the same
      // for all candidates, so crowded sums and directions cost more.
      total += 2 * (a + b + c + before + 2 * at + after);
      sumX += sx, sumY += sy;
      // The maxima are taken before the counts are raised below, hence the + 1.
      maxXY = std::max(maxXY, a + 1), maxX = std::max(maxX, b + 1), maxY = std::max(maxY, c + 1);
      for (int* count : {&a, &b, &c, &before, &at, &at, &after}) *count += commit;
    }
    if (commit) totals_ = {sumX, sumY, maxXY, maxX, maxY};
    // The list starts with five points, so this holds for the fourth point of each group of four,
    // which is then drawn towards balancing the sums about the centre.
    if (listed_.size() % 4 == 0) total += std::abs(sumX) + std::abs(sumY);
    return total + maxXY * maxXY + maxX * maxX + maxY * maxY;
  }

  int pass_ = 0, passCount_;
  Offsets listed_;
  std::array<int, 5> totals_ = {};
  // These counts are never cleared, unlike the list and the totals, so a later pass avoids what
  // earlier ones have used.
  std::map<Pair, int> byXY_;
  std::map<int, int> byX_, byY_, bins_;
};

void despike(TestImage& frame, const Samples& map, int level) {
  const TestImage before = frame;
  frame.generate([&](int x, int y) {
    const bool inner = x >= 4 && x < frame.width - 12;
    // Only the low eight bits of the level count, so 257 works as 1. The inner columns round and
    // the others cut off: a map value of 100 at level 3 gives 308 >> 4 = 19 inside and 300 >> 4 =
    // 18 outside.
    return withoutSpike(before, x, y, (map(x / 8, y / 8) * (level % 256) + inner * 8) >> 4, inner);
  });
}

void lumaPass(TestImage& frame, const Samples& map, const Offsets& offsets, const Params& params, int pass) {
  const TestImage before = frame;
  const Samples p(before);
  frame.generate([&](int x, int y) {
    const bool left = x < 32 || y < 32 || y >= frame.height - 32;
    // The interior ends at a whole step of 8 columns: a width of 107 gives columns 32 to 71, and a
    // width of 64 gives none. What is neither left nor interior takes the binomial.
    const bool interior = !left && x < ((frame.width - 64) & ~7) + 32;
    const int smoothed = left       ? (2 * p.diagonalSum(x, y) + 2 * p.axialSum(x, y, 1) + 8) >> 4
                         : interior ? (2 * p.axialSum(x, y, 1) + p.diagonalSum(x, y) + p.axialSum(x, y, 2) + 8) >> 4
                                    : p.binomial(x, y);
    // The level loses its fraction before it is multiplied: 2.5 counts as 2, so a map value of 100
    // gives 200 >> 3 = 25.
    const int m = map(x / 8, y / 8), threshold = m * static_cast<int>(params.y_level[pass]) >> 3;
    const int share = std::clamp(m + params.y_strength[pass] - (interior ? 16 : 32), 0, 128);
    const int v = (smoothed * share + p(x, y) * (128 - share) + 64) >> 7;
    return sigmaMean(p, x, y, offsets, v, params.y_center_weight[pass], v,
                     interior ? std::min(threshold, 255) : threshold);
  });
}

void chromaPass(TestImage& frame, const Samples& map, const Offsets& offsets, const Params& params, int pass) {
  const TestImage before = frame;
  const Samples p(before);
  TestImage guide((frame.width + 1) / 2, (frame.height + 1) / 2, VTL_FORMAT_UINT8);
  guide.generate([&](int x, int y) {
    return (p(2 * x, 2 * y) + p(2 * x + 1, 2 * y) + p(2 * x, 2 * y + 1) + p(2 * x + 1, 2 * y + 1) + 2) >> 2;
  });
  const int level = params.c_level[pass];
  const auto filtered = [&](int column, int y) {
    const int x = column / 2;
    // The tail is decided for whole blocks of 8 pairs: a guide 54 wide has its tail from pair 48
    // on. There the threshold is rounded and not capped at 255.
    const bool tail = x / 8 * 8 >= guide.width - 8;
    const int m = std::min(map(x / 4, y / 4) + 10, tail ? 265 : 255);
    const int threshold = tail ? (m * level + 4) >> 3 : std::min(m * level >> 3, 255);
    Pair centre;
    for (int i : {0, 1}) {
      const Samples chroma(before, 1, i);
      const int sum = 4 * chroma(x, y) + chroma.axialSum(x, y, 1);
      // In the tail a sum above 1023 is cut off, not rounded: 1028 gives 128 there and 129
      // elsewhere.
      centre[i] = (tail && sum > 1023 ? sum : sum + 4) >> 3;
    }
    return sigmaMean(
        before, x, y, offsets, centre, params.c_center_weight[pass], {threshold, threshold},
        [&](int dx, int dy) { return std::abs(guide.clampedAt(x + dx, y + dy) - guide.at(x, y)) < m / 2; })[column % 2];
  };
  frame.generate(filtered, 1);
}

TestImage expectedResult(vtl_Env* env, TestImage frame, const TestImage& map, const Params& params) {
  if (params.spike_noise_level) despike(frame, map, params.spike_noise_level);
  // Luma and chroma have separate series, each turned by its own number of passes. A count of 0 or
  // less runs no pass, so `next` never divides by it.
  Patterns forLuma(params.y_nr_times), forChroma(params.c_nr_times);
  for (int i = 0; i < params.y_nr_times; ++i) {
    lumaPass(frame, map, cross(1) + forLuma.next(params.y_radius[i], params.y_points[i]), params, i);
  }
  for (int i = 0; i < params.c_nr_times; ++i) {
    chromaPass(frame, map, cross(2) + forChroma.next(params.c_radius[i], params.c_points[i]), params, i);
  }
  if (params.sharpness) {
    EXPECT_OK(vtl_ImageStab4ImageFunc_adaSharp5x5_uint8(nullptr, env, &frame, &frame, params.sharpness_sigma2,
                                                        params.sharpness_sigma1, params.sharpness,
                                                        params.sharpness_coring));
  }
  // 0x20200 is 128 * 1024 + 512, the neutral chroma plus half a unit for rounding. A saturation of
  // 1024 therefore changes nothing, while 1300 takes 200 to 219.
  return frame.generate(
      [&](int x, int y) { return std::clamp(((frame.at(x, y, 1) - 128) * params.saturation + 0x20200) >> 10, 0, 255); },
      1);
}

// Several values sit on a limit or beside one: 21 is the largest radius taken, since 22 is refused
// below, 24 points pass where 28 do not, and 257 and 2.5 show what is dropped from a level.
constexpr Params kEverything = {.spike_noise_level = 257,
                                .y_nr_times = 2,
                                .c_nr_times = 2,
                                .y_radius = {1, 21},
                                .c_radius = {8, 21},
                                .y_points = {16, 24},
                                .c_points = {16, 4},
                                .c_center_weight = {4, 64},
                                .y_center_weight = {2, 64},
                                .y_level = {2.5, 255},
                                .c_level = {1, 9},
                                .y_strength = {0, 40},
                                .sharpness = 300,
                                .sharpness_sigma1 = 0.5,
                                .sharpness_sigma2 = 1.2,
                                .sharpness_coring = 1,
                                .saturation = 1300};

Params withoutFinishing(int spikeLevel, int lumaPasses, int chromaPasses) {
  Params params = kEverything;
  params.spike_noise_level = spikeLevel;
  params.y_nr_times = lumaPasses;
  params.c_nr_times = chromaPasses;
  params.sharpness = 0;
  params.saturation = 1024;
  return params;
}

/// Works on a copy of the source, unless the source is the destination.
Operation reducing(const TestImage& map, const Params& params) {
  // The map is captured by reference and must outlive the operation; the parameters are copied.
  return [&map, params](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
    vtl_ImageStab4Denoiser2 den;
    EXPECT_OK(vtl_construct_ImageStab4Denoiser2(&den, on.env));
    EXPECT_OK(vtl_ImageStab4Denoiser2_setPel(&den, on.queue));
    den.executor = on.pool;
    // The passes write into their source too, so the caller's constant image is replaced by a
    // copy, with a padding of 7. In place, the destination itself is passed as both.
    TestImage copy(*src, 7);
    return vtl_ImageStab4Denoiser2_reduceNoise(&den, dst, dst->plane0 == src->plane0 ? dst : &copy, &map, &params);
  };
}

using SecondDenoiser = HeapTest;

TEST_F(SecondDenoiser, EveryChainFollowsItsFormulas) {
  const Params cases[] = {withoutFinishing(0, 0, 0), withoutFinishing(3, -1, 1), withoutFinishing(0, 1, 2),
                          withoutFinishing(0, 2, 0), kEverything};
  // The first size lies wholly within the 32-pixel borders, the second has no interior columns,
  // and the third is odd and has all three luma regions.
  for (const auto& [width, height] : {Pair{9, 5}, {64, 66}, {107, 71}}) {
    const TestImage frame = noisyFrame(width, height);
    const TestImage map = randomImage(width / 8 + 1, height / 8 + 1, VTL_FORMAT_UINT8);
    for (const Params& params : cases) {
      const TestImage result = runEveryWay(reducing(map, params), frame, InPlace::kYes);
      EXPECT_TRUE(samePixels(result, expectedResult(env, frame, map, params))) << "case " << &params - cases;
    }
  }
}

TEST_F(SecondDenoiser, RefusesWhatItsTablesCannotHold) {
  const TestImage frame = noisyFrame(64, 64), blank(64, 64, frame.format), map(9, 9, VTL_FORMAT_UINT8);
  void (*const faults[])(Params&) = {
      [](Params& p) { p.y_nr_times = 11; },  [](Params& p) { p.c_nr_times = 11; },
      [](Params& p) { p.y_radius[1] = 22; }, [](Params& p) { p.c_radius[0] = -30; },
      [](Params& p) { p.y_points[0] = 6; },  [](Params& p) { p.c_points[1] = 28; },
  };
  for (const auto spoil : faults) {
    Params params = kEverything;
    spoil(params);
    expectRefusal(VTL_STATUS_BAD_ARGUMENT, reducing(map, params), blank, frame);
  }
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, reducing(map, kEverything), TestImage(64, 62, frame.format), frame);
  expectRefusal(VTL_STATUS_UNSUPPORTED, reducing(map, kEverything), TestImage(64, 64, VTL_FORMAT_UINT8), frame);
}

// The passes also write the source, so nothing of it may change on a refusal either.
TEST_F(SecondDenoiser, TakesNoSharedBytesButThoseInPlace) {
  // The source planes start two and four luma sizes into a sheet of eight, which leaves room to
  // shift the destination up, down or sideways without leaving the sheet.
  constexpr int kWidth = 40, kHeight = 24, kLuma = kWidth * kHeight, kLumaAt = 2 * kLuma, kChromaAt = 4 * kLuma;
  constexpr ptrdiff_t kApart = 6 * kLuma;
  const struct {
    const char* layout;
    std::array<ptrdiff_t, 3> dst;
    int32_t dstPitch = kWidth;
    int32_t srcPitch = kWidth;
  } cases[] = {
      {"2 rows below", {kLumaAt + 2 * kWidth, kChromaAt + 2 * kWidth}},
      {"2 rows above", {kLumaAt - 2 * kWidth, kChromaAt - 2 * kWidth}},
      {"twice the pitch", {kLumaAt, kChromaAt}, 2 * kWidth},
      {"half the pitch", {kLumaAt, kChromaAt}, kWidth, 2 * kWidth},
      {"a sample to the right", {kLumaAt + 1, kChromaAt + 2}},
      {"a sample to the left", {kLumaAt - 1, kChromaAt - 2}},
      {"lumas apart, chroma 2 rows below", {kApart, kChromaAt + 2 * kWidth}},
      {"luma over chroma", {kChromaAt, kApart + kLuma}},
      {"chroma over luma", {kApart, kLumaAt}},
      {"upward over the source", {kLumaAt + (kHeight - 1) * kWidth, kChromaAt + (kHeight / 2 - 1) * kWidth}, -kWidth},
  };
  const TestImage map = randomImage(kWidth / 8, kHeight / 8, VTL_FORMAT_UINT8);
  const Operation reduce = [&](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
    vtl_ImageStab4Denoiser2 den;
    EXPECT_OK(vtl_construct_ImageStab4Denoiser2(&den, on.env));
    EXPECT_OK(vtl_ImageStab4Denoiser2_setPel(&den, on.queue));
    den.executor = on.pool;
    // Only the descriptor is copied, not the pixels as in `reducing`, so the shared bytes reach
    // the call.
    vtl_Image source = *src;
    return vtl_ImageStab4Denoiser2_reduceNoise(&den, dst, &source, &map, &kEverything);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    Sheet sheet(8 * kLuma);
    const int32_t pitch = c.srcPitch;
    const vtl_Image src =
        sheet.image(kWidth, kHeight, VTL_FORMAT_YUV420_SEMIPLANAR, {kLumaAt, kChromaAt}, {pitch, pitch});
    const vtl_Image dst = sheet.image(kWidth, kHeight, VTL_FORMAT_YUV420_SEMIPLANAR, c.dst, {c.dstPitch, c.dstPitch});
    expectOnSheet(Outcome::kRefused, reduce, sheet, dst, src);
  }
}

TEST_F(SecondDenoiser, TracesItsSteps) {
  const TestImage map(9, 9, VTL_FORMAT_UINT8);
  const auto traceOf = [&](const Params& params) {
    TestImage src(64, 64, VTL_FORMAT_YUV420_SEMIPLANAR), dst = src;
    const LogCapture log;
    EXPECT_OK(reducing(map, params)({env}, &dst, &src));
    std::string text;
    for (const std::string& line : log.lines("vantil_tervane_4")) text += line + " ";
    return text;
  };
  EXPECT_EQ(traceOf(withoutFinishing(0, 0, 0)), "1360 1387 1404 1472 1492 1512 1518 1527 ");
  EXPECT_EQ(traceOf(withoutFinishing(0, 1, 1)), "1360 1387 1404 1410 1436 1446 1472 1518 1527 ");
  // 1410 and 1446 come twice here, with two passes of each kind, and once above with one of each.
  EXPECT_EQ(traceOf(kEverything), "1360 1387 1395 1397 1404 1410 1410 1436 1446 1446 1472 1475 1501 1518 1527 ");
}

}  // namespace
}  // namespace vtl::test
