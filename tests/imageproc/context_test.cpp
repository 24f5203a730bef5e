/*
 * Checks rules that hold across the image operations rather than the pixels of one filter. Tables
 * of operations are run against a shut-down pool, empty images, misaligned rows and images that
 * share bytes, and each entry names the status or outcome expected. The sheet tests place source
 * and destination at chosen byte offsets in one buffer, then ask whether the operation refuses or
 * gives the same result as with separate images. Context set-up and the buffer size estimate are
 * covered first.
 */
#include "vantil/imageproc/context.h"

#include "imageproc/samples.h"
#include "support/operation_harness.h"
#include "vantil/imageproc/adaptive_sharpen.h"
#include "vantil/imageproc/arithmetic.h"
#include "vantil/imageproc/blend.h"
#include "vantil/imageproc/box_filter.h"
#include "vantil/imageproc/convert.h"
#include "vantil/imageproc/enhance.h"
#include "vantil/imageproc/fill.h"
#include "vantil/imageproc/gauss_blur.h"
#include "vantil/imageproc/morphology.h"
#include "vantil/imageproc/queue_resize.h"
#include "vantil/imageproc/resize.h"
#include "vantil/imageproc/scalar_arithmetic.h"
#include "vantil/imageproc/sharpen.h"
#include "vantil/imageproc/shrink.h"
#include "vantil/imageproc/small_filters.h"
#include "vantil/imageproc/value_map.h"
#include "vantil/imageproc/warp.h"

namespace vtl::test {
namespace {

TEST(ImageProc, BufferSize) {
  EXPECT_EQ(vtl_ImageProc_getBufferSize(4000, 3000, VTL_FORMAT_YVU420_SEMIPLANAR), 52176256u);
  EXPECT_EQ(vtl_ImageProc_getBufferSize(640, 480, VTL_FORMAT_YVU420_SEMIPLANAR), 3859456u);
  // A size that does not fit in 32 bits is reported as UINT32_MAX and does not wrap to a small
  // number.
  EXPECT_EQ(vtl_ImageProc_getBufferSize(INT32_MAX, INT32_MAX, VTL_FORMAT_UINT8), UINT32_MAX);
}

TEST(ImageProc, DestructForgetsOnlyThePool) {
  // The test itself uses only the addresses of env and pool, to see which pointers the context
  // keeps.
  vtl_Env env;
  vtl_ParallelExecutor pool;
  vtl_ImageProc proc;
  EXPECT_OK(vtl_construct_ImageProc(&proc, &env) | vtl_ImageProc_init(&proc));
  EXPECT_OK(vtl_ImageProc_setParallelExecutor(&proc, &pool));
  EXPECT_EQ(proc.executor, &pool);
  EXPECT_OK(vtl_destruct_ImageProc(&proc));
  EXPECT_EQ(proc.executor, nullptr);
  // The heap pointer outlives destruction; only the executor is cleared.
  EXPECT_EQ(proc.heap, &env);
}

TEST(ImageProc, EveryBandedOperationReportsAPoolThatWasShutDownAndSurvivesEmptyImages) {
  static constexpr uint8_t kTable[256] = {};
  static constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  static constexpr vtl_ImageProcEnhanceParam kEnhancement = {};
  // This image is an extra input to the subtraction and the blend. It stays 16 x 16 even when the
  // source and destination below are empty.
  const TestImage other = randomImage(16, 16, kNv12);
  // Clearing has no source, so the adapter ignores that argument to fit the common signature.
  const auto clear = [](const Runtime& on, vtl_Image* dst, auto) { return vtl_ImageProc_clearY(on.proc, dst, 1); };
  // By default an operation writes the format it reads, at 16 x 16. Resizing and shrinking set a
  // smaller side, since an unchanged size would not exercise them. gaussBlur2 appears with sigma
  // 1.0 and 3.0 because small and wide Gaussians take different paths.
  const struct {
    Operation operation;
    vtl_ImageFormat to, from = to;
    int dstSide = 16;
  } cases[] = {
      {with(vtl_ImageProc_gaussBlur2, 1.0), kU8},
      {with(vtl_ImageProc_gaussBlur2, 3.0), kU8},
      {with(vtl_ImageProc_pgaussBlur, 3.0), kNv12},
      {with(vtl_ImageProc_filterGaussianBlur5x5_uint16, 1.0), kU16},
      {with(vtl_ImageProc_filterAveraging3x3), kU8},
      {with(vtl_ImageProc_filterAdaSharp7x7_uint8, 0.5, 1.5, -1.0), kU8},
      {with(vtl_ImageProc_filterRankMax3x3), kU8},
      {with(vtl_ImageProc_boxBlur2, 3), kNv12},
      {with(vtl_ImageProc_boxSum, 3), kI32},
      {with(vtl_ImageProc_boxBlur2_pass_int32, 3), kI32},
      {with(vtl_ImageProc_filterSharpen, 512), kU8},
      {with(vtl_ImageProc_resizeImage), kNv12, kNv12, 10},
      {with(vtl_ImageProc_shrinkImage), kNv12, kNv12, 10},
      {with(vtl_ImageProc_shrink2), kNv12, kNv12, 8},
      {with(vtl_ImageProc_render, kIdentity), kU8},
      {with(vtl_ImageProc_cvt), kU16, kU8},
      {with(vtl_ImageProc_cvt), kRgb, kNv12},
      {with(vtl_ImageProc_abssub, &other), kU8, kNv12},
      {with(vtl_ImageProc_n_shift, 1), kU16},
      {with(vtl_ImageProc_blend, &other, &other), kNv12},
      {with(vtl_ImageProc_table, kTable, 256), kU8},
      {with(vtl_ImageProc_enhanceImage_process, &kEnhancement), kNv12},
      {clear, kU8},
  };
  TestHeap heap;
  TestPool pool(heap.env(), 2);
  // The pool is shut down but stays in the context, so work handed to it fails and the operation
  // must pass that failure on.
  ASSERT_OK(vtl_ParallelExecutor_shutdown(pool.get()));
  vtl_ImageProc proc = {heap.env(), pool.get()};
  for (const auto& c : cases) {
    TestImage dst(c.dstSide, c.dstSide, c.to);
    const TestImage src = randomImage(16, 16, c.from);
    // The pool has its own allocations on this heap, so the check compares with the level before
    // the call rather than with zero. An operation that is cancelled still has to release its
    // temporaries.
    const uint32_t used = heap.used();
    EXPECT_EQ(c.operation({.proc = &proc}, &dst, &src), VTL_STATUS_CANCELLED) << "case " << &c - cases;
    EXPECT_EQ(heap.used(), used) << "case " << &c - cases;

    // Some refuse an empty image and some accept it, but none has anything to write.
    for (const auto& [width, height] : {std::pair(0, 16), {16, 0}}) {
      // The empty images run without a pool; with the dead one, a cancelled status could hide how
      // they are handled.
      vtl_ImageProc alone = {heap.env()};
      // Both are empty windows into real images, so a stray write would land in dst and be
      // noticed.
      vtl_Image noDst = windowOf(dst, 0, 0, width, height), noSrc = windowOf(src, 0, 0, width, height);
      // The copy is taken after the cancelled call, which may already have changed some of dst.
      const TestImage before(dst);
      // A temporary of zero bytes must not be mistaken for a failed allocation.
      EXPECT_NE(c.operation({.proc = &alone}, &noDst, &noSrc), VTL_STATUS_OUT_OF_MEMORY) << "case " << &c - cases;
      EXPECT_TRUE(samePixels(dst, before)) << "case " << &c - cases;
    }
  }
}

TEST(ImageProc, OperationsOnWordsRefuseRowsThatStartOffAWord) {
  static constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // This resize has a context type of its own, built here from the environment alone.
  const auto queueResize = [](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
    vtl_ImageProc2 proc = {on.env};
    return vtl_ImageProc2_resizeImage(&proc, dst, src);
  };
  const auto fourPoints = [](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
    // Coordinates carry 15 fraction bits, so 16 << 15 is column 16. The corners run top left,
    // bottom left, top right, bottom right, in the same order for both images.
    const int32_t dstX[4] = {0, 0, 16 << 15, 16 << 15}, dstY[4] = {0, 12 << 15, 0, 12 << 15};
    const int32_t srcX[4] = {0, 0, 15 << 15, 15 << 15}, srcY[4] = {0, 11 << 15, 0, 11 << 15};
    return vtl_ImageProc_render_with4Points(on.proc, dst, dstX, dstY, src, srcX, srcY);
  };
  const auto multiplyAdd = [](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
    return vtl_ImageProc_mla(on.proc, dst, src, src);
  };
  constexpr vtl_Status kBad = VTL_STATUS_BAD_ARGUMENT, kUnsupported = VTL_STATUS_UNSUPPORTED;
  // The default destination has the source's 16 x 12 size. Resizes use 9 x 5, and the box passes
  // 12 x 16 because they exchange the sides. Both resizes answer with the unsupported status, the
  // others with bad argument.
  const struct {
    Operation operation;
    vtl_ImageFormat to, from;
    vtl_Status status;
    int dstWidth = 16, dstHeight = 12;
  } cases[] = {
      {with(vtl_ImageProc_resizeImage), kU16, kU16, kUnsupported, 9, 5},
      {with(vtl_ImageProc_resizeImage), kI32, kI32, kUnsupported, 9, 5},
      {with(vtl_ImageProc_resizeImage), kF32, kF32, kUnsupported, 9, 5},
      {queueResize, kU16, kU16, kUnsupported, 9, 5},
      {queueResize, kI32, kI32, kUnsupported, 9, 5},
      {with(vtl_ImageProc_render, kIdentity), kI32, kI32, kBad},
      {fourPoints, kU16, kU16, kBad},
      {fourPoints, kI32, kI32, kBad},
      {multiplyAdd, kF32, kF32, kBad},
      {with(vtl_ImageProc_gaussBlur2, 3.0), kF32, kF32, kBad},
      {with(vtl_ImageProc_filterRankMax3x3), kF32, kF32, kBad},
      {with(vtl_ImageProc_ImageInt32_toUint8, 0, 100), kU8, kI32, kBad},
      {with(vtl_ImageProc_ImageFloat_toUint8, 0, 100), kU8, kF32, kBad},
      {with(vtl_ImageProc_boxBlur2_pass_uint16, 3u), kU16, kU16, kBad, 12, 16},
      {with(vtl_ImageProc_boxBlur2_pass_int32, 3u), kI32, kI32, kBad, 12, 16},
      {with(vtl_ImageProc_boxBlur2_pass_float, 3u), kF32, kF32, kBad, 12, 16},
      {with(vtl_ImageProc_boxBlur2_pass1_uint8, 3u), kU16, kU8, kBad, 12, 16},
  };
  TestHeap heap;
  vtl_ImageProc proc = {heap.env()};
  const Runtime alone = {heap.env(), nullptr, nullptr, &proc};
  for (const auto& c : cases) {
    // Half a sample off: a byte for words, two bytes for 32-bit samples. Images of bytes are not moved.
    for (const auto& [onDst, inAddress] : {std::pair(true, true), {true, false}, {false, true}, {false, false}}) {
      const vtl_ImageFormat moved = onDst ? c.to : c.from;
      // A conversion between bytes and words is thus tested only on its word side: for 32-bit
      // input to bytes, just the source is skewed.
      if (sampleBytes(moved) == 1) continue;
      const int skew = sampleBytes(moved) / 2;
      const TestImage src = randomImage(16, 12, c.from), dst(c.dstWidth, c.dstHeight, c.to);
      TestImage target(dst, 0);
      // This buffer backs the skewed image, so it has to live until the comparisons below are
      // done.
      std::vector<uint8_t> bytes;
      // Either the address or the pitch is off, never both, so each check is exercised alone. A
      // skewed pitch leaves the first row aligned and puts the second one off a sample.
      const vtl_Image skewed = skewedCopy(onDst ? dst : src, inAddress ? skew : 0, inAddress ? 0 : skew, bytes);
      const std::vector<uint8_t> before = bytes;
      vtl_Image to = onDst ? skewed : static_cast<const vtl_Image&>(target);
      const vtl_Image from = onDst ? static_cast<const vtl_Image&>(src) : skewed;
      SCOPED_TRACE(testing::Message() << "case " << &c - cases << (onDst ? ", dst" : ", src")
                                      << (inAddress ? " at an address" : " with a pitch") << " off a sample");
      EXPECT_EQ(c.operation(alone, &to, &from), c.status);
      // A refusal has to come before any write, so both the skewed buffer and the ordinary target
      // are compared with their earlier state.
      EXPECT_EQ(bytes, before);
      EXPECT_TRUE(samePixels(target, dst));
      // The same operation must succeed on aligned images, which shows that the skew alone caused
      // the refusal. It runs last because it writes to target.
      EXPECT_OK(c.operation(alone, &target, &src)) << "on whole samples";
    }
  }
  EXPECT_EQ(heap.used(), 0u);
}

// Filters that may write over their source stream through it row by row: a destination that meets the source some
// rows away, or at its first byte with another pitch, would read rows already written, or race for them.
TEST(ImageProc, FiltersInPlaceRefuseImagesThatShareBytesOtherwise) {
  // Only entry 0 is 255 and the rest are 0, so applying the table visibly changes most random
  // pixels.
  static constexpr uint8_t kTable[256] = {255};
  const struct {
    Operation operation;
    vtl_ImageFormat format;
  } cases[] = {
      {with(vtl_ImageProc_filterGaussianBlur7x7_uint8, 1.0), kU8},
      {with(vtl_ImageProc_filterGaussianBlur7x7_uint88, 1.0), VTL_FORMAT_UINT88},
      {with(vtl_ImageProc_filterGaussianBlur5x5_uint16, 1.0), kU16},
      {with(vtl_ImageProc_filterAveraging3x3), kU8},
      {with(vtl_ImageProc_gaussBlur2, 1.0), kNv12},
      {with(vtl_ImageProc_filterSharpen, 512), kU8},
      {with(vtl_ImageProc_filterLaplacian), kU8},
      {with(vtl_ImageProc_filterRankMax3x3), kF32},
      {with(vtl_ImageProc_filterRankMax5x5), kU8},
      {with(vtl_ImageProc_filterAdaSharp7x7_uint8, 0.5, 1.5, -1.0), kNv12},
      {with(vtl_ImageProc_filterAdaSharp7x7_uint8Ycyc, 0.5, 1.5, -1.0), kU8},
      {with(vtl_ImageProc_table, kTable, 256), kU8},
      {with(vtl_ImageProc_cvt), kNv12},
      {with(vtl_ImageProc_cvt), kU16},
  };
  for (const auto& [operation, format] : cases) expectOverlapsRefused(operation, 40, 24, format);
}

// The blurs of two-plane images decide for both planes before they write the first. The small Gaussians take no bytes
// shared other than in place. The wide Gaussian and the box blur read a plane whole before they write it, so they take
// a plane over its counterpart, but not one over the other plane, which the luma would change before the chroma is
// read. The pyramid reads its source from a copy where it has to, and is right on every layout, into either order of
// the chroma; at a small sigma it refuses as the small Gaussians do.
TEST(ImageProc, TwoPlaneBlursDecideForEveryPlaneBeforeWriting) {
  // A luma plane takes 40 * 24 = 960 bytes and a chroma plane half of that. The source's luma is
  // at 1920 and its chroma at 4800, while destinations that should stand clear start at 7680. The
  // gaps leave room for shifted planes and doubled pitches without reaching a plane by accident.
  constexpr int kSide = 40, kRows = 24, kPitch = kSide, kLuma = kPitch * kRows;
  constexpr ptrdiff_t kLumaAt = 2 * kLuma, kChromaAt = kLumaAt + 3 * kLuma, kApart = 8 * kLuma;
  constexpr Outcome kNo = Outcome::kRefused, kYes = Outcome::kAsApart;
  using Offsets = std::array<ptrdiff_t, 3>;
  using Pitches = std::array<int32_t, 3>;
  static constexpr Offsets kSource = {kLumaAt, kChromaAt};
  static constexpr Pitches kTight = {kPitch, kPitch}, kDoubled = {2 * kPitch, 2 * kPitch}, kUpward = {-kPitch, -kPitch};
  // With a negative pitch an image starts at its last row in memory: luma at 1920 + 23 * 40 =
  // 2840, chroma at 4800 + 11 * 40 = 5240. The bytes are those of the ordinary source, with the
  // rows in reverse order.
  static constexpr Offsets kUpwardSource = {kLumaAt + (kRows - 1) * kPitch, kChromaAt + (kRows / 2 - 1) * kPitch};
  // Moving only the chroma tests the decision itself: the luma planes are apart, so a check made
  // plane by plane would write the luma before finding the conflict. Shifts to the side move luma
  // by one byte but chroma by two, which keeps each chroma pair whole.
  const struct {
    const char* layout;
    std::array<Outcome, 6> outcomes;  // small and wide Gaussian, pyramid, box; the pyramid into NV21, wide and small
    Offsets dst;
    Pitches dstPitches = kTight;
    Pitches srcPitches = kTight;
    // The source keeps its usual place unless a row overrides it; the trailing defaults let most
    // layouts give only the destination's offsets.
    Offsets src = kSource;
  } cases[] = {
      {"apart", {kYes, kYes, kYes, kYes, kYes, kYes}, {kApart, kApart + 3 * kLuma}},
      {"in place", {kYes, kYes, kYes, kYes, kYes, kYes}, kSource},
      {"lumas apart, chroma 2 rows below", {kNo, kYes, kYes, kYes, kYes, kNo}, {kApart, kChromaAt + 2 * kPitch}},
      {"2 rows below", {kNo, kYes, kYes, kYes, kYes, kNo}, {kLumaAt + 2 * kPitch, kChromaAt + kPitch}},
      {"2 rows above", {kNo, kYes, kYes, kYes, kYes, kNo}, {kLumaAt - 2 * kPitch, kChromaAt - kPitch}},
      {"twice the pitch", {kNo, kYes, kYes, kYes, kYes, kNo}, kSource, kDoubled},
      {"half the pitch", {kNo, kYes, kYes, kYes, kYes, kNo}, kSource, kTight, kDoubled},
      {"a sample to the right", {kNo, kYes, kYes, kYes, kYes, kNo}, {kLumaAt + 1, kChromaAt + 2}},
      {"a sample to the left", {kNo, kYes, kYes, kYes, kYes, kNo}, {kLumaAt - 1, kChromaAt - 2}},
      {"luma over chroma", {kNo, kNo, kYes, kNo, kYes, kNo}, {kChromaAt, kApart}},
      {"chroma over luma", {kNo, kNo, kYes, kNo, kYes, kNo}, {kApart, kLumaAt}},
      {"an upward source", {kNo, kYes, kYes, kYes, kYes, kNo}, kSource, kTight, kUpward, kUpwardSource},
      // Planes whose rows run upward share no byte here.
      {"upward and apart",
       {kYes, kYes, kYes, kYes, kYes, kYes},
       {kApart + (kRows - 1) * kPitch, kApart + 3 * kLuma + (kRows / 2 - 1) * kPitch},
       {-kPitch, -kPitch}},
  };
  // The order must match the outcomes in the table above, which are looked up by the same index.
  // The last two write the other chroma order, and in place that is accepted at both sigmas.
  const std::pair<Operation, vtl_ImageFormat> operations[] = {
      {with(vtl_ImageProc_gaussBlur2, 1.0), kNv12}, {with(vtl_ImageProc_gaussBlur2, 3.0), kNv12},
      {with(vtl_ImageProc_pgaussBlur, 3.0), kNv12}, {with(vtl_ImageProc_boxBlur2, 5u), kNv12},
      {with(vtl_ImageProc_pgaussBlur, 3.0), kNv21}, {with(vtl_ImageProc_pgaussBlur, 1.0), kNv21}};
  for (const auto& c : cases) {
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(testing::Message() << c.layout << ", operation " << i);
      // Each run gets a new sheet, so pixels written by one operation cannot affect the next. Its
      // 11520 bytes hold the furthest plane, a chroma that ends at 11040.
      Sheet sheet(12 * kLuma);
      const vtl_Image src = sheet.image(kSide, kRows, kNv12, c.src, c.srcPitches);
      const vtl_Image dst = sheet.image(kSide, kRows, operations[i].second, c.dst, c.dstPitches);
      expectOnSheet(c.outcomes[i], operations[i].first, sheet, dst, src);
    }
  }
}

// A luma blurred out of a two-plane source may lie on the source's luma, in place, but on no byte of its chroma, at
// either sigma range.
TEST(ImageProc, LumaBlurredFromTwoPlanesKeepsOffTheChroma) {
  constexpr int kSide = 40, kRows = 24, kLuma = kSide * kRows;
  // The source's chroma fills bytes 1920 to 2399, with a gap after the luma, so a destination can
  // be laid over the chroma without meeting the luma.
  constexpr ptrdiff_t kLumaAt = 0, kChromaAt = 2 * kLuma;
  for (const double sigma : {1.0, 3.0}) {
    // The third position begins in the middle of a chroma row. It shows that any shared byte
    // counts, not only equal starting addresses.
    for (const auto& [at, outcome] : {std::pair{kLumaAt, Outcome::kAsApart},
                                      {kChromaAt, Outcome::kRefused},
                                      {kChromaAt + kSide / 2, Outcome::kRefused}}) {
      SCOPED_TRACE(testing::Message() << "sigma " << sigma << ", luma at " << at);
      Sheet sheet(4 * kLuma);
      const vtl_Image src = sheet.image(kSide, kRows, kNv12, {kLumaAt, kChromaAt}, {kSide, kSide});
      const vtl_Image dst = sheet.image(kSide, kRows / 2, kU8, {at}, {kSide});
      expectOnSheet(outcome, with(vtl_ImageProc_gaussBlur2, sigma), sheet, dst, src);
    }
  }
}

}  // namespace
}  // namespace vtl::test
