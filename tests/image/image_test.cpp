/*
 * Tests the image calls of the library from four sides: what a format implies (sizes, names,
 * component positions), who owns an image's memory through repeated initialisation, which pitches
 * and plane addresses are accepted, and what the clear functions write. The format tests mostly
 * call stateless functions and compare the results with small tables. The `Image` tests run on the
 * `HeapTest` fixture, whose `env` supplies memory and whose `heap.used()` shows whether a block is
 * still held. Several tests loop over the formats up to `VTL_FORMAT_COUNT`, so a new format is
 * drawn into them without an edit.
 */
#include "vantil/image/image.h"

#include <cstring>
#include <functional>
#include <regex>

#include "image/scoped_image.h"
#include "support/test_heap.h"
#include "support/test_image.h"
#include "vantil/image/clear.h"
#include "vantil/image/view.h"

namespace vtl::test {
namespace {

using Image = HeapTest;

// Checks the size query against pitches and row counts for a 5 by 3 image, then against sizes that
// have no ordinary answer.
TEST(Format, SizesOfEveryLayout) {
  // Both dimensions are odd, so the table pins down the rounding of subsampled formats. In
  // YUV420_PLANAR, 5 by 3 becomes a first plane of 6 by 4 bytes and two planes of 3 by 2. Planes a
  // format lacks stay zero here, and the query must report zero for them too.
  const struct {
    vtl_ImageFormat format;
    uint32_t pitch[3], rows[3];
  } cases[] = {
      {VTL_FORMAT_NONE, {}, {}},
      {VTL_FORMAT_BAYER8_GBRG, {5}, {3}},
      {VTL_FORMAT_RGB565, {10}, {3}},
      {VTL_FORMAT_HSV, {15}, {3}},
      {VTL_FORMAT_FLOAT, {20}, {3}},
      {VTL_FORMAT_RGB161616, {30}, {3}},
      {VTL_FORMAT_LAB, {60}, {3}},
      {VTL_FORMAT_BAYER10_M8L2PACKED_RGGB, {10}, {3}},
      {VTL_FORMAT_YUV422_UYVY, {12}, {3}},
      {VTL_FORMAT_YUV422_PLANAR, {6, 3, 3}, {3, 3, 3}},
      {VTL_FORMAT_YVU422_SEMIPLANAR, {6, 6}, {3, 3}},
      {VTL_FORMAT_YUV420_PLANAR, {6, 3, 3}, {4, 2, 2}},
      {VTL_FORMAT_YVU420_SEMIPLANAR, {6, 6}, {4, 2}},
      {VTL_FORMAT_YUV444_PLANAR, {5, 5, 5}, {3, 3, 3}},
  };
  for (const auto& [format, pitch, rows] : cases) {
    const uint32_t bytes[] = {pitch[0] * rows[0], pitch[1] * rows[1], pitch[2] * rows[2]};
    // The position in `expected` is the `kind` passed to the query, so the order of insertion
    // matters. Kind 0 is the total and kind 1 the rows of plane 0; for YUV420_PLANAR these are 24
    // + 6 + 6 = 36 and 4.
    std::vector<uint32_t> expected = {bytes[0] + bytes[1] + bytes[2], rows[0]};
    // Appends bytes, rows and pitch per plane: kinds 2 to 4 for plane 0, 5 to 7 for plane 1, 8 to
    // 10 for plane 2. Kinds 11 to 13 repeat plane 1, hence the second 1 in the list.
    for (int i : {0, 1, 2, 1}) expected.insert(expected.end(), {bytes[i], rows[i], pitch[i]});
    expected.push_back(0);  // no such kind
    for (uint32_t kind = 0; kind < expected.size(); ++kind) {
      EXPECT_EQ(vtl_Image_getSize(5, 3, format, kind), expected[kind]) << "format " << format << ", kind " << kind;
    }
  }
  // A negative dimension yields 0, while a size too large for 32 bits saturates at the maximum
  // instead of wrapping to a small, plausible number.
  EXPECT_EQ(vtl_Image_getSize(-1, 5, VTL_FORMAT_RGB888, 0), 0u);
  EXPECT_EQ(vtl_Image_getSize(INT32_MAX, INT32_MAX, VTL_FORMAT_LAB, 0), UINT32_MAX);
}

// Uses the format names as the reference for the family predicates: a predicate must hold for
// exactly the formats whose name its regular expression finds.
TEST(Format, NamesRoundTripAndTellTheFamily) {
  // The patterns are searched for anywhere in the name, so anchors and underscores carry meaning.
  // `_PLANAR` does not match `_SEMIPLANAR`, and `422_....$` wants exactly four characters after
  // the underscore, which admits UYVY but not PLANAR. A new format name has to fit these patterns
  // or they must change with it.
  const struct {
    int32_t (*predicate)(int32_t);
    const char* names;
  } families[] = {
      {vtl_Image_isRgb, "^(RGB565|RGB888|BGR888)$"},
      {vtl_Image_isUint8888, "8888"},
      {vtl_Image_isYuv, "^Y"},
      {vtl_Image_isYuv422Interleaved, "422_....$"},
      {vtl_Image_isYuv422, "YUV422"},
      {vtl_Image_isYvu422, "YVU422"},
      {vtl_Image_isYuv420, "YUV420"},
      {vtl_Image_isYvu420, "YVU420"},
      {vtl_Image_isYuv444Interleaved, "444_...$"},
      {vtl_Image_isYuv444, "YUV444"},
      {vtl_Image_isYuvPlanar, "_PLANAR"},
      {vtl_Image_isYuvSemiplanar, "YUV.*SEMI"},
      {vtl_Image_isYvuSemiplanar, "YVU.*SEMI"},
      {vtl_Image_isBayer8, "BAYER8"},
      {vtl_Image_isBayer10Unpacked, "10_UNPACKED"},
      {vtl_Image_isBayer10M8L2Packed, "M8L2"},
      {vtl_Image_isBayer12Unpacked, "BAYER12"},
      {vtl_Image_isBayer16, "BAYER16"},
      {vtl_Image_isBayerUnpacked, "UNPACKED|BAYER16"},
  };
  for (const auto& family : families) {
    const std::regex names(family.names);
    // Starts one below the valid range and ends one past it, so the predicates are also called
    // with numbers that are no format.
    for (int format = -1; format <= VTL_FORMAT_COUNT; ++format) {
      const char* name = vtl_Image_getImageFormatStr(format);
      EXPECT_EQ(family.predicate(format), std::regex_search(name, names)) << name << " and " << family.names;
    }
  }
  for (vtl_ImageFormat format = 0; format < VTL_FORMAT_COUNT; ++format) {
    EXPECT_EQ(vtl_Image_getImageFormat(vtl_Image_getImageFormatStr(format)), format);
  }
  EXPECT_EQ(vtl_Image_getImageFormat("YVU420_SEMIPLANAR"), 29u);
  // Lookup is case sensitive. A failed lookup returns 0, which is also the number of the first
  // format in the loop above, so the result alone does not tell the two apart.
  EXPECT_EQ(vtl_Image_getImageFormat("yvu420_semiplanar"), 0u);
  EXPECT_EQ(vtl_Image_getImageFormat(nullptr), 0u);
  EXPECT_STREQ(vtl_Image_getImageFormatStr(66), "(unknown)");
}

// Checks the byte offsets reported for the components of interleaved formats. The array `at` is
// reused from call to call, so later expectations also show what a call left untouched.
TEST(Format, ComponentPositions) {
  using Positions = std::array<int32_t, 4>;
  Positions at = {};
  EXPECT_OK(vtl_ImageUint8888_getUint8888Index(&at[0], &at[1], &at[2], &at[3], VTL_FORMAT_AGRB8888));
  // Offsets count from the start of the pixel. In AGRB the letters A, G, R, B sit at 0, 1, 2, 3,
  // so the outputs 3, 1, 2, 0 are the places of B, G, R and A.
  EXPECT_EQ(at, (Positions{3, 1, 2, 0}));
  EXPECT_OK(vtl_ImageYuv422Interleaved_getYuvIndex(&at[0], &at[1], &at[2], &at[3], VTL_FORMAT_YUV422_VYUY));
  // The two Y samples come first, then U and V: in VYUY they lie at 1 and 3, 2, and 0.
  EXPECT_EQ(at, (Positions{1, 3, 2, 0}));
  EXPECT_OK(vtl_ImageYuv444Interleaved_getYuvIndex(&at[0], &at[1], &at[2], VTL_FORMAT_YUV444_UVY));
  EXPECT_EQ(vtl_ImageYuv444Interleaved_getYuvIndex(&at[0], &at[1], &at[2], VTL_FORMAT_RGB888), VTL_STATUS_UNSUPPORTED);
  // Compared after the refused RGB888 call, so it proves two things: UVY gives Y at 2, U at 0 and
  // V at 1, and a refusal leaves the outputs as they were. The last 0 remains from the four-output
  // call before.
  EXPECT_EQ(at, (Positions{2, 0, 1, 0}));

  vtl_Image image = {.format = VTL_FORMAT_BGR888};
  EXPECT_OK(vtl_ImageRgb888_getRgbIndex(&image, &at[0], &at[1], &at[2]));
  EXPECT_EQ(at, (Positions{2, 1, 0, 0}));
  image.format = VTL_FORMAT_RGB565;
  EXPECT_EQ(vtl_ImageRgb888_getRgbIndex(&image, &at[0], &at[1], &at[2]), VTL_STATUS_UNSUPPORTED);
  // Unlike the YUV444 query, this one sets its three outputs to zero when it refuses the format.
  EXPECT_EQ(at, Positions{});
}

// Takes one image from an owned block to a second owned layout, then to caller memory and back,
// checking at each step who holds the memory.
TEST_F(Image, OwnsAndWrapsInTurn) {
  ScopedImage image(env, 5, 3, VTL_FORMAT_YUV420_PLANAR);
  uint8_t* const block = image.plane0;
  // The planes of an owned image share one block, back to back: 6 * 4 = 24 bytes for plane 0, then
  // 3 * 2 = 6 for plane 1, which puts plane 2 at 30.
  EXPECT_EQ(image.plane1, block + 24);
  EXPECT_EQ(image.plane2, block + 30);

  block[0] = 77;
  ASSERT_OK(vtl_Image_init(&image, 3, 4, nullptr, VTL_FORMAT_RGB888));  // 36 bytes again
  EXPECT_EQ(image.plane0, block);
  // The block is kept when the byte count stays the same, and its content is not cleared, so
  // callers can't count on zeroed pixels after a new init.
  EXPECT_EQ(image.plane0[0], 77);
  EXPECT_EQ(image.plane1, nullptr);

  uint8_t y[16], u[4], v[4];
  void* planes[] = {y, u, v};
  ASSERT_OK(vtl_Image_init(&image, 4, 4, planes, VTL_FORMAT_YUV420_PLANAR));
  // Wrapping caller memory gives the owned block back at once; otherwise nothing would point to it
  // any more.
  EXPECT_EQ(heap.used(), 0u);
  EXPECT_EQ(std::tuple(image.external, image.plane2, image.pitch0, image.pitch2), std::tuple(1u, +v, 4, 2));

  ASSERT_OK(vtl_Image_init(&image, 4, 4, nullptr, VTL_FORMAT_YUV420_PLANAR));
  // A null pixel pointer asks for owned memory. The image must not go on using the wrapped
  // buffers, which belong to the caller, and must drop the `external` mark.
  EXPECT_NE(image.plane0, y);
  EXPECT_EQ(image.external, 0u);
}

// Separates two kinds of failure: a bad argument is found before anything changes, whereas a
// failed allocation leaves the image empty.
TEST_F(Image, RefusalsLeaveItUnchangedOrEmpty) {
  ScopedImage image(env, 4, 4, VTL_FORMAT_UINT8);
  EXPECT_EQ(vtl_Image_init(&image, -1, 4, nullptr, VTL_FORMAT_UINT8), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(vtl_Image_initWithPitch(&image, 4, 4, nullptr, 66), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_NE(image.plane0, nullptr);

  // 65536 x 65537 bytes would wrap to 65536.
  EXPECT_EQ(vtl_Image_init(&image, 65536, 65537, nullptr, VTL_FORMAT_UINT8), VTL_STATUS_OUT_OF_MEMORY);
  // The old 4 by 4 block is already gone when the allocation fails, so the caller loses the
  // previous pixels and finds a null plane rather than a stale one.
  EXPECT_EQ(image.plane0, nullptr);
  EXPECT_EQ(heap.used(), 0u);
}

// A pitch is accepted only if it is a multiple of the format's sample size. With 2-byte samples,
// 50 passes and 49 is refused.
TEST_F(Image, WrappedRowsStartOnWholeSamples) {
  // The alignment, together with a row size of 96 = 6 * 16, starts all three buffers on a 16-byte
  // boundary, so only the skewed pitch can cause a refusal.
  alignas(16) static uint8_t pixels[3][96];
  constexpr int kPitch = 48;  // a whole number of samples of every format
  for (vtl_ImageFormat format = 0; format < VTL_FORMAT_COUNT; ++format) {
    for (int plane = 0; plane < layoutOf(format).planeCount(); ++plane) {
      for (int skew = 1; skew < 8; ++skew) {
        std::array pitches = {kPitch, kPitch, kPitch};
        // One plane is skewed at a time, which shows that the check covers each plane and not just
        // the first.
        pitches[plane] += skew;
        vtl_ImagePlanes planes = {.three = {pixels[0], pixels[1], pixels[2], pitches[0], pitches[1], pitches[2]}};
        if (layoutOf(format).planeCount() == 2) planes.two = {pixels[0], pixels[1], pitches[0], pitches[1]};
        if (layoutOf(format).planeCount() == 1) planes.one = {pixels[0], pitches[0]};

        // The image owns a block beforehand, so that a refusal has something to lose: the fields
        // must stay the same byte for byte and the heap must still be in use.
        ScopedImage image(env, 2, 2, VTL_FORMAT_UINT16);
        const vtl_Image before = image;
        const vtl_Status status = vtl_Image_initWithPitch(&image, 2, 2, &planes, format);
        SCOPED_TRACE(testing::Message() << formatInfo(format).name << ", plane " << plane << ", pitch "
                                        << pitches[plane]);
        if (skew % sampleBytes(format) == 0) {
          EXPECT_OK(status);
          EXPECT_EQ((std::array{image.pitch0, image.pitch1, image.pitch2}[plane]), pitches[plane]);
        } else {
          EXPECT_EQ(status, VTL_STATUS_BAD_ARGUMENT);
          EXPECT_EQ(std::memcmp(&image, &before, sizeof before), 0);
          EXPECT_NE(heap.used(), 0u);
        }
      }
    }
  }
}

// Applies the same rule to plane addresses, over three ways of pointing an image at existing
// memory: explicit pitches, tight pitches and a view of another image.
TEST_F(Image, WrappedAndViewedPlanesStartOnWholeSamples) {
  alignas(16) static uint8_t pixels[3][112];
  constexpr int kPitch = 48;  // a whole number of samples of every format
  for (vtl_ImageFormat format = 0; format < VTL_FORMAT_COUNT; ++format) {
    const int count = layoutOf(format).planeCount();
    for (int plane = 0; plane < count; ++plane) {
      for (int skew = 1; skew < 8; ++skew) {
        std::array<uint8_t*, 3> starts = {pixels[0], pixels[1], pixels[2]};
        starts[plane] += skew;
        vtl_ImagePlanes planes = {.three = {starts[0], starts[1], starts[2], kPitch, kPitch, kPitch}};
        if (count == 2) planes.two = {starts[0], starts[1], kPitch, kPitch};
        if (count == 1) planes.one = {starts[0], kPitch};
        // A parent that was filled in by hand, whose planes beyond its format are not read, and views of it.
        const vtl_Image parent = {4, 2, format, 1, starts[0], starts[1], starts[2], kPitch, kPitch, kPitch, env};
        const bool whole = skew % sampleBytes(format) == 0;
        SCOPED_TRACE(testing::Message() << formatInfo(format).name << ", plane " << plane << " at +" << skew);

        // Runs one way of initialising on a fresh owning image, so an earlier success can't hide a
        // later refusal that changed or freed something.
        const auto expectTaken = [&](const char* how, auto init) {
          ScopedImage image(env, 2, 2, VTL_FORMAT_UINT16);
          const vtl_Image before = image;
          const vtl_Status status = init(image);
          if (whole) {
            EXPECT_OK(status) << how;
            EXPECT_EQ(image.external, 1u) << how;
          } else {
            EXPECT_EQ(status, VTL_STATUS_BAD_ARGUMENT) << how;
            EXPECT_EQ(std::memcmp(&image, &before, sizeof before), 0) << how;
            EXPECT_NE(heap.used(), 0u) << how;
          }
        };
        expectTaken("with pitches",
                    [&](vtl_Image& image) { return vtl_Image_initWithPitch(&image, 2, 2, &planes, format); });
        expectTaken("with tight pitches", [&](vtl_Image& image) {
          // The meaning of the pointer depends on the format: the pixels themselves for one plane,
          // an array of plane pointers for several.
          return vtl_Image_init(&image, 2, 2, count == 1 ? static_cast<void*>(starts[0]) : starts.data(), format);
        });
        if (format != VTL_FORMAT_NONE) {
          expectTaken("as a view",
                      [&](vtl_Image& image) { return vtl_Image_initSubImage(&image, &parent, 2, 1, 2, 1); });
        }
      }
    }
  }
}

// Clears a 5 by 3 image of each listed format and compares every plane with a repeating byte
// pattern.
TEST(Clear, WritesEveryPixelAndNoPadding) {
  using Bytes = std::vector<uint8_t>;
  const auto expectCleared = [](vtl_ImageFormat format, std::vector<Bytes> patterns, auto clear, auto... components) {
    TestImage image(5, 3, format, 3);
    EXPECT_OK(clear(&image, components...));
    for (int i = 0; i < std::ssize(patterns); ++i) {
      // Here `x` counts bytes within a row, not pixels, so a pattern holds the bytes of one pixel
      // or group in memory order, and `i` selects the plane.
      EXPECT_TRUE(matches(
          image, [&](int x, int) { return patterns[i][x % patterns[i].size()]; }, 0, i));
    }
  };
  expectCleared(VTL_FORMAT_UINT8, {{1}}, vtl_ImageUint8_clear, 1);
  // Multi-byte values are expected low byte first: 0x201 becomes 1, 2, and -2, which is 0xFFFE,
  // becomes 254, 255.
  expectCleared(VTL_FORMAT_UINT16, {{1, 2}}, vtl_ImageUint16_clear, 0x201);
  expectCleared(VTL_FORMAT_INT16, {{254, 255}}, vtl_ImageInt16_clear, -2);
  expectCleared(VTL_FORMAT_INT32, {{1, 2, 3, 4}}, vtl_ImageInt32_clear, 0x4030201);
  expectCleared(VTL_FORMAT_FLOAT, {{0, 0, 0x80, 0x3F}}, vtl_ImageFloat_clear, 1.0f);
  expectCleared(VTL_FORMAT_RGB565, {{1, 2}}, vtl_ImageRgb565_clear, 0x201);
  expectCleared(VTL_FORMAT_BAYER16_RGGB, {{1, 2}}, vtl_ImageBayerUnpacked_clear, 0x201);
  expectCleared(VTL_FORMAT_UINT88, {{1, 2}}, vtl_ImageUint88_clear, 1, 2);
  expectCleared(VTL_FORMAT_RGB161616, {{1, 0, 2, 0, 3, 0}}, vtl_ImageRgb161616_clear, 1, 2, 3);
  // The `_sub` clears write their values in memory order whatever the format name says: VUY still
  // gets 1, 2, 3.
  expectCleared(VTL_FORMAT_YUV444_VUY, {{1, 2, 3}}, vtl_ImageYuv444Interleaved_clear_sub, 1, 2, 3);
  expectCleared(VTL_FORMAT_YUV422_UYVY, {{1, 2, 3, 4}}, vtl_ImageYuv422Interleaved_clear_sub, 1, 2, 3, 4);
  expectCleared(VTL_FORMAT_RGB888, {{1, 2, 3}}, vtl_ImageRgb888_clear, 1, 2, 3);
  // This clear goes by component instead, so the same arguments land reversed in BGR888.
  expectCleared(VTL_FORMAT_BGR888, {{3, 2, 1}}, vtl_ImageRgb888_clear, 1, 2, 3);
  expectCleared(VTL_FORMAT_ARBG8888, {{4, 3, 1, 2}}, vtl_ImageUint8888_clear, 1, 2, 3, 4);
  expectCleared(VTL_FORMAT_YUV420_PLANAR, {{1}, {2}, {3}}, vtl_ImageYuv420Planar_clear, 1, 2, 3);
  expectCleared(VTL_FORMAT_YUV422_PLANAR, {{1}, {2}, {3}}, vtl_ImageYuv422Planar_clear, 1, 2, 3);
  expectCleared(VTL_FORMAT_YUV444_PLANAR, {{1}, {2}, {3}}, vtl_ImageYuv444Planar_clear, 1, 2, 3);
  // The second plane takes the last two values in memory order, 2 then 3, for YVU just as for YUV.
  expectCleared(VTL_FORMAT_YVU420_SEMIPLANAR, {{1}, {2, 3}}, vtl_ImageYuv420Semiplanar_clear, 1, 2, 3);
  expectCleared(VTL_FORMAT_YUV422_SEMIPLANAR, {{1}, {2, 3}}, vtl_ImageYuv422Semiplanar_clear, 1, 2, 3);
}

// Requires a clear to check all its planes before it writes the first; a check made plane by plane
// would fill plane 0 before finding plane 2 null.
TEST(Clear, AnImageWithPixelsAndANullPlaneIsRefusedAndTheOtherPlanesStay) {
  using Clear = std::function<vtl_Status(vtl_Image*)>;
  // The lambdas bind the fill values, so clears with one to four components fit a single
  // signature.
  const std::pair<vtl_ImageFormat, Clear> clears[] = {
      {VTL_FORMAT_UINT8, [](vtl_Image* image) { return vtl_ImageUint8_clear(image, 1); }},
      {VTL_FORMAT_UINT16, [](vtl_Image* image) { return vtl_ImageUint16_clear(image, 1); }},
      {VTL_FORMAT_INT16, [](vtl_Image* image) { return vtl_ImageInt16_clear(image, 1); }},
      {VTL_FORMAT_INT32, [](vtl_Image* image) { return vtl_ImageInt32_clear(image, 1); }},
      {VTL_FORMAT_FLOAT, [](vtl_Image* image) { return vtl_ImageFloat_clear(image, 1); }},
      {VTL_FORMAT_RGB565, [](vtl_Image* image) { return vtl_ImageRgb565_clear(image, 1); }},
      {VTL_FORMAT_BAYER12_UNPACKED_GBRG, [](vtl_Image* image) { return vtl_ImageBayerUnpacked_clear(image, 1); }},
      {VTL_FORMAT_UINT88, [](vtl_Image* image) { return vtl_ImageUint88_clear(image, 1, 2); }},
      {VTL_FORMAT_RGB161616, [](vtl_Image* image) { return vtl_ImageRgb161616_clear(image, 1, 2, 3); }},
      {VTL_FORMAT_YUV444_UYV, [](vtl_Image* image) { return vtl_ImageYuv444Interleaved_clear_sub(image, 1, 2, 3); }},
      {VTL_FORMAT_YUV422_YUYV,
       [](vtl_Image* image) { return vtl_ImageYuv422Interleaved_clear_sub(image, 1, 2, 3, 4); }},
      {VTL_FORMAT_BGR888, [](vtl_Image* image) { return vtl_ImageRgb888_clear(image, 1, 2, 3); }},
      {VTL_FORMAT_RGBA8888, [](vtl_Image* image) { return vtl_ImageUint8888_clear(image, 1, 2, 3, 4); }},
      {VTL_FORMAT_YUV420_PLANAR, [](vtl_Image* image) { return vtl_ImageYuv420Planar_clear(image, 1, 2, 3); }},
      {VTL_FORMAT_YUV420_SEMIPLANAR, [](vtl_Image* image) { return vtl_ImageYuv420Semiplanar_clear(image, 1, 2, 3); }},
      {VTL_FORMAT_YUV422_PLANAR, [](vtl_Image* image) { return vtl_ImageYuv422Planar_clear(image, 1, 2, 3); }},
      {VTL_FORMAT_YUV422_SEMIPLANAR, [](vtl_Image* image) { return vtl_ImageYuv422Semiplanar_clear(image, 1, 2, 3); }},
      {VTL_FORMAT_YUV444_PLANAR, [](vtl_Image* image) { return vtl_ImageYuv444Planar_clear(image, 1, 2, 3); }},
  };
  for (const auto& [format, clear] : clears) {
    for (int index = 0; index < layoutOf(format).planeCount(); ++index) {
      SCOPED_TRACE(testing::Message() << formatInfo(format).name << ", plane " << index);
      TestImage image(5, 3, format);
      const TestImage before = image;
      // A plain copy of the fields that still points at the pixels of `image`. Any write through
      // the remaining planes therefore shows up in the comparison with `before`.
      vtl_Image withoutPlane = image;
      *std::array{&withoutPlane.plane0, &withoutPlane.plane1, &withoutPlane.plane2}[index] = nullptr;
      EXPECT_EQ(clear(&withoutPlane), VTL_STATUS_BAD_ARGUMENT);
      EXPECT_TRUE(samePixels(image, before));
      // With no pixels the null plane no longer matters, so emptiness has to be decided before the
      // planes are checked.
      withoutPlane.width = 0;
      EXPECT_OK(clear(&withoutPlane)) << "no pixels, nothing to fill";
    }
    EXPECT_EQ(clear(nullptr), VTL_STATUS_BAD_ARGUMENT);
  }
}

}  // namespace
}  // namespace vtl::test
