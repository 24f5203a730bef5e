/*
 * Checks the corner response, the list of feature points filled from it and the local contrast
 * filter against plain recomputation or small hand-made inputs. harrisResponse is the reference
 * for response images and, through a fourth root, for the strengths of listed points. A response
 * holds one int32 sample per step in each direction, so a list call needs the step that made the
 * response to turn a cell in pixels into samples. Several tests compare the output with its state
 * before a refused call, which pins down that arguments are checked before anything is written.
 */
#include "vantil/tracking/feature_points.h"

#include <cstring>
#include <vector>

#include "image/scoped_image.h"
#include "support/operation_harness.h"
#include "tracking/tracker_fixture.h"

namespace vtl::test {
namespace {

using Features = HeapTest;

// The window is 4 x 4, from one pixel before (x, y) to two after, and its central differences read
// one pixel further, so (x, y) needs 2 pixels before it and 3 after. The gradient sums are
// quartered, then the determinant less 1/16 of the squared trace is clamped: negative results
// become 0, large ones INT32_MAX.
double harrisResponse(const TestImage& image, int x, int y) {
  int64_t xx = 0, yy = 0, xy = 0;
  for (int j = y - 1; j <= y + 2; ++j) {
    for (int i = x - 1; i <= x + 2; ++i) {
      const int gx = image.at(i + 1, j) - image.at(i - 1, j), gy = image.at(i, j + 1) - image.at(i, j - 1);
      xx += gx * gx, yy += gy * gy, xy += gx * gy;
    }
  }
  const double a = xx >> 2, b = yy >> 2, c = xy >> 2;
  return std::clamp<double>(a * b - c * c - std::floor((a + b) * (a + b) / 16), 0, INT32_MAX);
}

TEST_F(Features, TheResponseIsHarrisWhereverItsWindowFits) {
  ScopedImage response(env);
  for (const auto& size : {std::array{1, 1}, {5, 9}, {6, 6}, {37, 22}}) {
    const TestImage image = randomImage(size[0], size[1], VTL_FORMAT_UINT8);
    for (int step : {1, 2, 5}) {
      for (int border : {2, 7, 15}) {
        const auto isComputed = [&](int index, int side) {
          const int pixel = index * step;
          // Both limits apply, half the border and the reach of harrisResponse. At 6 x 6 with a
          // step of 1, a border of 2 leaves just pixel 2, as 2 + 3 < 6; a border of 7 starts at
          // pixel 3, where 3 + 3 < 6 fails, so the whole response is 0.
          return pixel >= std::max(border / 2, 2) && pixel + step <= side - border / 2 && pixel + 3 < side;
        };
        ASSERT_OK(vtl_calcFeatImage(&response, &image, step, border, 4));
        // The size rounds up: a width of 37 at a step of 5 gives 41 / 5 = 8 samples. Samples whose
        // window does not fit still exist and have to be written as 0.
        EXPECT_EQ(response.width, (image.width + step - 1) / step);
        EXPECT_TRUE(matches<int32_t>(response, [&](int c, int r) {
          return isComputed(c, image.width) && isComputed(r, image.height) ? harrisResponse(image, c * step, r * step)
                                                                           : 0;
        }));
      }
    }
    EXPECT_EQ(vtl_calcFeatImage(&response, &image, 2, 7, 5), VTL_STATUS_BAD_ARGUMENT);
  }
}

TEST_F(Features, AStrongEdgeIsNoCornerAndAStrongCornerSaturates) {
  ScopedImage response(env);
  TestImage image(16, 16, VTL_FORMAT_UINT8);
  // A vertical edge has no gradient in y, so b and c are 0 and the response is -a * a / 16, which
  // clamps to 0 however strong the edge is.
  ASSERT_OK(vtl_calcFeatImage(&response, &image.generate([](int x, int) { return x < 8 ? 0 : 153; }), 1, 7, 4));
  EXPECT_TRUE(matches<int32_t>(response, [](int, int) { return 0; }));
  // Four squares meet between pixels 7 and 8. At (7, 7) the sums give a = b = 8 * 255 * 255 / 4 =
  // 130050, and the mixed products cancel to c = 0, so the response is about 1.27e10, well past
  // INT32_MAX.
  ASSERT_OK(vtl_calcFeatImage(&response, &image.generate([](int x, int y) { return (x ^ y) & 8 ? 0 : 255; }), 1, 7, 4));
  EXPECT_EQ(plane<int32_t>(response).at(7, 7), INT32_MAX);
}

TEST_F(Features, ACellGivesItsLastStrongestSample) {
  TestImage response(4, 4, VTL_FORMAT_INT32);
  // Sample (c, r) stands for pixel (2c, 2r). The fourth root of 65536 is 16, and that of 20735,
  // one less than 12^4, truncates to 11; the factor of one half then gives strengths of 8 and 5.
  response.generate<int32_t>([](int c, int r) { return r == 1 && c < 3 ? 65536 : r == 2 ? 20735 : 0; });
  FeatureList list(env, 2);
  const auto add = [&](vtl_Rect cell, bool rejectWeak) {
    return vtl_FeatPntList_addFeatPnt(&list, &cell, &response, 2, rejectWeak, kOneQ15 / 2);
  };
  // The first cell covers row 0 alone, which is all zero. The second covers rows 2 and 3, whose
  // best sample is accepted further down once rejectWeak is false. A width of 1 at a step of 2
  // holds no sample, and a width of 10 needs a fifth column.
  EXPECT_EQ(add({0, 0, 8, 2}, false), VTL_STATUS_BAD_STATE) << "no response";
  EXPECT_EQ(add({0, 4, 8, 8}, true), VTL_STATUS_BAD_STATE) << "weak";
  EXPECT_EQ(add({0, 0, 1, 8}, false), VTL_STATUS_BAD_ARGUMENT) << "no sample";
  EXPECT_EQ(add({0, 0, 10, 8}, false), VTL_STATUS_BAD_ARGUMENT) << "outside";
  // Success returns the new count of the list, not a status, so the two additions give 1 and 2.
  // The third fails because the capacity of 2 is used up, although its cell has a strong sample.
  EXPECT_EQ(add({0, 0, 8, 8}, true), 1u);
  EXPECT_EQ(add({0, 4, 8, 8}, false), 2u);
  EXPECT_EQ(add({0, 0, 8, 8}, true), VTL_STATUS_BAD_STATE) << "full";
  // Samples 0 to 2 of row 1 tie at 65536. The last of them, (2, 1), wins and lands on pixel (4,
  // 2).
  EXPECT_EQ((std::array{list.points[0].x, list.points[0].y, list.points[0].strength}), (std::array{4, 2, 8}));
  EXPECT_EQ(list.points[1].strength, 5);
}

TEST_F(Features, DividingACellReplacesItsPointByThoseOfItsQuadrants) {
  TestImage response(4, 4, VTL_FORMAT_INT32);
  // The lower left quadrant is flat and yields no point, so a division may add fewer than four
  // points and still succeed.
  response.generate<int32_t>([](int c, int r) { return c < 2 && r >= 2 ? 0 : 65536; });
  FeatureList list(env, 8);
  const vtl_FeatPnt whole = {0, 0, 8, 8};
  vtl_FeatPntList_add(&list, &whole);
  ASSERT_OK(vtl_FeatPntList_div(&list, 0, &response, 2, kOneQ15));
  // In each quadrant the last of the equal samples wins, hence (2, 2), (6, 2) and (6, 6). The
  // order is that of a removal which moves the last point into the freed slot 0, so indices of
  // other points do not survive a division.
  EXPECT_EQ(list.positions(), (Positions{{6, 6}, {2, 2}, {6, 2}}));
  // Point 0 now stands for the cell from (4, 4) to (8, 8). Its quadrants are 2 pixels wide, less
  // than a step of 3, so there is nothing to divide it into.
  EXPECT_EQ(vtl_FeatPntList_div(&list, 0, &response, 3, kOneQ15), VTL_STATUS_BAD_STATE);
  EXPECT_EQ(vtl_FeatPntList_div(&list, 3, &response, 2, kOneQ15), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_OK(vtl_FeatPntList_init(&list));
  EXPECT_EQ(list.count, 0);
}

TEST_F(Features, AResponseWhoseRowsStartBetweenWordsIsRefusedAndNothingChanges) {
  // 4 x 4 responses of 65536 in one buffer, at every byte of a word and with pitches of whole words or not.
  constexpr int kSide = 4;
  constexpr int32_t kResponse = 65536;
  std::vector<int32_t> words(kSide * 8);
  for (const int first : {0, 1, 2, 3}) {
    for (const int pitch : {16, 17, 20, 22}) {
      SCOPED_TRACE(testing::Message() << "byte " << first << ", pitch " << pitch);
      auto* const bytes = reinterpret_cast<uint8_t*>(words.data()) + first;
      for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) std::memcpy(bytes + r * pitch + 4 * c, &kResponse, 4);
      }
      const vtl_Image response = {.width = kSide,
                                  .height = kSide,
                                  .format = VTL_FORMAT_INT32,
                                  .external = 1,
                                  .plane0 = bytes,
                                  .pitch0 = pitch,
                                  .env = env};
      // Both conditions are needed: with a pitch of 17 the first row starts on a word but the
      // second does not.
      const bool onWords = first == 0 && pitch % 4 == 0;
      FeatureList list(env, 8);
      // The fields after the cell get distinct values so that the memcmp below notices a change to
      // any of them.
      const vtl_FeatPnt whole = {0, 0, 8, 8, 1, 2, 3, 4, 5, 6, 7};
      vtl_FeatPntList_add(&list, &whole);
      const vtl_Rect cell = {0, 0, 8, 8};
      EXPECT_EQ(vtl_FeatPntList_addFeatPnt(&list, &cell, &response, 2, true, kOneQ15),
                onWords ? 2u : VTL_STATUS_BAD_ARGUMENT);
      EXPECT_EQ(vtl_FeatPntList_div(&list, 0, &response, 2, kOneQ15),
                onWords ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT);
      if (onWords) {
        // One point at the start, one added, then the first replaced by four: 1 + 1 - 1 + 4 = 5.
        EXPECT_EQ(list.count, 5);
      } else {
        ASSERT_EQ(list.count, 1);
        EXPECT_EQ(std::memcmp(&list.points[0], &whole, sizeof whole), 0);
      }
    }
  }
}

TEST_F(Features, DividingNeedsTheResponseOfTheWholeCellAndChangesNothingWithout) {
  // The cell of 32 x 32 pixels takes 16 x 16 samples at a step of 2.
  TestImage whole(16, 16, VTL_FORMAT_INT32), small(4, 4, VTL_FORMAT_INT32);
  whole.generate<int32_t>([](int, int) { return 65536; });
  small.generate<int32_t>([](int, int) { return 65536; });
  // This copies the descriptor alone; clearing its plane leaves `whole` usable for the accepted
  // case.
  vtl_Image withoutPlane = whole;
  withoutPlane.plane0 = nullptr;
  const vtl_FeatPnt cell = {0, 0, 32, 32, 1, 2, 3, 4, 5, 6, 7};
  for (const auto& [response, refused] :
       {std::pair<const vtl_Image*, bool>{&whole, false}, {&withoutPlane, true}, {&small, true}}) {
    SCOPED_TRACE(testing::Message() << response->width << " x " << response->height
                                    << (response->plane0 ? "" : ", null"));
    FeatureList list(env, 8);
    vtl_FeatPntList_add(&list, &cell);
    ASSERT_EQ(vtl_FeatPntList_div(&list, 0, response, 2, kOneQ15), refused ? VTL_STATUS_BAD_ARGUMENT : VTL_STATUS_OK);
    if (!refused) {
      EXPECT_EQ(list.count, 4);
      continue;
    }
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(std::memcmp(&list.points[0], &cell, sizeof cell), 0);
  }
}

TEST_F(Features, AnImageWithPixelsAndANullPlaneIsRefusedAndNothingIsWritten) {
  const TestImage image = photograph(64, 64, {}, {}, 3);
  const TestImage frame = randomImage(20, 20, VTL_FORMAT_YUV420_SEMIPLANAR);
  const auto withoutLuma = [](vtl_Image source) {
    source.plane0 = nullptr;
    return source;
  };

  ScopedImage response(env);
  const vtl_Image source = withoutLuma(image);
  EXPECT_EQ(vtl_calcFeatImage(&response, &source, 2, 7, 4), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(response.width, 0);
  EXPECT_EQ(response.plane0, nullptr);

  for (const int side : {64, 16}) {  // the smaller one would have no points
    FeatureList list(env, 8);
    // A successful calculation drops the points already in the list, so this one survives only if
    // the refusal comes before that.
    list.add(1, 2, 3);
    vtl_Image corner = source;
    corner.width = corner.height = side;
    EXPECT_EQ(vtl_FeatTrackerFeatPntList_calc(&list, &corner, 4, 7, 1, kOneQ15, 4, nullptr), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(list.positions(), (Positions{{1, 2}})) << side;
  }

  for (const TestImage* luma : {&image, &frame}) {
    for (const bool inDestination : {true, false}) {
      SCOPED_TRACE(testing::Message() << formatInfo(luma->format).name << (inDestination ? ", dst" : ", src"));
      TestImage dst = *luma;
      const TestImage before = dst;
      vtl_Image to = inDestination ? withoutLuma(dst) : vtl_Image(dst);
      const vtl_Image from = inDestination ? vtl_Image(*luma) : withoutLuma(*luma);
      EXPECT_EQ(vtl_ImageUint8_calcLocalY(&to, &from), VTL_STATUS_BAD_ARGUMENT);
      EXPECT_TRUE(samePixels(dst, before));
    }
  }
}

TEST_F(Features, StrippingKeepsTheStrongestInTheirOrder) {
  FeatureList list(env, 5);
  // x numbers the entries in the order of their strengths, so the positions below show which entry
  // went where.
  for (int x = 0; int strength : {5, 9, -1, 5, 9}) list.add(x++, 0, strength);
  ASSERT_OK(vtl_FeatPntList_strip(&list, 4));
  // Equal strengths keep their order: the 9s from x = 1 and 4 come first, then the 5s from 0 and
  // 3. The entry of -1 is the weakest and falls out.
  EXPECT_EQ(list.positions(), (Positions{{1, 0}, {4, 0}, {0, 0}, {3, 0}}));
  EXPECT_EQ(vtl_FeatPntList_strip(&list, 0), VTL_STATUS_BAD_ARGUMENT);
}

TEST_F(Features, TheGridFollowsFromTheNumberWanted) {
  struct Case {
    int width, height, max, cell, step;
  };
  TestPool pool(env, 2);
  // The cell is the truncated root of the area per wanted point: 640 * 480 / 256 = 1200 gives 34,
  // and 10000 / 100 gives 10. For 2000 points the root would be 2, but 4 is expected. The step is
  // a quarter of the cell, 34 / 4 = 8, and 2 where the quarter would be 1.
  for (const Case c : {Case{640, 480, 256, 34, 8}, Case{100, 100, 100, 10, 2}, Case{100, 100, 2000, 4, 2}}) {
    const TestImage image = photograph(c.width, c.height, {}, {}, 3);
    FeatureList list(env, 2 * c.max), shared(env, 2 * c.max);
    ASSERT_OK(vtl_FeatTrackerFeatPntList_calc(&list, &image, c.max, 7, 0, kOneQ15, 4, nullptr));
    ASSERT_OK(vtl_FeatTrackerFeatPntList_calc(&shared, &image, c.max, 7, 0, kOneQ15, 4, pool.get()));
    // Sharing the work among threads must change neither the points nor their order.
    EXPECT_EQ(list.positions(), shared.positions());
    EXPECT_LE(list.count, c.max);
    EXPECT_GE(list.count, 95);
    for (int i = 0; i < list.count; ++i) {
      const vtl_FeatPnt& point = list.points[i];
      ASSERT_EQ(point.cellRight, std::min(point.cellLeft + c.cell, c.width));
      // Neither remainder can be negative, so a sum of 0 means that both coordinates are multiples
      // of the step.
      ASSERT_EQ(point.x % c.step + point.y % c.step, 0);
      ASSERT_EQ(point.strength, static_cast<int>(std::sqrt(std::sqrt(harrisResponse(image, point.x, point.y)))));
      // Points come out strongest first; the first one is compared with itself.
      ASSERT_LE(point.strength, list.points[std::max(i - 1, 0)].strength);
    }
  }
}

TEST_F(Features, CellsAreDividedToMakeUpForFlatOnes) {
  TestImage image = randomImage(128, 128, VTL_FORMAT_UINT8);
  // 64 points in 128 x 128 pixels make cells of 16, eight by eight. The texture ends at 60 rather
  // than 64 because the window of a sample at 64 reads from pixel 62 on, and the edge would give
  // the flat cells a response.
  image.generate([&](int x, int y) { return x < 60 ? image.at(x, y) : 0; });
  FeatureList list(env, 128);
  const auto countOf = [&](const vtl_Image& source, int flag) {
    EXPECT_OK(vtl_FeatTrackerFeatPntList_calc(&list, &source, 64, 7, flag, kOneQ15, 4, nullptr));
    return list.count;
  };
  // Four textured columns of eight cells give 32 points. With the flag set, divisions bring the
  // count up to the 64 wanted.
  EXPECT_EQ(countOf(image, 0), 32);
  EXPECT_EQ(countOf(image, 1), 64);
  // Finding no points is a success with an empty list, be it for a flat image or for a textured
  // one just 23 rows high.
  EXPECT_EQ(countOf(TestImage(128, 128, VTL_FORMAT_UINT8), 1), 0);
  EXPECT_EQ(countOf(randomImage(128, 23, VTL_FORMAT_UINT8), 1), 0);
}

// A destination that meets its source anywhere gets the result of a separate one.
TEST(LocalContrast, ReadsACopyOfASourceThatTheDestinationMeets) {
  constexpr int kWidth = 30, kHeight = 20;
  // The extra rows leave room for the widest case: a destination that starts at row 4 and takes
  // every second row ends at row 4 + 19 * 2 = 42 of 44.
  const TestImage sheet = randomImage(kWidth, 2 * kHeight + 4, VTL_FORMAT_UINT8, 0, 8);
  TestImage src(kWidth, kHeight, VTL_FORMAT_UINT8), separate = src;
  src.generate([&](int x, int y) { return sheet.at(x, y + 2); });
  ASSERT_OK(vtl_ImageUint8_calcLocalY(&separate, &src));
  TestHeap heap;
  for (const int first : {0, 2, 4}) {
    for (const int pitchRows : {1, 2}) {
      TestImage buffer = sheet;
      vtl_Image from = buffer, to = buffer;
      from.height = to.height = kHeight;
      // The source is rows 2 to 21 of the buffer. A destination from row 0, 2 or 4 starts ahead of
      // it, on it or behind it, and as the filter reads two rows up and down, direct writing would
      // spoil rows still to be read.
      from.plane0 += 2 * from.pitch0;
      from.env = heap.env();
      to.plane0 += first * to.pitch0;
      to.pitch0 *= pitchRows;
      ASSERT_OK(vtl_ImageUint8_calcLocalY(&to, &from));
      EXPECT_TRUE(matches(to, [&](int x, int y) { return separate.at(x, y); })) << first << ", " << pitchRows;
    }
  }
}

TEST(LocalContrast, IsTheDifferenceFromTheMeanAround) {
  for (const auto& size : {std::array{1, 1}, {4, 7}, {5, 5}, {43, 9}}) {
    const TestImage src = randomImage(size[0], size[1], VTL_FORMAT_UINT8);
    const TestImage out = runEveryWay(
        [](const Runtime&, vtl_Image* to, const vtl_Image* from) { return vtl_ImageUint8_calcLocalY(to, from); }, src,
        InPlace::kYes);
    EXPECT_TRUE(matches(out, [&](int x, int y) {
      int sum = 0, count = 0;
      for (int i = 0; i < 25; ++i) {
        const int u = x - 2 + i % 5, v = y - 2 + i / 5;
        if (contains(src, u, v, 1, 1)) sum += src.at(u, v), ++count;
      }
      // A full window multiplies by 2621 / 65536, slightly less than 1 / 25, while a clipped one
      // divides exactly. On a flat 255 the inner mean is 6375 * 2621 >> 16 = 254 and the result
      // 129, but near the border it is 128.
      return saturate<uint8_t>(128 + src.at(x, y) - (count == 25 ? sum * 2621 >> 16 : sum / count));
    }));
  }
}

}  // namespace
}  // namespace vtl::test
