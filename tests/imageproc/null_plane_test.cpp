// Every image argument of every operation, with a plane of its format left null, or laid out so that it holds no
// pixels.
#include <functional>
#include <string>
#include <vector>

#include "imageproc/samples.h"
#include "support/test_heap.h"
#include "vantil/image/to_rgb.h"
#include "vantil/image/to_yuv.h"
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

constexpr int kSide = 24;
constexpr vtl_ImageFormat kPlanar = VTL_FORMAT_YUV420_PLANAR, kYuyv = VTL_FORMAT_YUV422_YUYV;

struct Argument {
  vtl_ImageFormat format;
  int width = kSide, height = kSide;
};

using Call = std::function<vtl_Status(vtl_ImageProc*, vtl_Image* const*)>;

// One case for both tests. `images` lists the arguments in the order in which `call` indexes its
// pointer array, so its length must equal the `kImages` given to `on`: a shorter list would have
// the call read past the array, and in a longer one the last image would never reach the function.
struct Row {
  std::string name;
  std::vector<Argument> images;  // the destinations first
  Call call;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

/// `function(context, images..., arguments...)` for one to four images.
template <int kImages, class Function, class... Arguments>
Call on(Function function, Arguments... arguments) {
  return [=](vtl_ImageProc* proc, vtl_Image* const* images) {
    // `if constexpr` discards the branches for other counts, so a function of two images is not
    // compiled against three or four pointers.
    if constexpr (kImages == 1) return function(proc, images[0], arguments...);
    if constexpr (kImages == 2) return function(proc, images[0], images[1], arguments...);
    if constexpr (kImages == 3) return function(proc, images[0], images[1], images[2], arguments...);
    if constexpr (kImages == 4) return function(proc, images[0], images[1], images[2], images[3], arguments...);
  };
}

// Maps i to 255 - i, so 0 gives 255 and 100 gives 155. It is built at compile time at namespace
// scope, so its `data()` pointer in the table of cases stays valid while the tests run.
constexpr auto kReversed = [] {
  std::array<uint8_t, 256> bytes = {};
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(255 - i);
  return bytes;
}();

constexpr double kShift[9] = {1, 0, 0.5, 0, 1, 0.25, 0, 0, 1};

// Coordinates carry 15 fraction bits, so 20 << 15 is pixel 20. The corners come in the order (0,
// 0), (0, 20), (20, 0), (20, 20), with the source square one pixel further right; its far edge at
// 21 still lies inside the 24-pixel side.
vtl_Status fourPoints(vtl_ImageProc* proc, vtl_Image* dst, const vtl_Image* src) {
  const int32_t dstX[4] = {0, 0, 20 << 15, 20 << 15}, dstY[4] = {0, 20 << 15, 0, 20 << 15};
  const int32_t srcX[4] = {1 << 15, 1 << 15, 21 << 15, 21 << 15}, srcY[4] = {0, 20 << 15, 0, 20 << 15};
  return vtl_ImageProc_render_with4Points(proc, dst, dstX, dstY, src, srcX, srcY);
}

// Calls a row worker directly, without the context, in the shape that `on` expects. The worker is
// a template argument, so each instantiation is an ordinary function pointer with nothing to bind.
template <auto kWorker>
vtl_Status enhanceRows(vtl_ImageProc*, vtl_Image* dst, const vtl_Image* src) {
  // Entry i holds 2^28 / i rounded down, for example 89478485 for 3. The loop starts at 1 to avoid
  // dividing by zero, which leaves entry 0 at 0. Being static, the table is computed on the first
  // call of each instantiation and reused afterwards.
  static const auto reciprocals = [] {
    std::array<uint32_t, 256> values = {};
    for (int i = 1; i < 256; ++i) values[i] = (uint32_t{1} << 28) / i;
    return values;
  }();
  const vtl_Rect rows = {0, 0, dst->width, dst->height};
  return kWorker(dst, src, kReversed.data(), kReversed.data(), kReversed.data(), reciprocals.data(), &rows,
                 VTL_ENHANCE_FOLLOW_LUMA);
}

/// A converter of the image module, which has no context.
template <auto kConverter>
vtl_Status onTrust(vtl_ImageProc*, vtl_Image* dst, const vtl_Image* src) {
  return kConverter(dst, src);
}

vtl_Status rgb565ToYuyv(vtl_Image* dst, const vtl_Image* src) {
  vtl_Rect rect = boundsOf(*dst);
  return vtl_ImageRgb565_toYuv422Interleaved(dst, src, &rect);
}

// The wrapper takes everything through one record, so the arguments are packed into it by
// position: context, destination, the two inputs, then alpha. Reordering the image fields of the
// record would silently swap images here, as their types would still fit.
vtl_Status blendInBands(vtl_ImageProc* proc, vtl_Image* dst, const vtl_Image* a, const vtl_Image* b,
                        const vtl_Image* alpha) {
  vtl_ImageProcBlendTask task = {proc, dst, a, b, alpha};
  return vtl_ImageProc_blendImageWrapper(&task);
}

// Borrows the heap of the given context and passes no queue. The call with every plane present
// must still return OK, so the resize has to work without one.
vtl_Status resizeOnQueue(vtl_ImageProc* proc, vtl_Image* dst, const vtl_Image* src) {
  vtl_ImageProc2 queue = {proc->heap, nullptr};
  return vtl_ImageProc2_resizeImage(&queue, dst, src);
}

// Each entry is a name, the images with the destinations first, and the bound call. The formats
// and sizes must form a call that succeeds, because the first test asserts that before it removes
// a plane.
std::vector<Row> rows() {
  const vtl_ImageProcEnhanceParam enhance = {100, 100, 100, 120, 32768, 30000, 30000, 1, 99};
  const vtl_ImageProcRenderParam bilinear = {1, 1, 1, 0};
  // These are 12 and 32. The box passes pair a 24x12 source with a 12x24 destination, because a
  // pass swaps the sides. `Resize` goes from 24x24 to 32x12, enlarging across while it reduces
  // down, and `Shrink` goes to 12x9, a ratio that is not whole in height, where `Shrink2` gets
  // exactly half.
  constexpr int kHalf = kSide / 2, kWide = kSide + 8;
  return {
      {"AdaSharp", {{kNv12}, {kNv12}}, on<2>(vtl_ImageProc_filterAdaSharp7x7_uint8, 1.0, 2.0, -0.5)},
      {"AdaSharpYcyc", {{kYuyv}, {kYuyv}}, on<2>(vtl_ImageProc_filterAdaSharp7x7_uint8Ycyc, 1.0, 2.0, -0.5)},
      {"Abs", {{kI32}, {kU8}}, on<2>(vtl_ImageProc_abs)},
      {"Add", {{kNv12}, {kNv12}, {kNv12}}, on<3>(vtl_ImageProc_add)},
      {"Sub", {{kU16}, {kU16}, {kU16}}, on<3>(vtl_ImageProc_sub)},
      {"AbsSub", {{kU8}, {kNv12}, {kNv12}}, on<3>(vtl_ImageProc_abssub)},
      {"Mul", {{kU8}, {kU8}, {kU8}}, on<3>(vtl_ImageProc_mul)},
      {"Mla", {{kF32}, {kF32}, {kF32}}, on<3>(vtl_ImageProc_mla)},
      {"Div", {{kI32}, {kI32}, {kI32}}, on<3>(vtl_ImageProc_div)},
      {"Max", {{kF32}, {kF32}, {kF32}}, on<3>(vtl_ImageProc_max)},
      {"Min", {{kU16}, {kU16}, {kU16}}, on<3>(vtl_ImageProc_min)},
      {"Blend", {{kNv12}, {kNv12}, {kNv12}, {kU8}}, on<4>(vtl_ImageProc_blend)},
      {"BlendRgb", {{kRgb}, {kRgb}, {kRgb}, {kU8}}, on<4>(vtl_ImageProc_blend)},
      {"BlendInBands", {{kRgb}, {kRgb}, {kRgb}, {kRgb}}, on<4>(blendInBands)},
      {"BoxBlur", {{kNv21}, {kNv21}}, on<2>(vtl_ImageProc_boxBlur, 5)},
      {"BoxBlurFloat", {{kF32}, {kF32}}, on<2>(vtl_ImageProc_boxBlur, 5)},
      {"BoxBlur2", {{kNv12}, {kNv12}}, on<2>(vtl_ImageProc_boxBlur2, 5u)},
      {"BoxBlur2Rgb", {{kRgb}, {kRgb}}, on<2>(vtl_ImageProc_boxBlur2, 5u)},
      {"BoxBlur2Luma", {{kU8}, {kNv21}}, on<2>(vtl_ImageProc_boxBlur2, 5u)},
      {"BoxBlur2Int32", {{kI32}, {kI32}}, on<2>(vtl_ImageProc_boxBlur2, 5u)},
      {"BoxPass1", {{kU16, kHalf, kSide}, {kU8, kSide, kHalf}}, on<2>(vtl_ImageProc_boxBlur2_pass1_uint8, 5u)},
      {"BoxPass2", {{kU8, kHalf, kSide}, {kU16, kSide, kHalf}}, on<2>(vtl_ImageProc_boxBlur2_pass2_uint8, 5u)},
      {"BoxPassUint16", {{kU16, kHalf, kSide}, {kU16, kSide, kHalf}}, on<2>(vtl_ImageProc_boxBlur2_pass_uint16, 5u)},
      {"BoxPassInt32", {{kI32, kHalf, kSide}, {kI32, kSide, kHalf}}, on<2>(vtl_ImageProc_boxBlur2_pass_int32, 5u)},
      {"BoxPassFloat", {{kF32, kHalf, kSide}, {kF32, kSide, kHalf}}, on<2>(vtl_ImageProc_boxBlur2_pass_float, 5u)},
      {"BoxSum", {{VTL_FORMAT_RGB161616}, {kRgb}}, on<2>(vtl_ImageProc_boxSum, 5)},
      {"BoxSum2", {{kI32}, {kI32}}, on<2>(vtl_ImageProc_boxSum2, 5, 3)},
      {"Cvt", {{kNv12}, {kNv12}}, on<2>(vtl_ImageProc_cvt)},
      {"CvtLuma", {{kF32}, {kPlanar}}, on<2>(vtl_ImageProc_cvt)},
      {"CvtYuv420", {{kRgb}, {kNv12}}, on<2>(vtl_ImageProc_cvtImageYuv420)},
      {"CvtYvu420", {{kRgb}, {kNv21}}, on<2>(vtl_ImageProc_cvtImageYvu420)},
      {"CvtRgb888", {{kNv12}, {kRgb}}, on<2>(vtl_ImageProc_cvtImageRgb888)},
      {"Split", {{kU8}, {kU8}, {kU8}, {kNv12}}, on<4>(vtl_ImageProc_split2rgb888)},
      {"SplitSemiplanar", {{kU8}, {kU8}, {kU8}, {kNv12}}, on<4>(vtl_ImageProc_split2rgb888_yuv420semiplanar)},
      {"Enhance", {{kPlanar}, {kPlanar}}, on<2>(vtl_ImageProc_enhanceImage_process, &enhance)},
      {"EnhanceRows422", {{kYuyv}, {kYuyv}}, on<2>(enhanceRows<vtl_enhaceImage_Yuv422I>)},
      // A format taken on trust, read from the luma of a frame that lacks its chroma.
      {"EnhanceRows422FromAFrame", {{kYuyv, kHalf, kSide}, {kNv12}}, on<2>(enhanceRows<vtl_enhaceImage_Yuv422I>)},
      {"Rgb565ToRgb888FromAFrame", {{kRgb, kHalf, kHalf}, {kNv12}}, on<2>(onTrust<vtl_ImageRgb565_toRgb888>)},
      {"Uint8ToUint16FromAFrame", {{kRgb}, {kNv12}}, on<2>(onTrust<vtl_ImageUint8_toUint16>)},
      {"Rgb565ToYuyvFromAFrame", {{kYuyv, kHalf, kHalf}, {kNv12}}, on<2>(onTrust<rgb565ToYuyv>)},
      {"EnhanceRowsPlanar", {{kPlanar}, {kPlanar}}, on<2>(enhanceRows<vtl_enhaceImage_Yuv420P>)},
      {"EnhanceRowsSemiplanar", {{kNv21}, {kNv21}}, on<2>(enhanceRows<vtl_enhaceImage_Yuv420SP>)},
      {"Clear", {{kPlanar}}, on<1>(vtl_ImageProc_clear, 1, 2, 3)},
      {"ClearY", {{kNv12}}, on<1>(vtl_ImageProc_clearY, 7)},
      {"ClearFloats", {{kF32}}, on<1>(vtl_ImageProc_ImageFloat_clearY, 0.5f)},
      {"GaussBlur2", {{kNv12}, {kNv12}}, on<2>(vtl_ImageProc_gaussBlur2, 3.0)},
      {"PGaussBlur", {{kNv12}, {kNv12}}, on<2>(vtl_ImageProc_pgaussBlur, 3.0)},
      {"RankMax3x3", {{kU8}, {kNv12}}, on<2>(vtl_ImageProc_filterRankMax3x3)},
      {"RankMin3x3", {{kF32}, {kF32}}, on<2>(vtl_ImageProc_filterRankMin3x3)},
      {"RankMax5x5", {{kU8}, {kNv21}}, on<2>(vtl_ImageProc_filterRankMax5x5)},
      {"ResizeOnQueue", {{kNv12, kHalf, kHalf}, {kNv12}}, on<2>(resizeOnQueue)},
      {"Resize", {{kNv12, kWide, kHalf}, {kNv12}}, on<2>(vtl_ImageProc_resizeImage)},
      {"ResizeAtOneSize", {{kNv21}, {kNv21}}, on<2>(vtl_ImageProc_resizeImage)},
      {"NSub", {{kI32}, {kU8}}, on<2>(vtl_ImageProc_n_sub, 3.0f)},
      {"NSubr", {{kU8}, {kU8}}, on<2>(vtl_ImageProc_n_subr, 3.0f)},
      {"NAdd", {{kU16}, {kU16}}, on<2>(vtl_ImageProc_n_add, 3.0f)},
      {"NMul", {{kF32}, {kF32}}, on<2>(vtl_ImageProc_n_mul, 3.0f)},
      {"NMax", {{kI32}, {kI32}}, on<2>(vtl_ImageProc_n_max, 3.0f)},
      {"NMin", {{kU8}, {kU8}}, on<2>(vtl_ImageProc_n_min, 3.0f)},
      {"NShift", {{kU16}, {kNv12}}, on<2>(vtl_ImageProc_n_shift, 2)},
      {"Sharpen", {{kPlanar}, {kPlanar}}, on<2>(vtl_ImageProc_filterSharpen, 300)},
      {"Laplacian", {{kNv12}, {kNv12}}, on<2>(vtl_ImageProc_filterLaplacian)},
      {"Shrink", {{kNv12, kHalf, kHalf - 3}, {kNv12}}, on<2>(vtl_ImageProc_shrinkImage)},
      {"ShrinkToLuma", {{kU8, kHalf, kHalf}, {kNv21}}, on<2>(vtl_ImageProc_shrinkImage)},
      {"Shrink2", {{kNv12, kHalf, kHalf}, {kNv12}}, on<2>(vtl_ImageProc_shrink2)},
      {"Gauss7x7", {{kNv12}, {kNv12}}, on<2>(vtl_ImageProc_filterGaussianBlur7x7_uint8, 1.2)},
      {"Gauss7x7Pairs",
       {{VTL_FORMAT_UINT88}, {VTL_FORMAT_UINT88}},
       on<2>(vtl_ImageProc_filterGaussianBlur7x7_uint88, 1.2)},
      {"Gauss7x7Words", {{kU16}, {kU16}}, on<2>(vtl_ImageProc_filterGaussianBlur7x7_uint16, 1.2)},
      {"Gauss5x5Words", {{kU16}, {kU16}}, on<2>(vtl_ImageProc_filterGaussianBlur5x5_uint16, 1.2)},
      {"Gauss3x3Words", {{kU16}, {kU16}}, on<2>(vtl_ImageProc_filterGaussianBlur3x3_uint16, 1.2)},
      {"Averaging3x3", {{kU8}, {kNv21}}, on<2>(vtl_ImageProc_filterAveraging3x3)},
      {"Int32ToUint8", {{kU8}, {kI32}}, on<2>(vtl_ImageProc_ImageInt32_toUint8, 0, 0)},
      {"FloatToUint8", {{kU8}, {kF32}}, on<2>(vtl_ImageProc_ImageFloat_toUint8, -10, 10)},
      {"Table", {{kU8}, {kU8}}, on<2>(vtl_ImageProc_table, kReversed.data(), 256)},
      {"Render", {{kNv12}, {kNv12}}, on<2>(vtl_ImageProc_render, kShift)},
      {"RenderWithParam",
       {{kNv21}, {kNv21}},
       on<2>(
           [](vtl_ImageProc* proc, vtl_Image* dst, const vtl_Image* src, const vtl_ImageProcRenderParam* param) {
             // This function takes its parameters before the images, while `on` appends extra
             // arguments after them, so the lambda puts them in order.
             return vtl_ImageProc_render_wParam(proc, param, dst, src, kShift);
           },
           &bilinear)},
      {"RenderRgb",
       {{kRgb}, {kRgb}},
       on<2>(
           [](vtl_ImageProc* proc, vtl_Image* dst, const vtl_Image* src, const vtl_ImageProcRenderParam* param) {
             return vtl_ImageProc_render_wParam(proc, param, dst, src, kShift);
           },
           &bilinear)},
      {"RenderFourPoints", {{kNv12}, {kNv12}}, on<2>(fourPoints)},
  };
}

class NullPlanes : public testing::TestWithParam<Row> {};

/// With all planes there the call is OK; with any one of them null it is BAD_ARGUMENT, and no byte of any image
/// changes.
TEST_P(NullPlanes, AreRefusedWithNothingWritten) {
  const Row& row = GetParam();
  TestHeap heap;
  vtl_ImageProc proc = {heap.env(), nullptr};
  std::vector<TestImage> originals;
  for (size_t i = 0; i < row.images.size(); ++i) {
    const Argument& a = row.images[i];
    // A seed per image makes a source and a destination of the same format differ from the start,
    // so that even a plain copy between them would show as a change.
    originals.push_back(randomImage(a.width, a.height, a.format, 0, 11 + static_cast<uint32_t>(i)));
  }
  const auto copies = [&] {
    std::vector<TestImage> images;
    for (const TestImage& image : originals) images.emplace_back(image);
    return images;
  };
  const auto call = [&](std::vector<TestImage>& images) {
    std::vector<vtl_Image*> pointers;
    for (TestImage& image : images) pointers.push_back(&image);
    return row.call(&proc, pointers.data());
  };
  {
    std::vector<TestImage> images = copies();
    // Asserted first, because a call refused for some other reason would make every check with a
    // null plane pass without testing it.
    ASSERT_OK(call(images)) << "with every plane";
  }
  for (size_t i = 0; i < originals.size(); ++i) {
    for (int p = 0; p < planeCount(originals[i]); ++p) {
      SCOPED_TRACE(testing::Message() << "image " << i << ", plane " << p << " null");
      std::vector<TestImage> images = copies();
      // The address of the member is taken, not its value, so that the same plane can be nulled
      // and later restored. The loop stops at `planeCount`, so a two-plane frame is not tried with
      // `plane2`, which it does not use.
      uint8_t** nulled = std::array{&images[i].plane0, &images[i].plane1, &images[i].plane2}[p];
      uint8_t* kept = *nulled;
      *nulled = nullptr;
      EXPECT_EQ(call(images), VTL_STATUS_BAD_ARGUMENT);
      *nulled = kept;
      // The pointer is back in place by now, as the comparison reads the pixels through it.
      // Sources are compared as well as destinations.
      for (size_t j = 0; j < images.size(); ++j) EXPECT_TRUE(samePixels(images[j], originals[j])) << "image " << j;
    }
  }
}

/// A descriptor of no format lays out no plane, whatever it points at, and one whose rows overlap holds no image: a
/// call that reads or writes either in the layout of its format is refused, and no byte of any image changes.
TEST_P(NullPlanes, DescriptorsThatHoldNoPixelsAreRefusedWithNothingWritten) {
  const Row& row = GetParam();
  TestHeap heap;
  vtl_ImageProc proc = {heap.env(), nullptr};
  std::vector<TestImage> originals;
  for (size_t i = 0; i < row.images.size(); ++i) {
    const Argument& a = row.images[i];
    originals.push_back(randomImage(a.width, a.height, a.format, 0, 11 + static_cast<uint32_t>(i)));
  }
  enum Layout { kNoFormat, kPitchOfOne, kPitchOneShort, kUpwardOneShort };
  for (const Layout layout : {kNoFormat, kPitchOfOne, kPitchOneShort, kUpwardOneShort}) {
    for (size_t i = 0; i < originals.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "image " << i << " in layout " << layout);
      std::vector<TestImage> images;
      for (const TestImage& image : originals) images.emplace_back(image);
      // Copying only the `vtl_Image` part of each test image gives descriptors that share the
      // pixels. The layout is spoilt in the descriptor, while `images` keeps the true one for the
      // comparison afterwards.
      std::vector<vtl_Image> descriptors(images.begin(), images.end());
      vtl_Image& changed = descriptors[i];
      // The length in bytes of a row of plane 0: 24 for an 8-bit image 24 pixels wide, 72 for RGB.
      const int32_t rowBytes = static_cast<int32_t>(plane<uint8_t>(changed).width);
      if (layout == kNoFormat) {
        // Members not named here become zero, which clears the format, the pitches and the other
        // planes, while the size and a valid `plane0` remain.
        changed = {.width = changed.width, .height = changed.height, .external = 1, .plane0 = changed.plane0};
      } else if (layout == kUpwardOneShort) {
        // With 24 rows of 24 bytes the pitch becomes -23, so neighbouring rows share one byte. The
        // first row moves to offset 23 * 23 = 529 and row 23 lands on offset 0, so every address
        // stays inside the buffer even if a call did go through.
        changed.pitch0 = 1 - rowBytes;
        changed.plane0 += (changed.height - 1) * (rowBytes - 1);
      } else {
        // A row of 24 bytes at pitch 23 ends on the first byte of the next row; at pitch 1 all but
        // one byte overlap.
        changed.pitch0 = layout == kPitchOfOne ? 1 : rowBytes - 1;
      }
      std::vector<vtl_Image*> pointers;
      for (vtl_Image& descriptor : descriptors) pointers.push_back(&descriptor);
      EXPECT_NE(row.call(&proc, pointers.data()), VTL_STATUS_OK);
      for (size_t j = 0; j < images.size(); ++j) EXPECT_TRUE(samePixels(images[j], originals[j])) << "image " << j;
    }
  }
}

// The row's name becomes the end of the test's name. GoogleTest requires these to be unique within
// the suite and to hold only letters, digits and underscores, so a new row needs a name of that
// form.
INSTANTIATE_TEST_SUITE_P(EveryOperation, NullPlanes, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& row) { return row.param.name; });

}  // namespace
}  // namespace vtl::test
