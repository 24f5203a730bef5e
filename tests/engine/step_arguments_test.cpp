// What the steps of a burst refuse of the images they are handed: a frame, an output or an image of a merge record
// that has pixels but lacks a plane of its format, and a record whose ratio map or target the merge cannot take. A
// refusal leaves the engine, its images and the caller's as they were.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <numeric>
#include <optional>
#include <vector>

#include "engine/engine_fixture.h"

namespace vtl::test {
namespace {

class Steps;
struct Placement;

/// One step: what runs before it on a new burst, the descriptors that it reads, in the order of its arguments, and the
/// call.
struct Step {
  const char* name;
  std::function<void(Steps&)> before;
  std::function<std::vector<vtl_Image*>(Steps&)> images;
  std::function<vtl_Status(Steps&)> call;
};

/// Everything that a step may change: the engine's record, the pixels of its images and those of the caller's.
struct State {
  std::vector<std::byte> record;
  std::vector<std::vector<uint8_t>> pixels;
  bool operator==(const State&) const = default;
};

std::vector<uint8_t> bytesOf(const vtl_Image& image) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < planeCount(image); ++i) {
    const auto rows = plane<const uint8_t>(image, i);
    if (!rows.data) continue;
    for (int y = 0; y < rows.height; ++y) bytes.insert(bytes.end(), rows.row(y), rows.row(y) + rows.width);
  }
  return bytes;
}

class Steps : public EngineTest {
 protected:
  Steps() { recipe.format = VTL_FORMAT_YUV420_SEMIPLANAR; }

  /// A new burst of three frames, and the steps before `step`.
  void prepare(const Step& step) {
    frames.clear();
    begin();
    std::iota(order, order + 3, 0);
    output.emplace(recipe.blank()).randomize(7);
    outputView = *output;
    step.before(*this);
  }

  State state(std::initializer_list<const vtl_Image*> more = {}) const {
    State now;
    now.record.resize(sizeof(engine));
    std::memcpy(now.record.data(), &engine, sizeof(engine));
    for (const vtl_Image& image : engine.smallFrame) now.pixels.push_back(bytesOf(image));
    for (const vtl_Image* image :
         {&engine.ratioMap[0], &engine.ratioMap[1], &engine.refImage, &engine.curImage, &engine.warpImage,
          &engine.accumulator, &engine.diffMap, &engine.fullNoiseMap, &engine.smallNoiseMap, &engine.targetImage}) {
      now.pixels.push_back(bytesOf(*image));
    }
    for (const TestImage& frame : frames) now.pixels.push_back(bytesOf(frame));
    if (output) now.pixels.push_back(bytesOf(*output));
    for (const vtl_Image* image : more) now.pixels.push_back(bytesOf(*image));
    return now;
  }

  /// A record for frame 1, after frame 0 has been merged as the base, with descriptors of its own for the target and
  /// the ratio map.
  void composeLater() {
    takeIn();
    std::iota(order, order + 3, 0);
    ASSERT_OK(vtl_ImageStab4_merge(&engine, inputs.data(), order, 1));
    ratioMap = engine.ratioMap[1];
    target = *engine.target;
    record = {&engine, &inputs[1], &ratioMap, 1, 1, &engine.motion[1], &target};
  }

 public:
  friend std::vector<Step> steps();
  friend std::vector<Placement> placements();

  std::optional<TestImage> output, extraFrame;
  vtl_Image outputView, ratioMap, target;
  vtl_ImageStab4MergeRecord record;
};

std::vector<Step> steps() {
  const auto nothing = [](Steps&) {};
  // A slot that holds another frame's copy, which a refusal keeps.
  const auto filled = [](int slot) {
    return [=](Steps& s) { ASSERT_OK(vtl_ImageStab4_prepareFrame(&s.engine, &s.inputs[2], slot, 0)); };
  };
  const auto frame = [](int index) { return [=](Steps& s) { return std::vector{&s.inputs[index]}; }; };
  const auto firstFrameByFrame = [](Steps& s) {
    ASSERT_OK(vtl_ImageStab4_setImage_s(&s.engine, &s.inputs[0], 0));
    ASSERT_OK(vtl_ImageStab4_solve_s(&s.engine, 0));
  };
  const auto mergeFrameByFrame = [](Steps& s) {
    return vtl_ImageStab4_merge_s(&s.engine, s.inputs.data(), nullptr, 3);
  };
  return {
      {"setOutput", nothing, [](Steps& s) { return std::vector{&s.outputView}; },
       [](Steps& s) { return vtl_ImageStab4_setOutput(&s.engine, &s.outputView); }},
      {"setOutputAsTarget", [](Steps& s) { s.engine.params.output_as_target = 1; },
       [](Steps& s) { return std::vector{&s.outputView}; },
       [](Steps& s) { return vtl_ImageStab4_setOutput(&s.engine, &s.outputView); }},
      {"prepareFrame", filled(0), frame(0),
       [](Steps& s) { return vtl_ImageStab4_prepareFrame(&s.engine, &s.inputs[0], 0, 1); }},
      {"setImage", filled(0), frame(0), [](Steps& s) { return vtl_ImageStab4_setImage(&s.engine, &s.inputs[0], 0); }},
      {"addImage", filled(0), frame(0), [](Steps& s) { return vtl_ImageStab4_addImage(&s.engine, &s.inputs[0]); }},
      {"addImageLater",
       [=](Steps& s) {
         ASSERT_OK(vtl_ImageStab4_addImage(&s.engine, &s.inputs[0]));
         filled(1)(s);
       },
       frame(1), [](Steps& s) { return vtl_ImageStab4_addImage(&s.engine, &s.inputs[1]); }},
      {"setImage_s", filled(0), frame(0),
       [](Steps& s) { return vtl_ImageStab4_setImage_s(&s.engine, &s.inputs[0], 0); }},
      {"merge", [](Steps& s) { s.takeIn(); },
       [](Steps& s) {
         return std::vector{&s.inputs[0], &s.inputs[1], &s.inputs[2]};
       },
       [](Steps& s) { return vtl_ImageStab4_merge(&s.engine, s.inputs.data(), s.order, 3); }},
      {"merge_s", firstFrameByFrame, frame(0), mergeFrameByFrame},
      {"merge_sLater",
       [=](Steps& s) {
         firstFrameByFrame(s);
         ASSERT_OK(mergeFrameByFrame(s));
         ASSERT_OK(vtl_ImageStab4_setImage_s(&s.engine, &s.inputs[1], 1));
         ASSERT_OK(vtl_ImageStab4_solve_s(&s.engine, 0));
       },
       frame(1), mergeFrameByFrame},
      {"compose", [](Steps& s) { s.composeLater(); },
       [](Steps& s) {
         return std::vector{&s.inputs[1], &s.ratioMap, &s.target};
       },
       [](Steps& s) { return vtl_ImageStab4_compose(&s.record); }},
  };
}

void PrintTo(const Step& step, std::ostream* out) { *out << step.name; }

class StepArguments : public Steps, public testing::WithParamInterface<Step> {};

TEST_P(StepArguments, WithoutAPlaneAreRefusedAndNothingChanges) {
  const Step& step = GetParam();
  prepare(step);
  if (HasFatalFailure()) return;
  // Whole images are taken, and the call changes what the state holds, so the refusals below are for the missing
  // plane alone, and the state would show what they changed.
  const State before = state();
  ASSERT_OK(step.call(*this));
  EXPECT_FALSE(state() == before);

  const std::vector<vtl_Image*> images = step.images(*this);
  for (size_t argument = 0; argument < images.size(); ++argument) {
    for (int missing = 0; missing < planeCount(*images[argument]); ++missing) {
      SCOPED_TRACE(testing::Message() << "image " << argument << " without plane " << missing);
      prepare(step);
      vtl_Image* image = step.images(*this)[argument];
      *std::array{&image->plane0, &image->plane1}[missing] = nullptr;
      const State unchanged = state();
      EXPECT_EQ(step.call(*this), VTL_STATUS_BAD_ARGUMENT);
      EXPECT_TRUE(state() == unchanged);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Burst, StepArguments, testing::ValuesIn(steps()),
                         [](const testing::TestParamInfo<Step>& step) { return std::string(step.param.name); });

/// A UINT8 image of the analysis size on the luma of `image`, as a ratio map that lies on it.
vtl_Image mapOn(const vtl_ImageStab4& engine, const vtl_Image& image) {
  return {.width = engine.analysisWidth,
          .height = engine.analysisHeight,
          .format = VTL_FORMAT_UINT8,
          .external = 1,
          .plane0 = image.plane0,
          .pitch0 = image.pitch0};
}

/// A merge step on images that it may or may not take: what runs before it on a new burst, what is then changed, the
/// call and its status.
struct Placement {
  const char* what;
  std::function<void(Steps&)> prepare;
  std::function<void(Steps&)> change;
  std::function<vtl_Status(Steps&)> call;
  vtl_Status status;
};

std::vector<Placement> placements() {
  const auto batch = [](int count) {
    return [=](Steps& s) { return vtl_ImageStab4_merge(&s.engine, s.inputs.data(), s.order, count); };
  };
  const auto frameByFrame = [](Steps& s) { return vtl_ImageStab4_merge_s(&s.engine, s.inputs.data(), nullptr, 3); };
  const auto compose = [](Steps& s) { return vtl_ImageStab4_compose(&s.record); };
  const auto takenIn = [](Steps& s) { s.takeIn(); };
  const auto firstFrameByFrame = [](Steps& s) {
    ASSERT_OK(vtl_ImageStab4_setImage_s(&s.engine, &s.inputs[0], 0));
    ASSERT_OK(vtl_ImageStab4_solve_s(&s.engine, 0));
  };
  const auto secondFrameByFrame = [=](Steps& s) {
    firstFrameByFrame(s);
    ASSERT_OK(vtl_ImageStab4_merge_s(&s.engine, s.inputs.data(), nullptr, 3));
    ASSERT_OK(vtl_ImageStab4_setImage_s(&s.engine, &s.inputs[1], 1));
    ASSERT_OK(vtl_ImageStab4_solve_s(&s.engine, 0));
  };
  // The output, set before the frames, becomes the target.
  const auto outputAsTarget = [](Steps& s) {
    s.params.output_as_target = 1;
    s.begin();
    ASSERT_OK(vtl_ImageStab4_setOutput(&s.engine, &s.outputView));
  };
  return {
      {"merge, the frames apart", takenIn, [](Steps&) {}, batch(3), VTL_STATUS_OK},
      {"merge, the base named twice", takenIn,
       [](Steps& s) {
         std::ranges::copy(std::array{0, 0, 1}, s.order);
       },
       batch(3), VTL_STATUS_BAD_ARGUMENT},
      {"merge, a later frame named twice", takenIn,
       [](Steps& s) {
         std::ranges::copy(std::array{0, 1, 1}, s.order);
       },
       batch(3), VTL_STATUS_BAD_ARGUMENT},
      {"merge, a slot named again past the merged ones", takenIn,
       [](Steps& s) {
         std::ranges::copy(std::array{0, 1, 1}, s.order);
       },
       batch(2), VTL_STATUS_BAD_ARGUMENT},
      {"merge, the base in a second slot", takenIn, [](Steps& s) { s.inputs[2] = s.inputs[0]; }, batch(3),
       VTL_STATUS_BAD_ARGUMENT},
      {"merge, a later frame in a second slot", takenIn, [](Steps& s) { s.inputs[2] = s.inputs[1]; }, batch(3),
       VTL_STATUS_BAD_ARGUMENT},
      {"merge, a later frame's luma on the base's", takenIn, [](Steps& s) { s.inputs[2].plane0 = s.inputs[0].plane0; },
       batch(3), VTL_STATUS_BAD_ARGUMENT},
      {"merge, a later frame's chroma on another's luma", takenIn,
       [](Steps& s) {
         s.inputs[2].plane1 = s.inputs[1].plane0;
         s.inputs[2].pitch1 = s.inputs[1].pitch0;
       },
       batch(3), VTL_STATUS_BAD_ARGUMENT},
      {"merge, a slot past the frames handed in",
       [=](Steps& s) {
         takenIn(s);
         ASSERT_OK(vtl_ImageStab4_solve(&s.engine, 0));
       },
       [](Steps& s) {
         s.extraFrame.emplace(s.frames[1]);
         s.inputs.push_back(*s.extraFrame);
         s.order[3] = 3;
       },
       batch(4), VTL_STATUS_FAILURE},
      {"merge, a slot late in the order that was never taken in",
       [](Steps& s) {
         for (int slot : {0, 1}) ASSERT_OK(vtl_ImageStab4_setImage(&s.engine, &s.inputs[slot], slot));
       },
       [](Steps&) {}, batch(3), VTL_STATUS_BAD_STATE},
      {"merge, the base in a slot that is only listed", takenIn, [](Steps& s) { s.inputs[2] = s.inputs[0]; }, batch(2),
       VTL_STATUS_OK},
      {"merge, the last frame two columns narrower", takenIn, [](Steps& s) { s.inputs[2].width -= 2; }, batch(3),
       VTL_STATUS_BAD_ARGUMENT},
      {"merge, the last frame's luma pitch short of a row", takenIn,
       [](Steps& s) { s.inputs[2].pitch0 = s.inputs[2].width - 2; }, batch(3), VTL_STATUS_BAD_ARGUMENT},
      {"merge, the last frame of the other chroma order", takenIn,
       [](Steps& s) { s.inputs[2].format = VTL_FORMAT_YVU420_SEMIPLANAR; }, batch(3), VTL_STATUS_UNSUPPORTED},
      {"merge, a later frame on the output that is the target",
       [=](Steps& s) {
         s.params.auto_scaling = 1;
         outputAsTarget(s);
         s.takeIn();
       },
       [](Steps& s) { s.inputs[1] = s.outputView; }, batch(3), VTL_STATUS_BAD_ARGUMENT},
      {"merge_s, a first frame never taken in", [](Steps&) {}, [](Steps&) {}, frameByFrame, VTL_STATUS_BAD_STATE},
      {"merge_s, a first frame two columns narrower", firstFrameByFrame, [](Steps& s) { s.inputs[0].width -= 2; },
       frameByFrame, VTL_STATUS_BAD_ARGUMENT},
      {"merge_s, a later frame on the base", secondFrameByFrame, [](Steps& s) { s.inputs[1] = s.inputs[0]; },
       frameByFrame, VTL_STATUS_OK},
      {"merge_s, a later frame on the output that is the target",
       [=](Steps& s) {
         outputAsTarget(s);
         secondFrameByFrame(s);
       },
       [](Steps& s) { s.inputs[1] = s.outputView; }, frameByFrame, VTL_STATUS_BAD_ARGUMENT},
      {"compose, a later frame that is the target", [](Steps& s) { s.composeLater(); },
       [](Steps& s) { s.record.frame = &s.target; }, compose, VTL_STATUS_BAD_ARGUMENT},
      {"compose, a ratio map on the target", [](Steps& s) { s.composeLater(); },
       [](Steps& s) { s.ratioMap = mapOn(s.engine, s.target); }, compose, VTL_STATUS_BAD_ARGUMENT},
      {"compose, a ratio map on the frame", [](Steps& s) { s.composeLater(); },
       [](Steps& s) { s.ratioMap = mapOn(s.engine, *s.record.frame); }, compose, VTL_STATUS_BAD_ARGUMENT},
  };
}

// The merge reads its later frames while it writes the base, or a target of the caller's, so it decides on all of them
// first: an order that names a slot twice, a frame to be merged that shares a byte with another one or with the target,
// one of another size, pitch or format, one past the frames announced and one that was never taken in are refused,
// with nothing changed. Frame by frame each call reads only its
// own frame, which may lie on an earlier one, and a frame that is only listed may lie anywhere.
TEST_F(Steps, FramesThatShareBytesOrComeTwiceAreRefusedBeforeTheBaseIsWritten) {
  const vtl_ImageStab4Params defaults = params;
  for (const Placement& placement : placements()) {
    SCOPED_TRACE(placement.what);
    params = defaults;
    prepare({placement.what, placement.prepare});
    if (HasFatalFailure()) return;
    placement.change(*this);
    const State before = state();
    EXPECT_EQ(placement.call(*this), placement.status);
    EXPECT_EQ(state() == before, placement.status != VTL_STATUS_OK);
  }
}

// The ratio map is filled beside the difference map and the accumulator, and the target takes the blend of the frame.
TEST_F(Steps, ComposeTakesARatioMapOfTheAnalysisSizeAndATargetThatTakesTheBlend) {
  const struct {
    const char* what;
    int mapWidth, mapHeight;  // added to the analysis size
    vtl_ImageFormat mapFormat;
    int targetHeight;  // 0: the frames'
    vtl_ImageFormat targetFormat;
    vtl_Status status;
  } cases[] = {
      {"the analysis size", 0, 0, VTL_FORMAT_UINT8, 0, VTL_FORMAT_YUV420_SEMIPLANAR, VTL_STATUS_OK},
      {"a map one column wider", 1, 0, VTL_FORMAT_UINT8, 0, VTL_FORMAT_YUV420_SEMIPLANAR, VTL_STATUS_BAD_ARGUMENT},
      {"a map one row taller", 0, 1, VTL_FORMAT_UINT8, 0, VTL_FORMAT_YUV420_SEMIPLANAR, VTL_STATUS_BAD_ARGUMENT},
      {"a map much larger", 40, 30, VTL_FORMAT_UINT8, 0, VTL_FORMAT_YUV420_SEMIPLANAR, VTL_STATUS_BAD_ARGUMENT},
      {"a map four columns narrower", -4, 0, VTL_FORMAT_UINT8, 0, VTL_FORMAT_YUV420_SEMIPLANAR,
       VTL_STATUS_BAD_ARGUMENT},
      {"a map of pairs", 0, 0, VTL_FORMAT_UINT88, 0, VTL_FORMAT_YUV420_SEMIPLANAR, VTL_STATUS_BAD_ARGUMENT},
      {"a target of one row", 0, 0, VTL_FORMAT_UINT8, 1, VTL_FORMAT_YUV420_SEMIPLANAR, VTL_STATUS_BAD_ARGUMENT},
      {"a target of the other chroma order", 0, 0, VTL_FORMAT_UINT8, 0, VTL_FORMAT_YVU420_SEMIPLANAR,
       VTL_STATUS_UNSUPPORTED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    frames.clear();
    begin();
    composeLater();
    const int width = engine.analysisWidth, height = engine.analysisHeight;
    TestImage map = randomImage(width + c.mapWidth, height + c.mapHeight, c.mapFormat, 3, 5);
    TestImage blendedInto =
        randomImage(recipe.width, c.targetHeight ? c.targetHeight : recipe.height, c.targetFormat, 3, 6);
    record.ratioMap = &map;
    record.target = &blendedInto;
    const State before = state({&map, &blendedInto});
    EXPECT_EQ(vtl_ImageStab4_compose(&record), c.status);
    EXPECT_EQ(state({&map, &blendedInto}) == before, c.status != VTL_STATUS_OK);
  }
  frames.clear();
  begin();
  composeLater();
  record.ratioMap = nullptr;
  const State before = state();
  EXPECT_EQ(vtl_ImageStab4_compose(&record), VTL_STATUS_BAD_ARGUMENT) << "without a map";
  EXPECT_TRUE(state() == before);
}

// The step of a base copies the crop of it into a target of the caller's, or resizes it there. A target that the copy
// or the resize refuses, of the other chroma order, empty or of a format that the resize lacks, is refused before the
// analysis, the accumulator or the count of steps change, and the step then gives what it gives without the refusal.
// The base is the first of a second burst on the engine, which has its analysis images from the first.
TEST_F(Steps, TheStepOfABaseRefusesATargetThatItsCopyRefusesBeforeTheRecordChanges) {
  const int width = recipe.width, height = recipe.height;
  const struct {
    const char* what;
    int width, height;
    vtl_ImageFormat format;
    vtl_Status status;
  } cases[] = {
      {"the burst's size and format", width, height, VTL_FORMAT_YUV420_SEMIPLANAR, VTL_STATUS_OK},
      {"half the size", width / 2, height / 2, VTL_FORMAT_YUV420_SEMIPLANAR, VTL_STATUS_OK},
      {"the other chroma order", width, height, VTL_FORMAT_YVU420_SEMIPLANAR, VTL_STATUS_BAD_ARGUMENT},
      {"an empty target", 0, 0, VTL_FORMAT_YUV420_SEMIPLANAR, VTL_STATUS_FAILURE},
      {"BGR888 at half the size", width / 2, height / 2, VTL_FORMAT_BGR888, VTL_STATUS_UNSUPPORTED},
  };
  // A base's step into `into`, after a refused one into `refused` if there is one.
  const auto base = [&](vtl_Image& into, vtl_Image* refused, vtl_Status status) {
    frames.clear();
    begin();
    takeIn();
    std::iota(order, order + 3, 0);
    ASSERT_OK(vtl_ImageStab4_merge(&engine, inputs.data(), order, 3));
    ASSERT_OK(vtl_ImageStab4_clean(&engine));
    takeIn();
    record = {&engine, &inputs[0], &engine.ratioMap[0], 0, 1, &engine.motion[0], refused};
    if (refused) {
      const State before = state({refused});
      EXPECT_EQ(vtl_ImageStab4_compose(&record), status);
      EXPECT_TRUE(state({refused}) == before);
    }
    record.target = &into;
    ASSERT_OK(vtl_ImageStab4_compose(&record));
  };
  TestImage alone = recipe.blank();
  base(alone, nullptr, VTL_STATUS_OK);
  const State without = state({&alone});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestImage theirs = randomImage(c.width, c.height, c.format, 3, 4);
    TestImage into = recipe.blank();
    if (c.status != VTL_STATUS_OK) {
      base(into, &theirs, c.status);
      EXPECT_TRUE(state({&into}).pixels == without.pixels);
      continue;
    }
    base(theirs, nullptr, VTL_STATUS_OK);
  }
}

// Without automatic scaling the base frame is the target, which the finishing filters in place and then writes into
// the output while it still reads it, on other workers too. An output that shares a byte with it other than as the
// target itself is refused before anything is written, and the burst then finishes into another output as it would
// have. The base lies in a sheet with rows to spare around each plane, where the output's planes are laid.
TEST_F(Steps, TheFinishingRefusesAnOutputOverTheTargetOtherThanInPlace) {
  constexpr int kPitch = 320, kLumaRow = 4, kChromaRow = kLumaRow + 240 + 4, kRows = kLumaRow + 2 * 240 + 16;
  ASSERT_EQ(recipe.width, kPitch);
  ASSERT_EQ(recipe.height, 240);
  std::optional<TestImage> sheet;
  vtl_Image base;
  // A merged burst whose base lies in the sheet.
  const auto merged = [&] {
    frames.clear();
    begin();
    sheet.emplace(kPitch, kRows, VTL_FORMAT_UINT8);
    sheet->randomize(9);
    base = {.width = recipe.width,
            .height = recipe.height,
            .format = recipe.format,
            .external = 1,
            .plane0 = &sheet->at(0, kLumaRow),
            .plane1 = &sheet->at(0, kChromaRow),
            .pitch0 = kPitch,
            .pitch1 = kPitch};
    for (int i : {0, 1}) copyPlane(plane<uint8_t>(base, i), plane<const uint8_t>(frames[0], i));
    inputs[0] = base;
    takeIn();
    ASSERT_OK(vtl_ImageStab4_solve(&engine, 0));
    std::iota(order, order + 3, 0);
    ASSERT_OK(vtl_ImageStab4_merge(&engine, inputs.data(), order, 3));
  };
  merged();
  ASSERT_FALSE(HasFatalFailure());
  const TestImage apart = finish();

  // Each layout lays some of the output's planes, of the separate output's until then, over the target's: a plane's
  // first byte, given from the target's planes, and its pitch.
  using Layout = std::function<void(vtl_Image&, const vtl_Image&)>;
  using Start = std::function<uint8_t*(const vtl_Image&)>;
  const auto luma = [](Start first, int pitch) -> Layout {
    return [=](vtl_Image& over, const vtl_Image& on) { over.plane0 = first(on), over.pitch0 = pitch; };
  };
  const auto chroma = [](Start first, int pitch) -> Layout {
    return [=](vtl_Image& over, const vtl_Image& on) { over.plane1 = first(on), over.pitch1 = pitch; };
  };
  const auto both = [](Layout a, Layout b) -> Layout {
    return [=](vtl_Image& over, const vtl_Image& on) { a(over, on), b(over, on); };
  };
  const auto from = [](int index, int rows, int bytes) -> Start {
    return [=](const vtl_Image& on) { return (index ? on.plane1 : on.plane0) + ptrdiff_t{rows} * kPitch + bytes; };
  };
  const auto lumaAt = [&](int rows, int bytes) { return luma(from(0, rows, bytes), kPitch); };
  const auto chromaAt = [&](int rows, int bytes) { return chroma(from(1, rows, bytes), kPitch); };
  const Start lumaStart = from(0, 0, 0), chromaStart = from(1, 0, 0);
  const std::pair<const char*, Layout> layouts[] = {
      {"the chroma two rows below the target's, the luma apart", chromaAt(2, 0)},
      {"the chroma on the target's luma", chroma(lumaStart, kPitch)},
      {"the chroma's first byte on the target's last", chromaAt(119, kPitch - 1)},
      {"the chroma a pair to the left of the target's", chromaAt(0, -2)},
      {"the luma on the target's chroma", luma(chromaStart, kPitch)},
      {"the luma two rows below the target's, the chroma apart", lumaAt(2, 0)},
      {"the luma a column to the right of the target's", lumaAt(0, 1)},
      {"the luma a column to the left of the target's", lumaAt(0, -1)},
      {"both planes two rows below the target's", both(lumaAt(2, 0), chromaAt(2, 0))},
      {"both planes two rows above the target's", both(lumaAt(-2, 0), chromaAt(-2, 0))},
      {"both planes at the target's with twice its pitch",
       both(luma(lumaStart, 2 * kPitch), chroma(chromaStart, 2 * kPitch))},
  };
  for (const auto& [what, layout] : layouts) {
    SCOPED_TRACE(what);
    merged();
    ASSERT_FALSE(HasFatalFailure());
    TestImage separate = recipe.blank();
    vtl_Image over = separate;
    layout(over, base);
    ASSERT_OK(vtl_ImageStab4_setOutput(&engine, &over));
    const State before = state({&*sheet, &separate});
    EXPECT_EQ(vtl_ImageStab4_noiseReduction(&engine), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_TRUE(state({&*sheet, &separate}) == before);
    EXPECT_TRUE(samePixels(finish(), apart)) << "into an output apart after the refusal";
  }

  SCOPED_TRACE("in place");
  merged();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_OK(vtl_ImageStab4_setOutput(&engine, &base));
  EXPECT_OK(vtl_ImageStab4_noiseReduction(&engine));
  EXPECT_TRUE(samePixels(base, apart));
}

// The intake takes frames of any format that it can copy, but the merge's analysis is made only of semiplanar 4:2:0
// frames: the warp of the small copies takes no format but those and luma, and a luma analysis has no chroma to blur.
// The merge, frame by frame too, and the step of a frame refuse the others before anything changes, and a later frame
// of another format than the base's is refused as the blend refuses it. The tracker takes the frames that the luma
// shrinks take, not those of BGR888 or of samples other than bytes; their motions, in a batch or frame by frame, and
// their tracking as they are taken in are UNSUPPORTED before the tracker is set up or a slot changes.
TEST_F(Steps, FramesOfAnotherFormatAreRefusedBeforeTheRecordChanges) {
  constexpr vtl_ImageFormat kUntracked[] = {VTL_FORMAT_BGR888, VTL_FORMAT_INT32,  VTL_FORMAT_HSV,
                                            VTL_FORMAT_LAB,    VTL_FORMAT_UINT16, VTL_FORMAT_RGB161616,
                                            VTL_FORMAT_FLOAT,  VTL_FORMAT_UINT88, VTL_FORMAT_INT16};
  for (int f = 0; f < VTL_FORMAT_COUNT; ++f) {
    const auto format = static_cast<vtl_ImageFormat>(f);
    SCOPED_TRACE(formatInfo(format).name);
    const bool merged = isSemiplanar420(format), warped = merged || format == VTL_FORMAT_UINT8;
    const vtl_Status tracked = std::ranges::count(kUntracked, format) ? VTL_STATUS_UNSUPPORTED : VTL_STATUS_OK;
    const vtl_Status expected = merged ? VTL_STATUS_OK : warped ? VTL_STATUS_BAD_ARGUMENT : VTL_STATUS_UNSUPPORTED;
    std::vector<TestImage> own;
    for (uint32_t seed : {1, 2, 3}) own.push_back(randomImage(recipe.width, recipe.height, format, 0, seed));
    // `first` frames of the burst's own format come before the others, in slots 0 to 2.
    const auto takenIn = [&](int first, auto intake) {
      frames.clear();
      begin();
      for (int slot = first; slot < 3; ++slot) inputs[slot] = own[slot];
      for (int slot = 0; slot < 3; ++slot) ASSERT_OK(intake(slot));
    };
    const auto refused = [&](const char* what, vtl_Status status, auto call) {
      SCOPED_TRACE(what);
      const State before = state({&own[0], &own[1], &own[2]});
      EXPECT_EQ(call(), status);
      EXPECT_EQ(state({&own[0], &own[1], &own[2]}) == before, status != VTL_STATUS_OK);
    };
    const auto setImage = [&](int slot) { return vtl_ImageStab4_setImage(&engine, &inputs[slot], slot); };
    const auto setImageOnly = [&](int slot) {
      return slot ? VTL_STATUS_OK : vtl_ImageStab4_setImage_s(&engine, &inputs[slot], slot);
    };
    std::iota(order, order + 3, 0);
    if (format == VTL_FORMAT_NONE) {
      begin();
      inputs[0] = own[0];
      EXPECT_EQ(setImage(0), VTL_STATUS_BAD_ARGUMENT) << "no copy of it to be taken in";
      continue;
    }

    takenIn(0, setImage);
    refused("the motions of a base", tracked, [&] { return vtl_ImageStab4_solve(&engine, 0); });
    takenIn(1, setImage);
    refused("the motions of later frames", tracked, [&] { return vtl_ImageStab4_solve(&engine, 0); });
    takenIn(0, setImageOnly);
    refused("the motion of a base frame by frame", tracked, [&] { return vtl_ImageStab4_solve_s(&engine, 0); });
    // Tracked as they are taken in, into slots that hold copies of the burst's last frame.
    const auto held = [&](int base) {
      frames.clear();
      begin();
      for (int slot = 0; slot < 3; ++slot) ASSERT_OK(vtl_ImageStab4_prepareFrame(&engine, &inputs[2], slot, 0));
      if (base) {
        ASSERT_OK(vtl_ImageStab4_addImage(&engine, &inputs[0]));
      }
    };
    held(0);
    refused("a base tracked as it is taken in", tracked, [&] { return vtl_ImageStab4_addImage(&engine, &own[0]); });
    held(1);
    refused("a later frame tracked as it is taken in", tracked,
            [&] { return vtl_ImageStab4_addImage(&engine, &own[1]); });

    takenIn(0, setImage);
    refused("merged, base first", expected, [&] { return vtl_ImageStab4_merge(&engine, inputs.data(), order, 3); });
    takenIn(0, setImage);
    refused("the base alone", expected, [&] { return vtl_ImageStab4_merge(&engine, inputs.data(), order, 1); });
    takenIn(0, setImageOnly);
    refused("frame by frame", expected, [&] { return vtl_ImageStab4_merge_s(&engine, inputs.data(), nullptr, 3); });
    takenIn(1, setImage);
    refused("as later frames", merged && format == recipe.format ? VTL_STATUS_OK : VTL_STATUS_UNSUPPORTED,
            [&] { return vtl_ImageStab4_merge(&engine, inputs.data(), order, 3); });
    if (warped) continue;  // their small copies are converted on the way into the base's format
    takenIn(1, setImage);
    std::vector<vtl_Image> burstFormat(frames.begin(), frames.end());
    ASSERT_OK(vtl_ImageStab4_merge(&engine, burstFormat.data(), order, 1));
    ratioMap = engine.ratioMap[1];
    record = {&engine, &burstFormat[1], &ratioMap, 1, 1, &engine.motion[1], engine.target};
    refused("the step of a later frame taken in of that format", VTL_STATUS_UNSUPPORTED,
            [&] { return vtl_ImageStab4_compose(&record); });
  }
}

// The tracker's levels need 8640 pixels, so that its init refuses a burst of 64 x 48, of any format, with BAD_ARGUMENT.
// That comes before the format of a frame that the tracker does not take, which is refused with the same status and
// the record as it was.
TEST_F(Steps, TheTrackersInitRefusesASizeBeforeAFormat) {
  recipe.width = 64;
  recipe.height = 48;
  vtl_ImageStab4Params_setDefault(&params, recipe.width, recipe.height);
  params.auto_scaling = params.auto_sorting = params.sharpness = 0;
  for (uint32_t seed : {1, 2, 3})
    frames.push_back(randomImage(recipe.width, recipe.height, VTL_FORMAT_BGR888, 0, seed));
  begin();
  takeIn();
  const State before = state();
  EXPECT_EQ(vtl_ImageStab4_solve(&engine, 0), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(state() == before);
}

// At sizes that the intake reduces, by box steps of 2:1 (1280 x 120, level 1) or of 4:1 (2560 x 240, level 2), a frame
// of a format that the steps do not take, any but luma and semiplanar 4:2:0, is UNSUPPORTED, and the slot keeps the
// frame that it held. At a size that is no whole multiple of the small copy's (1290 x 968, level 1) the copy is
// resized, and a format that the resize does not take is refused the same way.
TEST_F(Steps, TheIntakeRefusesAFormatThatItsReductionDoesNotTakeBeforeTheSlotChanges) {
  // The resize's formats, as its header gives them.
  const auto resized = [](vtl_ImageFormat format) {
    return isSemiplanar420(format) || format == VTL_FORMAT_UINT8 || format == VTL_FORMAT_UINT16 ||
           format == VTL_FORMAT_UINT88 || format == VTL_FORMAT_INT32 || format == VTL_FORMAT_FLOAT ||
           format == VTL_FORMAT_RGB888;
  };
  for (const auto& [width, height] : {std::pair{1280, 120}, {2560, 240}, {1290, 968}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    recipe.width = width;
    recipe.height = height;
    vtl_ImageStab4Params_setDefault(&params, width, height);
    ASSERT_EQ(params.level, width / 1280);
    frames.clear();
    frames.push_back(randomImage(width, height, recipe.format, 0, 1));
    for (int f = 1; f < VTL_FORMAT_COUNT; ++f) {
      const auto format = static_cast<vtl_ImageFormat>(f);
      SCOPED_TRACE(formatInfo(format).name);
      begin();
      ASSERT_OK(vtl_ImageStab4_setImage_s(&engine, &inputs[0], 0));
      const TestImage frame = randomImage(width, height, format, 0, 2);
      const bool reduced = width % 1280 != 0 ? resized(format) : format == VTL_FORMAT_UINT8 || isSemiplanar420(format);
      const State before = state({&frame});
      EXPECT_EQ(vtl_ImageStab4_setImage_s(&engine, &frame, 0), reduced ? VTL_STATUS_OK : VTL_STATUS_UNSUPPORTED);
      EXPECT_EQ(state({&frame}) == before, !reduced);
    }
  }
}

/// A refused call somewhere in a burst, what it gives and where it comes.
struct Refusal {
  const char* what;
  enum When { kAfterTheFirstFrame, kAfterTheFrames, kAfterTheMerge } when;
  std::function<vtl_Status()> call;
  vtl_Status status;
  bool outputAsTarget = false, autoScaling = false;
  bool outputLast = false;  // the output is named after the merge, not first
};

// A refusal leaves the engine's record and every image as they were, so the rest of the burst gives the bytes that it
// gives without it. Each step that takes the engine is refused somewhere in a burst: after its first frame, after all
// frames and their motions, or after the merge.
TEST_F(Steps, ARefusalMidBurstLeavesTheRecordAsItWasAndTheBurstAsWithoutIt) {
  const auto refusedInit = [this](int width, int height) {
    return [=, this] { return vtl_ImageStab4_init(&engine, width, height, 3, &params); };
  };
  const auto refusedOutput = [this] {
    TestImage small(100, 80, recipe.format);
    return vtl_ImageStab4_setOutput(&engine, &small);
  };
  const auto refusedPasses = [this](void (*change)(vtl_ImageStab4Denoiser2Params&)) {
    return [=, this] {
      vtl_ImageStab4Denoiser2Params passes = {.y_nr_times = 2, .c_nr_times = 2, .saturation = 1024};
      for (int pass : {0, 1}) passes.y_points[pass] = passes.c_points[pass] = 8;
      change(passes);
      return vtl_ImageStab4_noiseReduction2(&engine, &passes);
    };
  };
  // Descriptors that a step refuses: a frame two columns narrower, and one without its chroma plane.
  const auto narrower = [this] {
    vtl_Image frame = inputs[1];
    frame.width -= 2;
    return frame;
  };
  const auto withoutChroma = [this] {
    vtl_Image frame = inputs[1];
    frame.plane1 = nullptr;
    return frame;
  };
  const auto refusedMerge = [this](std::vector<int32_t> named, int count) {
    return [=, this] { return vtl_ImageStab4_merge(&engine, inputs.data(), named.data(), count); };
  };
  const auto refusedCompose = [this](int slot) {
    return [=, this] {
      const vtl_ImageStab4MergeRecord step = {&engine, &inputs[1],        &engine.ratioMap[1], slot,
                                              1,       &engine.motion[1], engine.target};
      return vtl_ImageStab4_compose(&step);
    };
  };
  const Refusal refusals[] = {
      {"init of 33 frames", Refusal::kAfterTheFirstFrame,
       [this] { return vtl_ImageStab4_init(&engine, 320, 240, VTL_IMAGESTAB4_SLOTS + 1, &params); },
       VTL_STATUS_BAD_ARGUMENT},
      {"init without columns", Refusal::kAfterTheFirstFrame, refusedInit(0, 240), VTL_STATUS_FAILURE},
      {"init without rows", Refusal::kAfterTheFirstFrame, refusedInit(320, 0), VTL_STATUS_FAILURE},
      {"an output as the target whose crop does not fit", Refusal::kAfterTheMerge, refusedOutput,
       VTL_STATUS_BAD_ARGUMENT, true},
      {"the same with automatic scaling", Refusal::kAfterTheMerge, refusedOutput, VTL_STATUS_BAD_ARGUMENT, true, true},
      {"the second finishing with too many passes", Refusal::kAfterTheMerge,
       refusedPasses([](vtl_ImageStab4Denoiser2Params& p) { p.y_nr_times = VTL_DENOISER2_MAX_PASSES + 1; }),
       VTL_STATUS_BAD_ARGUMENT},
      {"the second finishing with a radius of 22", Refusal::kAfterTheMerge,
       refusedPasses([](vtl_ImageStab4Denoiser2Params& p) { p.c_radius[1] = 22; }), VTL_STATUS_BAD_ARGUMENT},
      {"the second finishing with 5 points", Refusal::kAfterTheMerge,
       refusedPasses([](vtl_ImageStab4Denoiser2Params& p) { p.y_points[1] = 5; }), VTL_STATUS_BAD_ARGUMENT},
      {"an output without chroma", Refusal::kAfterTheFirstFrame,
       [=, this] {
         vtl_Image named = withoutChroma();
         return vtl_ImageStab4_setOutput(&engine, &named);
       },
       VTL_STATUS_BAD_ARGUMENT},
      {"a frame into no slot", Refusal::kAfterTheFirstFrame,
       [this] { return vtl_ImageStab4_setImage(&engine, &inputs[1], -1); }, VTL_STATUS_BAD_ARGUMENT},
      {"a frame two columns narrower", Refusal::kAfterTheFirstFrame,
       [=, this] {
         const vtl_Image frame = narrower();
         return vtl_ImageStab4_setImage(&engine, &frame, 1);
       },
       VTL_STATUS_BAD_ARGUMENT},
      {"a frame without chroma, frame by frame", Refusal::kAfterTheFirstFrame,
       [=, this] {
         const vtl_Image frame = withoutChroma();
         return vtl_ImageStab4_setImage_s(&engine, &frame, 1);
       },
       VTL_STATUS_BAD_ARGUMENT},
      {"a frame to be tracked, without chroma", Refusal::kAfterTheFirstFrame,
       [=, this] {
         const vtl_Image frame = withoutChroma();
         return vtl_ImageStab4_addImage(&engine, &frame);
       },
       VTL_STATUS_BAD_ARGUMENT},
      {"a frame prepared in slot 32", Refusal::kAfterTheFirstFrame,
       [this] { return vtl_ImageStab4_prepareFrame(&engine, &inputs[1], VTL_IMAGESTAB4_SLOTS, 1); },
       VTL_STATUS_BAD_ARGUMENT},
      {"motions from a base past the frames", Refusal::kAfterTheFirstFrame,
       [this] { return vtl_ImageStab4_solve(&engine, 3); }, VTL_STATUS_BAD_ARGUMENT},
      {"motions from a base not taken in", Refusal::kAfterTheFirstFrame,
       [this] { return vtl_ImageStab4_solve(&engine, 1); }, VTL_STATUS_BAD_STATE},
      {"a motion frame by frame from base 32", Refusal::kAfterTheFirstFrame,
       [this] { return vtl_ImageStab4_solve_s(&engine, VTL_IMAGESTAB4_SLOTS); }, VTL_STATUS_BAD_ARGUMENT},
      {"the motion of a frame past the frames", Refusal::kAfterTheFrames,
       [this] {
         const vtl_Mvec8Real* motion;
         return vtl_ImageStab4_getMotion(&engine, &motion, 3);
       },
       VTL_STATUS_FAILURE},
      {"no levels of noise", Refusal::kAfterTheFrames,
       [this] {
         const float levels[] = {0, 1};
         return vtl_ImageStab4_setEpsilonValues(&engine, levels, 0);
       },
       VTL_STATUS_BAD_ARGUMENT},
      {"a merge of no frames", Refusal::kAfterTheFrames, refusedMerge({0, 1, 2}, 0), VTL_STATUS_BAD_ARGUMENT},
      {"a merge that names the base twice", Refusal::kAfterTheFrames, refusedMerge({0, 0, 1}, 3),
       VTL_STATUS_BAD_ARGUMENT},
      {"a merge past the announced frames, frame by frame", Refusal::kAfterTheFrames,
       [this] {
         std::vector<vtl_Image> more = inputs;
         more.push_back(inputs[0]);
         return vtl_ImageStab4_merge_s(&engine, more.data(), nullptr, 3);
       },
       VTL_STATUS_FAILURE},
      {"a merge frame by frame of a slot not yet taken in", Refusal::kAfterTheFirstFrame,
       [this] { return vtl_ImageStab4_merge_s(&engine, inputs.data(), nullptr, 3); }, VTL_STATUS_BAD_STATE},
      {"the step of a frame before the merge", Refusal::kAfterTheFrames, refusedCompose(1), VTL_STATUS_BAD_STATE},
      {"the step of a frame in slot 32", Refusal::kAfterTheMerge, refusedCompose(VTL_IMAGESTAB4_SLOTS),
       VTL_STATUS_BAD_ARGUMENT},
      {"a pyramid into an image without chroma", Refusal::kAfterTheMerge,
       [=, this] {
         vtl_Image small = withoutChroma();
         return vtl_ImageStab4_shrinkPyramid(&engine, &small, &inputs[2]);
       },
       VTL_STATUS_BAD_ARGUMENT},
      {"the finishing before the merge", Refusal::kAfterTheFrames,
       [this] { return vtl_ImageStab4_noiseReduction(&engine); }, VTL_STATUS_BAD_STATE},
      {"the second finishing before the merge", Refusal::kAfterTheFrames,
       [this] { return vtl_ImageStab4_noiseReduction2(&engine, nullptr); }, VTL_STATUS_BAD_STATE},
      {"a deconvolution of an image without a plane", Refusal::kAfterTheMerge,
       [=, this] {
         vtl_Image image = inputs[2];
         image.plane0 = nullptr;
         return vtl_ImageStab4_deconv(&engine, &image, 1, 1);
       },
       VTL_STATUS_BAD_ARGUMENT},
      {"a scaling without an output", Refusal::kAfterTheMerge, [this] { return vtl_ImageStab4_autoscale(&engine); },
       VTL_STATUS_BAD_STATE, false, true, true},
  };
  const vtl_ImageStab4Params defaults = params;
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    params = defaults;
    params.output_as_target = refusal.outputAsTarget;
    params.auto_scaling = refusal.autoScaling;
    const auto burst = [&](const Refusal* refused) {
      frames.clear();
      begin();
      TestImage result = recipe.blank();
      const auto refuse = [&](Refusal::When when) {
        if (!refused || refused->when != when) return;
        const State before = state({&result});
        EXPECT_EQ(refused->call(), refused->status);
        EXPECT_TRUE(state({&result}) == before);
      };
      if (!refusal.outputLast) {
        EXPECT_OK(vtl_ImageStab4_setOutput(&engine, &result));
      }
      EXPECT_OK(vtl_ImageStab4_setImage(&engine, &inputs[0], 0));
      refuse(Refusal::kAfterTheFirstFrame);
      for (int slot : {1, 2}) EXPECT_OK(vtl_ImageStab4_setImage(&engine, &inputs[slot], slot));
      EXPECT_OK(vtl_ImageStab4_solve(&engine, 0));
      refuse(Refusal::kAfterTheFrames);
      std::iota(order, order + 3, 0);
      EXPECT_OK(vtl_ImageStab4_merge(&engine, inputs.data(), order, 3));
      refuse(Refusal::kAfterTheMerge);
      if (refusal.outputLast) {
        EXPECT_OK(vtl_ImageStab4_setOutput(&engine, &result));
      }
      EXPECT_OK(vtl_ImageStab4_noiseReduction(&engine));
      EXPECT_OK(vtl_ImageStab4_autoscale(&engine));
      return result;
    };
    const TestImage without = burst(nullptr);
    EXPECT_TRUE(samePixels(burst(&refusal), without));
  }
}

}  // namespace
}  // namespace vtl::test
