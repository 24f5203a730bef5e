/*
 * Checks views, which are headers that point into a parent's planes, and copies between images.
 * The view tests compare pointers, pitches and sizes with values worked out by hand, then ask
 * which status a missing plane or a bad rectangle brings. The copy tests write to destinations
 * that own their pixels and are remade to fit, and to ones of a fixed size that refuse a mismatch.
 * After a refused copy they look at the destination again, which has to be as it was.
 */
#include "vantil/image/view.h"

#include "image/scoped_image.h"
#include "support/test_heap.h"
#include "support/test_image.h"

namespace vtl::test {
namespace {

using Copy = HeapTest;

TEST(View, StartsAtTheRightByteOfEveryPlane) {
  const struct {
    vtl_ImageFormat format;
    // YUYV has two pixels in four bytes, so the unit starts at 7 / 2 * 4 = 12. The packed mosaic
    // has four in five bytes, so pixel 7 belongs to the unit at byte 5. Chroma values left out are
    // zero and unused, as those formats have one plane.
    int column, chromaColumn, chromaRow;  // of the unit that holds pixel (7, 5), in bytes and rows
  } cases[] = {
      {VTL_FORMAT_RGB161616, 42},
      {VTL_FORMAT_BAYER10_M8L2PACKED_BGGR, 5},
      {VTL_FORMAT_YUV422_YUYV, 12},
      {VTL_FORMAT_YUV422_PLANAR, 7, 3, 5},
      {VTL_FORMAT_YUV422_SEMIPLANAR, 7, 6, 5},
      {VTL_FORMAT_YUV420_PLANAR, 7, 3, 2},
      {VTL_FORMAT_YVU420_SEMIPLANAR, 7, 6, 2},
      {VTL_FORMAT_YUV444_PLANAR, 7, 7, 5},
  };
  for (const auto& c : cases) {
    const TestImage parent(12, 9, c.format, 1);
    vtl_Image view = {};
    ASSERT_OK(vtl_Image_initSubImage(&view, &parent, 7, 5, 5, 3));
    EXPECT_EQ(view.plane0, &parent.at(c.column, 5)) << c.format;
    for (int i = 1; i < planeCount(parent); ++i) {
      // The second row is compared, so that a view with the right start but a wrong pitch fails
      // too.
      EXPECT_EQ(plane<uint8_t>(view, i).row(1), &parent.at(c.chromaColumn, c.chromaRow + 1, i)) << c.format;
    }
  }
}

TEST(View, OfOnePlane) {
  const TestImage planar(12, 9, VTL_FORMAT_YUV422_PLANAR, 1), semiplanar(12, 9, VTL_FORMAT_YVU420_SEMIPLANAR, 1);
  const auto viewOf = [](auto init, const vtl_Image& parent) {
    vtl_Image view = {};
    EXPECT_OK(init(&view, &parent, 7, 5, 5, 3));
    return std::tuple(view.plane0, view.pitch0, view.width, view.height, static_cast<int>(view.format));
  };
  EXPECT_EQ(viewOf(vtl_Image_initSubImageY, planar), std::tuple(&planar.at(7, 5), planar.pitch0, 5, 3, 57));
  // Start and size are each halved and rounded down: column 7 gives 3 and width 5 gives 2. 4:2:2
  // keeps all three rows.
  EXPECT_EQ(viewOf(vtl_Image_initSubImageU, planar), std::tuple(&planar.at(3, 5, 1), planar.pitch1, 2, 3, 57));
  EXPECT_EQ(viewOf(vtl_Image_initSubImageV, planar), std::tuple(&planar.at(3, 5, 2), planar.pitch2, 2, 3, 57));
  // 4:2:0 halves the rows as well, 5 to 2 and 3 to 1. Pair 3 of the shared chroma plane begins at
  // byte 6.
  EXPECT_EQ(viewOf(vtl_Image_initSubImageUV, semiplanar),
            std::tuple(&semiplanar.at(6, 2, 1), semiplanar.pitch1, 2, 1, 64));
}

TEST(View, OfOnePlaneNeedsThatPlaneAndTheFirst) {
  const TestImage planar(12, 9, VTL_FORMAT_YUV420_PLANAR), semiplanar(12, 9, VTL_FORMAT_YUV420_SEMIPLANAR);
  using Init = decltype(&vtl_Image_initSubImage);
  const auto statusOf = [](Init init, const vtl_Image& parent, int nulled) {
    // Only this copy of the header loses a plane, so the parent is whole for the next case.
    vtl_Image withoutPlane = parent, view = {};
    *std::array{&withoutPlane.plane0, &withoutPlane.plane1, &withoutPlane.plane2}[nulled] = nullptr;
    return init(&view, &withoutPlane, 2, 2, 6, 4);
  };
  for (const int nulled : {0, 1, 2}) {
    SCOPED_TRACE(testing::Message() << "plane " << nulled << " null");
    EXPECT_EQ(statusOf(vtl_Image_initSubImage, planar, nulled), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(statusOf(vtl_Image_initSubImageY, planar, nulled), nulled == 0 ? VTL_STATUS_BAD_ARGUMENT : VTL_STATUS_OK);
    // The U view needs planes 0 and 1, the V view 0 and 2. A plane that such a view leaves out may
    // be null, whereas the view of the full image needs all three.
    EXPECT_EQ(statusOf(vtl_Image_initSubImageU, planar, nulled), nulled == 2 ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(statusOf(vtl_Image_initSubImageV, planar, nulled), nulled == 1 ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT);
    // A semiplanar image has no third plane, so there is nothing more to take away.
    if (nulled == 2) continue;
    EXPECT_EQ(statusOf(vtl_Image_initSubImageY, semiplanar, nulled), nulled ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(statusOf(vtl_Image_initSubImageUV, semiplanar, nulled), VTL_STATUS_BAD_ARGUMENT);
  }
}

TEST(View, ChecksTheRectangleBeforeTheFormat) {
  const TestImage rgb(8, 8, VTL_FORMAT_RGB888);
  vtl_Image view = {};
  // An empty rectangle may lie on the far edge, at column 8 of 8.
  EXPECT_OK(vtl_Image_initSubImage(&view, &rgb, 8, 0, 0, 8));
  EXPECT_EQ(vtl_Image_initSubImage(&view, &rgb, INT32_MAX, 0, 2, 2), VTL_STATUS_BAD_ARGUMENT);
  // Column 1 plus width 8 passes the edge, and that is reported before the lack of a luma plane,
  // which the same call inside the bounds brings out next.
  EXPECT_EQ(vtl_Image_initSubImageY(&view, &rgb, 1, 0, 8, 8), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_Image_initSubImageY(&view, &rgb, 0, 0, 8, 8), VTL_STATUS_UNSUPPORTED);
  EXPECT_EQ(vtl_Image_initSubImageUV(&view, &rgb, 0, 0, 8, 8), VTL_STATUS_UNSUPPORTED);
}

TEST(View, OfWordsKeepsRowsOnWholeWords) {
  uint16_t words[2][4] = {};
  // Nine bytes are enough for a row of four words, but they would put the second row at an odd
  // offset, in the middle of a word.
  vtl_Image parent = {.width = 4,
                      .height = 2,
                      .format = VTL_FORMAT_UINT16,
                      .external = 1,
                      .plane0 = reinterpret_cast<uint8_t*>(words),
                      .pitch0 = 9};
  vtl_Image view = {};
  EXPECT_EQ(vtl_Image_initSubImage(&view, &parent, 0, 0, 2, 2), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(view.plane0, nullptr);
  parent.pitch0 = 8;
  EXPECT_OK(vtl_Image_initSubImage(&view, &parent, 2, 0, 2, 2));
  EXPECT_EQ(view.plane0, reinterpret_cast<uint8_t*>(&words[0][2]));
}

TEST_F(Copy, EveryFormatThroughAnOwnedImage) {
  // One destination serves all formats, so each copy has to remake it for another layout.
  ScopedImage owned(env);
  for (vtl_ImageFormat format = 1; format < VTL_FORMAT_COUNT; ++format) {
    const TestImage source = randomImage(5, 3, format, 1);
    // With 5 by 3 pixels the halved chroma planes do not divide evenly. `narrower` is not remade
    // to fit as `owned` is, so one missing column is enough for a refusal.
    TestImage back(5, 3, format, 4), narrower(4, 3, format);
    ASSERT_OK(vtl_Image_copy(&owned, &source));
    ASSERT_OK(vtl_Image_copy(&back, &owned));
    EXPECT_TRUE(samePixels(back, source));
    EXPECT_EQ(vtl_Image_copy(&narrower, &source), VTL_STATUS_BAD_ARGUMENT);
  }
}

TEST_F(Copy, RowsThatOverlapAreNoImage) {
  for (const vtl_ImageFormat format : {VTL_FORMAT_UINT8, VTL_FORMAT_YUV420_SEMIPLANAR, VTL_FORMAT_RGB888}) {
    for (int index = 0; index < layoutOf(format).planeCount(); ++index) {
      SCOPED_TRACE(testing::Message() << formatInfo(format).name << ", plane " << index << " a byte short");
      const TestImage source = randomImage(6, 4, format);
      TestImage target(6, 4, format);
      const TestImage before = target;
      // Both are headers over the pixels of `source` and `target`, so a spoiled pitch leaves those
      // images whole.
      vtl_Image from = source, to = target;
      // Two pitches are enough because these formats have at most two planes; a format with three
      // would index past the array.
      for (vtl_Image* image : {&from, &to}) *std::array{&image->pitch0, &image->pitch1}[index] -= 1;
      ScopedImage owned(env);
      EXPECT_EQ(vtl_Image_copy(&owned, &from), VTL_STATUS_BAD_ARGUMENT);
      EXPECT_EQ(owned.plane0, nullptr);
      EXPECT_EQ(vtl_Image_copy(&to, &source), VTL_STATUS_BAD_ARGUMENT);
      EXPECT_TRUE(samePixels(target, before));
    }
  }
}

TEST_F(Copy, AnOwnedDestinationWhoseBlockHoldsTheSourceIsRefusedAsItWas) {
  // Making the destination the source's size would release the block that the source is read from.
  ScopedImage owned(env);
  ASSERT_OK(vtl_Image_init(&owned, 8, 8, nullptr, VTL_FORMAT_UINT8));
  // Counts on a pitch of 8, so that pixel (x, y) holds 8 * y + x, as the last check expects.
  for (int i = 0; i < 64; ++i) owned.plane0[i] = static_cast<uint8_t>(i);
  // One view lies inside the block, the other takes full rows from row 1 on. Neither is 8 by 8, so
  // a copy would have to resize the destination.
  for (const vtl_Rect rect : {vtl_Rect{2, 2, 6, 6}, {0, 1, 8, 8}}) {
    vtl_Image view = {};
    ASSERT_OK(
        vtl_Image_initSubImage(&view, &owned, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
    const vtl_Image before = owned;
    EXPECT_EQ(vtl_Image_copy(&owned, &view), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(std::memcmp(&owned, &before, sizeof before), 0);
  }
  EXPECT_TRUE(matches(owned, [](int x, int y) { return 8 * y + x; }));
}

TEST_F(Copy, ARectangle) {
  const TestImage source = randomImage(10, 8, VTL_FORMAT_YUV420_PLANAR, 1);
  TestImage target(12, 8, VTL_FORMAT_YUV420_PLANAR, 2);
  // `empty` has no columns, so neither its bottom of 9, past the 8 rows, nor the odd column it is
  // copied to gets it refused.
  const vtl_Rect rect = {2, 4, 6, 8}, empty = {3, 3, 3, 9}, huge = {INT32_MIN, 0, INT32_MAX, 2};
  // Column 1 would split a chroma sample, and below, column 10 plus a width of 4 passes the
  // target's 12.
  EXPECT_EQ(vtl_Image_partialCopy(&target, &source, 1, 0, &rect), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_Image_partialCopy(&target, &source, 10, 0, &rect), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_Image_partialCopy(&target, &source, 0, 0, &huge), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_OK(vtl_Image_partialCopy(&target, &source, 1, 0, &empty));
  EXPECT_OK(vtl_Image_partialCopy(&target, &source, 8, 0, &rect));
  // Target (8, 0) takes source (2, 4). The fill around the rectangle also shows that the refused
  // calls wrote nothing.
  EXPECT_TRUE(
      matches(target, [&](int x, int y) { return x >= 8 && y < 4 ? source.at(x - 6, y + 4) : TestImage::kFill; }));
  // In the halved third plane, target (4, 0) takes source (1, 2), hence the offsets 3 and 2.
  EXPECT_TRUE(matches(
      target, [&](int x, int y) { return x >= 4 && y < 2 ? source.at(x - 3, y + 2, 2) : TestImage::kFill; }, 0, 2));
}

TEST_F(Copy, ASourceWithPixelsAndANullPlaneIsNoImageEvenAtTheDestinationsFirstByte) {
  const TestImage source = randomImage(4, 4, VTL_FORMAT_YUV420_PLANAR);
  const vtl_Rect rect = {0, 0, 2, 2};
  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(testing::Message() << "plane " << index);
    vtl_Image withoutPlane = source;
    *std::array{&withoutPlane.plane0, &withoutPlane.plane1, &withoutPlane.plane2}[index] = nullptr;
    ScopedImage owned(env);
    EXPECT_EQ(vtl_Image_copy(&owned, &withoutPlane), VTL_STATUS_BAD_ARGUMENT);
    // When source and destination are the same place, a missing chroma plane passes and only a
    // missing first plane is refused. The copy to `owned` above refuses all three.
    EXPECT_EQ(vtl_Image_copy(&withoutPlane, &withoutPlane), index == 0 ? VTL_STATUS_BAD_ARGUMENT : VTL_STATUS_OK);
    vtl_Image target = withoutPlane;
    EXPECT_EQ(vtl_Image_partialCopy(&target, &withoutPlane, 0, 0, &rect),
              index == 0 ? VTL_STATUS_BAD_ARGUMENT : VTL_STATUS_OK);
    EXPECT_EQ(owned.plane0, nullptr);
  }
  ScopedImage empty(env), alsoEmpty(env);
  EXPECT_OK(vtl_Image_copy(&empty, &alsoEmpty)) << "no pixels and no planes are one image";
}

}  // namespace
}  // namespace vtl::test
