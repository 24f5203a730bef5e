/*
 * Runs the image conversions over tables of format pairs and compares their output with a
 * pixel-by-pixel reference, then checks refusals, odd widths, overlapping buffers and the BT.601
 * formulas. kEntries drives the functions that choose by format, kConverters those for a fixed
 * pair. Both feed expectWholeImage and expectRectangle, which convert a random source into a fresh
 * destination and ask convertNaively for the expected image. Fresh images start with the same
 * fill, so the comparison also shows pixels written outside a rectangle. Macros paste format words
 * into constant and function names, so the k constants must be spelled as the functions are.
 */
#include "vantil/image/convert.h"

#include <set>

#include "image/color_reference.h"
#include "image/scoped_image.h"
#include "support/operation_harness.h"
#include "support/test_heap.h"
#include "vantil/image/bayer.h"
#include "vantil/image/to_rgb.h"
#include "vantil/image/to_yuv.h"

namespace vtl::test {
namespace {

using WholeForm = vtl_Status (*)(vtl_Image*, const vtl_Image*);
using RectForm = vtl_Status (*)(vtl_Image*, const vtl_Image*, vtl_Rect*);

// One format of each family.
constexpr vtl_ImageFormat kRgb565 = VTL_FORMAT_RGB565;
constexpr vtl_ImageFormat kRgb888 = VTL_FORMAT_RGB888;
constexpr vtl_ImageFormat kUint8888 = VTL_FORMAT_GBRA8888;
constexpr vtl_ImageFormat kYuv422Interleaved = VTL_FORMAT_YUV422_VYUY;
constexpr vtl_ImageFormat kYuv422Planar = VTL_FORMAT_YUV422_PLANAR;
constexpr vtl_ImageFormat kYuv422Semiplanar = VTL_FORMAT_YUV422_SEMIPLANAR;
constexpr vtl_ImageFormat kYvu422Semiplanar = VTL_FORMAT_YVU422_SEMIPLANAR;
constexpr vtl_ImageFormat kYuv420Planar = VTL_FORMAT_YUV420_PLANAR;
constexpr vtl_ImageFormat kYuv420Semiplanar = VTL_FORMAT_YUV420_SEMIPLANAR;
constexpr vtl_ImageFormat kYvu420Semiplanar = VTL_FORMAT_YVU420_SEMIPLANAR;
constexpr vtl_ImageFormat kYuv444Interleaved = VTL_FORMAT_YUV444_VYU;
constexpr vtl_ImageFormat kYuv444Planar = VTL_FORMAT_YUV444_PLANAR;

// Odd in both directions, so that chroma cells are cut off at the right and bottom edges.
constexpr int kWidth = 37, kHeight = 5;

/// What a conversion of `area` leaves in a fresh image.
TestImage expectedOf(vtl_ImageFormat to, const TestImage& src, vtl_Rect area, bool toOrigin = false) {
  TestImage expected(src.width, src.height, to);
  convertNaively(expected, src, area, toOrigin);
  return expected;
}

void expectWholeImage(WholeForm convert, vtl_ImageFormat to, vtl_ImageFormat from, int width = kWidth,
                      int height = kHeight) {
  const TestImage src = randomImage(width, height, from, 3);
  TestImage dst(width, height, to, 5);
  ASSERT_OK(convert(&dst, &src));
  // From RGB565, whole pairs only, and then the last pair again.
  const bool pairs = from == kRgb565 && vtl_Image_isYuv(to);
  // At width 37 the reference stops at 36; at width 1 it gets an empty area, and the destination
  // must stay as it was made.
  const TestImage expected = expectedOf(to, src, pairs ? vtl_Rect{0, 0, width & ~1, height} : boundsOf(src));
  if (pairs && width % 2 != 0 && width > 1) {
    // Two bytes a pixel: at width 37 the last whole pair, pixels 34 and 35, begins at byte 68 and
    // is repeated at byte 72, where pixel 36 begins. At width 1 there is no pair to copy, hence
    // the guard.
    for (int y = 0; y < height; ++y) std::copy_n(&expected.at(2 * width - 6, y), 4, &expected.at(2 * width - 2, y));
  }
  EXPECT_TRUE(samePixels(dst, expected)) << "from " << formatInfo(from).name;
}

// The converter gets the rectangle by pointer and may change it, so the rectangle that comes back
// is checked as well as the pixels. With `honoured` false, the call must convert the whole image
// and leave the rectangle as given.
void expectRectangle(RectForm convert, vtl_ImageFormat to, vtl_ImageFormat from, bool honoured = true) {
  const TestImage src = randomImage(kWidth, kHeight, from, 3);
  for (const vtl_Rect given : {vtl_Rect{3, 1, 25, 3}, {3, 3, kWidth, kHeight}}) {
    TestImage dst(kWidth, kHeight, to, 5);
    // These conversions put the rectangle in the destination's top left corner and do not widen or
    // trim it to chroma cells.
    const bool toOrigin = vtl_Image_isYuv422Interleaved(to) || from == kYuv444Interleaved;
    vtl_Rect area = given, rect = given;
    if (honoured && !toOrigin && (isNamed(dst, "42") || isNamed(src, "42"))) {
      // Left goes down to an even column, and right too unless it is the image's edge: 3..25
      // becomes 2..24, and 3..37 becomes 2..37.
      area.left = 2;
      if (area.right != kWidth) area.right = 24;
      // Rows do the same for 4:2:0: 1..3 becomes 0..2, while 3..5 becomes 2..5 because 5 is the
      // image's height.
      if (isNamed(dst, "420") || isNamed(src, "420")) --area.top, area.bottom -= area.bottom != kHeight;
    }
    ASSERT_OK(convert(&dst, &src, &rect));
    EXPECT_EQ(edgesOf(rect), edgesOf(area));
    EXPECT_TRUE(samePixels(dst, expectedOf(to, src, honoured ? area : boundsOf(src), toOrigin)))
        << "from " << formatInfo(from).name;
  }
}

// ---- The entries

struct Entry {
  // Format ids as plain ints. A source equal to the destination is left out of the set, because
  // such a pair counts as nothing to convert.
  std::set<int> destinations, sources;
  WholeForm whole;
  // Null for the entries that have no rectangle forms, since members left out of the braces are
  // zeroed.
  RectForm withRect, inRect;
};

std::set<int> idsFrom(int first, int last, std::set<int> more = {}) {
  for (int id = first; id <= last; ++id) more.insert(id);
  return more;
}

#define FORMS(name) name, name##_withRect, name##_inRect

// Written with numbers, so the table depends on the numbering of vtl_ImageFormat: a format put in
// the middle of that list would shift the rows.
const Entry kEntries[] = {
    {{1}, idsFrom(4, 15, {2}), FORMS(vtl_Image_conv_toRgb565)},
    {{2}, idsFrom(4, 30, {1, 37, 38, 39, 40, 53, 54, 55, 56, 62}), FORMS(vtl_Image_conv_toRgb888)},
    {idsFrom(4, 15), idsFrom(16, 29, {1, 2}), FORMS(vtl_Image_conv_toUint8888)},
    {idsFrom(16, 23), idsFrom(4, 15, {1, 2}), FORMS(vtl_Image_conv_toYuv422Interleaved)},
    {{24}, idsFrom(4, 15, {2}), FORMS(vtl_Image_conv_toYuv422Planar)},
    {{25}, idsFrom(4, 15, {2}), FORMS(vtl_Image_conv_toYuv422Semiplanar)},
    {{26}, idsFrom(4, 15, {2}), FORMS(vtl_Image_conv_toYuv420Planar)},
    {{27}, idsFrom(4, 15, {2}), FORMS(vtl_Image_conv_toYuv420Semiplanar)},
    {{28}, idsFrom(4, 15, {2}), FORMS(vtl_Image_conv_toYvu422Semiplanar)},
    {{29}, idsFrom(4, 15, {2}), FORMS(vtl_Image_conv_toYvu420Semiplanar)},
    {idsFrom(37, 40), {2}, vtl_Image_conv_toBayer8},
    {idsFrom(49, 56, {41, 42, 43, 44}), {2}, vtl_Image_conv_toBayer16},
    {{57}, {61}, vtl_Image_conv_toUint8},
    {{61}, {57}, vtl_Image_conv_toUint16},
    {{62}, {2}, vtl_Image_conv_toRgb161616},
};

void expectNothingWritten(vtl_Status status, WholeForm convert, vtl_ImageFormat to, vtl_ImageFormat from) {
  TestImage dst(2, 2, to);
  const TestImage src = randomImage(2, 2, from);
  EXPECT_EQ(convert(&dst, &src), status) << formatInfo(to).name << " from " << formatInfo(from).name;
  EXPECT_TRUE(samePixels(dst, TestImage(2, 2, to)));
}

TEST(Convert, TheEntriesTakeExactlyTheirPairs) {
  for (const Entry& entry : kEntries) {
    for (int to = 0; to < VTL_FORMAT_COUNT; ++to) {
      if (!entry.destinations.contains(to)) {
        // The same format on both sides would be accepted by an entry that writes it, so the
        // refusal must come from the destination.
        expectNothingWritten(VTL_STATUS_BAD_ARGUMENT, entry.whole, to, to);
        continue;
      }
      for (int from = 0; from < VTL_FORMAT_COUNT; ++from) {
        if (!entry.sources.contains(from)) {
          // A source in the destination's own format succeeds without being copied; the
          // destination keeps its fill even so.
          expectNothingWritten(from == to ? VTL_STATUS_OK : VTL_STATUS_UNSUPPORTED, entry.whole, to, from);
        } else if (std::max(to, from) <= VTL_FORMAT_YUV444_PLANAR) {  // mosaics and words have tests of their own
          expectWholeImage(entry.whole, to, from);
        }
      }
    }
  }
}

TEST(Convert, TheEntriesPassOnlySomeRectanglesOn) {
  for (const Entry& entry : kEntries) {
    if (!entry.withRect) continue;
    const vtl_ImageFormat to = *entry.destinations.begin();
    for (const vtl_ImageFormat from :
         {kRgb888, kUint8888, kYuv422Planar, kYuv420Planar, kYuv420Semiplanar, kYvu420Semiplanar}) {
      if (!entry.sources.contains(from)) continue;
      // The entries hand the rectangle on for RGB888 sources, and for sources with two-row chroma
      // cells into RGB888. For the other pairs here the rectangle is ignored and the whole image
      // is converted.
      const bool honoured = from == kRgb888 || (to == kRgb888 && layoutOf(from).alignY() == 2);
      expectRectangle(entry.withRect, to, from, honoured);
      expectRectangle(entry.inRect, to, from, honoured);
    }
  }
}

// ---- The converters by name

struct Converter {
  vtl_ImageFormat from, to;
  WholeForm whole;
  RectForm withRect, inRect;
};

// WHOLE(Rgb565, Rgb888) becomes Converter{kRgb565, kRgb888, vtl_ImageRgb565_toRgb888}, with null
// rectangle forms, which the tests skip.
#define WHOLE(from, to) \
  Converter { k##from, k##to, vtl_Image##from##_to##to }
#define WITH_RECT(from, to) \
  Converter { k##from, k##to, FORMS(vtl_Image##from##_to##to) }

const Converter kConverters[] = {
    WHOLE(Yuv420Planar, Uint8888),
    WHOLE(Yuv422Interleaved, Rgb888),
    WHOLE(Yuv422Interleaved, Uint8888),
    WHOLE(Yvu422Semiplanar, Rgb888),
    WHOLE(Yvu422Semiplanar, Uint8888),
    WHOLE(Yuv444Planar, Rgb888),
    WHOLE(Yuv422Planar, Rgb888),
    WHOLE(Yuv422Planar, Uint8888),
    WHOLE(Yuv422Semiplanar, Rgb888),
    WHOLE(Yuv422Semiplanar, Uint8888),
    WHOLE(Rgb565, Uint8888),
    WHOLE(Uint8888, Rgb888),
    WHOLE(Uint8888, Rgb565),
    WHOLE(Rgb565, Rgb888),
    WHOLE(Uint8888, Yuv422Planar),
    WHOLE(Uint8888, Yuv422Semiplanar),
    WHOLE(Uint8888, Yvu422Semiplanar),
    WHOLE(Uint8888, Yuv420Planar),
    WHOLE(Uint8888, Yuv420Semiplanar),
    WHOLE(Uint8888, Yvu420Semiplanar),
    WHOLE(Rgb888, Yuv444Interleaved),
    WHOLE(Rgb888, Yuv444Planar),
    WHOLE(Uint8888, Yuv444Interleaved),
    WHOLE(Uint8888, Yuv444Planar),
    WITH_RECT(Rgb888, Rgb565),
    WITH_RECT(Rgb888, Uint8888),
    WITH_RECT(Yuv420Planar, Rgb888),
    WITH_RECT(Yuv420Semiplanar, Rgb888),
    WITH_RECT(Yvu420Semiplanar, Rgb888),
    WITH_RECT(Yvu420Semiplanar, Uint8888),
    WITH_RECT(Yuv420Semiplanar, Uint8888),
    WITH_RECT(Yuv444Interleaved, Rgb888),
    WITH_RECT(Rgb888, Yuv422Planar),
    WITH_RECT(Rgb888, Yuv422Semiplanar),
    WITH_RECT(Rgb888, Yvu422Semiplanar),
    WITH_RECT(Rgb888, Yuv420Planar),
    WITH_RECT(Rgb888, Yuv420Semiplanar),
    WITH_RECT(Rgb888, Yvu420Semiplanar),
    WITH_RECT(Rgb888, Yuv422Interleaved),
};

TEST(Convert, EveryConverterAtTinyAndLongSizes) {
  for (const Converter& converter : kConverters) {
    // One pixel leaves chroma cells cut off on both sides, two by two fills one exactly, and 531
    // gives a long row with an odd end.
    expectWholeImage(converter.whole, converter.to, converter.from, 1, 1);
    expectWholeImage(converter.whole, converter.to, converter.from, 2, 2);
    expectWholeImage(converter.whole, converter.to, converter.from, 531, 3);
    if (converter.withRect) expectRectangle(converter.withRect, converter.to, converter.from);
    if (converter.inRect) expectRectangle(converter.inRect, converter.to, converter.from);
  }
  expectRectangle(vtl_ImageUint8888_toYuv422Interleaved, kYuv422Interleaved, kUint8888);
  expectWholeImage(vtl_Image_conv_toYuv422Interleaved, kYuv422Interleaved, kRgb565, 1, 1);
  expectWholeImage(vtl_ImageRgb888_toYuv422Interleaved, kYuv422Interleaved, VTL_FORMAT_BGR888);
  for (vtl_ImageFormat order = VTL_FORMAT_YUV444_YUV; order <= VTL_FORMAT_YUV444_VUY; ++order) {
    expectWholeImage(vtl_ImageRgb888_toYuv444Interleaved, order, VTL_FORMAT_BGR888);
    expectWholeImage(vtl_ImageYuv444Interleaved_toRgb888, kRgb888, order);
  }
}

TEST(Convert, ImagesOfDifferentSizesAreRefusedOrStayInBounds) {
  for (const Converter& converter : kConverters) {
    TestImage small(6, 4, converter.to), large(8, 6, converter.to);
    const TestImage smallSource(6, 4, converter.from), largeSource(8, 6, converter.from);
    const vtl_Status intoSmall = converter.whole(&small, &largeSource),
                     intoLarge = converter.whole(&large, &smallSource);
    // Joined with or, so that a converter may accept one of the two mismatches if it refuses the
    // other.
    EXPECT_EQ(intoSmall | intoLarge, VTL_STATUS_BAD_ARGUMENT);
    const TestImage& refused = intoSmall == VTL_STATUS_OK ? large : small;
    EXPECT_TRUE(matches(refused, [](int, int) { return TestImage::kFill; }));

    if (!converter.withRect) continue;
    // One rectangle starts left of the image, two stay within the 8x6 destination but pass the 6x4
    // source, and the last has a width of 2^32 - 1, which an int32_t cannot hold.
    for (vtl_Rect rect : {vtl_Rect{-2, 0, 4, 4}, {0, 0, 8, 4}, {0, 2, 4, 6}, {INT32_MIN, 0, INT32_MAX, 2}}) {
      EXPECT_EQ(converter.withRect(&large, &smallSource, &rect), VTL_STATUS_BAD_ARGUMENT);
    }
    // Right lies before left, so the rectangle is empty, and that is a success even though the
    // image sizes differ.
    vtl_Rect inverted = {4, 0, 2, 4};
    EXPECT_OK(converter.withRect(&large, &smallSource, &inverted));
  }
}

TEST(Convert, WrongFamiliesAndEmptyOutputs) {
  expectNothingWritten(VTL_STATUS_UNSUPPORTED, vtl_ImageRgb888_toUint8888, VTL_FORMAT_INT32, kRgb888);
  expectNothingWritten(VTL_STATUS_UNSUPPORTED, vtl_ImageYuv422Interleaved_toRgb888, kRgb888, kUint8888);
  expectNothingWritten(VTL_STATUS_BAD_ARGUMENT, vtl_ImageYuv420Planar_toRgb888, kRgb888, kYuv420Semiplanar);
  expectNothingWritten(VTL_STATUS_BAD_ARGUMENT, vtl_ImageRgb565_toRgb888, VTL_FORMAT_UINT8, kRgb565);
  // Both formats fit the converter, but the images have no size and no planes; that gives its own
  // status, not the one for a bad argument.
  vtl_Image dst = {.format = kRgb888}, src = {.format = kYuv444Interleaved};
  EXPECT_EQ(vtl_ImageYuv444Interleaved_toRgb888(&dst, &src), VTL_STATUS_FAILURE);
}

TEST(Convert, ImagesWithPixelsAndANullPlaneAreRefusedInTheirOwnFormatToo) {
  // Between two images of one format there is nothing to convert, but a missing plane is still no image.
  TestImage dst(6, 4, kYuv420Semiplanar);
  const TestImage src = randomImage(6, 4, kYuv420Semiplanar), rgb = randomImage(6, 4, kRgb888);
  for (const bool inDestination : {true, false}) {
    for (int index = 0; index < 2; ++index) {
      // Copies of the headers, so the null plane does not reach dst and src, which the next rounds
      // use again.
      vtl_Image to = dst, from = src;
      *std::array{&(inDestination ? to : from).plane0, &(inDestination ? to : from).plane1}[index] = nullptr;
      EXPECT_EQ(vtl_Image_conv_toYuv420Semiplanar(&to, &from), VTL_STATUS_BAD_ARGUMENT) << inDestination << index;
      if (inDestination) {
        // With a source in RGB888 there is a real conversion to do, and the missing plane must
        // still be found before it starts.
        EXPECT_EQ(vtl_Image_conv_toYuv420Semiplanar(&to, &rgb), VTL_STATUS_BAD_ARGUMENT) << index;
      }
    }
  }
  EXPECT_TRUE(matches(dst, [](int, int) { return TestImage::kFill; }));
  // No width means no pixels, so here null planes are accepted.
  vtl_Image none = {.width = 0, .height = 4, .format = kYuv420Semiplanar};
  EXPECT_OK(vtl_Image_conv_toYuv420Semiplanar(&none, &none));
}

TEST(Convert, AnOddLastPixelPairsWithTheNextOneOfTheSourceOrWithItself) {
  const TestImage src = randomImage(5, 2, kRgb565);
  TestImage dst(5, 2, kYuv422Interleaved);
  vtl_Rect rect = boundsOf(src);
  // Given a rectangle, the converter pairs column 4 with itself, unlike the repeat of the last
  // whole pair that expectWholeImage expects.
  ASSERT_OK(vtl_ImageRgb565_toYuv422Interleaved(&dst, &src, &rect));
  EXPECT_TRUE(samePixels(dst, expectedOf(kYuv422Interleaved, src, rect)));

  TestImage narrow(3, 2, kYuv422Interleaved), expected(narrow);
  rect = {1, 0, 4, 2};
  ASSERT_OK(vtl_ImageRgb565_toYuv422Interleaved(&narrow, &src, &rect));
  // The rectangle takes columns 1 to 3; the odd one, 3, pairs with column 4 of the source though
  // that lies outside. Running the reference up to 5 gives the same pairs, and the extra Y falls
  // in the last unit of the 3-wide image.
  convertNaively(expected, src, {1, 0, 5, 2}, true);
  EXPECT_TRUE(samePixels(narrow, expected));

  // A single column holds no whole pair, so there is nothing to write, not even into an image of no width.
  const TestImage column = randomImage(1, 2, kRgb565);
  for (const int width : {1, 0}) {
    TestImage untouched(width, 2, kYuv422Interleaved), into(untouched);
    EXPECT_OK(vtl_ImageRgb565_toYuv422Interleaved(&into, &column, nullptr)) << width;
    EXPECT_TRUE(samePixels(into, untouched));
  }
}

TEST(Convert, BetweenBytesAndWords) {
  struct Case {
    vtl_ImageFormat bytes, words;
    WholeForm widen, narrow;
  };
  for (const Case& c : {Case{VTL_FORMAT_UINT8, VTL_FORMAT_UINT16, vtl_ImageUint8_toUint16, vtl_ImageUint16_toUint8},
                        {VTL_FORMAT_UINT8, VTL_FORMAT_UINT16, vtl_Image_conv_toUint16, vtl_Image_conv_toUint8},
                        {kRgb888, VTL_FORMAT_RGB161616, vtl_ImageRgb888_toRgb161616, vtl_ImageRgb161616_toRgb888},
                        {kRgb888, VTL_FORMAT_RGB161616, vtl_Image_conv_toRgb161616, vtl_Image_conv_toRgb888}}) {
    TestImage words = randomImage(kWidth, kHeight, c.words, 3), bytes(kWidth, kHeight, c.bytes, 5);
    ASSERT_OK(c.narrow(&bytes, &words));
    // A word of 43981 becomes 171, and widening that gives 43776: the low byte is dropped, then
    // zero. The second step overwrites the words, so this check must come before it.
    EXPECT_TRUE(matches(bytes, [&](int x, int y) { return words.at<uint16_t>(x, y) / 256; }));
    ASSERT_OK(c.widen(&words, &bytes));
    EXPECT_TRUE(matches<uint16_t>(words, [&](int x, int y) { return bytes.at(x, y) * 256; }));
  }
}

// ---- Against the standard's own formulas

constexpr double kRed = 0.299, kBlue = 0.114, kGreen = 1 - kRed - kBlue;

void expectNear(Triple actual, std::array<double, 3> exact, double tolerance) {
  for (int c = 0; c < 3; ++c) ASSERT_NEAR(actual[c], std::clamp(exact[c], 0., 255.), tolerance);
}

TEST(Convert, ColorsAreThoseOfBt601) {
  // Cells of one colour, so that subsampling loses nothing.
  const TestImage colors = randomImage(64, 16, kRgb888);
  TestImage rgb(128, 32, kRgb888), back(rgb);
  // Counts x in bytes: byte 7, the second component of pixel 2, takes byte 4, that of colour 1.
  // With y / 2 this gives cells of 2x2 pixels.
  rgb.generate([&](int x, int y) { return colors.at(x / 6 * 3 + x % 3, y / 2); });

  for (const auto& [format, convert] :
       {std::pair<vtl_ImageFormat, WholeForm>{kYuv420Planar, vtl_Image_conv_toYuv420Planar},
        {kYuv422Planar, vtl_Image_conv_toYuv422Planar}}) {
    TestImage yuv(rgb.width, rgb.height, format);
    ASSERT_OK(convert(&yuv, &rgb));
    ASSERT_OK(vtl_Image_conv_toRgb888(&back, &yuv));
    for (int i = 0; i < rgb.width * rgb.height; ++i) {
      const int x = i % rgb.width, y = i / rgb.width;
      const auto [r, g, b] = componentsAt(rgb, x, y);
      const double luma = kRed * r + kGreen * g + kBlue * b;
      const Triple stored = componentsAt(yuv, x, y);
      expectNear(stored, {luma, 128 + (b - luma) / (2 - 2 * kBlue), 128 + (r - luma) / (2 - 2 * kRed)}, 1.1);

      // Worked out from the stored values, not the original colour, so the loss of the first
      // conversion does not count against the second. Green follows from the luma equation, before
      // red and blue are clamped.
      const double red = stored[0] + (stored[2] - 128) * (2 - 2 * kRed);
      const double blue = stored[0] + (stored[1] - 128) * (2 - 2 * kBlue);
      expectNear(componentsAt(back, x, y), {red, (stored[0] - kRed * red - kBlue * blue) / kGreen, blue}, 1.1);
    }
  }
}

// A converter walks its rows once, so a destination that shares a byte with its source of another format would change
// pixels still to be read.
TEST(Convert, ImagesThatShareAByteAreRefused) {
  // kPitch is 160 bytes, enough for a row of 40 four-byte pixels. The source starts at byte 640,
  // so a destination two rows above it is still on the sheet.
  constexpr int kSide = 40, kRows = 24, kPitch = 4 * kSide, kAt = 4 * kPitch;
  // Luma ends at byte 4480 and chroma begins at 8320, so a destination at kChromaAt meets chroma
  // alone; kAfter, 12160, lies past both.
  constexpr ptrdiff_t kChromaAt = kAt + 2 * kRows * kPitch, kAfter = kChromaAt + kRows * kPitch;
  using Convert = vtl_Status (*)(vtl_Image*, const vtl_Image*);
  const struct {
    Convert converter;
    vtl_ImageFormat to, from;
    ptrdiff_t dstAt;
    Outcome outcome = Outcome::kRefused;
  } cases[] = {
      {vtl_ImageYuv420Semiplanar_toRgb888, VTL_FORMAT_RGB888, VTL_FORMAT_YUV420_SEMIPLANAR, kAt + 2 * kPitch},
      {vtl_ImageYuv420Semiplanar_toRgb888, VTL_FORMAT_RGB888, VTL_FORMAT_YUV420_SEMIPLANAR, kChromaAt},
      {vtl_ImageRgb888_toYuv420Semiplanar, VTL_FORMAT_YUV420_SEMIPLANAR, VTL_FORMAT_RGB888, kAt - 2 * kPitch},
      {vtl_ImageRgb888_toYuv422Interleaved, VTL_FORMAT_YUV422_YUYV, VTL_FORMAT_RGB888, kAt + 6},
      {vtl_Image_conv_toRgb888, VTL_FORMAT_RGB888, VTL_FORMAT_RGB565, kAt + kPitch},
      {vtl_Image_conv_toUint8888, VTL_FORMAT_RGBA8888, VTL_FORMAT_YVU420_SEMIPLANAR, kAt},
      {vtl_ImageUint8_toUint16, VTL_FORMAT_UINT16, VTL_FORMAT_UINT8, kAt + 2 * kPitch},
      {vtl_ImageUint16_toUint8, VTL_FORMAT_UINT8, VTL_FORMAT_UINT16, kAt - 2 * kPitch},
      {vtl_ImageBayer8_toRgb888, VTL_FORMAT_RGB888, VTL_FORMAT_BAYER8_RGGB, kAt + kPitch},
      {vtl_ImageYuv420Semiplanar_toRgb888, VTL_FORMAT_RGB888, VTL_FORMAT_YUV420_SEMIPLANAR, kAfter, Outcome::kAsApart},
      {vtl_ImageUint8_toUint16, VTL_FORMAT_UINT16, VTL_FORMAT_UINT8, kAfter, Outcome::kAsApart},
      {vtl_ImageBayer8_toRgb888, VTL_FORMAT_RGB888, VTL_FORMAT_BAYER8_RGGB, kAfter, Outcome::kAsApart},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << formatInfo(c.to).name << " from " << formatInfo(c.from).name << " at "
                                    << c.dstAt);
    Sheet sheet(kAfter + 2 * kRows * kPitch);
    const vtl_Image src = sheet.image(kSide, kRows, c.from, {kAt, kChromaAt}, {kPitch, kPitch});
    // A second plane, where the format has one, goes past everything else, so the first plane is
    // the one that can collide.
    const vtl_Image dst = sheet.image(kSide, kRows, c.to, {c.dstAt, kAfter + kRows * kPitch}, {kPitch, kPitch});
    const Operation convert = [&](const Runtime&, vtl_Image* to, const vtl_Image* from) {
      return c.converter(to, from);
    };
    expectOnSheet(c.outcome, convert, sheet, dst, src);
  }
}

}  // namespace
}  // namespace vtl::test
