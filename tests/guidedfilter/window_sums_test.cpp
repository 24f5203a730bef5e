/*
 * Checks the sums of samples in a window along rows, columns, both diagonals and squares against
 * brute-force sums over a Grid. A Family gathers the five directions for one pair of formats, so
 * the same checks run on the functions that choose by format and on those written for one pair.
 * The first tests compare values, including sums that wrap around; the later ones walk kPairs
 * through sumsOf and expect bad images to be refused with the pixels left alone. A square sum also
 * needs a temporary image, and several tests are about what that image may be.
 */
#include "vantil/guidedfilter/window_sums.h"

#include <functional>

#include "guidedfilter/page_end_image.h"
#include "support/naive_windows.h"
#include "support/operation_harness.h"

namespace vtl::test {
namespace {

// `hori` and `vert` may be null, for a pair without line sums; the other three are called
// unchecked. The diagonal sums take no queue, and only `sqre` takes a temporary.
struct Family {
  decltype(&sum_hori) hori, vert;
  decltype(&sum_sqre) sqre;
  decltype(&sum_diag) diag, anti;
};

// These choose the sample types from the formats of the images, so one family serves all pairs.
constexpr Family kByFormat = {sum_hori, sum_vert, sum_sqre, sum_diag, sum_anti};

// `Sum` and `In` must be the sample types of `sumFormat` and `format`. Unsigned 32-bit sums are
// kept in VTL_FORMAT_INT32 images, which have the same width.
template <class Sum, class In>
void expectExactSums(vtl_ImageFormat sumFormat, vtl_ImageFormat format, const Family& typed) {
  // Radius 0 has to copy the samples, and several radii reach past the whole image. With radius
  // 300 a line has 601 samples: if all were 255, the sum would be 153255, which a 16-bit sum
  // stores as 153255 - 131072 = 22183.
  const struct {
    int width, height, radius;
  } cases[] = {{1, 1, 2}, {9, 6, 0}, {67, 9, 2}, {5, 12, 3}, {12, 3, 4}, {45, 44, 20}, {4, 5, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "radius " << c.radius);
    const TestImage src = randomImage(c.width, c.height, format), blank(c.width, c.height, sumFormat);
    const Grid samples = gridOf<In>(src);
    const int r = c.radius;
    // Runs the functions that choose by format in every way the harness has, and compares them
    // with the brute-force sums. The functions of the pair then run once without a queue and have
    // to give the same pixels.
    const auto expect = [&](const Grid& sums, auto run) {
      const TestImage dst = runEveryWay(
          [&](const Runtime& on, vtl_Image* out, const vtl_Image* in) { return run(kByFormat, out, in, on.queue); },
          blank, src);
      // The cast wraps the exact sum to the width of `Sum`, so sums that overflow are compared
      // modulo 2^16 or 2^32.
      EXPECT_TRUE(matches<Sum>(dst, [&](int x, int y) { return static_cast<Sum>(sums(x, y)); }));
      TestImage direct(blank);
      EXPECT_OK(run(typed, &direct, &src, nullptr));
      EXPECT_TRUE(samePixels(direct, dst));
    };
    // Takes a member pointer instead of a function, so that one call fits both kByFormat and
    // `typed`.
    const auto line = [&](auto member) {
      return [=](const Family& f, vtl_Image* out, const vtl_Image* in, vtl_Pel* pel) {
        return (f.*member)(out, in, r, pel);
      };
    };
    const auto slanted = [&](auto member) {
      return [=](const Family& f, vtl_Image* out, const vtl_Image* in, vtl_Pel*) { return (f.*member)(out, in, r); };
    };
    if (typed.hori) expect(samples.lineSums(1, 0, r), line(&Family::hori));
    if (typed.vert) expect(samples.lineSums(0, 1, r), line(&Family::vert));
    expect(samples.lineSums(1, 1, r), slanted(&Family::diag));
    expect(samples.lineSums(-1, 1, r), slanted(&Family::anti));
    // A square sum equals the column sums of the row sums. Wrapping in between does no harm, since
    // addition modulo a power of two gives the same result in any order.
    expect(samples.lineSums(1, 0, r).lineSums(0, 1, r),
           [&](const Family& f, vtl_Image* out, const vtl_Image* in, vtl_Pel* pel) {
             // Made anew for every call, so no run finds the row sums of an earlier one.
             TestImage tmp(blank, 7);
             return f.sqre(out, in, &tmp, r, pel);
           });
  }
}

TEST(WindowSums, EqualBruteForceForEveryPairAndDirection) {
  expectExactSums<uint16_t, uint8_t>(
      VTL_FORMAT_UINT16, VTL_FORMAT_UINT8,
      {sum_hori_u8_to_u16, sum_vert_u8_to_u16, sum_sqre_u8_to_u16, sum_diag_u8_to_u16, sum_anti_u8_to_u16});
  expectExactSums<uint16_t, uint16_t>(
      VTL_FORMAT_UINT16, VTL_FORMAT_UINT16,
      {sum_hori_u16_to_u16, sum_vert_u16_to_u16, sum_sqre_u16_to_u16, sum_diag_u16_to_u16, sum_anti_u16_to_u16});
  expectExactSums<uint32_t, uint8_t>(VTL_FORMAT_INT32, VTL_FORMAT_UINT8,
                                     {nullptr, nullptr, sum_sqre_u8_to_u32, sum_diag_u8_to_u32, sum_anti_u8_to_u32});
  expectExactSums<uint32_t, uint16_t>(
      VTL_FORMAT_INT32, VTL_FORMAT_UINT16,
      {sum_hori_u16_to_u32, sum_vert_u16_to_u32, sum_sqre_u16_to_u32, sum_diag_u16_to_u32, sum_anti_u16_to_u32});
  expectExactSums<uint32_t, uint32_t>(
      VTL_FORMAT_INT32, VTL_FORMAT_INT32,
      {sum_hori_u32_to_u32, sum_vert_u32_to_u32, sum_sqre_u32_to_u32, sum_diag_u32_to_u32, sum_anti_u32_to_u32});
}

TEST(WindowSums, TheLargestRadiusWraps) {
  TestImage src(3, 3, VTL_FORMAT_UINT8), dst(3, 3, VTL_FORMAT_INT32), tmp(dst);
  src.generate([](int, int) { return 7; });
  // Modulo 2^32 this count is -1, so samples of 7 add up to -7. Samples outside the image count
  // too, or nine pixels could not give this.
  ASSERT_OK(sum_anti(&dst, &src, UINT32_MAX));  // 2^33 - 1 samples
  EXPECT_TRUE(matches<int32_t>(dst, [](int, int) { return -7; }));
  // The square has that count in both directions, and (-1) * (-1) * 7 is 7.
  ASSERT_OK(sum_sqre(&dst, &src, &tmp, UINT32_MAX, nullptr));
  EXPECT_TRUE(matches<int32_t>(dst, [](int, int) { return 7; }));
}

TEST(WindowSums, Refusals) {
  TestImage bytes(8, 8, VTL_FORMAT_UINT8), ints(8, 8, VTL_FORMAT_INT32), narrow(7, 8, VTL_FORMAT_INT32);
  // The pair from bytes to 32 bits has no line sums, which is a different refusal from that of a
  // bad argument.
  EXPECT_EQ(sum_hori(&ints, &bytes, 1, nullptr), VTL_STATUS_UNSUPPORTED);
  EXPECT_EQ(sum_vert(&ints, &bytes, 1, nullptr), VTL_STATUS_UNSUPPORTED);
  EXPECT_EQ(sum_diag(&bytes, &ints, 1), VTL_STATUS_UNSUPPORTED);
  EXPECT_EQ(sum_anti(nullptr, &bytes, 1), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(sum_diag_u8_to_u32(&ints, nullptr, 1), VTL_STATUS_BAD_ARGUMENT);
  // The images must agree in size; 7 columns do not match 8.
  EXPECT_EQ(sum_diag(&narrow, &bytes, 1), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(sum_sqre(&ints, &bytes, nullptr, 1, nullptr), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(sum_sqre(&ints, &bytes, &narrow, 1, nullptr), VTL_STATUS_BAD_ARGUMENT);
}

// The rows of a square sum go through `tmp`, which therefore shares no byte with either image, and like them holds
// whole samples.
TEST(WindowSums, TheTemporaryOfASquareSumIsAnImageOfItsOwn) {
  const TestImage src = randomImage(12, 9, VTL_FORMAT_UINT16, 0, 3), dst(12, 9, VTL_FORMAT_UINT16);
  // One column wider than needed: 12 samples moved by one byte end at byte 25 of a row that has
  // 26, so only the alignment is wrong.
  const TestImage wide = randomImage(13, 9, VTL_FORMAT_UINT16, 0, 5);
  const struct {
    const char* name;
    std::function<vtl_Image(const vtl_Image& dst, const vtl_Image& src)> tmp;
  } temporaries[] = {
      {"the source", [](const vtl_Image&, const vtl_Image& in) { return in; }},
      {"the destination", [](const vtl_Image& out, const vtl_Image&) { return out; }},
      {"its rows off their samples",
       [&](const vtl_Image& out, const vtl_Image&) {
         vtl_Image odd = wide;
         odd.width = out.width, odd.plane0 += 1;
         return odd;
       }},
  };
  for (const auto& temporary : temporaries) {
    for (auto* sum : {sum_sqre, sum_sqre_u16_to_u16}) {
      SCOPED_TRACE(temporary.name);
      expectRefusal(
          VTL_STATUS_BAD_ARGUMENT,
          [&](const Runtime& on, vtl_Image* out, const vtl_Image* in) {
            // Built from the images of this very run, so that the first two cases share their
            // bytes with what the function gets.
            vtl_Image tmp = temporary.tmp(*out, *in);
            return sum(out, in, &tmp, 2, on.queue);
          },
          dst, src);
    }
  }
}

/// Every family of every pair, the dispatchers first.
struct Pair {
  vtl_ImageFormat sum, in;
  Family family;
};
// The family that chooses by format has to stay first, because a later test recognises it by its
// address.
const Pair kPairs[] = {
    {VTL_FORMAT_UINT16, VTL_FORMAT_UINT8, kByFormat},
    {VTL_FORMAT_UINT16,
     VTL_FORMAT_UINT8,
     {sum_hori_u8_to_u16, sum_vert_u8_to_u16, sum_sqre_u8_to_u16, sum_diag_u8_to_u16, sum_anti_u8_to_u16}},
    {VTL_FORMAT_UINT16,
     VTL_FORMAT_UINT16,
     {sum_hori_u16_to_u16, sum_vert_u16_to_u16, sum_sqre_u16_to_u16, sum_diag_u16_to_u16, sum_anti_u16_to_u16}},
    {VTL_FORMAT_INT32,
     VTL_FORMAT_UINT8,
     {nullptr, nullptr, sum_sqre_u8_to_u32, sum_diag_u8_to_u32, sum_anti_u8_to_u32}},
    {VTL_FORMAT_INT32,
     VTL_FORMAT_UINT16,
     {sum_hori_u16_to_u32, sum_vert_u16_to_u32, sum_sqre_u16_to_u32, sum_diag_u16_to_u32, sum_anti_u16_to_u32}},
    {VTL_FORMAT_INT32,
     VTL_FORMAT_INT32,
     {sum_hori_u32_to_u32, sum_vert_u32_to_u32, sum_sqre_u32_to_u32, sum_diag_u32_to_u32, sum_anti_u32_to_u32}},
};

/// The sums of a family as calls of (dst, src, tmp) with a radius of 2, by name; null where the family lacks one.
using Sum = std::function<vtl_Status(vtl_Image* dst, const vtl_Image* src, vtl_Image* tmp)>;
// The lambdas copy the family, so they outlive the argument. Callers skip empty functions, and
// they tell the square sum by the first letter of its name, which no other name here shares.
std::array<std::pair<const char*, Sum>, 5> sumsOf(const Family& family) {
  return {{
      {"hori", family.hori
                   ? Sum([=](vtl_Image* d, const vtl_Image* s, vtl_Image*) { return family.hori(d, s, 2, nullptr); })
                   : nullptr},
      {"vert", family.vert
                   ? Sum([=](vtl_Image* d, const vtl_Image* s, vtl_Image*) { return family.vert(d, s, 2, nullptr); })
                   : nullptr},
      {"sqre", [=](vtl_Image* d, const vtl_Image* s, vtl_Image* t) { return family.sqre(d, s, t, 2, nullptr); }},
      {"diag", [=](vtl_Image* d, const vtl_Image* s, vtl_Image*) { return family.diag(d, s, 2); }},
      {"anti", [=](vtl_Image* d, const vtl_Image* s, vtl_Image*) { return family.anti(d, s, 2); }},
  }};
}

TEST(WindowSums, AnImageWithPixelsAndANullPlaneIsRefusedAndNothingIsWritten) {
  for (const auto& pair : kPairs) {
    const vtl_ImageFormat sumFormat = pair.sum, format = pair.in;
    for (const auto& [name, sum] : sumsOf(pair.family)) {
      for (int role = 0; role < 3 && sum; ++role) {  // dst, src, tmp
        SCOPED_TRACE(testing::Message() << name << " into " << formatInfo(sumFormat).name << " from "
                                        << formatInfo(format).name << ", image " << role);
        TestImage dst(9, 6, sumFormat), tmp(dst);
        const TestImage src = randomImage(9, 6, format), dstBefore = dst, tmpBefore = tmp;
        // Copies of the descriptors: clearing a plane here leaves `dst` and `tmp` with their own
        // pointers for the comparison below.
        std::array<vtl_Image, 3> images = {dst, src, tmp};
        images[role].plane0 = nullptr;
        // A null temporary matters only to the square sum; the other calls ignore it and succeed,
        // so their destination is rightly changed.
        EXPECT_EQ(sum(&images[0], &images[1], &images[2]),
                  role < 2 || name[0] == 's' ? VTL_STATUS_BAD_ARGUMENT : VTL_STATUS_OK);
        if (role == 2 && name[0] != 's') continue;  // only the square sums take a temporary
        EXPECT_TRUE(samePixels(dst, dstBefore));
        EXPECT_TRUE(samePixels(tmp, tmpBefore));
      }
    }
  }
}

// The functions of one pair take the formats on trust, but only as far as each image's own format holds the samples
// that they read or write: a narrower one, or none, is refused with nothing written. So is a temporary of a square
// sum that does not hold samples of the destination's type, whichever function is called.
TEST(WindowSums, AnImageWhoseFormatDoesNotHoldTheSamplesOfItsRowsIsRefusedAndNothingIsWritten) {
  // The formats with smaller samples than the given one, and the format without samples.
  const auto narrower = [](vtl_ImageFormat format) -> std::vector<vtl_ImageFormat> {
    if (format == VTL_FORMAT_INT32) return {VTL_FORMAT_UINT16, VTL_FORMAT_UINT8, VTL_FORMAT_NONE};
    if (format == VTL_FORMAT_UINT16) return {VTL_FORMAT_UINT8, VTL_FORMAT_NONE};
    return {VTL_FORMAT_NONE};
  };
  for (const auto& pair : kPairs) {
    const bool byFormat = &pair == &kPairs[0];
    for (const auto& [name, sum] : sumsOf(pair.family)) {
      // The functions that choose by format start at the temporary, because another format for the
      // destination or source would ask for another pair. Without a square sum that leaves them
      // nothing to try.
      for (int role = byFormat ? 2 : 0; role < (name[0] == 's' ? 3 : 2) && sum; ++role) {  // dst, src, tmp
        for (const vtl_ImageFormat format : narrower(role == 1 ? pair.in : pair.sum)) {
          SCOPED_TRACE(testing::Message()
                       << name << " into " << formatInfo(pair.sum).name << " from " << formatInfo(pair.in).name
                       << ", image " << role << " of " << formatInfo(format).name);
          // A function that trusted its own sample type would run off the end: 32 byte samples
          // fill 32 bytes of a row, but as 16-bit samples they would take 64.
          PageEndImage odd(format, 32, 24);
          const TestImage dst = randomImage(32, 24, pair.sum, 0, 2), tmp = randomImage(32, 24, pair.sum, 0, 3);
          TestImage out(dst), rows(tmp), in = randomImage(32, 24, pair.in, 0, 4);
          // The image under test replaces one of three good ones, so the refusal can only come
          // from its format. All images that could be written are then compared with their earlier
          // pixels.
          std::array<vtl_Image*, 3> images = {&out, &in, &rows};
          images[role] = &odd.image;
          EXPECT_EQ(sum(images[0], images[1], images[2]), VTL_STATUS_BAD_ARGUMENT);
          EXPECT_TRUE(samePixels(out, dst));
          EXPECT_TRUE(samePixels(rows, tmp));
          EXPECT_TRUE(odd.untouched());
        }
      }
    }
  }
}

TEST(WindowSums, ATemporaryOfWiderSamplesIsTaken) {
  const TestImage src = randomImage(17, 9, VTL_FORMAT_UINT16), blank(17, 9, VTL_FORMAT_UINT16);
  // The rows of `wide` have room for 17 samples of 4 bytes where 2 bytes each are needed. A
  // temporary has to hold the samples, not match their format.
  TestImage expected(blank), tmp(blank), dst(blank), wide(17, 9, VTL_FORMAT_INT32);
  ASSERT_OK(sum_sqre(&expected, &src, &tmp, 2, nullptr));
  ASSERT_OK(sum_sqre(&dst, &src, &wide, 2, nullptr));
  EXPECT_TRUE(samePixels(dst, expected));
}

}  // namespace
}  // namespace vtl::test
