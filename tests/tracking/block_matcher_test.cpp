/*
 * Tests the matchers that find a 7x7 block of one image again in another, through the function
 * table that each kind supplies. A small wrapper holds the table and the block, and turns pixel
 * positions into the Q15 numbers the table works with. The expected results come from plain
 * reference versions written here: an exhaustive cost for the search and a step-by-step gradient
 * descent for the alignment. A block has to be initialized before it is aligned or packed. The
 * last tests cover refused input and the byte layout of packed records.
 */
#include "vantil/tracking/block_matcher.h"

#include <cstring>

#include "tracking/spiral.h"
#include "tracking/tracker_fixture.h"

namespace vtl::test {
namespace {

struct Matcher {
  struct Result {
    int32_t x, y, strength;
    bool operator==(const Result&) const = default;
  };

  vtl_FeatTrackerBlockFuncTbl funcs;
  vtl_FeatTrackerBlockHybrid block;

  explicit Matcher(vtl_FeatTrackerBlockType kind) {
    EXPECT_OK(vtl_FeatTrackerBlock_getFuncTbl(&funcs, kind));
    // No field starts at zero, so a matcher that relies on something `init` did not set cannot
    // pass by luck.
    std::memset(&block, 0xAB, sizeof block);
  }

  vtl_Status init(const vtl_Image& base, int x, int y, int strength = 0) {
    return funcs.init(&block, &base, x, y, strength);
  }

  // The strength goes in as -1 and comes back so from a matcher that does not report one. The
  // plain kinds take their radius from the first entry; a hybrid uses the first for gradients and
  // the second for the search.
  Result align(const vtl_Image& image, double x, double y, std::array<int32_t, 2> radii = {3, 3}) const {
    Result result = {roundTo(x * kOneQ15), roundTo(y * kOneQ15), -1};
    EXPECT_OK(funcs.alignment(&block, &image, &result.x, &result.y, radii.data(), &result.strength));
    return result;
  }

  // A byte that the matcher leaves out keeps `fill`, so packing twice with different fills reveals
  // it. The numbers passed are x, y and strength.
  std::vector<uint8_t> pack(uint8_t fill) {
    std::vector<uint8_t> record(funcs.getPackedSize(&block), fill);
    EXPECT_OK(funcs.pack(&block, record.data(), 300, 400, 77));
    return record;
  }
};

constexpr Matcher::Result kLost = {VTL_TRACK_LOST, VTL_TRACK_LOST, -1};

/// A smooth peak at (14, 16), moved by (dx, dy).
TestImage waves(double dx = 0, double dy = 0) {
  // The values stay between 8.5 and 248.5 and never clip. The pattern repeats after about 14
  // columns and 16 rows, so only shifts well below half of that have one clear answer.
  return TestImage(32, 32, VTL_FORMAT_UINT8).generate([=](int x, int y) {
    return 128.5 + 60 * std::cos((x - 14 - dx) * 0.45) + 60 * std::cos((y - 16 - dy) * 0.4);
  });
}

/// The Q16 sum of absolute differences between two windows without their means.
int64_t zeroMeanCost(const TestImage& a, int ax, int ay, const TestImage& b, int bx, int by) {
  // The mean in Q16 without a division: 1337 + 15381/32768 is close to 65536/49. A sum of 4900
  // gives 6551300 + 2300 = 6553600, which is exactly 100 in Q16.
  const auto meanOf = [](const TestImage& image, int x, int y) {
    int sum = 0;
    for (int i = 0; i < 49; ++i) sum += image.at(x - 3 + i % 7, y - 3 + i / 7);
    return sum * 1337 + (sum * 15381 >> 15);
  };
  const int offset = meanOf(b, bx, by) - meanOf(a, ax, ay);
  int64_t cost = 0;
  for (int i = 0; i < 49; ++i) {
    // Adding the difference of the means to a - b is the same as taking each window's own mean off
    // its pixels, so a uniform change of brightness costs nearly nothing.
    cost += std::abs(offset + (a.at(ax - 3 + i % 7, ay - 3 + i / 7) - b.at(bx - 3 + i % 7, by - 3 + i / 7)) * 65536);
  }
  return cost;
}

TEST(Spiral, GoesClockwiseRingByRing) {
  Positions order;
  forEachInSpiral(2, [&](int dx, int dy) { order.push_back({dx, dy}); });
  // A radius of 2 covers 5 x 5 positions. The eleven compared below are the centre, the whole
  // first ring and the start of the second, which shows where one ring passes into the next.
  ASSERT_EQ(order.size(), 25u);
  order.resize(11);
  EXPECT_EQ(order,
            (Positions{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}, {2, 0}}));
}

TEST(BlockSearch, FindsTheLeastCostAndItsLead) {
  for (uint32_t seed = 1; seed <= 50; ++seed) {
    const TestImage base = randomImage(7, 7, VTL_FORMAT_UINT8, 0, seed);
    // A 7x7 window fits into 11 x 11 pixels with its centre at 3 to 7 on each axis, which makes
    // the 25 candidates.
    const TestImage image = randomImage(11, 11, VTL_FORMAT_UINT8, 0, 100 + seed);
    std::vector<std::array<int64_t, 3>> candidates;
    for (int i = 0; i < 25; ++i) {
      candidates.push_back({zeroMeanCost(base, 3, 3, image, 3 + i % 5, 3 + i / 5), 3 + i % 5, 3 + i / 5});
    }
    std::sort(candidates.begin(), candidates.end());
    const auto [cost, x, y] = candidates[0];

    for (int kind : {VTL_BLOCK_BM7X7, VTL_BLOCK_BM7X7_WITH_REL}) {
      Matcher matcher(kind);
      ASSERT_OK(matcher.init(base, 3, 3));
      // The lead is the distance to the second-best cost, rounded up to whole grey levels and
      // capped at 255: a difference of 65537 gives 2. The plain search reports none.
      const int lead = kind == VTL_BLOCK_BM7X7 ? -1 : saturate<uint8_t>((candidates[1][0] - cost + 65535) >> 16);
      // The prediction is cut to the whole pixel (5, 5), from where a radius of 2 reaches just the
      // candidates 3 to 7.
      EXPECT_EQ(matcher.align(image, 5.9, 5.1, {2, 0}), (Matcher::Result{int(x) << 15, int(y) << 15, lead}));
    }
  }
}

TEST(BlockSearch, TiesAndEdgesKeepThePrediction) {
  TestImage stripes(20, 20, VTL_FORMAT_UINT8);
  stripes.generate([](int x, int) { return x % 2 * 200; });
  Matcher matcher(VTL_BLOCK_BM7X7_WITH_REL);
  // The window needs three pixels on every side: x = 2 would begin at column -1, and y = 17 would
  // end at row 20 of 0 to 19.
  EXPECT_EQ(matcher.init(stripes, 2, 3), VTL_STATUS_FAILURE);
  EXPECT_EQ(matcher.init(stripes, 3, 17), VTL_STATUS_FAILURE);
  ASSERT_OK(matcher.init(stripes, 10, 10));
  // Every second column matches perfectly, in every row. The search stays at the prediction, cut
  // to 6, and a tie has a lead of 0. The radius of 3 just fits: columns 0 to 12 and rows 7 to 19.
  EXPECT_EQ(matcher.align(stripes, 6.5, 13), (Matcher::Result{6 << 15, 13 << 15, 0}));
  // From column 5 the search would reach column -1, so nothing is searched at all: the prediction
  // keeps even its half pixel, and the strength stays -1. In the next line it is row 20 that does
  // not exist.
  EXPECT_EQ(matcher.align(stripes, 5.5, 13), (Matcher::Result{11 << 14, 13 << 15, -1}));
  EXPECT_EQ(matcher.align(stripes, 7, 14), (Matcher::Result{7 << 15, 14 << 15, -1}));
}

TEST(GradientAlignment, FindsFractionsOfAPixelInEveryDirection) {
  Matcher matcher(VTL_BLOCK_ICIA7X7);
  // The base image is a temporary and gone before the first alignment, so the block must hold all
  // it needs from it.
  ASSERT_OK(matcher.init(waves(), 14, 16));
  EXPECT_EQ(matcher.align(waves(), 14, 16), (Matcher::Result{14 << 15, 16 << 15, -1}));
  for (double dx : {-1.7, 0.2, 1.4}) {
    for (double dy : {-1.3, 0.5, 1.8}) {
      const auto found = matcher.align(waves(dx, dy), 14, 16);
      // Positions move in steps of 1/32 pixel, so the tolerance is a little over two steps.
      EXPECT_NEAR(found.x / 32768.0, 14 + dx, 0.07);
      EXPECT_NEAR(found.y / 32768.0, 16 + dy, 0.07);
    }
  }
  EXPECT_EQ(matcher.align(waves(2.3, 0), 14, 16, {1, 3}), kLost) << "beyond the radius";
  // The shifted peak is really at 28, but the window would start at column 25, and 24 is the last
  // start allowed in 32 columns.
  EXPECT_EQ(matcher.align(waves(14, 0), 28, 16), kLost) << "at the edge";
  EXPECT_EQ(matcher.align(waves(), -1, 16), kLost);
}

/// The gradient alignment step by step as it is described, without shared sums: (x, y) in Q15, or the lost mark.
std::array<int32_t, 2> describedAlignment(const TestImage& base, int bx, int by, const TestImage& image, int32_t x,
                                          int32_t y, int radius) {
  const auto b = [&](int i, int j) { return int64_t{base.at(i, j)}; };
  int64_t g[49][2], sumGxT = 0, sumGyT = 0, sxx = 0, syy = 0;
  for (int r = 0; r < 7; ++r) {
    const int py = by - 3 + r, px = bx - 3 + r;
    // The sum of gradient times pixel over a row telescopes: the inner products cancel and only
    // those at the two ends remain. The factor 32 matches the scale that `correlation` has left
    // after its shift.
    sumGxT += 32 * (b(bx - 4, py) * b(bx - 3, py) - b(bx + 4, py) * b(bx + 3, py));
    sumGyT += 32 * (b(px, by - 4) * b(px, by - 3) - b(px, by + 3) * b(px, by + 4));
    for (int c = 0; c < 7; ++c) {
      const int cx = bx - 3 + c;
      g[7 * r + c][0] = b(cx - 1, py) - b(cx + 1, py);
      g[7 * r + c][1] = b(cx, py - 1) - b(cx, py + 1);
      sxx += g[7 * r + c][0] * g[7 * r + c][0];
      syy += g[7 * r + c][1] * g[7 * r + c][1];
    }
  }
  // A gradient is taken across two pixels and so is twice the slope. Halving the sum of squares
  // makes the quotient below come out in 1/32 pixel: a shift of half a pixel gives about 16.
  const int64_t halfSxx = sxx >> 1, halfSyy = syy >> 1;

  // Splits the centre into the window's top left pixel and a fraction in 1/32: 14.5 pixels are
  // 475136 in Q15 and give ix = 11 and fx = 16. The ten lowest bits are dropped.
  int ix = (x >> 15) - 3, iy = (y >> 15) - 3, fx = (x >> 10) & 31, fy = (y >> 10) & 31;
  const int ix0 = ix, iy0 = iy;
  const auto inBounds = [&] {
    // Interpolation reads an eighth column and row, hence width - 8. The radius counts from the
    // start and not from the latest step.
    return ix >= std::max(ix0 - radius, 0) && ix <= std::min(ix0 + radius, image.width - 8) &&
           iy >= std::max(iy0 - radius, 0) && iy <= std::min(iy0 + radius, image.height - 8);
  };
  constexpr std::array<int32_t, 2> kFailed = {VTL_TRACK_LOST, VTL_TRACK_LOST};
  if (!inBounds()) return kFailed;
  std::vector<std::array<int, 2>> positions = {{fx + 32 * ix, fy + 32 * iy}};
  for (int iteration = 0; iteration < 20; ++iteration) {
    const auto corner = [&](int axis, int dx, int dy) {
      // Interpolating four sums gives the same as interpolating every pixel, apart from rounding.
      int64_t sum = 0;
      for (int i = 0; i < 49; ++i) sum += g[i][axis] * image.at(ix + i % 7 + dx, iy + i / 7 + dy);
      return sum;
    };
    const auto correlation = [&](int axis) {
      // The shift sits between the horizontal and the vertical mix and rounds down there. The
      // results are compared for equality, so its place matters.
      return ((corner(axis, 1, 1) * fx + corner(axis, 0, 1) * (32 - fx)) >> 5) * fy +
             ((corner(axis, 1, 0) * fx + corner(axis, 0, 0) * (32 - fx)) >> 5) * (32 - fy);
    };
    const auto step = [](int64_t difference, int64_t divisor) {
      // A direction without gradients does not move, and no step is longer than one pixel.
      return divisor == 0 ? 0 : static_cast<int>(std::clamp<int64_t>(difference / divisor, -32, 32));
    };
    const int dx = step(correlation(0) - sumGxT, halfSxx), dy = step(correlation(1) - sumGyT, halfSyy);
    fx += dx;
    fy += dy;
    const std::array<int, 2> position = {fx + 32 * ix, fy + 32 * iy};
    // No movement means settled. The split is undone here: ix = 11 and fx = 16 become 16384 +
    // 458752 = 475136, or 14.5 pixels.
    if (position == positions.back()) return {fx * 1024 + (ix + 3) * 32768, fy * 1024 + (iy + 3) * 32768};
    // Back where it was two steps ago, it would swing between two places for ever, which counts as
    // lost.
    if (positions.size() >= 2 && position == positions[positions.size() - 2]) return kFailed;
    positions.push_back(position);
    // After a step of at most 32 the fraction lies between -32 and 63, so a single carry brings it
    // back to 0 to 31. The bounds are checked only after that, before the next round reads pixels.
    if (fx >= 32) ix += 1, fx -= 32;
    if (fx < 0) ix -= 1, fx += 32;
    if (fy >= 32) iy += 1, fy -= 32;
    if (fy < 0) iy -= 1, fy += 32;
    if (!inBounds()) return kFailed;
  }
  return kFailed;
}

TEST(GradientAlignment, StepsAsDescribed) {
  int settled = 0, lost = 0;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    const TestImage base = waves();
    TestImage image = waves(seed % 7 * 0.37 - 1.1, seed % 5 * 0.41 - 0.8);
    // Noise on every third seed brings out the swings and the endless walks that smooth waves
    // rarely cause.
    if (seed % 3 == 0) image.randomize(seed);
    Matcher matcher(VTL_BLOCK_ICIA7X7);
    ASSERT_OK(matcher.init(base, 14, 16));
    // The odd increments, about 0.72 and 0.91 pixels, vary the fractions and also the low bits
    // that the alignment drops.
    for (int32_t x = 9 << 15; x < 20 << 15; x += 23 * 1024 + 77) {
      for (int32_t y = 12 << 15; y < 21 << 15; y += 29 * 1024 + 5) {
        for (int radius : {1, 3}) {
          const auto found = matcher.align(image, x / 32768.0, y / 32768.0, {radius, 0});
          const auto expected = describedAlignment(base, 14, 16, image, roundTo(x / 32768.0 * kOneQ15),
                                                   roundTo(y / 32768.0 * kOneQ15), radius);
          ASSERT_EQ((std::array{found.x, found.y}), expected) << seed << " " << x << " " << y << " " << radius;
          (expected[0] < 0 ? lost : settled) += 1;
        }
      }
    }
  }
  // Makes sure that both outcomes were compared often, and that agreement does not come from
  // losing every point.
  EXPECT_GT(settled, 100);
  EXPECT_GT(lost, 100);
}

TEST(GradientAlignment, NeedsTextureInBothDirections) {
  Matcher matcher(VTL_BLOCK_ICIA7X7);
  TestImage ramp(9, 9, VTL_FORMAT_UINT8);
  const auto initOn = [&](int slopeX, int slopeY) {
    return matcher.init(ramp.generate([=](int x, int y) { return slopeX * x + slopeY * y; }), 4, 4);
  };
  // The limit lies between these two ramps: slopes of 5 and 1 have sums of squares in the ratio 25
  // to 1, slopes of 6 and 1 in the ratio 36 to 1.
  EXPECT_OK(initOn(5, 1));
  EXPECT_EQ(initOn(6, 1), VTL_STATUS_FAILURE);
  EXPECT_EQ(initOn(0, 0), VTL_STATUS_FAILURE);
  // Gradients reach one pixel beyond the window, so a centre at 3 is too near the edge here,
  // though the search accepts it.
  EXPECT_EQ(matcher.init(waves(), 3, 16), VTL_STATUS_FAILURE);
}

TEST(HybridMatcher, ChoosesByStrengthAndGivesEachKindItsRadius) {
  for (const auto& [kind, strength, subType] :
       std::vector<std::array<int, 3>>{{2, 30, 1}, {2, 31, 0}, {4, 50, 3}, {4, 51, 0}}) {
    Matcher matcher(kind);
    ASSERT_OK(matcher.init(waves(), 14, 16, strength));
    EXPECT_EQ(int(matcher.block.subType), subType);
    // The kind that was not chosen gets a radius of 0, so a hybrid that passed on the wrong one
    // could not reach the shift of 2 pixels.
    const auto radii = subType == VTL_BLOCK_ICIA7X7 ? std::array{3, 0} : std::array{0, 3};
    EXPECT_NEAR(matcher.align(waves(2, 0), 14, 16, radii).x, 16 << 15, 1 << 11);
  }
  // A refused kind also clears the table: it is filled here first, and `init` is null afterwards.
  vtl_FeatTrackerBlockFuncTbl funcs = Matcher(0).funcs;
  EXPECT_EQ(vtl_FeatTrackerBlock_getFuncTbl(&funcs, -1), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(funcs.init, nullptr);
}

TEST(Matchers, AnImageWithPixelsAndNoPlaneIsRefusedAndTheMatcherAndPredictionStay) {
  // Copies the descriptor alone. The pixels vanish with the temporary, which is harmless because
  // the pointer to them is cleared next.
  vtl_Image withoutPlane = waves();
  withoutPlane.plane0 = nullptr;
  for (int kind = VTL_BLOCK_ICIA7X7; kind <= VTL_BLOCK_HYBRID2; ++kind) {
    for (const int strength : {0, 100}) {  // a hybrid follows its strength to either kind
      SCOPED_TRACE(testing::Message() << "kind " << kind << ", strength " << strength);
      Matcher matcher(kind);
      const auto untouched = matcher.block;
      EXPECT_EQ(matcher.init(withoutPlane, 14, 16, strength), VTL_STATUS_BAD_ARGUMENT);
      EXPECT_EQ(std::memcmp(&matcher.block, &untouched, sizeof untouched), 0);

      ASSERT_OK(matcher.init(waves(), 14, 16, strength));
      int32_t x = 14 << 15, y = 16 << 15, found = -1;
      const int32_t radii[] = {3, 3};
      EXPECT_EQ(matcher.funcs.alignment(&matcher.block, &withoutPlane, &x, &y, radii, &found), VTL_STATUS_BAD_ARGUMENT);
      EXPECT_EQ((std::array{x, y, found}), (std::array{14 << 15, 16 << 15, -1}));
    }
  }
}

TEST(MatcherRecords, AreWrittenWholeAndRebuildTheMatcher) {
  // A hybrid record is 4 bytes for the chosen kind and room for the larger record, 136. A strength
  // of 40 makes kind 2 follow gradients and kind 4 search; the latter fills only 68 of these
  // bytes, and the rest must still be written.
  for (const auto& [kind, bytes] : Positions{{0, 136}, {1, 68}, {2, 140}, {3, 68}, {4, 140}}) {
    Matcher matcher(kind), loaded(kind);
    ASSERT_OK(matcher.init(waves(), 14, 16, 40));
    const std::vector<uint8_t> record = matcher.pack(0);
    EXPECT_EQ(int(record.size()), bytes);
    EXPECT_EQ(record, matcher.pack(0xFF));

    Matcher::Result point;
    ASSERT_OK(loaded.funcs.unpack(&loaded.block, &point.x, &point.y, &point.strength, record.data()));
    EXPECT_EQ(point, (Matcher::Result{300, 400, 77}));
    EXPECT_EQ(loaded.align(waves(1.3, -0.6), 14, 16), matcher.align(waves(1.3, -0.6), 14, 16));
  }
}

TEST(MatcherRecords, GradientsAreSplitIntoHalvesAndLowBits) {
  // Each gradient is stored as half and low bit: -255 is 2 * -128 + 1, stored as 128 and 1; 6 is 3
  // and 0; 3 is 1 and 1.
  vtl_FeatTrackerBlockICIA7x7 block = {{{-255, 6}, {}, {}, {0, 3}}, 1, 2, 3, 4}, loaded;
  std::array<uint8_t, 136> record,
      expected = {9, 0, 1, 1, 7, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 128, 3};
  expected[24 + 7] = 1;
  // The 98 halves begin at byte 24, so the low bits begin at 122, seven to a byte with the first
  // in bit 6. Values 0 and 7 are the odd ones and each leads its byte. Fourteen such bytes
  // complete the 136.
  expected[122] = expected[123] = 0x40;
  ASSERT_OK(vtl_FeatTrackerBlockICIA7x7_pack(&block, record.data(), 9, 257, 7));
  EXPECT_EQ(record, expected);

  int32_t unused;
  ASSERT_OK(vtl_FeatTrackerBlockICIA7x7_unpack(&loaded, &unused, &unused, &unused, record.data()));
  EXPECT_EQ(std::memcmp(&loaded, &block, sizeof block), 0);
}

}  // namespace
}  // namespace vtl::test
