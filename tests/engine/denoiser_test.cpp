/*
 * Checks the in-place denoiser and its three row filters against slow models that compute one
 * sample at a time. For the in-place call, Passes holds the arguments and expectedInPlace replays
 * spike removal, the luma modes and the chroma passes in that order, while replaceByTiles fixes
 * which neighbours are already new when a sample is read. The row filters are modelled on an
 * unchanged source, spike removal even where it works in place. Further tests cover refusals,
 * which must leave the pixels as they were, and images that share a buffer without sharing bytes.
 */
#include "vantil/engine/denoise/denoiser.h"

#include "engine/denoise_reference.h"
#include "engine/fenced_image.h"
#include "support/operation_harness.h"
#include "vantil/image/view.h"

namespace vtl::test {
namespace {

TestImage randomMap(int width, int height) { return randomImage(width, height, VTL_FORMAT_UINT8, 3, 7); }

// Repeated offsets act as weights. Modes 0 and 1 list the centre four times, the axial neighbours
// twice and the corners once, 16 entries in the proportions of a 3 by 3 binomial kernel. Mode 2
// has 12 entries, mode 3 has 16, and higher modes have 24 that reach up to 20 pixels. The centre
// weight of the call comes on top of these.
Offsets lumaOffsets(uint32_t mode) {
  const Offsets ring = cross(1) + corners(1), sparse = ring + Offsets{{-3, -2}, {2, -3}, {-3, 2}, {2, 3}};
  if (mode <= 1) return Offsets(4, {0, 0}) + cross(1) + ring;
  if (mode <= 3) return mode == 2 ? sparse : sparse + cross(4);
  return ring + cross(20) + corners(14) + cross(10) + corners(6);
}

/// From distances in pixels.
Offsets chromaOffsets(int a, int b, int d) {
  // A chroma pair spans two pixels, so the distances are halved: 4, 10 and 16 reach 2, 5 and 8
  // pairs. The centre is an entry too and has to pass the thresholds like the others.
  return Offsets{{0, 0}} + cross(1) + corners(1) + cross(a / 2) + cross(b / 2) + corners(d / 2);
}

// The arguments of one in-place call; by default they ask for no pass. levels[0] scales the luma
// threshold, levels[1] and levels[2] those of the two chroma bytes.
struct Passes {
  int spikeLevel = 0;
  std::vector<uint32_t> modes;
  int centreWeight = 3;
  int chroma = 0;
  std::array<double, 3> levels = {};

  vtl_Status run(vtl_Pel* pel, vtl_Env* env, vtl_Image* image, const vtl_Image& map) const {
    return vtl_ImageStab4Denoiser_denoiseInplace(pel, env, image, &map, spikeLevel, modes.data(), modes.size(),
                                                 centreWeight, chroma, levels.data());
  }
};

/// Visits the tiles in raster order and replaces each sample of a plane by `value(x, y, border)`: one by one on the
/// border, and eight at a time elsewhere.
template <class Value>
void replaceByTiles(TestImage& image, int index, Value value) {
  const auto bound = [&](int i, int size) {
    // The grid has 20 by 20 tiles whatever the size, and its inner bounds are multiples of 16. For
    // 640 they run 0, 48, 64, 96 and so on to 592 and 640. A size of 50 puts bounds 1 to 19 at 48,
    // which leaves the inner tiles empty, and a size of 7 fits in the first tile.
    const int pixels = i == 0 ? 0 : i == 20 ? size : std::min(((i - 1) * std::max(size - 96, 0) / 18 + 48) & ~15, size);
    return (pixels + index) >> index;
  };
  for (int tile = 0; tile < 400; ++tile) {
    const int tx = tile % 20, ty = tile / 20;
    const bool border = tx % 19 == 0 || ty % 19 == 0;
    // Inner tiles are multiples of 16 pixels, or 8 chroma pairs, wide, so a group of eight never
    // runs past its tile.
    const int group = border ? 1 : 8;
    for (int y = bound(ty, image.height); y < bound(ty + 1, image.height); ++y) {
      for (int x = bound(tx, image.width); x < bound(tx + 1, image.width); x += group) {
        std::array<Pair, 8> results;
        // All results of a group are computed before the first is stored, so a group sees its own
        // samples as they were, but those to its left already changed. Storing each at once would
        // give different values.
        for (int i = 0; i < group; ++i) results[i] = {value(x + i, y, border)};
        for (int i = 0; i < group << index; ++i) image.at((x << index) + i, y, index) = results[i >> index][i & index];
      }
    }
  }
}

TestImage expectedInPlace(TestImage image, const TestImage& strengths, const Passes& passes) {
  // luma looks into the image that is being rewritten, so a pass reads what earlier passes and
  // earlier tiles left there. The order of the passes therefore matters: chroma is guided by luma
  // that is already denoised.
  const Samples luma(image), map(strengths);
  // Clamped first, then truncated: 2.9 counts as 2, 300 as 255 and -3 as 0.
  const auto level = [&](int i) { return static_cast<int>(std::clamp(passes.levels[i], 0.0, 255.0)); };
  // Away from the border a threshold stops at 255. As samples must be strictly nearer than the
  // threshold, black and white then never count as near, while a larger threshold on the border
  // lets them.
  const auto capped = [](int threshold, bool border) { return border ? threshold : std::min(threshold, 255); };
  if (passes.spikeLevel) {
    replaceByTiles(image, 0, [&](int x, int y, bool border) {
      // Only dark spikes are lifted here. floor is the higher of the two minima at distances 2 and
      // 3. With a floor of 100, a pixel of 98 has an excess of 3, while one of 101 or more has
      // none and stays as it is.
      const int floor = std::max(std::ranges::min(luma.onAxes(x, y, 2)), std::ranges::min(luma.onAxes(x, y, 3)));
      // Inner tiles take the level modulo 256, so 258 acts as 2 there and as 258 on the border.
      const int gain = map(x, y) * (border ? passes.spikeLevel : passes.spikeLevel % 256) >> 3;
      return towardNeighbours(luma, x, y, std::max(floor + 1 - luma(x, y), 0) * gain, border ? 64 : 0);
    });
  }
  for (const uint32_t mode : passes.modes) {
    // A mode above 4 is passed over, not refused: the modes 0, 5, 2 make two passes.
    if (mode > 4) continue;
    const Offsets offsets = lumaOffsets(mode);
    replaceByTiles(image, 0, [&](int x, int y, bool border) {
      // The map and the mode decide how far the comparison value is smoothed. A map value of 40
      // gives a share of 8 in mode 0, mostly the pixel itself, and 128 in mode 4, the binomial
      // mean alone.
      const int share = std::clamp(map(x, y) + std::array{-32, -32, 0, 64, 96}[mode], 0, 128);
      const int compared = (luma.binomial(x, y) * share + luma(x, y) * (128 - share) + 64) >> 7;
      return sigmaMean(luma, x, y, offsets, luma(x, y), passes.centreWeight, compared,
                       capped(map(x, y) * level(0) >> 3, border));
    });
  }
  for (int pass = 0; pass < passes.chroma; ++pass) {
    // Passes 1 and 4 use one pattern, 2 and 5 another, and 0, 3 and whatever follows 5 the third.
    const Offsets offsets = pass == 1 || pass == 4   ? chromaOffsets(4, 10, 16)
                            : pass == 2 || pass == 5 ? chromaOffsets(10, 6, 14)
                                                     : chromaOffsets(6, 18, 14);
    replaceByTiles(image, 1, [&](int x, int y, bool border) {
      const int m = map(2 * x, 2 * y);
      const Pair thresholds = {capped((m * level(1) + 4) >> 3, border), capped((m * level(2) + 4) >> 3, border)};
      return sigmaMean(image, x, y, offsets, {image.at(2 * x, y, 1), image.at(2 * x + 1, y, 1)}, 5, thresholds,
                       [&](int dx, int dy) {
                         // A stronger map value also tolerates a larger luma step. With m = 64 the
                         // limit is 32 in the inner tiles and 37 on the border.
                         return std::abs(luma(2 * (x + dx), 2 * (y + dy)) - luma(2 * x, 2 * y)) < (m + border * 10) / 2;
                       });
    });
  }
  return image;
}

using Denoiser = HeapTest;

TEST_F(Denoiser, PassesInPlaceFollowTheirFormulas) {
  // A chroma count of -1 must act like none, 258 tells border tiles from inner ones, and a centre
  // weight of 231 with the 24 entries of mode 4 brings the total weight to 255.
  const Passes cases[] = {
      {},
      {.chroma = -1, .levels = {9, 9, 9}},
      {.spikeLevel = 1},
      {.spikeLevel = 258},
      {.modes = {0, 5, 2}, .centreWeight = 1, .levels = {2.9, 0, 0}},
      {.modes = {4, 1}, .centreWeight = 231, .levels = {300, 0, 0}},
      {.chroma = 8, .levels = {0, 1, 4.9}},
      {.chroma = 1, .levels = {0, 300, 20}},
      {.spikeLevel = 3, .modes = {3}, .chroma = 1, .levels = {1, 2, -3}},
  };
  // The first three sizes consist of border tiles alone; the last two have inner ones as well.
  for (const auto& [width, height] : {Pair{1, 1}, {7, 50}, {50, 9}, {145, 131}, {130, 112}}) {
    const TestImage frame = noisyFrame(width, height), map = randomMap(width, height);
    for (const Passes& passes : cases) {
      TestImage image(frame, 5);
      ASSERT_OK(passes.run(nullptr, env, &image, map));
      EXPECT_TRUE(samePixels(image, expectedInPlace(frame, map, passes))) << "case " << &passes - cases;
    }
  }
}

// Both sizes have tiles that are narrower than the filters' reach; the second has wide ones too.
TEST_F(Denoiser, AnyNumberOfWorkersGivesTheResultOfRasterOrder) {
  // A sample needs new values from before it in raster order and old ones from after it. The
  // widest chroma pattern reaches 9 pairs, while an inner tile can be 8 pairs wide, so a tile
  // depends on more than the tiles that touch it.
  const auto check = [&](int width, int height, const Passes& passes) {
    const TestImage frame = noisyFrame(width, height), map = randomMap(width, height);
    const TestImage expected = expectedInPlace(frame, map, passes);
    for (int workers : {0, 1, 3, 8}) {
      TestImage image(frame, workers);
      ASSERT_OK(passes.run(TestQueue(env, workers).get(), env, &image, map));
      EXPECT_TRUE(samePixels(image, expected)) << workers << " workers";
    }
  };
  check(640, 480, {.chroma = 3, .levels = {0, 3, 2}});
  check(401, 385, {.spikeLevel = 2, .modes = {4}, .chroma = 1, .levels = {2, 3, 2}});
}

TEST_F(Denoiser, WaitsOutShortTimeSlices) {
  // The caller takes no share of the work and waits 1 ms at a time. The call must still return the
  // complete result, equal to that of a run without a queue.
  TestQueue queue(env, {.workers = 2, .callerParticipates = 0, .waitMillis = 1});
  const TestImage frame = noisyFrame(640, 480), map = randomMap(640, 480);
  const Passes passes = {.chroma = 2, .levels = {0, 3, 2}};
  TestImage image(frame), alone(frame);
  EXPECT_OK(passes.run(queue.get(), env, &image, map));
  ASSERT_OK(passes.run(nullptr, env, &alone, map));
  EXPECT_TRUE(samePixels(image, alone));
}

TEST_F(Denoiser, ChromaNoiseFallsAndAnEdgeInTheLumaHoldsTheColoursApart) {
  TestImage image(160, 128, VTL_FORMAT_YUV420_SEMIPLANAR), map(160, 128, VTL_FORMAT_UINT8);
  std::mt19937 random(1);
  // The colours are 12 apart and the noise adds at most 8 either way, so samples differ by at most
  // 28, under the chroma threshold of (64 * 4 + 4) >> 3 = 32. The chroma test alone would mix
  // them; the luma step of 140, against a limit of at most 37, keeps them apart. Byte 80 of a
  // chroma row starts pair 40, which sits on pixel 80, the luma edge.
  const auto colour = [](int x, int) { return x < 80 ? 120 : 132; };
  image.generate([](int x, int) { return x < 80 ? 60 : 200; });
  image.generate([&](int x, int y) { return colour(x, y) + random() % 17 - 8; }, 1);
  map.generate([](int, int) { return 64; });
  ASSERT_OK(Passes{.chroma = 3, .levels = {0, 4, 4}}.run(nullptr, env, &image, map));
  EXPECT_TRUE(matches(image, colour, 2, 1));
}

TEST_F(Denoiser, RefusalsWriteNothing) {
  const TestImage frame = noisyFrame(64, 64), map = randomMap(64, 64), lowMap = randomMap(64, 63);
  TestImage image = frame, empty(0, 0, frame.format);
  // Spike removal is the first pass, so if it ran before the map's size or the chroma count was
  // checked, the image would show it.
  const Passes passes = {.spikeLevel = 9, .chroma = 1, .levels = {9, 9, 9}};
  EXPECT_EQ(passes.run(nullptr, env, &image, lowMap), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ((Passes{.spikeLevel = 9, .chroma = INT32_MAX}.run(nullptr, env, &image, map)), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_ImageStab4Denoiser_removeSpikePEL(nullptr, &empty, &frame, &map, 1), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_ImageStab4Denoiser_denoiseYPEL(nullptr, &image, &lowMap, &map, 0, 3, 1), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_ImageStab4Denoiser_denoiseUVPEL(nullptr, &image, &frame, &empty, &map, 1, 1), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(samePixels(image, frame));

  // Chroma of a frame that has none.
  const TestImage lumaFrame = randomImage(64, 64, VTL_FORMAT_UINT8, 0, 3);
  TestImage luma = lumaFrame;
  EXPECT_EQ((Passes{.chroma = 1, .levels = {9, 9, 9}}.run(nullptr, env, &luma, map)), VTL_STATUS_UNSUPPORTED);
  EXPECT_EQ(vtl_ImageStab4Denoiser_denoiseUVPEL(nullptr, &image, &luma, &map, &map, 1, 1), VTL_STATUS_UNSUPPORTED);
  EXPECT_EQ(vtl_ImageStab4Denoiser_denoiseUVPEL(nullptr, &luma, &frame, &map, &map, 1, 1), VTL_STATUS_UNSUPPORTED);
  EXPECT_TRUE(samePixels(luma, lumaFrame));
  EXPECT_TRUE(samePixels(image, frame));
  EXPECT_GT(expectCleanFailuresUntilItFits(env, [&] { return passes.run(nullptr, env, &image, map); }), 0);
}

// ---- Rows

// Workers race when a row filter writes what it reads, so that is refused, however the memory is reached. Images side
// by side in one buffer share none, and a chroma pass may take its guide from the luma of its destination.
TEST_F(Denoiser, RowsRefuseToWriteWhatTheyRead) {
  const TestImage sheet = noisyFrame(128, 36), map = randomMap(64, 32);
  const TestImage guide = randomImage(32, 16, VTL_FORMAT_UINT8, 0, 5);
  const auto view = [&](auto init, int x, int y) {
    vtl_Image part = {};
    EXPECT_OK(init(&part, &sheet, x, y, 64, 32));
    return part;
  };
  // alsoLeft is a second descriptor of the same bytes, which a comparison of descriptor addresses
  // would miss. lower starts four rows down and shares 28 luma rows with left, while right shares
  // none.
  vtl_Image left = view(vtl_Image_initSubImage, 0, 0), alsoLeft = left, right = view(vtl_Image_initSubImage, 64, 0);
  vtl_Image lower = view(vtl_Image_initSubImage, 0, 4), leftLuma = view(vtl_Image_initSubImageY, 0, 0);
  vtl_Image halfLeftLuma = leftLuma;
  halfLeftLuma.width = 32, halfLeftLuma.height = 16;
  // The chroma bytes of left dressed as a guide: a pass that writes the chroma of left would
  // change its guide while reading it.
  const vtl_Image leftChroma = {32, 16, VTL_FORMAT_UINT8, 1, left.plane1, nullptr, nullptr, left.pitch1, 0, 0, nullptr};

  const auto luma = [&](vtl_Image& dst, const vtl_Image& src, const vtl_Image& strengths) {
    return vtl_ImageStab4Denoiser_denoiseYPEL(nullptr, &dst, &src, &strengths, 2, 4, 6);
  };
  const auto chroma = [&](vtl_Image& dst, const vtl_Image& src, const vtl_Image& by, const vtl_Image& strengths) {
    return vtl_ImageStab4Denoiser_denoiseUVPEL(nullptr, &dst, &src, &by, &strengths, 3, 5);
  };
  const TestImage before = sheet;
  EXPECT_EQ(luma(left, left, map), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(luma(alsoLeft, left, map), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(luma(lower, left, map), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(luma(left, right, leftLuma), VTL_STATUS_BAD_ARGUMENT) << "the map";
  EXPECT_EQ(chroma(left, left, guide, map), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(chroma(alsoLeft, left, guide, map), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(chroma(left, lower, guide, map), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(chroma(left, right, leftChroma, map), VTL_STATUS_BAD_ARGUMENT) << "the guide";
  EXPECT_TRUE(samePixels(sheet, before));

  // A run into an image of its own gives the values that right has to end with. left is the source
  // both times.
  TestImage separate = randomImage(64, 32, sheet.format, 0, 9);
  ASSERT_OK(luma(separate, left, map));
  ASSERT_OK(chroma(separate, left, halfLeftLuma, map));
  ASSERT_OK(luma(right, left, map));
  ASSERT_OK(chroma(right, left, halfLeftLuma, map));
  for (const int index : {0, 1}) {
    const auto separately = [&](int x, int y) { return separate.at(x, y, index); };
    EXPECT_TRUE(matches(right, separately, 0, index)) << "plane " << index;
  }
  EXPECT_OK(chroma(left, right, halfLeftLuma, map)) << "the guide from the luma it does not write";
}

// A chroma plane of the widest image holds 2^31 bytes a row, one more than an int counts. Sharing is decided on all of
// them: one such image as source and destination is refused before a byte is touched, as a narrower one is.
TEST_F(Denoiser, RowsOfMoreBytesThanAnIntStillShareThem) {
  std::array<uint8_t, 128> bytes = {}, strengths = {};
  const vtl_Image guide = {.width = 1, .height = 1, .format = VTL_FORMAT_UINT8, .external = 1, .plane0 = bytes.data()};
  for (const int width : {INT32_MAX, 64}) {
    SCOPED_TRACE(width);
    // Nothing is read before the refusal, so the rows may all lie on the same bytes.
    vtl_Image image = {.width = width,
                       .height = 2,
                       .format = VTL_FORMAT_YUV420_SEMIPLANAR,
                       .external = 1,
                       .plane0 = bytes.data(),
                       .plane1 = bytes.data() + 64};
    const vtl_Image map = {
        .width = width, .height = 2, .format = VTL_FORMAT_UINT8, .external = 1, .plane0 = strengths.data()};
    EXPECT_EQ(vtl_ImageStab4Denoiser_denoiseUVPEL(nullptr, &image, &image, &guide, &map, 3, 5),
              VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(vtl_ImageStab4Denoiser_denoiseYPEL(nullptr, &image, &image, &map, 2, 4, 6), VTL_STATUS_BAD_ARGUMENT);
  }
  EXPECT_EQ(bytes, (std::array<uint8_t, 128>{}));
}

// Spike removal holds back the rows that it still reads when it works in place, which it can do only where the source
// is the destination itself. Any other way in which they meet is refused, with a pool or without.
TEST_F(Denoiser, SpikesAreRemovedInPlaceOnlyFromTheSameView) {
  constexpr int kWidth = 64, kHeight = 36, kFirst = 4;
  const TestImage sheet = randomImage(kWidth, 2 * kHeight + 8, VTL_FORMAT_UINT8, 0, 4);
  TestImage buffer = sheet, map(kWidth, kHeight, VTL_FORMAT_UINT8);
  map.generate([](int, int) { return 255; });
  // Describes kHeight rows of buffer from row first on, pitchRows rows apart. The doubled pitch
  // ends at row 4 + 2 * 35 = 74 and the upside down view starts at row 39, so the views stay
  // inside the 80 rows of the sheet.
  const auto rows = [&](int first, int pitchRows, int width) {
    return vtl_Image{width,   kHeight, VTL_FORMAT_UINT8,          1, buffer.plane0 + first * buffer.pitch0,
                     nullptr, nullptr, pitchRows * buffer.pitch0, 0, 0,
                     env};
  };
  const vtl_Image src = rows(kFirst, 1, kWidth);
  const struct {
    const char* meeting;
    vtl_Image dst, src;
    const vtl_Image* map;
  } cases[] = {
      {"3 rows below the source", rows(kFirst + 3, 1, kWidth), src, &map},
      {"3 rows above the source", rows(kFirst - 3, 1, kWidth), src, &map},
      {"twice the source's pitch", rows(kFirst, 2, kWidth), src, &map},
      {"half the source's pitch", src, rows(kFirst, 2, kWidth), &map},
      {"the source upside down", rows(kFirst + kHeight - 1, -1, kWidth), src, &map},
      {"in place over its map", src, src, &src},
  };
  TestQueue queue(env, 8);
  for (vtl_Pel* pel : {static_cast<vtl_Pel*>(nullptr), queue.get()}) {
    for (auto [meeting, to, from, strengths] : cases) {
      EXPECT_EQ(vtl_ImageStab4Denoiser_removeSpikePEL(pel, &to, &from, strengths, 255), VTL_STATUS_BAD_ARGUMENT)
          << meeting << (pel ? ", with workers" : "");
      EXPECT_TRUE(samePixels(buffer, sheet)) << meeting;
    }
  }

  TestImage separateSrc(kWidth, kHeight, VTL_FORMAT_UINT8), separate = separateSrc;
  separateSrc.generate([&](int x, int y) { return sheet.at(x, y + kFirst); });
  ASSERT_OK(vtl_ImageStab4Denoiser_removeSpikePEL(nullptr, &separate, &separateSrc, &map, 255));
  for (vtl_Pel* pel : {static_cast<vtl_Pel*>(nullptr), queue.get()}) {
    TestImage copy = sheet;
    vtl_Image both = src;
    both.plane0 = copy.plane0 + kFirst * copy.pitch0;
    ASSERT_OK(vtl_ImageStab4Denoiser_removeSpikePEL(pel, &both, &both, &map, 255));
    EXPECT_TRUE(matches(both, [&](int x, int y) { return separate.at(x, y); })) << (pel ? "with workers" : "alone");
  }
}

// In place, the destination may also be the top left corner of the source, at its first byte and with its pitch: it
// then gets the bytes of a separate run, and nothing outside it changes.
TEST_F(Denoiser, SpikesAreRemovedInPlaceOnATopLeftCorner) {
  const TestImage sheet = randomImage(64, 40, VTL_FORMAT_UINT8, 0, 4), map = randomMap(64, 40);
  TestQueue queue(env, 8);
  for (const auto& [width, height] : {std::pair{56, 34}, {56, 40}, {64, 34}}) {
    TestImage separate(width, height, VTL_FORMAT_UINT8);
    // The source is the whole sheet here too, so both runs have the same pixels beyond the edges
    // of the corner.
    ASSERT_OK(vtl_ImageStab4Denoiser_removeSpikePEL(nullptr, &separate, &sheet, &map, 255.5));
    for (vtl_Pel* pel : {static_cast<vtl_Pel*>(nullptr), queue.get()}) {
      TestImage buffer = sheet;
      vtl_Image corner = {};
      ASSERT_OK(vtl_Image_initSubImage(&corner, &buffer, 0, 0, width, height));
      buffer.env = corner.env = env;
      ASSERT_OK(vtl_ImageStab4Denoiser_removeSpikePEL(pel, &corner, &buffer, &map, 255.5))
          << width << "x" << height << (pel ? ", with workers" : "");
      const auto inCorner = [&, w = width, h = height](int x, int y) { return x < w && y < h; };
      EXPECT_TRUE(matches(buffer, [&](int x, int y) { return inCorner(x, y) ? separate.at(x, y) : sheet.at(x, y); }))
          << width << "x" << height << (pel ? ", with workers" : "");
    }
  }
}

// The luma row filters read plane 0 of both images as bytes of luma, and a map byte for each of them. Formats whose
// plane 0 holds anything else are refused, and so is a map that lacks a byte for a pixel written; a map that has them
// all is read no further than its last byte.
TEST_F(Denoiser, LumaRowsReadTheMapNoFurtherThanItsPixels) {
  constexpr int kWidth = 70, kHeight = 14;
  const TestImage strengths = randomMap(kWidth, kHeight);
  const FencedImage map(strengths);
  const struct {
    const char* name;
    std::function<vtl_Status(vtl_Pel*, vtl_Image*, const vtl_Image*, const vtl_Image*)> run;
  } filters[] = {
      {"luma", [](vtl_Pel* pel, vtl_Image* dst, const vtl_Image* src,
                  const vtl_Image* by) { return vtl_ImageStab4Denoiser_denoiseYPEL(pel, dst, src, by, 4, 4, 6); }},
      {"spikes", [](vtl_Pel* pel, vtl_Image* dst, const vtl_Image* src,
                    const vtl_Image* by) { return vtl_ImageStab4Denoiser_removeSpikePEL(pel, dst, src, by, 9); }},
  };
  TestQueue queue(env, 3);
  for (const auto& [name, run] : filters) {
    for (vtl_Pel* pel : {static_cast<vtl_Pel*>(nullptr), queue.get()}) {
      for (const vtl_ImageFormat format : {VTL_FORMAT_RGBA8888, VTL_FORMAT_RGB888, VTL_FORMAT_UINT16}) {
        // With a luma destination, the format of the source is the one left to refuse.
        for (const bool intoLuma : {false, true}) {
          const TestImage src = randomImage(kWidth, kHeight, format, 0, 3);
          const TestImage before =
              randomImage(kWidth, kHeight, intoLuma ? vtl_ImageFormat{VTL_FORMAT_UINT8} : format, 0, 5);
          TestImage dst = before;
          EXPECT_EQ(run(pel, &dst, &src, &map), VTL_STATUS_UNSUPPORTED) << name << ", " << formatInfo(format).name;
          EXPECT_TRUE(samePixels(dst, before)) << name << ", " << formatInfo(format).name;
          TestImage lumaSrc = randomImage(kWidth, kHeight, VTL_FORMAT_UINT8, 0, 3);
          EXPECT_EQ(run(pel, &dst, &lumaSrc, &map), intoLuma ? VTL_STATUS_OK : VTL_STATUS_UNSUPPORTED) << name;
        }
      }
      for (const vtl_ImageFormat format : {VTL_FORMAT_UINT8, VTL_FORMAT_YUV420_SEMIPLANAR}) {
        const TestImage src = randomImage(kWidth, kHeight, format, 0, 3);
        TestImage fenced(kWidth, kHeight, format), unfenced = fenced;
        ASSERT_OK(run(pel, &fenced, &src, &map)) << name << ", " << formatInfo(format).name;
        ASSERT_OK(run(pel, &unfenced, &src, &strengths)) << name << ", " << formatInfo(format).name;
        EXPECT_TRUE(samePixels(fenced, unfenced)) << name << ", " << formatInfo(format).name;
      }
      vtl_Image narrow = map, unpainted = map;
      narrow.width = kWidth - 1;
      unpainted.plane0 = nullptr;
      const TestImage src = randomImage(kWidth, kHeight, VTL_FORMAT_UINT8, 0, 3), before(kWidth, kHeight, src.format);
      for (const vtl_Image* by : {&narrow, &unpainted}) {
        TestImage dst = before;
        EXPECT_EQ(run(pel, &dst, &src, by), VTL_STATUS_BAD_ARGUMENT) << name;
        EXPECT_TRUE(samePixels(dst, before)) << name;
      }
    }
  }
}

// Whether two planes meet is decided on their bytes, whichever way their rows run: rows that go upward between those of
// the source share none of its bytes.
TEST_F(Denoiser, RowsGoingUpwardBetweenThoseOfTheSourceAreAnotherImage) {
  constexpr int kWidth = 48, kHeight = 20;
  TestImage sheet = randomImage(kWidth, 2 * kHeight, VTL_FORMAT_UINT8, 0, 6);
  const TestImage map = randomMap(kWidth, kHeight);
  const vtl_Image src = {kWidth, kHeight, VTL_FORMAT_UINT8, 1, sheet.plane0, nullptr, nullptr, 2 * sheet.pitch0, 0,
                         0,      env};
  vtl_Image upward = src;
  // src has the even rows 0 to 38. This view starts at row 39 and goes up by two, taking the odd
  // rows to 1, so the address ranges overlap while no byte belongs to both.
  upward.plane0 = sheet.plane0 + (2 * kHeight - 1) * sheet.pitch0;
  upward.pitch0 = -2 * sheet.pitch0;
  TestImage separateSrc(kWidth, kHeight, VTL_FORMAT_UINT8), separate = separateSrc;
  separateSrc.generate([&](int x, int y) { return sheet.at(x, 2 * y); });

  const auto expectAsSeparate = [&](auto run, const char* name) {
    ASSERT_OK(run(&separate, &separateSrc)) << name;
    ASSERT_OK(run(&upward, &src)) << name;
    EXPECT_TRUE(matches(upward, [&](int x, int y) { return separate.at(x, y); })) << name;
    EXPECT_TRUE(matches(src, [&](int x, int y) { return separateSrc.at(x, y); })) << name << ": the source";
  };
  expectAsSeparate(
      [&](vtl_Image* dst, const vtl_Image* from) {
        return vtl_ImageStab4Denoiser_removeSpikePEL(nullptr, dst, from, &map, 9);
      },
      "spikes");
  expectAsSeparate(
      [&](vtl_Image* dst, const vtl_Image* from) {
        return vtl_ImageStab4Denoiser_denoiseYPEL(nullptr, dst, from, &map, 2, 4, 6);
      },
      "luma");
}

constexpr Pair kRowSizes[] = {{1, 1}, {5, 9}, {16, 4}, {33, 21}, {106, 46}};

TEST_F(Denoiser, ChromaRowsFollowTheirFormula) {
  const Offsets offsets = chromaOffsets(6, 18, 12);
  for (const Pair& size : kRowSizes) {
    const int width = size[0], height = size[1];
    const TestImage src = noisyFrame(width, height), map = randomMap(width, height);
    TestImage guide((width + 1) / 2, (height + 1) / 2, VTL_FORMAT_UINT8, 9);
    guide.generate([&](int x, int y) { return src.at(2 * x, 2 * y); });
    // With 0 as the second level no neighbour passes, since both bytes have to, and the smoothed
    // centre comes out alone.
    for (const Pair& levels : {Pair{1, 3}, {255, 9}, {9, 0}}) {
      const auto denoise = [&](const Runtime& on, vtl_Image* to, const vtl_Image* from) {
        // Levels count in whole eighths and lose the rest: 1.9 / 8 acts as 1.
        return vtl_ImageStab4Denoiser_denoiseUVPEL(on.queue, to, from, &guide, &map, (levels[0] + 0.9) / 8,
                                                   (levels[1] + 0.9) / 8);
      };
      const auto expected = [&](int column, int y) {
        const int x = column / 2;
        // Groups are 16 bytes, and one that starts within the last 32 columns belongs to the tail,
        // which has its own rounding and limits. At width 106 that is from column 80 on, and at
        // widths up to 32 it is the whole row.
        const bool tail = column / 16 * 16 >= width - 32;
        const int m = tail ? map.at(2 * x, 2 * y) + 10 : std::min(map.at(2 * x, 2 * y) + 10, 255);
        Pair centre, thresholds;
        for (int i : {0, 1}) {
          const Samples chroma(src, 1, i);
          // Unlike in the in-place passes, the centre is smoothed first, and neighbours are
          // compared with that value.
          centre[i] = (4 * chroma(x, y) + chroma.axialSum(x, y, 1) + 4) >> 3;
          // The tail rounds and has no cap, while a group drops the fraction and stops at 255: m =
          // 12 at level 1 gives 2 in the tail and 1 in a group.
          thresholds[i] = tail ? (m * levels[i] + 4) >> 3 : std::min(m * levels[i] >> 3, 255);
        }
        return sigmaMean(src, x, y, offsets, centre, 5, thresholds, [&](int dx, int dy) {
          return std::abs(guide.clampedAt(x + dx, y + dy) - guide.at(x, y)) < (tail ? 5 : m / 2);
        })[column % 2];
      };
      EXPECT_TRUE(matches(runEveryWay(denoise, src), expected, 0, 1));
    }
  }
}

TEST_F(Denoiser, LumaRowsFollowTheirFormula) {
  for (const Pair& size : kRowSizes) {
    const TestImage src = noisyFrame(size[0], size[1]), map = randomMap(size[0], size[1]);
    const Samples luma(src);
    // Mode 7 takes the pattern of mode 4 here, whereas the in-place call skips modes above 4.
    for (const uint32_t mode : {0, 2, 3, 7}) {
      const auto denoise = [&](const Runtime& on, vtl_Image* to, const vtl_Image* from) {
        return vtl_ImageStab4Denoiser_denoiseYPEL(on.queue, to, from, &map, mode, 4, 2.5);
      };
      const Offsets offsets = lumaOffsets(mode);
      EXPECT_TRUE(matches(runEveryWay(denoise, src),
                          [&](int x, int y) {
                            return sigmaMean(luma, x, y, offsets, luma(x, y), 4, luma.binomial(x, y),
                                             map.at(x, y) * 2 >> 3);
                          }))
          << "mode " << mode;
    }
  }
}

TEST_F(Denoiser, SpikeRowsFollowTheirFormulaAlsoInPlace) {
  for (const Pair& size : kRowSizes) {
    TestImage src(size[0], size[1], VTL_FORMAT_UINT8), map = randomMap(size[0], size[1]);
    src.randomize();
    // Shifting by 0 to 7 bits spreads the strengths over all magnitudes, so that weak corrections
    // are tested beside strong ones.
    map.generate([&](int x, int y) { return map.at(x, y) >> (x + y) % 8; });
    for (const int level : {1, 300}) {
      const auto despike = [&](const Runtime& on, vtl_Image* to, const vtl_Image* from) {
        return vtl_ImageStab4Denoiser_removeSpikePEL(on.queue, to, from, &map, level + 0.9);
      };
      EXPECT_TRUE(matches(runEveryWay(despike, src, InPlace::kYes), [&](int x, int y) {
        // Groups of eight start at column 4 and go on while their start is below the width less
        // 12. At width 33 they begin at 4, 12 and 20 and cover columns 4 to 27. In them a negative
        // margin counts as 0; elsewhere it stays negative and raises the excess.
        const bool grouped = x >= 4 && x - (x - 4) % 8 < src.width - 12;
        return withoutSpike(src, x, y, map.at(x, y) * (level % 256), grouped);
      }));
    }
  }
}

TEST_F(Denoiser, WorkedExamplesOfOneBrightPixel) {
  TestImage src(32, 9, VTL_FORMAT_UINT8), dst = src, map = src;
  const auto prepare = [&](int peak, int strength) {
    src.generate([&](int x, int y) { return x == 9 && y == 4 ? peak : 100; });
    map.generate([&](int, int) { return strength; });
  };
  prepare(255, 128);
  // The binomial mean at the peak is (1020 + 800 + 400 + 8) >> 4 = 139 and the threshold is 128 *
  // 8 >> 3 = 128. Both 255, which is 116 away, and 100, which is 39 away, are within it, so all 16
  // entries count.
  ASSERT_OK(vtl_ImageStab4Denoiser_denoiseYPEL(nullptr, &dst, &src, &map, 0, 3, 8));
  EXPECT_EQ(dst.at(9, 4), 157);  // (3 + 4) * 255 + 12 * 100, over 19

  prepare(200, 1);
  // The peak stands 100 above its surroundings. Level 2 gives a share of 200, capped at 128, and
  // thus the mean of 100; level 1 gives (200 * 28 + 100 * 100 + 64) >> 7 = 122. 0.9 drops to 0
  // and, like a negative level or NaN, leaves the pixel alone.
  for (const auto& [level, expected] : {std::pair{2.0, 100}, {1.0, 122}, {0.9, 200}, {-5.0, 200}, {NAN, 200}}) {
    ASSERT_OK(vtl_ImageStab4Denoiser_removeSpikePEL(nullptr, &dst, &src, &map, level));
    EXPECT_EQ(dst.at(9, 4), expected) << "level " << level;
  }
}

}  // namespace
}  // namespace vtl::test
