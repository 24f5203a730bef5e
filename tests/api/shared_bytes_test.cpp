// The records of the burst API and the integration layer over one another: a call refuses them before it writes a
// byte, or gives the bytes of separate buffers where its header takes them.
#include <cstring>
#include <functional>
#include <iterator>

#include "api/stabilizer.h"
#include "vantil/api/link.h"

namespace vtl::test {
namespace {

constexpr vtl_Status kRefused = VTL_STATUS_BAD_ARGUMENT;
constexpr vtl_ImageFormat kNv21 = VTL_FORMAT_YVU420_SEMIPLANAR;

/// An NV21 image in one buffer, as the integration layer has it: the chroma `stride * height + padding` on.
struct Geometry {
  int width, height, stride, padding;

  int64_t chromaOffset() const { return int64_t{stride} * height + padding; }
  int64_t extent() const { return chromaOffset() + int64_t{stride} * ((height + 1) / 2 - 1) + width + (width & 1); }
};

/// Where another image lies, from the first byte of an image in a geometry: `offset` bytes on, with its own geometry.
struct Spot {
  int64_t offset;
  Geometry geometry;
  bool chromaApart = false;  // only the other chroma lies there; its luma is in a buffer of its own
};

enum class Layout {
  kApart,
  kInPlace,
  kTwoRowsBelow,
  kTwoRowsAbove,
  kOneByteOn,
  kOtherStride,
  kMorePadding,
  kNoPadding,
  kChromaOverLuma,
  kLumaOverChroma,
  kChromasOnly,  // the lumas apart, the other chroma two rows below
};

constexpr Layout kLayouts[] = {Layout::kApart,          Layout::kInPlace,    Layout::kTwoRowsBelow,
                               Layout::kTwoRowsAbove,   Layout::kOneByteOn,  Layout::kOtherStride,
                               Layout::kMorePadding,    Layout::kNoPadding,  Layout::kChromaOverLuma,
                               Layout::kLumaOverChroma, Layout::kChromasOnly};

const char* nameOf(Layout layout) {
  constexpr const char* kNames[] = {"apart",
                                    "in place",
                                    "2 rows below",
                                    "2 rows above",
                                    "one byte on",
                                    "another stride",
                                    "more padding",
                                    "no padding",
                                    "chroma over luma",
                                    "luma over chroma",
                                    "only the chromas over one another"};
  return kNames[static_cast<int>(layout)];
}

/// The other image of `layout` beside an image in `at`; `size` gives the other's width and height.
Spot spotOf(Layout layout, const Geometry& at, const Geometry& size) {
  Geometry other = {size.width, size.height, at.stride, at.padding};
  switch (layout) {
    case Layout::kApart: return {at.extent() + 64, other};
    case Layout::kInPlace: return {0, other};
    case Layout::kTwoRowsBelow: return {2 * at.stride, other};
    case Layout::kTwoRowsAbove: return {-2 * at.stride, other};
    case Layout::kOneByteOn: return {1, other};
    case Layout::kOtherStride: other.stride += 32; return {0, other};
    case Layout::kMorePadding: other.padding += 52; return {0, other};
    case Layout::kNoPadding: other.padding = 0; return {0, other};
    case Layout::kChromaOverLuma: return {-other.chromaOffset(), other};
    case Layout::kLumaOverChroma: return {at.chromaOffset(), other};
    case Layout::kChromasOnly: return {at.chromaOffset() + 2 * at.stride - other.chromaOffset(), other, true};
  }
  return {};
}

/// A patterned block with an image in the middle, room for others around it, and a separate luma for kChromasOnly.
/// The image shows the scene of a hand-held frame.
class Arena {
 public:
  explicit Arena(const Geometry& geometry)
      : geometry_(geometry), bytes_(4 * geometry.extent() + 256), spareLuma_(geometry.extent()) {
    for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<uint8_t>(i * 7 + i / 251);
    const BurstRecipe recipe;
    recipe.scene.render(image(), handHeld(0), recipe.sigma);
  }

  uint8_t* first() { return &bytes_[2 * geometry_.extent()]; }
  uint8_t* at(const Spot& spot) { return first() + spot.offset; }
  vtl_Image image() { return imageOf(first(), geometry_); }

  vantil_ImageEx record(const Spot& spot) {
    const auto& [width, height, stride, padding] = spot.geometry;
    uint8_t* start = at(spot);
    uint8_t* luma = spot.chromaApart ? spareLuma_.data() : start;
    return {width, height, {luma, start + spot.geometry.chromaOffset()}, {stride, stride}};
  }
  vantil_ImageEx record() { return record({0, geometry_}); }
  vtl_Image image(const Spot& spot) {
    const vantil_ImageEx pitched = record(spot);
    vtl_Image wrapped = {};
    EXPECT_OK(vtl_IF_initImageEx(&wrapped, &pitched, kNv21));
    return wrapped;
  }

  static vtl_Image imageOf(uint8_t* buffer, const Geometry& geometry) {
    const auto& [width, height, stride, padding] = geometry;
    return {width, height, kNv21, 1, buffer, buffer + geometry.chromaOffset(), nullptr, stride, stride};
  }

  /// Notes the bytes as they are before the call.
  void mark() { marked_ = bytes_, spareMarked_ = spareLuma_; }
  bool unchanged() const { return bytes_ == marked_ && spareLuma_ == spareMarked_; }

 private:
  Geometry geometry_;
  std::vector<uint8_t> bytes_, spareLuma_, marked_, spareMarked_;
};

constexpr Geometry kFrame = {640, 480, 656, 48};

/// The arena's frame in a buffer of its own.
std::vector<uint8_t> separateFrame() {
  Arena arena(kFrame);
  return {arena.first(), arena.first() + kFrame.extent()};
}

/// The second frame of a burst, in a buffer of its own.
std::vector<uint8_t> secondFrame() {
  std::vector<uint8_t> bytes(kFrame.extent());
  const BurstRecipe recipe;
  recipe.scene.render(Arena::imageOf(bytes.data(), kFrame), handHeld(1), recipe.sigma, 1);
  return bytes;
}

LINK_vantiltervane_Params linkParams(int frames, const Geometry& in, const Geometry& out) {
  return {.width = in.width,
          .height = in.height,
          .number_image = frames,
          .number_merge = frames,
          .gain = 120,  // so that each frame is written as it comes
          .gamma = 100,
          .sharpness = 500,
          .stride = in.stride,
          .padding = in.padding,
          .out_stride = out.stride,
          .out_padding = out.padding,
          .nr_level_ratio = 1,
          .sharpness_ratio = 1,
          .obc = 0.5,
          .c_nr_level = 4,
          .nr_weights = {0, 700, 170, 70, 30, 10, 5, 5, 5, 5, 5}};
}

/// What a call did with the arena: its status, and where the call is taken, whether the image it wrote is right.
struct Outcome {
  vtl_Status status;
  testing::AssertionResult right = testing::AssertionSuccess();
};

/// A call of a table, on the arena's image and another record where a layout puts it. It marks the arena just before
/// the call that is put to the test.
struct Call {
  const char* name;
  std::vector<Layout> taken;  // where the header takes the other record; every other layout is refused
  std::function<Outcome(Arena&, Layout)> run;
  std::vector<Layout> skipped = {};  // layouts that the call cannot express
};

/// A refusal must come before the first byte is written.
void runTable(const std::vector<Call>& calls, const Geometry& geometry) {
  for (const Call& call : calls) {
    for (const Layout layout : kLayouts) {
      if (std::ranges::find(call.skipped, layout) != call.skipped.end()) continue;
      SCOPED_TRACE(testing::Message() << call.name << ", " << nameOf(layout));
      Arena arena(geometry);
      const Outcome outcome = call.run(arena, layout);
      if (std::ranges::find(call.taken, layout) != call.taken.end()) {
        EXPECT_OK(outcome.status);
        EXPECT_TRUE(outcome.right);
      } else {
        EXPECT_EQ(outcome.status, kRefused);
        EXPECT_TRUE(arena.unchanged()) << "written before the refusal";
      }
    }
  }
}

/// The one frame of a batch, or a second one, and the output of a batch of one frame; for the output, over the base.
TEST(SharedRecords, OfTheBurstApi) {
  const BurstRecipe one = {.frames = 1}, two = {.frames = 2};
  const std::vector<uint8_t> frame = separateFrame();
  const TestImage expected = [&] {
    Stabilizer stabilizer(one);
    EXPECT_OK(stabilizer.start());
    return stabilizer.run({TestImage(Arena::imageOf(const_cast<uint8_t*>(frame.data()), kFrame), 0)});
  }();
  runTable(
      {
          {"addImageEx, a second frame",
           {Layout::kApart},
           [&](Arena& arena, Layout layout) {
             Stabilizer stabilizer(two);
             EXPECT_OK(stabilizer.start());
             const vantil_ImageEx first = arena.record(), other = arena.record(spotOf(layout, kFrame, kFrame));
             EXPECT_OK(vantil_ImageStabilizer4_addImageEx(stabilizer, &first));
             arena.mark();
             const vtl_Status status = vantil_ImageStabilizer4_addImageEx(stabilizer, &other);
             EXPECT_EQ(static_cast<Handle*>(stabilizer)->context->addedCount, status == VTL_STATUS_OK ? 2 : 1);
             return Outcome{status};
           }},
          {"getResult of a batch of one frame",
           {Layout::kApart, Layout::kInPlace},
           [&](Arena& arena, Layout layout) {
             Stabilizer stabilizer(one);
             EXPECT_OK(stabilizer.start());
             const Spot spot = spotOf(layout, kFrame, kFrame);
             const vantil_ImageEx first = arena.record(), out = arena.record(spot);
             EXPECT_OK(vantil_ImageStabilizer4_addImageEx(stabilizer, &first));
             arena.mark();
             const vtl_Status status = vantil_ImageStabilizer4_getResult(stabilizer, &out);
             return Outcome{status, samePixels(arena.image(spot), expected)};
           }},
      },
      kFrame);
}

/// Each frame is merged within its call, so one frame may come again.
TEST(SharedRecords, FrameByFrameTakeOneFrameTwice) {
  const BurstRecipe two = {.frames = 2};
  Arena arena(kFrame);
  const TestImage copy(arena.image(), 0);
  const TestImage expected = [&] {
    Stabilizer stabilizer(two);
    EXPECT_OK(stabilizer.start());
    return stabilizer.run({copy, copy}, Mode::kFrameByFrame);
  }();
  Stabilizer stabilizer(two);
  ASSERT_OK(stabilizer.start());
  const vantil_ImageEx frame = arena.record();
  for (int i = 0; i < 2; ++i) ASSERT_OK(vantil_ImageStabilizer4_addImageEx_s(stabilizer, &frame));
  const TestImage output = two.blank();
  ASSERT_OK(stabilizer.getResult(output, Mode::kFrameByFrame));
  EXPECT_TRUE(samePixels(output, expected));
}

/// After a reset, merge and enhance finish into the output of the last result, on which the new base may now lie.
TEST(SharedRecords, OfAnEnhanceAfterAReset) {
  const BurstRecipe one = {.frames = 1};
  const std::vector<uint8_t> frame = separateFrame();
  const Call call = {
      "enhance, the last output over the new base",
      {Layout::kApart, Layout::kInPlace},
      [&](Arena& arena, Layout layout) {
        Stabilizer stabilizer(one);
        EXPECT_OK(stabilizer.start());
        std::vector<uint8_t> before = frame;
        const vantil_ImageEx earlier = {kFrame.width,
                                        kFrame.height,
                                        {before.data(), before.data() + kFrame.chromaOffset()},
                                        {kFrame.stride, kFrame.stride}};
        const vantil_ImageEx out = arena.record(), base = arena.record(spotOf(layout, kFrame, kFrame));
        EXPECT_OK(vantil_ImageStabilizer4_addImageEx(stabilizer, &earlier));
        EXPECT_OK(vantil_ImageStabilizer4_getResult(stabilizer, &out));
        EXPECT_OK(vantil_ImageStabilizer4_reset(stabilizer));

        vtl_Image baseImage = {};
        EXPECT_OK(vtl_IF_initImageEx(&baseImage, &base, kNv21));
        const TestImage expected = [&] {
          Stabilizer separate(one);
          EXPECT_OK(separate.start());
          return separate.run({TestImage(baseImage, 0)});
        }();
        EXPECT_OK(vantil_ImageStabilizer4_addImageEx(stabilizer, &base));
        EXPECT_OK(vantil_ImageStabilizer4_merge(stabilizer));
        arena.mark();
        return Outcome{vantil_ImageStabilizer4_enhance(stabilizer), samePixels(arena.image(), expected)};
      },
      {Layout::kTwoRowsAbove, Layout::kOneByteOn, Layout::kOtherStride, Layout::kNoPadding, Layout::kLumaOverChroma}};
  runTable({call}, kFrame);
}

/// A record whose chroma plane meets its luma plane, as a frame and as an output, in a batch and frame by frame.
TEST(SharedRecords, KeepTheirPlanesApart) {
  const BurstRecipe one = {.frames = 1};
  const std::vector<uint8_t> frame = separateFrame();
  const auto [width, height, stride, padding] = kFrame;
  const int64_t lastLumaRow = int64_t{stride} * (height - 1), chromaRows = (height + 1) / 2;
  const struct {
    const char* where;
    int64_t chromaOffset;  // from the luma
    bool taken;
  } kChromas[] = {
      {"on the luma", 0, false},
      {"over the last luma row", lastLumaRow, false},
      {"on the last luma byte", lastLumaRow + width - 1, false},
      {"right after the luma", lastLumaRow + width, true},
      {"ending on the first luma byte", -(stride * (chromaRows - 1) + width) + 1, false},
      {"ending right before the luma", -(stride * (chromaRows - 1) + width), true},
  };
  for (const Mode mode : {Mode::kBatch, Mode::kFrameByFrame}) {
    const auto add = mode == Mode::kBatch ? vantil_ImageStabilizer4_addImageEx : vantil_ImageStabilizer4_addImageEx_s;
    const auto getResult =
        mode == Mode::kBatch ? vantil_ImageStabilizer4_getResult : vantil_ImageStabilizer4_getResult_s;
    const TestImage expected = [&] {
      Stabilizer stabilizer(one);
      EXPECT_OK(stabilizer.start());
      return stabilizer.run({TestImage(Arena::imageOf(const_cast<uint8_t*>(frame.data()), kFrame), 0)}, mode);
    }();
    for (const bool asOutput : {false, true}) {
      for (const auto& [where, chromaOffset, taken] : kChromas) {
        SCOPED_TRACE(testing::Message() << (mode == Mode::kBatch ? "a batch's " : "frame by frame, the ")
                                        << (asOutput ? "output" : "frame") << " with its chroma " << where);
        Arena arena(kFrame);
        vantil_ImageEx record = arena.record();
        record.planes[1] = arena.first() + chromaOffset;
        Stabilizer stabilizer(one);
        EXPECT_OK(stabilizer.start());
        std::vector<uint8_t> base = frame;  // which the merge may write
        if (asOutput) {
          const vantil_ImageEx apart = {
              width, height, {base.data(), base.data() + kFrame.chromaOffset()}, {stride, stride}};
          ASSERT_OK(add(stabilizer, &apart));
        }
        arena.mark();
        const vtl_Status status = asOutput ? getResult(stabilizer, &record) : add(stabilizer, &record);
        EXPECT_EQ(status, taken ? VTL_STATUS_OK : kRefused);
        if (!taken) {
          EXPECT_TRUE(arena.unchanged()) << "written before the refusal";
        } else if (asOutput) {
          vtl_Image written = {};
          ASSERT_OK(vtl_IF_initImageEx(&written, &record, kNv21));
          EXPECT_TRUE(samePixels(written, expected));
        }
      }
    }
  }
}

/// Every layout but the first, for a call that has no other record to lay.
std::vector<Layout> allBut(Layout kept) {
  std::vector<Layout> others;
  std::ranges::copy_if(kLayouts, std::back_inserter(others), [&](Layout layout) { return layout != kept; });
  return others;
}

/// A null frame fails the burst, whose other frames are still merged. A layout that the call takes is right when it
/// gives what separate buffers give, status and all, and it then counts as OK.
Outcome asApart(Layout layout, const std::vector<Layout>& taken, vtl_Status status, vtl_Status apart,
                testing::AssertionResult right) {
  EXPECT_NE(apart, VTL_STATUS_OK) << "the status carries the null frame's failure";
  if (std::ranges::find(taken, layout) == taken.end()) return {status, right};
  return {status == apart ? VTL_STATUS_OK : status, right};
}

/// The layer's buffers cannot put the chromas alone over one another, and the frames of one burst share a geometry.
TEST(SharedRecords, OfTheIntegrationLayer) {
  const std::vector<uint8_t> frame = separateFrame(), second = secondFrame();
  const auto enhance = [](uint8_t* out, const uint8_t* in, LINK_vantiltervane_Params params) {
    return LINK_vantiltervane_enhanceImage(out, in, &params);
  };
  const std::vector<Layout> outTaken = {Layout::kApart, Layout::kInPlace};
  const vtl_Status failedWithThree = [&] {
    std::vector<uint8_t> first = frame, third = second, out(kFrame.extent());
    const LINK_vantiltervane_Params params = linkParams(3, kFrame, kFrame);
    const uint8_t* separate[] = {first.data(), nullptr, third.data()};
    return LINK_vantiltervane_processing(separate, out.data(), &params);
  }();
  runTable(
      {
          {"enhanceImage, out over in",
           {Layout::kApart, Layout::kInPlace},
           [&](Arena& arena, Layout layout) {
             const Spot out = spotOf(layout, kFrame, kFrame);
             const LINK_vantiltervane_Params params = linkParams(1, kFrame, out.geometry);
             std::vector<uint8_t> first = frame, apart(out.geometry.extent());  // the input curve writes the frame
             EXPECT_OK(enhance(apart.data(), first.data(), params));
             arena.mark();
             const vtl_Status status = enhance(arena.at(out), arena.first(), params);
             return Outcome{status, samePixels(arena.image(out), Arena::imageOf(apart.data(), out.geometry))};
           },
           {Layout::kChromasOnly}},
          {"processing, out over the first frame",
           {Layout::kApart, Layout::kInPlace},
           [&](Arena& arena, Layout layout) {
             const Spot out = spotOf(layout, kFrame, kFrame);
             const LINK_vantiltervane_Params params = linkParams(2, kFrame, out.geometry);
             // The input curve writes the frames.
             std::vector<uint8_t> first = frame, secondApart = second, secondHere = second;
             std::vector<uint8_t> apart(out.geometry.extent());
             const uint8_t* separate[] = {first.data(), secondApart.data()};
             EXPECT_OK(LINK_vantiltervane_processing(separate, apart.data(), &params));
             const uint8_t* frames[] = {arena.first(), secondHere.data()};
             arena.mark();
             const vtl_Status status = LINK_vantiltervane_processing(frames, arena.at(out), &params);
             return Outcome{status, samePixels(arena.image(out), Arena::imageOf(apart.data(), out.geometry))};
           },
           {Layout::kChromasOnly}},
          {"processing, a second frame",
           {Layout::kApart},
           [&](Arena& arena, Layout layout) {
             std::vector<uint8_t> out(kFrame.extent());
             const LINK_vantiltervane_Params params = linkParams(2, kFrame, kFrame);
             const uint8_t* frames[] = {arena.first(), arena.at(spotOf(layout, kFrame, kFrame))};
             arena.mark();
             const vtl_Status status = LINK_vantiltervane_processing(frames, out.data(), &params);
             if (status != VTL_STATUS_OK) {
               EXPECT_TRUE(std::ranges::all_of(out, [](uint8_t byte) { return byte == 0; })) << "the output written";
             }
             return Outcome{status};
           },
           {Layout::kOtherStride, Layout::kMorePadding, Layout::kNoPadding, Layout::kChromasOnly}},
          {"processing, out over the frame after a null one",
           outTaken,
           [&](Arena& arena, Layout layout) {
             const Spot out = spotOf(layout, kFrame, kFrame);
             const LINK_vantiltervane_Params params = linkParams(2, kFrame, out.geometry);
             std::vector<uint8_t> first = frame, apart(out.geometry.extent());
             const uint8_t* separate[] = {nullptr, first.data()};
             const vtl_Status failed = LINK_vantiltervane_processing(separate, apart.data(), &params);
             const uint8_t* frames[] = {nullptr, arena.first()};
             arena.mark();
             const vtl_Status status = LINK_vantiltervane_processing(frames, arena.at(out), &params);
             return asApart(layout, outTaken, status, failed,
                            samePixels(arena.image(out), Arena::imageOf(apart.data(), out.geometry)));
           },
           {Layout::kChromasOnly}},
          {"processing, a third frame past a null one",
           {Layout::kApart},
           [&](Arena& arena, Layout layout) {
             std::vector<uint8_t> out(kFrame.extent());
             const LINK_vantiltervane_Params params = linkParams(3, kFrame, kFrame);
             const uint8_t* frames[] = {arena.first(), nullptr, arena.at(spotOf(layout, kFrame, kFrame))};
             arena.mark();
             const vtl_Status status = LINK_vantiltervane_processing(frames, out.data(), &params);
             if (layout != Layout::kApart) {
               EXPECT_TRUE(std::ranges::all_of(out, [](uint8_t byte) { return byte == 0; })) << "the output written";
             }
             return asApart(layout, {Layout::kApart}, status, failedWithThree, testing::AssertionSuccess());
           },
           {Layout::kOtherStride, Layout::kMorePadding, Layout::kNoPadding, Layout::kChromasOnly}},
          // A null out is doomed before the first step, which would apply the gain to the frames.
          {"processing, a null out",
           {},
           [&](Arena& arena, Layout) {
             const LINK_vantiltervane_Params params = linkParams(2, kFrame, kFrame);
             std::vector<uint8_t> other = second;
             const uint8_t* frames[] = {arena.first(), other.data()};
             arena.mark();
             const vtl_Status status = LINK_vantiltervane_processing(frames, nullptr, &params);
             EXPECT_TRUE(other == second) << "the second frame written";
             return Outcome{status};
           },
           allBut(Layout::kApart)},
          {"enhanceImage, a null out",
           {},
           [&](Arena& arena, Layout) {
             const LINK_vantiltervane_Params given = linkParams(1, kFrame, kFrame);
             LINK_vantiltervane_Params params = given;
             arena.mark();
             const vtl_Status status = LINK_vantiltervane_enhanceImage(nullptr, arena.first(), &params);
             EXPECT_EQ(std::memcmp(&params, &given, sizeof params), 0) << "the record changed";
             return Outcome{status};
           },
           allBut(Layout::kApart)},
          {"enhanceImage, a null in",
           {},
           [&](Arena& arena, Layout) {
             const LINK_vantiltervane_Params given = linkParams(1, kFrame, kFrame);
             LINK_vantiltervane_Params params = given;
             arena.mark();
             const vtl_Status status = LINK_vantiltervane_enhanceImage(arena.first(), nullptr, &params);
             EXPECT_EQ(std::memcmp(&params, &given, sizeof params), 0) << "the record changed";
             return Outcome{status};
           },
           allBut(Layout::kApart)},
      },
      kFrame);
}

/// The layer's bursts, batch and frame by frame, started for the geometry of the other record, for which a spot of
/// `layout` stands.
TEST(SharedRecords, OfTheIntegrationLayersBursts) {
  const std::vector<uint8_t> frame = separateFrame();
  const auto started = [](vantil_ImageStabilizer4& handle, int frames, const Geometry& out, int addMode = 0) {
    LINK_vantiltervane_Params params = linkParams(frames, kFrame, out);
    params.add_mode = addMode;
    EXPECT_OK(LINK_vantiltervane_initialize(&handle, &params));
    EXPECT_OK(LINK_vantiltervane_start(&handle, &params));
  };
  // One frame, its result written over it, in the mode `addMode`.
  const auto outputOverItsOneFrame = [&](int addMode) {
    return [&, addMode](Arena& arena, Layout layout) {
      const Spot out = spotOf(layout, kFrame, kFrame);
      vantil_ImageStabilizer4 handle = {};
      std::vector<uint8_t> first = frame, apart(out.geometry.extent());
      started(handle, 1, out.geometry, addMode);
      EXPECT_OK(LINK_vantiltervane_addImage(&handle, first.data()));
      EXPECT_OK(LINK_vantiltervane_getResult(&handle, apart.data()));
      EXPECT_OK(LINK_vantiltervane_finalize(&handle));

      started(handle, 1, out.geometry, addMode);
      EXPECT_OK(LINK_vantiltervane_addImage(&handle, arena.first()));
      arena.mark();
      const vtl_Status status = LINK_vantiltervane_getResult(&handle, arena.at(out));
      EXPECT_OK(LINK_vantiltervane_finalize(&handle));
      return Outcome{status, samePixels(arena.image(out), Arena::imageOf(apart.data(), out.geometry))};
    };
  };
  runTable(
      {
          {"a batch's second frame",
           {Layout::kApart},
           [&](Arena& arena, Layout layout) {
             vantil_ImageStabilizer4 handle = {};
             started(handle, 2, kFrame);
             EXPECT_OK(LINK_vantiltervane_addImage(&handle, arena.first()));
             arena.mark();
             const vtl_Status status = LINK_vantiltervane_addImage(&handle, arena.at(spotOf(layout, kFrame, kFrame)));
             EXPECT_OK(LINK_vantiltervane_finalize(&handle));
             return Outcome{status};
           },
           {Layout::kOtherStride, Layout::kMorePadding, Layout::kNoPadding, Layout::kChromasOnly}},
          {"a batch's output over its one frame",
           {Layout::kApart, Layout::kInPlace},
           outputOverItsOneFrame(0),
           {Layout::kChromasOnly}},
          // Frame by frame, each frame is merged within its call, so the second may lie anywhere on the first.
          {"frame by frame, the second frame",
           {Layout::kApart, Layout::kInPlace, Layout::kTwoRowsBelow, Layout::kTwoRowsAbove, Layout::kOneByteOn,
            Layout::kChromaOverLuma, Layout::kLumaOverChroma},
           [&](Arena& arena, Layout layout) {
             const std::vector<uint8_t> second = secondFrame();
             std::vector<uint8_t> first = frame, secondApart = second, apart(kFrame.extent()), out(kFrame.extent());
             vantil_ImageStabilizer4 handle = {};
             started(handle, 2, kFrame, 1);
             EXPECT_OK(LINK_vantiltervane_addImage(&handle, first.data()));
             EXPECT_OK(LINK_vantiltervane_addImage(&handle, secondApart.data()));
             EXPECT_OK(LINK_vantiltervane_getResult(&handle, apart.data()));
             EXPECT_OK(LINK_vantiltervane_finalize(&handle));

             started(handle, 2, kFrame, 1);
             EXPECT_OK(LINK_vantiltervane_addImage(&handle, arena.first()));
             uint8_t* const other = arena.at(spotOf(layout, kFrame, kFrame));
             std::memcpy(other, second.data(), second.size());
             arena.mark();
             const vtl_Status status = LINK_vantiltervane_addImage(&handle, other);
             EXPECT_OK(LINK_vantiltervane_getResult(&handle, out.data()));
             EXPECT_OK(LINK_vantiltervane_finalize(&handle));
             return Outcome{status,
                            samePixels(Arena::imageOf(out.data(), kFrame), Arena::imageOf(apart.data(), kFrame))};
           },
           {Layout::kOtherStride, Layout::kMorePadding, Layout::kNoPadding, Layout::kChromasOnly}},
          // Nor are the frames needed for the result, which may then lie anywhere on them.
          {"frame by frame, the output over its one frame",
           allBut(Layout::kChromasOnly),
           outputOverItsOneFrame(1),
           {Layout::kChromasOnly}},
      },
      kFrame);
}

/// Resizes between images of other sizes that share a byte are refused.
TEST(SharedRecords, OfTheResizes) {
  constexpr Geometry kSmall = {40, 24, 48, 8}, kSmaller = {36, 20, 40, 4};
  const auto resize = [&](bool link) {
    return [=](Arena& arena, Layout layout) {
      Stabilizer stabilizer({.frames = 1});
      const Spot to = spotOf(layout, kSmall, kSmaller);
      const TestImage expected(kSmaller.width, kSmaller.height, kNv21);
      const vantil_ImageEx from = arena.record(), apart = recordOf(expected), dst = arena.record(to);
      EXPECT_OK(vantil_ImageStabilizer4_resizeImage(stabilizer, &apart, &from, "YVU420_SEMIPLANAR"));
      const Geometry& g = to.geometry;
      arena.mark();
      const vtl_Status status =
          link ? LINK_vantiltervane_resize(stabilizer, arena.first(), arena.at(to), kSmall.width, kSmall.height,
                                           kSmall.stride, kSmall.padding, g.width, g.height, g.stride, g.padding)
               : vantil_ImageStabilizer4_resizeImage(stabilizer, &dst, &from, "YVU420_SEMIPLANAR");
      return Outcome{status, samePixels(arena.image(to), expected)};
    };
  };
  runTable(
      {
          {"vantil_ImageStabilizer4_resizeImage, 36x20 from 40x24", {Layout::kApart}, resize(false)},
          {"LINK_vantiltervane_resize, 36x20 from 40x24", {Layout::kApart}, resize(true), {Layout::kChromasOnly}},
      },
      kSmall);
}

/// At one size a resize copies: a luma in place leaves the chroma elsewhere still to be copied.
TEST(SharedRecords, AResizeAtOneSizeCopiesTheChromaBesideALumaInPlace) {
  // The chroma of the source lies past that of an image with no padding, so that the two do not meet.
  constexpr Geometry kSource = {40, 24, 40, 40 * 12}, kDestination = {40, 24, 40, 0};
  for (const bool started : {false, true}) {
    for (const bool link : {false, true}) {
      SCOPED_TRACE(testing::Message() << (link ? "LINK_vantiltervane_resize" : "vantil_ImageStabilizer4_resizeImage")
                                      << (started ? ", started" : ""));
      Stabilizer stabilizer({.frames = 1});
      if (started) {
        ASSERT_OK(stabilizer.start());
      }
      Arena arena(kSource);
      const TestImage expected(arena.image(), 0);
      std::vector<uint8_t> chroma(kSource.extent() - kSource.chromaOffset());
      const vantil_ImageEx from = arena.record();
      const vantil_ImageEx to = {from.width, from.height, {from.planes[0], chroma.data()}, {from.pitches[0], 40}};
      const vtl_Status status = link ? LINK_vantiltervane_resize(stabilizer, arena.first(), arena.first(), 40, 24, 40,
                                                                 kSource.padding, 40, 24, 40, kDestination.padding)
                                     : vantil_ImageStabilizer4_resizeImage(stabilizer, &to, &from, "YVU420_SEMIPLANAR");
      ASSERT_OK(status);
      vtl_Image written = Arena::imageOf(arena.first(), kDestination);
      if (!link) written.plane1 = chroma.data();
      EXPECT_TRUE(samePixels(written, expected));
    }
  }
}

}  // namespace
}  // namespace vtl::test
