/*
 * Checks the warp and map-blending functions pixel by pixel against slow models. Small factories
 * bind a motion, and for blends a ratio map, into an Operation; runEveryWay turns it and the
 * images into a result, which is compared with ReferenceWarp, with mapRowOver and blended, or with
 * plain double arithmetic. A matrix maps target pixels to source positions, not the reverse.
 * Without a map, pixels outside the source are expected black; with one they keep the target's
 * value, which is why blending runs pass ReadsDestination::kYes. Other tests hand over unsuitable
 * formats and sizes and expect a given status.
 */
#include "vantil/engine/ops/warp.h"

#include <limits>
#include <numbers>
#include <random>

#include "engine/warp_reference.h"
#include "support/operation_harness.h"
#include "vantil/engine/ops/update.h"
#include "vantil/motion/homography.h"

namespace vtl::test {
namespace {

constexpr vtl_ImageFormat kFrame = VTL_FORMAT_YVU420_SEMIPLANAR;
constexpr Homography kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr Homography kPerspective = {1.01, 0.02, 1.5, 0.003, 0.99, 0.7, 2e-5, -1e-4, 1};

// Since the matrix leads from target to source, a scale below 1 enlarges: at 0.3, 800 target
// columns read about 240 source columns.
Homography rolled(double degrees, double dx, double dy, double scale = 1) {
  const double angle = degrees * std::numbers::pi / 180, c = scale * std::cos(angle), s = scale * std::sin(angle);
  return {c, -s, dx, s, c, dy, 0, 0, 1};
}

/// The same mapping, with other terms.
Homography timesAll(Homography m, double factor) {
  for (double& term : m) term *= factor;
  return m;
}

// The remainder of 129 covers the full ratio range 0 to 128, both ends included. Seeding with the
// width makes the map the same on each run.
TestImage ratioMap(int width, int height) {
  std::mt19937 random(width);
  return TestImage(width, height, VTL_FORMAT_UINT8, 1).generate([&](int, int) { return random() % 129; });
}

// The capture by value copies the matrix, so the operation may outlive the argument it was made
// from.
Operation render(const Homography& motion) {
  return [=](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
    return vtl_ImageStab4ImageFunc_render(on.queue, nullptr, dst, src, motion.data());
  };
}

// With neither of the two optional images given, this entry point must store the same pixels as
// render, but it works on the pool instead of the queue.
Operation renderOnPool(const Homography& motion) {
  return [=](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
    return vtl_ImageStab4ImageFunc_accumWithLuminanceCorrection(on.pool, nullptr, dst, src, nullptr, nullptr,
                                                                motion.data());
  };
}

// The closure holds its own copy of the map, and &map points to that copy, so a temporary map may
// be passed. The flag picks the library function and must equal the one given to ReferenceWarp,
// whose luma then groups or does not group samples within inner windows.
Operation accumulate(const Homography& motion, const TestImage& map, bool insideRuns = true) {
  return [=](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
    const auto function = insideRuns ? vtl_ImageStab4ImageFunc_renderAccum : vtl_ImageStab4ImageFunc_renderAccum2;
    return function(on.queue, on.env, dst, src, motion.data(), &map);
  };
}

TEST(EngineWarp, EveryPathHasItsOwnArithmetic) {
  // Sizes and motions are tuned together to reach particular branches of the reference. The
  // right-edge case needs its 33 source columns and its shift of 0.999, and the 1 x 1 source has
  // no neighbours to filter with. Changing a number may leave a branch untested while the test
  // still passes.
  const struct {
    const char* name;
    Homography motion;
    int width, height, srcWidth, srcHeight;
  } cases[] = {
      {"identity", kIdentity, 776, 6, 776, 6},
      {"slight roll", rolled(0.1, 3.3, -0.8), 790, 20, 790, 20},
      {"roll upward", rolled(-1, -5.6, 12.2), 781, 19, 783, 27},
      {"steep roll", rolled(9, 4.5, -20), 600, 4, 640, 90},
      {"perspective", kPerspective, 570, 8, 600, 14},
      {"scaled perspective", timesAll(kPerspective, -1 / std::sqrt(3)), 570, 8, 600, 14},
      {"scaled identity", timesAll(kIdentity, 1 / std::sqrt(3)), 640, 40, 640, 40},
      {"slips back as far as vectors can", rolled(0.05, 0.004, 0.3, 0.9694), 800, 6, 800, 8},
      {"slips ahead as far as vectors can", rolled(-0.05, 0.99, 0.9, 1.0306), 780, 6, 806, 8},
      {"slips as far as narrow vectors can", rolled(0, 1.06, 0.2, 0.9386), 780, 6, 740, 8},
      {"zoom in", rolled(0.2, 0.4, 0.3, 0.3), 800, 6, 240, 6},
      {"widest window", rolled(0, 0.999, 0.5, 1.99), 530, 4, 1040, 12},
      {"zoom out", rolled(0.05, 0.4, 0.3, 2.7), 540, 4, 1430, 16},
      {"mirrored", {-1.1, 0, 610.2, 0.001, 1, 0.4, 0, 0, 1}, 580, 6, 600, 8},
      {"rounds up at the right edge", rolled(0, 0.999, 0.2), 40, 4, 33, 4},
      {"narrower than a window", rolled(0, 0.1, 0.1, 0.02), 530, 2, 14, 4},
      {"tiny", rolled(3, -0.5, 0.2), 3, 3, 1, 1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const TestImage src = randomImage(test.srcWidth, test.srcHeight, kFrame);
    const TestImage dst = randomImage(test.width, test.height, kFrame, 0, 2);
    const TestImage map = ratioMap(test.width / 4 + 1, 3);

    const TestImage stored = ReferenceWarp(src, nullptr, true).onto(dst, test.motion);
    EXPECT_TRUE(samePixels(runEveryWay(render(test.motion), dst, src), stored));
    EXPECT_TRUE(samePixels(runEveryWay(renderOnPool(test.motion), dst, src), stored));
    // The height is cut to an even number because the odd last row of stored still holds dst,
    // which a grey target does not share: 19 rows become 18. The source keeps its chroma, which a
    // grey target ignores.
    const TestImage grey(dst.width, dst.height & ~1, VTL_FORMAT_UINT8);
    EXPECT_TRUE(matches(runEveryWay(render(test.motion), grey, src), [&](int x, int y) { return stored.at(x, y); }));
    for (const bool insideRuns : {true, false}) {
      EXPECT_TRUE(samePixels(
          runEveryWay(accumulate(test.motion, map, insideRuns), dst, src, InPlace::kNo, ReadsDestination::kYes),
          ReferenceWarp(src, &map, insideRuns).onto(dst, test.motion)));
    }
  }
}

TEST(EngineWarp, FollowsTheHomographyInDoubles) {
  // The values stay between 8 and 248, so no byte saturates.
  const auto wave = [](double x, double y) { return 128 + 60 * std::sin(x / 9) + 60 * std::cos(y / 7); };
  const Homography m = {0.99, 0.02, 3.25, 0.011, 1.01, 1.5, 1e-6, -2e-5, 1};
  const TestImage src = TestImage(640, 40, VTL_FORMAT_UINT8).generate([&](int x, int y) { return wave(x, y) + 0.5; });
  // This is the plain formula, without windows or fixed point, so it also guards against a mistake
  // shared by the library and ReferenceWarp. The farthest position is near column 597 and row 31,
  // inside the 640 x 40 source, so no case for outside is needed.
  const auto expected = [&](int x, int y) {
    const double d = m[6] * x + m[7] * y + m[8];
    return wave((m[0] * x + m[1] * y + m[2]) / d, (m[3] * x + m[4] * y + m[5]) / d);
  };
  EXPECT_TRUE(matches(runEveryWay(render(m), TestImage(600, 24, VTL_FORMAT_UINT8), src), expected, 2.5));
}

TEST(EngineWarp, ARolledChromaRampHasNoSeams) {
  const Homography m = rolled(1, 4, 2);
  const TestImage src = TestImage(800, 40, kFrame).generate([](int, int y) { return 12 * y; }, 1);
  // A pair sits at its even luma column and at the mean of its two luma rows, 2 * y + 0.5; halving
  // gives chroma rows. The ramp climbs 12 per row, so the tolerance of 1.5 equals an eighth of a
  // row, and a larger jump between windows or groups would show.
  const auto expected = [&](int byte, int y) { return 12 * (m[3] * (byte & ~1) + m[4] * (2 * y + 0.5) + m[5]) / 2; };
  EXPECT_TRUE(matches(runEveryWay(render(m), TestImage(768, 16, kFrame), src), expected, 1.5, 1));
}

// As the tracker hands motions over: scaled so that the diagonal has length 1.
TEST(EngineWarp, AScaledWholePixelShiftMovesEveryPixelExactly) {
  const TestImage src = randomImage(640, 60, kFrame, 3), target = randomImage(640, 60, kFrame, 0, 2);
  const TestImage black = TestImage(640, 60, kFrame).generate([](int, int) { return 0; });
  // Ratio 0 takes the sample whole, since (s * 128 + 64) >> 7 is s again. Blending must then move
  // pixels as exactly as storing does.
  const TestImage takeAll = TestImage(40, 3, VTL_FORMAT_UINT8).generate([](int, int) { return 0; });
  const struct { int x, y; } shifts[] = {{0, 0}, {3, -2}, {-5, 4}, {1, 6}};
  for (const auto& shift : shifts) {
    SCOPED_TRACE(testing::Message() << "by " << shift.x << ", " << shift.y);
    vtl_Mvec8Real scaled = {{1, 0, double(shift.x), 0, 1, double(shift.y), 0, 0, 1}};
    ASSERT_OK(vtl_Mvec8Real_normalize(&scaled, &scaled));
    // Guards the test itself: if normalizing left the last term at 1, the division by it would go
    // untested.
    ASSERT_NE(scaled.h[8], 1);
    Homography motion;
    std::copy_n(scaled.h, 9, motion.begin());
    const auto moved = [&](const TestImage& outside) {
      // A shift by 3 columns must come out as exactly 98304 in 1/32768 columns. Even 98303 would
      // lie in column 2 and mix two columns, so a comparison without tolerance catches a lost last
      // bit.
      return [&](int x, int y) {
        const int sx = x + shift.x, sy = y + shift.y;
        return sx >= 0 && sx < src.width && sy >= 0 && sy < src.height ? src.at(sx, sy) : outside.at(x, y);
      };
    };
    EXPECT_TRUE(matches(runEveryWay(render(motion), src), moved(black)));
    EXPECT_TRUE(matches(runEveryWay(renderOnPool(motion), src), moved(black)));
    for (const bool insideRuns : {true, false}) {
      EXPECT_TRUE(matches(
          runEveryWay(accumulate(motion, takeAll, insideRuns), target, src, InPlace::kNo, ReadsDestination::kYes),
          moved(target)));
    }
  }
}

TEST(EngineWarp, PositionsBeyondAllNumbersAreOutsideTheSource) {
  const TestImage src = randomImage(300, 6, kFrame), target = randomImage(300, 6, kFrame, 0, 2);
  // Black means 0 in luma but 128, the neutral value, in chroma.
  const TestImage black =
      TestImage(300, 6, kFrame).generate([](int, int) { return 0; }).generate([](int, int) { return 128; }, 1);
  // The zero matrix and the NaN shift give no number at all, while the others leave the range of
  // int. The scale of 1e9 still maps column 0 to column 0, yet black is expected there too: an end
  // that cannot be represented rules out its whole window.
  for (const Homography& motion : {Homography{}, rolled(0, std::numeric_limits<double>::quiet_NaN(), 0),
                                   rolled(0, 0, 1e12), Homography{1e9, 0, 0, 0, 1, 0, 0, 0, 1}}) {
    EXPECT_TRUE(samePixels(runEveryWay(render(motion), src), black));
    EXPECT_TRUE(samePixels(
        runEveryWay(accumulate(motion, ratioMap(5, 2)), target, src, InPlace::kNo, ReadsDestination::kYes), target));
  }
}

TEST(EngineWarp, Refusals) {
  const TestImage frame(16, 4, kFrame), grey(16, 4, VTL_FORMAT_UINT8), rgb(16, 4, VTL_FORMAT_RGB888);
  expectRefusal(VTL_STATUS_UNSUPPORTED, render(kIdentity), rgb, rgb);
  // The reverse, a grey target with a two-plane source, is accepted in the tests above; here the
  // source lacks the chroma that the target needs.
  expectRefusal(VTL_STATUS_UNSUPPORTED, renderOnPool(kIdentity), frame, grey);
  expectRefusal(VTL_STATUS_UNSUPPORTED, accumulate(kIdentity, grey), grey, grey);
  expectRefusal(VTL_STATUS_UNSUPPORTED, accumulate(kIdentity, rgb), frame, frame);
  // A target of one row has no row pair to fill.
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, render(kIdentity), TestImage(16, 1, kFrame), frame);
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, accumulate(kIdentity, ratioMap(0, 0)), frame, frame);
}

TEST(EngineWarp, BlendsWithRatioMapsOfAnySize) {
  const TestImage src = randomImage(70, 24, kFrame), dst = randomImage(70, 24, kFrame, 0, 2);
  const Homography motion = rolled(0.5, 1.3, -0.6);
  // The sizes lie on both sides of 70 x 24 in each direction. Maps wider than the image skip the
  // groups of eight in stretchedRow; a map of width 1 is also too coarse for them, as 70 - 8 *
  // 32768 / 468 is negative.
  for (const auto& [width, height] : {std::pair{1, 1}, {1, 37}, {101, 1}, {70, 24}, {150, 50}, {3, 200}}) {
    SCOPED_TRACE(testing::Message() << "map " << width << "x" << height);
    const TestImage map = ratioMap(width, height);
    for (const bool insideRuns : {true, false}) {
      EXPECT_TRUE(
          samePixels(runEveryWay(accumulate(motion, map, insideRuns), dst, src, InPlace::kNo, ReadsDestination::kYes),
                     ReferenceWarp(src, &map, insideRuns).onto(dst, motion)));
    }
  }
}

TEST(EngineUpdate, BlendsWithMapsOfAnySize) {
  const struct {
    int width, height, mapWidth, mapHeight;
    vtl_ImageFormat format;
  } cases[] = {
      {300, 40, 75, 10, kFrame}, {67, 9, 67, 1, kFrame}, {40, 8, 90, 30, VTL_FORMAT_UINT8}, {90, 6, 1, 2, kFrame}};
  for (const auto& test : cases) {
    const TestImage src = randomImage(test.width, test.height, test.format);
    const TestImage dst = randomImage(test.width, test.height, test.format, 0, 2);
    const TestImage ratios = ratioMap(test.mapWidth, test.mapHeight);
    const TestImage corrections = randomImage(test.mapWidth, test.mapHeight, VTL_FORMAT_UINT8, 2, 3);
    for (const bool correct : {false, true}) {
      TestImage expected(dst);
      // Rows are handled in pairs here as well, so of 9 rows the last keeps the target's pixels.
      for (int y = 0; y < (dst.height & ~1); ++y) {
        const auto r = mapRowOver(ratios, y, dst.width, dst.height),
                   c = mapRowOver(corrections, y, dst.width, dst.height);
        for (int x = 0; x < dst.width; ++x) {
          // The correction is centred on 128 and is added to the source luma, with saturation,
          // before blending: 250 with a correction of 140 becomes 255, not 262.
          expected.at(x, y) = blended(saturate<uint8_t>(src.at(x, y) + (correct ? c[x] - 128 : 0)), dst.at(x, y), r[x]);
        }
        // Chroma is blended once per row pair, with the ratios of the odd row, and takes no
        // correction. The index is clamped because a chroma row can be one byte longer than an odd
        // width.
        for (int x = 0; x < plane<uint8_t>(dst, 1).width && y % 2 == 1; ++x) {
          expected.at(x, y / 2, 1) = blended(src.at(x, y / 2, 1), dst.at(x, y / 2, 1), r[clampIndex(x, dst.width)]);
        }
      }
      const auto update = [&](const Runtime& on, vtl_Image* target, const vtl_Image* frame) {
        return vtl_ImageStab4ImageFunc_updateImage(on.pool, on.env, target, frame, &ratios,
                                                   correct ? &corrections : nullptr);
      };
      EXPECT_TRUE(samePixels(runEveryWay(update, dst, src, InPlace::kNo, ReadsDestination::kYes), expected));
    }
  }
}

// The frame is read at the target's size and in its layout, so a frame of another size or format is refused.
TEST(EngineUpdate, RefusesAFrameOfAnotherSizeOrFormat) {
  const TestImage ratios = ratioMap(10, 2);
  const auto update = [&](const Runtime& on, vtl_Image* target, const vtl_Image* frame) {
    return vtl_ImageStab4ImageFunc_updateImage(on.pool, on.env, target, frame, &ratios, nullptr);
  };
  const TestImage target = randomImage(40, 8, kFrame), grey = randomImage(40, 8, VTL_FORMAT_UINT8);
  for (const TestImage& frame :
       {TestImage(40, 8, VTL_FORMAT_UINT8), TestImage(40, 8, VTL_FORMAT_YUV420_SEMIPLANAR), TestImage(39, 8, kFrame),
        TestImage(41, 8, kFrame), TestImage(40, 6, kFrame), TestImage(40, 10, kFrame)}) {
    expectRefusal(VTL_STATUS_BAD_ARGUMENT, update, target, frame);
  }
  // Unlike render, updating does not accept a two-plane frame for a grey target.
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, update, grey, target);
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, update, grey, TestImage(40, 7, VTL_FORMAT_UINT8));
}

// The correction map is read at the ratio map's rows and columns, so it must have the ratio map's size.
TEST(EngineUpdate, RefusesACorrectionMapOfAnotherSizeThanTheRatioMap) {
  // Some correction maps have the image's size, which is not enough; others miss the ratio map's
  // size by a single row or column, so a check of only one side or only of the lower bound would
  // fail.
  const struct {
    int width, height, mapWidth, mapHeight, corrWidth, corrHeight;
  } cases[] = {{41, 3, 38, 29, 41, 3}, {41, 3, 10, 6, 41, 3}, {100, 20, 50, 40, 100, 20},
               {40, 8, 10, 6, 9, 6},   {40, 8, 10, 6, 10, 5}, {40, 8, 10, 6, 11, 6},
               {40, 8, 10, 6, 10, 7},  {40, 8, 10, 6, 0, 0},  {40, 8, 1, 1, 40, 8}};
  for (const auto& test : cases) {
    const TestImage ratios = ratioMap(test.mapWidth, test.mapHeight);
    const TestImage corrections = randomImage(test.corrWidth, test.corrHeight, VTL_FORMAT_UINT8);
    const auto update = [&](const Runtime& on, vtl_Image* target, const vtl_Image* frame) {
      return vtl_ImageStab4ImageFunc_updateImage(on.pool, on.env, target, frame, &ratios, &corrections);
    };
    for (const vtl_ImageFormat format : {kFrame, vtl_ImageFormat{VTL_FORMAT_UINT8}}) {
      expectRefusal(VTL_STATUS_BAD_ARGUMENT, update, randomImage(test.width, test.height, format, 0, 2),
                    randomImage(test.width, test.height, format));
    }
  }
}

}  // namespace
}  // namespace vtl::test
