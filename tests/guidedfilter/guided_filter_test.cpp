#include "vantil/guidedfilter/guided_filter.h"

#include <random>

#include "base/try.h"
#include "guidedfilter/model.h"
#include "support/burst.h"
#include "support/operation_harness.h"

namespace vtl::test {
namespace {

struct Filter : vtl_GuidedFilter {
  explicit Filter(vtl_Env* heap) { vtl_construct_GuidedFilter(this, heap); }
  Filter(vtl_Env* heap, const vtl_Image& image, uint32_t shrink = 2) : Filter(heap) { EXPECT_OK(init(image, shrink)); }
  ~Filter() { vtl_destruct_GuidedFilter(this); }

  vtl_Status init(const vtl_Image& image, uint32_t shrink) {
    const vtl_GuidedFilterParam wanted = {1, shrink};
    return vtl_GuidedFilter_init(this, image.width, image.height, &wanted);
  }
};

using Execute = std::function<vtl_Status(vtl_GuidedFilter*, vtl_Image* dst, vtl_Image* src)>;

/// Out of place it hands over a copy of the source, which the two-step filters may write.
TestImage filtered(const TestImage& src, int shrink, const Execute& execute) {
  return runEveryWay(
      [&](const Runtime& on, vtl_Image* out, const vtl_Image* in) {
        Filter filter(on.env);
        VTL_TRY(filter.init(src, shrink));
        VTL_TRY(vtl_GuidedFilter_setPel(&filter, on.queue));
        TestImage copy(*in, 1);
        return out == in ? execute(&filter, nullptr, out) : execute(&filter, out, &copy);
      },
      src, InPlace::kYes);
}

Execute plain(int window, float eps) {
  return [=](auto gf, auto dst, auto src) { return vtl_GuidedFilter_execute(gf, dst, src, window, eps); };
}

/// Edges, noise, and stretches clipped to black and white.
TestImage photo(int width, int height) {
  const TestImage image = photograph(width, height, {}, {}, 4);
  return TestImage(image, 0).generate([&](int x, int y) { return saturate<uint8_t>(3 * image.at(x, y) - 256); });
}

class GuidedFilter : public HeapTest {};

TEST_F(GuidedFilter, EqualsTheModelAtEverySizeAndShrink) {
  const struct {
    int width, height, window;
  } cases[] = {{80, 72, 41}, {81, 23, 21}, {70, 22, 5},  {39, 21, 13},
               {5, 24, 41},  {1082, 9, 9}, {1025, 6, 3}, {60, 56, 101}};
  for (const auto& c : cases) {
    for (const int shrink : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "shrink " << shrink << ", window " << c.window);
      const TestImage src = photo(c.width, c.height);
      const Model model(gridOf(src), shrink);
      EXPECT_TRUE(matches(filtered(src, shrink, plain(c.window, 300)), model.apply(model.fitLines(c.window, 300.0f))));
    }
  }
}

TEST_F(GuidedFilter, AMapScalesEpsilonAtEachPoint) {
  const TestImage src = photo(88, 40);
  for (const int shrink : {0, 1, 2}) {
    const TestImage map = randomImage(88 >> shrink, 40 >> shrink, VTL_FORMAT_UINT8, 3);
    const Model model(gridOf(src), shrink);
    const auto epsilon = [&](int x, int y) { return std::fma(70.0f / 32, static_cast<float>(map.at(x, y)), 1e-12f); };
    const TestImage dst = filtered(src, shrink, [&](auto gf, auto out, auto in) {
      return vtl_GuidedFilter_execute_with_epsilon_map(gf, out, in, &map, 17, 70);
    });
    EXPECT_TRUE(matches(dst, model.apply(model.fitLines(17, epsilon))));
  }
}

TEST_F(GuidedFilter, AMapOfAnySizeCoversTheImageAndIsReleased) {
  TestImage src = photo(128, 32), dst(src), map(16, 16, VTL_FORMAT_UINT8);
  map.generate([](int x, int) { return x < 8 ? 0 : 32; });
  const TestImage everywhere = filtered(src, 2, plain(9, 500));
  src.generate([&](int x, int y) { return x < 48 ? (x + y) % 2 * 99 : src.at(x, y); });
  Filter filter(env, src);
  const uint32_t used = heap.used();
  ASSERT_OK(vtl_GuidedFilter_execute_with_epsilon_map(&filter, &dst, &src, &map, 9, 500));
  EXPECT_EQ(heap.used(), used);
  EXPECT_TRUE(matches(dst, [&](int x, int y) {
    return x < 40 ? src.at(x, y) : x >= 80 ? everywhere.at(x, y) : dst.at(x, y);
  }));
}

TEST_F(GuidedFilter, TheVariantsEqualTheModel) {
  const TestImage src = photo(77, 38);
  for (const int shrink : {0, 1, 2}) {
    SCOPED_TRACE(shrink);
    Model model(gridOf(src), shrink), lite = model;
    EXPECT_TRUE(matches(
        filtered(src, shrink,
                 [](auto gf, auto out, auto in) { return vtl_GuidedFilter_execute_square(gf, out, in, 13, 200); }),
        model.apply(model.fitSquares(13, 200))));

    model.smoothGuide(model.fitLines(21, 90.0f));
    const TestImage twoSteps = filtered(src, shrink, [](auto gf, auto out, auto in) {
      return vtl_GuidedFilter_execute_two_step(gf, out, in, 21, 90, 40);
    });
    EXPECT_TRUE(matches(twoSteps, model.apply(model.fitLines(21, 40.0f))));

    TestImage guide(src), dst(src), other(1, 1, VTL_FORMAT_UINT8);
    Filter filter(env, src, shrink);
    ASSERT_OK(vtl_GuidedFilter_execute_first_step(&filter, &dst, &guide, 21, 90));
    EXPECT_TRUE(samePixels(dst, src));
    EXPECT_TRUE(matches(guide, model.guide));
    ASSERT_OK(vtl_GuidedFilter_execute_second_step(&filter, &other, &other, 21, 40));
    EXPECT_TRUE(samePixels(dst, twoSteps));

    if (shrink == 0) continue;
    lite.smoothGuide(lite.fitBlocks(90));
    EXPECT_TRUE(matches(filtered(src, shrink,
                                 [](auto gf, auto out, auto in) {
                                   return vtl_GuidedFilter_execute_two_step_lite(gf, out, in, 21, 90, 40);
                                 }),
                        lite.apply(lite.fitLines(21, 40.0f))));
  }
}

TEST_F(GuidedFilter, KeepsAStepEdgeWhileTheNoiseFalls) {
  const auto clean = [](int x) { return x < 64 ? 60 : 190; };
  std::mt19937 random(1);
  TestImage src(128, 64, VTL_FORMAT_UINT8);
  src.generate([&](int x, int) { return clean(x) + static_cast<int>(random() % 13) - 6; });
  const auto squaredError = [&](const TestImage& image, int left, int right) {
    double sum = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = left; x < right; ++x) sum += std::pow(image.at(x, y) - clean(x), 2);
    }
    return sum;
  };
  const TestImage sharp = filtered(src, 0, plain(21, 200));
  EXPECT_LT(squaredError(sharp, 0, 128), squaredError(src, 0, 128) / 10);
  EXPECT_LT(squaredError(sharp, 62, 66), squaredError(src, 62, 66) / 4);
  // On a shrunk grid the edge is as wide as a block, where a box blur of this window would spread it over 20 pixels.
  const TestImage shrunk = filtered(src, 2, plain(41, 200));
  EXPECT_LT(squaredError(shrunk, 0, 62), squaredError(src, 0, 62) / 10);
  EXPECT_LT(squaredError(shrunk, 66, 128), squaredError(src, 66, 128) / 10);
}

TEST_F(GuidedFilter, AFlatImageStaysFlatWhateverRoundingDoesToItsVariance) {
  for (const int shrink : {0, 1, 2}) {
    TestImage image(68, 28, VTL_FORMAT_UINT8);
    Filter filter(env, image, shrink);
    for (int grey = 255; grey >= 0; grey -= 15) {
      for (const float eps : {1e-3f, 0.01f, 0.125f, 4.0f}) {
        image.generate([&](int, int) { return grey; });
        ASSERT_OK(vtl_GuidedFilter_execute(&filter, nullptr, &image, 41, eps));
        ASSERT_TRUE(matches(
            image, [&](int, int) { return grey; }, 1))
            << "epsilon " << eps;
      }
    }
  }
}

TEST_F(GuidedFilter, AnyEpsilonIsSafe) {
  const TestImage src = photo(68, 12);
  for (const float eps : {-50.0f, NAN, INFINITY, -INFINITY}) filtered(src, 1, plain(9, eps));
}

TEST_F(GuidedFilter, GivesTheSameBytesOnAnyNumberOfWorkers) {
  TestImage src(640, 480, VTL_FORMAT_YVU420_SEMIPLANAR);
  src.randomize();
  const TestImage map = randomImage(100, 75, VTL_FORMAT_UINT8);
  const auto on = [&](int workers) {
    TestQueue queue(env, workers);
    TestImage image(src);
    Filter filter(env, image);
    EXPECT_OK(vtl_GuidedFilter_setPel(&filter, queue.get()));
    EXPECT_OK(vtl_GuidedFilter_execute_with_epsilon_map(&filter, &image, &image, &map, 41, 3000));
    return image;
  };
  const TestImage alone = on(0);
  EXPECT_TRUE(matches(alone, gridOf(src, 1), 0, 1)) << "chroma";
  for (const int workers : {1, 3, 8}) EXPECT_TRUE(samePixels(on(workers), alone)) << workers;
}

TEST_F(GuidedFilter, ARectangleIsFilteredAsAnImageOfItsOwn) {
  TestImage src = photo(66, 48), dst(66, 48, VTL_FORMAT_UINT8);
  Filter filter(env, src);
  const vtl_Rect rect = {9, 6, 70, 37};
  ASSERT_OK(vtl_GuidedFilter_setRect(&filter, &rect));
  EXPECT_EQ(edgesOf(filter.rect), edgesOf({8, 4, 66, 40}));
  const Model model(Grid(58, 36, [&](int x, int y) { return src.at(x + 8, y + 4); }), 2);
  const auto expectInside = [&](const Grid& inside) {
    EXPECT_TRUE(
        matches(dst, [&](int x, int y) { return inside.has(x - 8, y - 4) ? inside(x - 8, y - 4) : TestImage::kFill; }));
  };

  ASSERT_OK(vtl_GuidedFilter_execute(&filter, &dst, &src, 25, 300));
  expectInside(model.apply(model.fitLines(25, 300.0f)));
  ASSERT_OK(vtl_GuidedFilter_execute_square(&filter, &dst, &src, 25, 300));
  expectInside(model.apply(model.fitSquares(25, 300)));
  ASSERT_OK(vtl_GuidedFilter_execute(&filter, &dst, &src, 1, 300));
  expectInside(model.guide);
}

TEST_F(GuidedFilter, WithoutStrengthItCopies) {
  const TestImage src = photo(24, 24);
  const Execute copies[] = {
      plain(41, 1e-12f),
      plain(41, -1e-12f),
      plain(0, 100),
      [&](auto gf, auto out, auto in) { return vtl_GuidedFilter_execute_with_epsilon_map(gf, out, in, &src, 9, 0); },
      [](auto gf, auto out, auto in) { return vtl_GuidedFilter_execute_two_step(gf, out, in, 9, 100, 0); },
      [](auto gf, auto out, auto in) { return vtl_GuidedFilter_execute_first_step(gf, out, in, 9, 0); },
  };
  for (const Execute& copy : copies) EXPECT_TRUE(samePixels(filtered(src, 2, copy), src));
}

// A map without a plane of its format is refused whatever the call would do, also where it would only copy.
TEST_F(GuidedFilter, AMapWithoutAPlaneIsRefusedBeforeAnythingIsWritten) {
  const TestImage src = photo(24, 24);
  const struct {
    int window;
    float eps;
  } calls[] = {{8, 0}, {1, 100}, {0, 0}, {9, 100}};
  for (const vtl_ImageFormat format : {VTL_FORMAT_UINT8, VTL_FORMAT_YUV420_SEMIPLANAR}) {
    const TestImage whole = randomImage(16, 16, format);
    for (int missing = 0; missing < planeCount(whole); ++missing) {
      vtl_Image map = whole;
      (missing == 0 ? map.plane0 : map.plane1) = nullptr;
      for (const auto& call : calls) {
        SCOPED_TRACE(testing::Message() << "format " << format << ", plane " << missing << ", window " << call.window
                                        << ", eps " << call.eps);
        TestImage dst(24, 24, VTL_FORMAT_UINT8), guide(src);
        Filter filter(env, src, 2);
        EXPECT_EQ(vtl_GuidedFilter_execute_with_epsilon_map(&filter, &dst, &guide, &map, call.window, call.eps),
                  VTL_STATUS_BAD_ARGUMENT);
        EXPECT_TRUE(matches(dst, [](int, int) { return TestImage::kFill; }));
        EXPECT_TRUE(samePixels(guide, src));
      }
    }
  }
}

TEST_F(GuidedFilter, Refusals) {
  TestImage image = photo(64, 64), small(60, 64, VTL_FORMAT_UINT8), rgb(64, 64, VTL_FORMAT_RGB888);
  const TestImage before(image);
  Filter filter(env, image);
  EXPECT_EQ(vtl_GuidedFilter_execute_second_step(&filter, &image, &image, 9, 1), VTL_STATUS_UNSUPPORTED);
  EXPECT_EQ(plain(102, 1)(&filter, nullptr, &image), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(plain(9, 1)(&filter, &image, nullptr), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(plain(9, 1)(nullptr, nullptr, &image), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(plain(9, 1)(&filter, &small, &image), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(plain(9, 1)(&filter, nullptr, &rgb), VTL_STATUS_UNSUPPORTED);
  EXPECT_EQ(vtl_GuidedFilter_execute_with_epsilon_map(&filter, nullptr, &image, nullptr, 9, 1),
            VTL_STATUS_BAD_ARGUMENT);

  for (const vtl_Rect rect :
       {vtl_Rect{0, 0, 64, 4}, {0, 0, 64, 16}, {-4, 0, 64, 64}, {32, 0, 8, 64}, {INT32_MIN, 0, INT32_MAX, 64}}) {
    ASSERT_OK(vtl_GuidedFilter_setRect(&filter, &rect));
    EXPECT_EQ(plain(rect.bottom == 4 ? 3 : 41, 1)(&filter, nullptr, &image), VTL_STATUS_BAD_ARGUMENT);
  }
  ASSERT_OK(vtl_GuidedFilter_setRect(&filter, nullptr));
  EXPECT_EQ(plain(0, 0)(&filter, nullptr, &image), VTL_STATUS_BAD_ARGUMENT);

  ASSERT_OK(filter.init(image, 3));
  EXPECT_EQ(plain(9, 1)(&filter, nullptr, &image), VTL_STATUS_UNSUPPORTED);
  ASSERT_OK(filter.init(image, 0));
  EXPECT_EQ(vtl_GuidedFilter_execute_two_step_lite(&filter, nullptr, &image, 0, 0, 0), VTL_STATUS_UNSUPPORTED);
  EXPECT_TRUE(samePixels(image, before));
}

/// The bytes of a filter, to compare.
std::vector<uint8_t> bytesOf(const vtl_GuidedFilter& gf) {
  const auto* first = reinterpret_cast<const uint8_t*>(&gf);
  return {first, first + sizeof(gf)};
}

// A refused call leaves every byte of the filter as it was, its views among them, so that a second step after it works
// on the images of the first and gives the bytes that it gives without the refused call.
TEST_F(GuidedFilter, ARefusalLeavesTheFilterAsItWas) {
  const TestImage src = photo(64, 48), narrower = photo(62, 48), rgb(64, 48, VTL_FORMAT_RGB565);
  const TestImage map = randomImage(16, 16, VTL_FORMAT_UINT8), guidePixels(src);
  vtl_Image withoutPlane = map, ofNoFormat = {16, 16, VTL_FORMAT_NONE, 1, map.plane0}, overlapping = guidePixels;
  withoutPlane.plane0 = nullptr;
  overlapping.pitch0 = 1;  // rows that a square's sums do not take
  const struct {
    const char* name;
    uint32_t shrink;
    vtl_Status status;
    std::function<vtl_Status(vtl_GuidedFilter*, vtl_Image* dst, vtl_Image* src)> run;
  } refusals[] = {
      {"a narrower destination", 1, VTL_STATUS_BAD_ARGUMENT,
       [&](auto gf, auto, auto in) {
         TestImage out(narrower);
         return vtl_GuidedFilter_execute(gf, &out, in, 9, 100);
       }},
      {"a narrower source", 1, VTL_STATUS_BAD_ARGUMENT,
       [&](auto gf, auto, auto) {
         TestImage in(narrower);
         return vtl_GuidedFilter_execute_two_step_lite(gf, nullptr, &in, 9, 50, 100);
       }},
      {"a first step into a narrower destination", 1, VTL_STATUS_BAD_ARGUMENT,
       [&](auto gf, auto, auto in) {
         TestImage out(narrower);
         return vtl_GuidedFilter_execute_first_step(gf, &out, in, 9, 50);
       }},
      {"a destination without luma", 1, VTL_STATUS_UNSUPPORTED,
       [&](auto gf, auto, auto in) {
         TestImage out(rgb);
         return vtl_GuidedFilter_execute_square(gf, &out, in, 9, 100);
       }},
      {"a map without its plane", 1, VTL_STATUS_BAD_ARGUMENT,
       [&](auto gf, auto dst, auto in) {
         return vtl_GuidedFilter_execute_with_epsilon_map(gf, dst, in, &withoutPlane, 9, 100);
       }},
      {"a map that cannot be resized", 1, VTL_STATUS_UNSUPPORTED,
       [&](auto gf, auto dst, auto in) {
         return vtl_GuidedFilter_execute_with_epsilon_map(gf, dst, in, &ofNoFormat, 9, 100);
       }},
      {"a square of a guide whose rows overlap", 0, VTL_STATUS_BAD_ARGUMENT,
       [&](auto gf, auto dst, auto) { return vtl_GuidedFilter_execute_square(gf, dst, &overlapping, 9, 100); }},
      // Without shrinking, the smoothed guide would be written over those rows.
      {"a first step over a guide whose rows overlap", 0, VTL_STATUS_BAD_ARGUMENT,
       [&](auto gf, auto dst, auto) { return vtl_GuidedFilter_execute_first_step(gf, dst, &overlapping, 9, 50); }},
      {"two steps over a guide whose rows overlap", 0, VTL_STATUS_BAD_ARGUMENT,
       [&](auto gf, auto dst, auto) { return vtl_GuidedFilter_execute_two_step(gf, dst, &overlapping, 9, 50, 100); }},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    const auto firstStep = [&](Filter& filter, TestImage& dst, TestImage& guide) {
      return vtl_GuidedFilter_execute_first_step(&filter, &dst, &guide, 9, 50);
    };
    Filter fresh(env, src, refusal.shrink), filter(env, src, refusal.shrink);
    TestImage expected(64, 48, VTL_FORMAT_UINT8), expectedGuide(src), dst(expected), guide(src);
    ASSERT_OK(firstStep(fresh, expected, expectedGuide));
    ASSERT_OK(vtl_GuidedFilter_execute_second_step(&fresh, &expected, &expectedGuide, 9, 100));

    ASSERT_OK(firstStep(filter, dst, guide));
    const std::vector<uint8_t> before = bytesOf(filter);
    TestImage other(64, 48, VTL_FORMAT_UINT8), otherGuide(src);
    EXPECT_EQ(refusal.run(&filter, &other, &otherGuide), refusal.status);
    EXPECT_EQ(bytesOf(filter), before);
    EXPECT_TRUE(matches(other, [](int, int) { return TestImage::kFill; }));
    EXPECT_TRUE(samePixels(otherGuide, src));
    EXPECT_TRUE(samePixels(guidePixels, src));
    EXPECT_OK(vtl_GuidedFilter_execute_second_step(&filter, &dst, &guide, 9, 100));
    EXPECT_TRUE(samePixels(dst, expected));
    EXPECT_TRUE(samePixels(guide, expectedGuide));
  }
}

TEST_F(GuidedFilter, TheBufferSizeCountsItsImages) {
  vtl_GuidedFilterParam param;
  ASSERT_OK(vtl_GuidedFilterParam_setDefault(&param));
  const auto size = [&](int width, int height) {
    return vtl_GuidedFilter_getBufferSize(width, height, VTL_FORMAT_NONE, &param);
  };
  const uint32_t withMap = size(1086, 480), points = 272 * 120;
  param.useEpsilonMap = 0;
  EXPECT_EQ(size(1086, 480), 31 * points + 2 * 272);
  EXPECT_EQ(withMap - size(1086, 480), points + vtl_ImageProc2_getBufferSize(1086, 480, VTL_IMAGEPROC2_RESIZE));

  Filter filter(env);
  ASSERT_OK(vtl_GuidedFilter_init(&filter, 1086, 480, &param));
  EXPECT_NEAR(heap.used(), size(1086, 480), 1024);  // the heap's own share of each block
  ASSERT_OK(vtl_GuidedFilter_recycle(&filter));
  EXPECT_EQ(heap.used(), 0u);

  param.numShrink = 0;
  EXPECT_EQ(size(100, 100), 27u * 100 * 100 + 2 * 100);
  EXPECT_EQ(size(65536, 65536), UINT32_MAX);
  EXPECT_EQ(vtl_GuidedFilter_init(&filter, 65536, 65536, &param), VTL_STATUS_OUT_OF_MEMORY);
}

// A grid side that an int cannot hold is more than 32 bits can count, whatever the other side.
TEST_F(GuidedFilter, TheBufferSizeOfAGridTooLargeForAnIntIsTooLarge) {
  for (const uint32_t map : {0u, 1u}) {
    const vtl_GuidedFilterParam param = {map, 0};
    for (const int32_t side : {1, 2, 4, 8}) {
      SCOPED_TRACE(testing::Message() << "map " << map << ", side " << side);
      EXPECT_EQ(vtl_GuidedFilter_getBufferSize(side, INT32_MAX, VTL_FORMAT_UINT8, &param), UINT32_MAX);
      EXPECT_EQ(vtl_GuidedFilter_getBufferSize(INT32_MAX, side, VTL_FORMAT_UINT8, &param), UINT32_MAX);
    }
  }
}

// Init takes any shrink; above 2, a call can only copy, where the image is as large as a grid block.
TEST_F(GuidedFilter, AShrinkAboveTwoOnlyCopies) {
  const TestImage src = photo(64, 64);
  for (const uint32_t shrink : {3u, 6u}) {
    SCOPED_TRACE(testing::Message() << "shrink " << shrink);
    Filter filter(env, src, shrink);
    TestImage dst(64, 64, VTL_FORMAT_UINT8);
    EXPECT_EQ(plain(9, 100)(&filter, &dst, const_cast<TestImage*>(&src)), VTL_STATUS_UNSUPPORTED);
    EXPECT_TRUE(matches(dst, [](int, int) { return TestImage::kFill; }));
    ASSERT_OK(plain(1, 100)(&filter, &dst, const_cast<TestImage*>(&src)));
    EXPECT_TRUE(samePixels(dst, src));
  }
}

// The output is written row by row from the source, so only the source itself can take it; also when it only copies.
TEST_F(GuidedFilter, RefusesLumasThatShareBytesOtherThanInPlace) {
  for (const int window : {1, 9}) {
    expectOverlapsRefused(
        [window](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
          Filter filter(on.env);
          VTL_TRY(filter.init(*src, 2));
          VTL_TRY(vtl_GuidedFilter_setPel(&filter, on.queue));
          vtl_Image from = *src;
          return vtl_GuidedFilter_execute(&filter, dst, &from, window, 400);
        },
        64, 32, VTL_FORMAT_YUV420_SEMIPLANAR);
  }
}

// Rows that go upward, with a negative pitch, hold the image turned upside down, at every shrink.
TEST_F(GuidedFilter, TakesRowsThatGoUpward) {
  const TestImage src = photo(40, 24);
  const auto upsideDown = [](const TestImage& image) {
    return TestImage(image, 0).generate([&](int x, int y) { return image.at(x, image.height - 1 - y); });
  };
  const auto upward = [](const vtl_Image& image) {
    vtl_Image view = image;
    view.plane0 += int64_t{image.pitch0} * (image.height - 1);
    view.pitch0 = -image.pitch0;
    return view;
  };
  TestImage turned = upsideDown(src);
  for (const int shrink : {0, 1, 2}) {
    for (const int window : {1, 9}) {
      SCOPED_TRACE(testing::Message() << "shrink " << shrink << ", window " << window);
      Filter filter(env, src, shrink);
      TestImage wanted(40, 24, VTL_FORMAT_UINT8), dst(wanted);
      ASSERT_OK(vtl_GuidedFilter_execute(&filter, &wanted, &turned, window, 100));
      vtl_Image to = upward(dst), from = upward(src);
      ASSERT_OK(vtl_GuidedFilter_execute(&filter, &to, &from, window, 100));
      EXPECT_TRUE(samePixels(upsideDown(dst), wanted));
    }
  }
}

}  // namespace
}  // namespace vtl::test
