// What the burst API accepts and refuses.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "api/context.h"
#include "api/stabilizer.h"

namespace vtl::test {
namespace {

// Makes calls in allowed and forbidden orders, with good and bad arguments, and checks the
// statuses that come back. Several tests go on to check what a refusal leaves behind: the handle,
// the bytes of the work buffer, the number of running threads, or the picture that a later burst
// gives. A burst runs from initialize through start, the frames and a result to reset, and its
// batch and frame-by-frame forms take different calls on the way. The later tests cover the ranges
// of the settings, the parameter record they fill, and the image records that wrap a caller's
// planes.
constexpr vtl_Status kBadArgument = VTL_STATUS_BAD_ARGUMENT, kBadState = VTL_STATUS_BAD_STATE;

// The buffer is a vector of 64-bit words, which aligns it for 8-byte members. The 64 spare words,
// 512 bytes, let initialize succeed but are too few for start.
TEST(Calls, InitializeChecksTheSizeAndTheBuffer) {
  std::vector<uint64_t> buffer(sizeof(Context) / 8 + 64);
  // Only a marker: an address that is compared and not followed, so that a handle left alone can
  // be told from one that was cleared.
  Context* const untouched = reinterpret_cast<Context*>(buffer.data() + 1);
  Handle handle = {untouched};
  const auto initialize = [&](int bytes, int width, int height) {
    return vantil_ImageStabilizer4_initialize(&handle, buffer.data(), bytes, width, height);
  };
  const int enough = static_cast<int>(buffer.size() * 8);
  // At two bytes a pixel, 40000 x 30000 already takes 2.4 billion bytes before the engine's share.
  // The size is expected to stop at UINT32_MAX rather than wrap round to a small number. Passed on
  // as an int it becomes -1, which initialize must refuse.
  const uint32_t huge = vantil_ImageStabilizer4_getBufferSize(40000, 30000, 8, "YVU420_SEMIPLANAR");
  EXPECT_EQ(huge, UINT32_MAX);
  EXPECT_EQ(initialize(huge, 40000, 30000), kBadArgument);
  // One pixel below 640 x 480 in either direction is refused, yet the portrait 480 x 640 further
  // down is accepted.
  EXPECT_EQ(initialize(enough, 639, 480), kBadArgument);
  EXPECT_EQ(initialize(enough, 640, 479), kBadArgument);
  // The failures treat the handle differently: a bad argument leaves it as it was, while a buffer
  // one byte shorter than the context sets it to null.
  EXPECT_EQ(handle.context, untouched);
  EXPECT_EQ(initialize(sizeof(Context) - 1, 640, 480), VTL_STATUS_SYSTEM_FAILURE);
  EXPECT_EQ(handle.context, nullptr);

  ASSERT_OK(initialize(enough, 480, 640));
  // A start that ran out of memory still leaves a handle that finalize accepts. After that the
  // handle is spent, so a second finalize and a setter are both refused.
  EXPECT_EQ(vantil_ImageStabilizer4_start(&handle, 1), VTL_STATUS_OUT_OF_MEMORY);
  EXPECT_OK(vantil_ImageStabilizer4_finalize(&handle));
  EXPECT_EQ(vantil_ImageStabilizer4_finalize(&handle), kBadArgument);
  EXPECT_EQ(vantil_ImageStabilizer4_setGain(&handle, 1), kBadArgument);
  EXPECT_EQ(vantil_ImageStabilizer4_start(nullptr, 1), kBadArgument);
  EXPECT_STREQ(vantil_ImageStabilizer4_getVersion(), "Vantil Tervane forQVD Ver.4.5.5 2019/01/28 log");
}

TEST(Calls, TheBufferHoldsTheEngineAndMoreForLargeFrames) {
  constexpr vtl_ImageFormat kFormat = VTL_FORMAT_YVU420_SEMIPLANAR;
  // The extra term is the number of pixels beyond 15,872,256. A 4000 x 3000 frame has 12,000,000,
  // so it adds nothing; a 4000 x 4000 frame has 16,000,000 and adds 127,744 bytes.
  for (const auto& [height, extra] : {std::pair(3000, 0), {4000, 16'000'000 - 15'872'256}}) {
    EXPECT_EQ(vantil_ImageStabilizer4_getBufferSize(4000, height, 5, "YVU420_SEMIPLANAR"),
              vtl_ImageStab4_getBufferSize(4000, height, 5, kFormat, nullptr) +
                  vtl_ImageProc_getBufferSize(4000, height, kFormat) + 2 * 4000 * height + extra);
  }
}

// Tries each call of the table in six states. The burst announces two frames, so that after the
// first one there is still room for an add, and a refusal there can only come from the state.
TEST(Calls, TheGateAdmitsEachCallInItsStatesOnly) {
  const BurstRecipe recipe = {.frames = 2};
  const TestImage frame = recipe.clean(0), second = recipe.clean(1), output = recipe.blank();
  uint32_t status;
  const struct {
    const char* name;
    const char* admitted;  // when initialized, started, with a batch frame, with a frame merged, with a result, reset
    std::function<vtl_Status(Stabilizer&)> call;
  } calls[] = {
      {"start", "x.....", [](Stabilizer& s) { return vantil_ImageStabilizer4_startEx(s, 2); }},
      {"add", ".xx..x", [&](Stabilizer& s) { return s.add(second); }},
      {"add_s", ".x.x.x", [&](Stabilizer& s) { return s.add(second, Mode::kFrameByFrame); }},
      {"getResult", "..x...", [&](Stabilizer& s) { return s.getResult(output); }},
      {"getResult_s", "...x..", [&](Stabilizer& s) { return s.getResult(output, Mode::kFrameByFrame); }},
      {"merge", "..x...", [](Stabilizer& s) { return vantil_ImageStabilizer4_merge(s); }},
      {"enhance", "....x.", [](Stabilizer& s) { return vantil_ImageStabilizer4_enhance(s); }},
      {"status", "....x.", [&](Stabilizer& s) { return vantil_ImageStabilizer4_getMergeStatus(s, &status, 0); }},
      {"reset", ".xxxxx", [](Stabilizer& s) { return vantil_ImageStabilizer4_reset(s); }},
  };
  for (int state = 0; state < 6; ++state) {
    std::optional<Stabilizer> stabilizer;
    // One handle serves a run of refused calls and is built anew after an admitted one, since that
    // may have moved it to another state.
    for (const auto& [name, admitted, call] : calls) {
      if (!stabilizer) {
        stabilizer.emplace(recipe);
        // The steps build on each other: state 4 is state 2 plus a result, and state 5 is state 4
        // plus a reset. State 3 differs from state 2 in the mode of its frame alone. The statuses
        // are ORed, so a failure in one step shows in the single check below.
        vtl_Status setUp = state >= 1 ? stabilizer->start() : VTL_STATUS_OK;
        if (state >= 2) setUp |= stabilizer->add(frame, state == 3 ? Mode::kFrameByFrame : Mode::kBatch);
        if (state >= 4) setUp |= stabilizer->getResult(output);
        if (state == 5) setUp |= vantil_ImageStabilizer4_reset(*stabilizer);
        ASSERT_OK(setUp);
      }
      EXPECT_EQ(call(*stabilizer), admitted[state] == 'x' ? VTL_STATUS_OK : kBadState) << name << " in " << state;
      if (admitted[state] == 'x') stabilizer.reset();  // a refused call changes nothing, so the next can follow it
    }
  }
}

TEST(Calls, ARefusedCallCanBeMadeAgain) {
  const BurstRecipe recipe = {.frames = 1};
  const TestImage frame = recipe.clean(0), output = recipe.blank();
  Stabilizer stabilizer(recipe);
  // Each refusal leaves the handle ready for the next attempt, so one handle can go through the
  // whole list of bad values and then start.
  for (const int frames : {-1, 0, 21}) EXPECT_EQ(vantil_ImageStabilizer4_start(stabilizer, frames), kBadArgument);
  // The setter stores a thread count without judging it; start is what refuses 0 and 1000. The
  // good value comes last to show that the earlier refusals did no harm.
  for (const int threads : {0, 1000, 2}) {
    ASSERT_OK(vantil_ImageStabilizer4_setCoreSetting(stabilizer, threads, 0));
    EXPECT_EQ(stabilizer.start(), threads == 2 ? VTL_STATUS_OK : kBadArgument);
  }

  // Each misfit is a plain view of the same frame with one field spoiled, so the frame must
  // outlive them. A chroma pitch of 639 is one byte short of a 640-pixel row of paired samples.
  std::vector<vtl_Image> misfits(4, frame);
  misfits[0].height = 482;
  misfits[1].plane0 = nullptr;
  misfits[2].plane1 = nullptr;
  misfits[3].pitch1 = 639;
  for (const vtl_Image& misfit : misfits) EXPECT_EQ(stabilizer.add(misfit), kBadArgument);
  // The four refused adds must not count towards the one announced frame, or this add would
  // already be one too many.
  EXPECT_OK(stabilizer.add(frame));
  EXPECT_EQ(stabilizer.add(frame), kBadArgument) << "one more than announced";

  for (const vtl_Image& misfit : misfits) EXPECT_EQ(stabilizer.getResult(misfit), kBadArgument);
  // The number of frames to merge can still be changed after the frames are in. Zero is stored but
  // refused when a result or a merge asks for it, and setting it to 1 is enough to go on.
  ASSERT_OK(vantil_ImageStabilizer4_setNumberOfMergeImages(stabilizer, 0));
  EXPECT_EQ(stabilizer.getResult(output), kBadArgument);
  EXPECT_EQ(vantil_ImageStabilizer4_merge(stabilizer), kBadArgument);
  ASSERT_OK(vantil_ImageStabilizer4_setNumberOfMergeImages(stabilizer, 1));
  EXPECT_OK(vantil_ImageStabilizer4_merge(stabilizer));
  EXPECT_EQ(vantil_ImageStabilizer4_enhance(stabilizer), kBadState) << "there has been no output";

  uint32_t status;
  // With one frame in the burst, index 1 is still answered; -1 and 2 are refused.
  for (const int index : {-1, 1, 2}) {
    EXPECT_EQ(vantil_ImageStabilizer4_getMergeStatus(stabilizer, &status, index), index == 1 ? 0 : kBadArgument);
  }
}

// Two handles get the same burst, but one also gets a series of refused calls after its first
// frame. Its work buffer must stay the same byte for byte, and both must end with the same
// picture.
TEST(Calls, ARefusalLeavesEveryByteOfTheWorkBuffer) {
  const BurstRecipe recipe = {.frames = 2};
  const TestImage first = recipe.clean(0), second = recipe.clean(1);
  std::vector<vtl_Image> misfits(4, second);
  misfits[0].height = 482;
  misfits[1].plane0 = nullptr;
  misfits[2].plane1 = nullptr;
  misfits[3].pitch1 = 639;
  const auto refusedAfterOneFrame = [&](Stabilizer& stabilizer, Mode mode) {
    for (const vtl_Image& misfit : misfits) EXPECT_EQ(stabilizer.add(misfit, mode), kBadArgument);
    // A null image is a bad argument even for the add that belongs to the other mode, where a real
    // image would give a bad state. The argument is therefore judged before the state, and these
    // lines hold in both modes.
    EXPECT_EQ(vantil_ImageStabilizer4_addImageEx(stabilizer, nullptr), kBadArgument);
    EXPECT_EQ(vantil_ImageStabilizer4_start(stabilizer, 2), kBadState);
    EXPECT_EQ(vantil_ImageStabilizer4_getResult(stabilizer, nullptr), kBadArgument);
    EXPECT_EQ(vantil_ImageStabilizer4_enhance(stabilizer), kBadState);
    EXPECT_EQ(vantil_ImageStabilizer4_addImageEx_s(stabilizer, nullptr), kBadArgument);
  };
  for (const Mode mode : {Mode::kBatch, Mode::kFrameByFrame}) {
    SCOPED_TRACE(mode == Mode::kBatch ? "a batch" : "frame by frame");
    Stabilizer refusing(recipe), untouched(recipe);
    // A batch keeps its frames until the result.
    const TestImage frames[2][2] = {{TestImage(first, 0), TestImage(second, 0)},
                                    {TestImage(first, 0), TestImage(second, 0)}};
    // Each handle has its own frames and output, because a merge may overwrite the base frame, and
    // shared pixels would let one burst disturb the other.
    TestImage outputs[] = {recipe.blank(), recipe.blank()};
    for (int i = 0; Stabilizer * each : {&refusing, &untouched}) {
      ASSERT_OK(each->start());
      ASSERT_OK(each->add(frames[i++][0], mode));
    }
    // A copy taken after the first frame, so that the comparison covers the refused calls and
    // nothing else. The vectors are compared inside EXPECT_TRUE to keep a failure from printing
    // the whole buffer.
    const std::vector<uint8_t> before = refusing.workBuffer();
    refusedAfterOneFrame(refusing, mode);
    EXPECT_TRUE(refusing.workBuffer() == before) << "the work buffer changed";
    // The second frame must still fit: had a refused add used up a place, this one would exceed
    // the two announced.
    for (int i = 0; Stabilizer * each : {&refusing, &untouched}) {
      ASSERT_OK(each->add(frames[i][1], mode));
      ASSERT_OK(each->getResult(outputs[i++], mode));
    }
    EXPECT_TRUE(samePixels(outputs[0], outputs[1]));
  }
}

// Linux lists one directory per thread of the process here, so the count includes the test's own
// thread and those of other live handles.
int threadsOfTheProcess() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<int>(std::distance(begin(tasks), end(tasks)));
}

/// A thread that has been joined may stay listed for a moment.
testing::AssertionResult fallsTo(int threads) {
  // Waits at most 200 times 5 ms, one second. Fewer threads than asked for also pass, since a
  // thread left over from earlier work may end in the meantime.
  for (int wait = 0; wait < 200 && threadsOfTheProcess() > threads; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (threadsOfTheProcess() <= threads) return testing::AssertionSuccess();
  return testing::AssertionFailure() << threadsOfTheProcess() << " threads, where there were " << threads;
}

/// The count once the threads that were joined last have left the list: two reads 10 ms apart agree.
int settledThreadCount() {
  int count = threadsOfTheProcess();
  // Gives up after 200 reads, about two seconds, and then returns the last count even if it was
  // still changing.
  for (int wait = 0; wait < 200; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int again = threadsOfTheProcess();
    if (again == count) break;
    count = again;
  }
  return count;
}

TEST(Calls, AFailedStartLeavesNoThreadRunning) {
  const BurstRecipe recipe = {.frames = 2};
  const std::vector<TestImage> frames = recipe.shoot();
  // The reference comes from a handle whose start did not fail, so the comparison at the end shows
  // whether a failed start left a trace in the picture.
  const TestImage expected = [&] {
    Stabilizer fresh(recipe);
    EXPECT_OK(fresh.start());
    return fresh.run(frames);
  }();
  // Zero threads: refused before either starts. A heap too short for the engine: the engine fails once both are
  // running.
  for (const bool heapTooShort : {false, true}) {
    SCOPED_TRACE(heapTooShort ? "a heap too short for the engine" : "zero threads");
    Stabilizer stabilizer(recipe);
    vtl_Heap2* heap = &static_cast<Handle*>(stabilizer)->context->env.heap;
    // Takes all of the free heap but 256 KiB in one block, so that the pool and the queue can
    // start and the engine cannot. The assertion below makes sure that the block was really
    // obtained.
    void* taken = heapTooShort ? vtl_Heap2_malloc(heap, vtl_Heap2_getFreeSize(heap) - (256 << 10)) : nullptr;
    ASSERT_EQ(taken != nullptr, heapTooShort);
    ASSERT_OK(vantil_ImageStabilizer4_setCoreSetting(stabilizer, heapTooShort ? 2 : 0, 0));
    // Counted just before the failing start, so that threads which were there already are not
    // blamed on it.
    const int threads = threadsOfTheProcess();
    EXPECT_EQ(stabilizer.start(), heapTooShort ? VTL_STATUS_OUT_OF_MEMORY : kBadArgument);
    EXPECT_TRUE(fallsTo(threads));

    // With zero threads nothing was taken, and this line then relies on freeing a null pointer
    // being OK.
    ASSERT_OK(vtl_Heap2_free(heap, taken));
    ASSERT_OK(vantil_ImageStabilizer4_setCoreSetting(stabilizer, 2, 0));
    ASSERT_OK(stabilizer.start());
    // Shows that the count does rise when a start succeeds; without that, the check after the
    // failed start could pass for want of anything to see.
    EXPECT_GT(threadsOfTheProcess(), threads);
    EXPECT_TRUE(samePixels(stabilizer.run(frames), expected));
  }
}

// The count is unsigned. Read as a signed number, a count from 2^31 up would be "0 or less", which the pool and the
// queue each take as a thread for every processor.
TEST(Calls, StartTakesOneToSeventeenThreads) {
  // The frames are made before the count is taken, as making them uses threads of its own. The
  // count must be exact, because a sum further down is compared for equality.
  const BurstRecipe recipe = {.frames = 1};
  const std::vector<TestImage> frames = recipe.shoot();  // on threads that have just been joined
  const int before = settledThreadCount();
  {
    Stabilizer stabilizer(recipe);
    for (const uint32_t threads : {0u, 18u, 0x80000000u, 0xFFFFFFFFu}) {
      SCOPED_TRACE(threads);
      ASSERT_OK(vantil_ImageStabilizer4_setCoreSetting(stabilizer, threads, 0));
      EXPECT_EQ(stabilizer.start(), kBadArgument);
      EXPECT_TRUE(fallsTo(before));
    }
    ASSERT_OK(vantil_ImageStabilizer4_setCoreSetting(stabilizer, 2, 0));
    EXPECT_OK(stabilizer.start()) << "a refused start can be made again";
  }
  std::vector<TestImage> pictures;
  // The two ends of the accepted range. For 1 thread the sum below is before + 1 + 0, and for 17
  // it is before + 17 + 16, that is 33 more.
  for (const int threads : {1, 17}) {
    SCOPED_TRACE(threads);
    // The handle of the previous round has just been destroyed, and a thread of it that is still
    // listed would spoil the exact count.
    EXPECT_TRUE(fallsTo(before));
    Stabilizer stabilizer(recipe);
    ASSERT_OK(vantil_ImageStabilizer4_setCoreSetting(stabilizer, threads, 0));
    ASSERT_OK(stabilizer.start());
    EXPECT_EQ(threadsOfTheProcess(), before + threads + (threads - 1)) << "the pool's, and the queue's but the caller";
    pictures.push_back(stabilizer.run(frames));
  }
  EXPECT_TRUE(samePixels(pictures[0], pictures[1]));
}

// The setter accepts a new format in mid-burst, and the mismatch is refused by the next add or
// result instead. Both formats have planes of the same shape, so the refusal rests on the format
// and not on sizes or pitches. Setting the first format again lets the same burst finish.
TEST(Calls, TheFirstFrameFixesTheFormat) {
  const BurstRecipe recipe = {.frames = 2};
  const TestImage frame = recipe.clean(0), second = recipe.clean(1), output = recipe.blank();
  for (const Mode mode : {Mode::kBatch, Mode::kFrameByFrame}) {
    Stabilizer stabilizer(recipe);
    ASSERT_OK(stabilizer.start());
    ASSERT_OK(stabilizer.add(frame, mode));
    ASSERT_OK(vantil_ImageStabilizer4_setImageFormat(stabilizer, "YUV420_SEMIPLANAR"));
    EXPECT_EQ(stabilizer.add(second, mode), kBadArgument);
    EXPECT_EQ(stabilizer.getResult(output, mode), kBadArgument);
    ASSERT_OK(vantil_ImageStabilizer4_setImageFormat(stabilizer, "YVU420_SEMIPLANAR"));
    EXPECT_OK(stabilizer.add(second, mode));
    EXPECT_OK(stabilizer.getResult(output, mode));
  }
}

TEST(Settings, StoreWhatIsInRange) {
  Stabilizer stabilizer({});
  // Reads the initial value, stores an accepted one, tries the refused ones and reads again, so a
  // refused set must leave the stored value alone. The type of `initial` is the type of the
  // setting, which is why the unsigned ones are written with a u.
  const auto check = [&](auto set, auto get, auto initial, decltype(initial) highest,
                         std::vector<decltype(initial)> refused = {}) {
    decltype(initial) value;
    EXPECT_OK(get(stabilizer, &value));
    EXPECT_EQ(value, initial);
    EXPECT_OK(set(stabilizer, highest));
    for (const auto bad : refused) EXPECT_EQ(set(stabilizer, bad), kBadArgument);
    EXPECT_OK(get(stabilizer, &value));
    EXPECT_EQ(value, highest);
    EXPECT_EQ(get(stabilizer, nullptr), kBadArgument);
  };
// Expands to the setter and the getter of one setting, which are the first two arguments of
// `check`.
#define SETTING(name) vantil_ImageStabilizer4_set##name, vantil_ImageStabilizer4_get##name
  check(SETTING(NumberOfMergeImages), 21u, 99);
  check(SETTING(AutoScaling), 0u, 1);
  check(SETTING(AutoSorting), 1u, 0);
  // The initial value ~0u lies outside the range that the setter takes, so once a level has been
  // set, this setter cannot bring the initial one back.
  check(SETTING(ObjBlurCorrectionLevel), ~0u, 7, {8, ~0u});
  check(SETTING(LumaNoiseReductionLevel), ~0u, 7, {8});
  check(SETTING(ChromaNoiseReductionLevel), ~0u, 7, {8});
  check(SETTING(SaturationLevel), 1024u, 4096, {4097});
  // The setting is unsigned, so -390u is the wrapped form of -390, that is 4294966906. Read as a
  // signed number it is -390 again.
  check(SETTING(Gain), -390u, 1000, {1001});
  check(SETTING(Gamma), -130u, 1000, {1001});
  check(SETTING(Contrast), 0u, 2000, {2001});
  check(SETTING(SharpnessEnhanceLevel), 900u, 10000, {10001});
  check(SETTING(ObjBlurCorrectionLevel_internal), 0.5, -3);
  // NaN compares false with everything, so a test for "below 0 or above 1000" would let it
  // through. It is listed here to keep it refused.
  check(SETTING(LumaNoiseReductionLevel_internal), 0.0, 1000, {-0.5, 1000.5, NAN});
  check(SETTING(ChromaNoiseReductionLevel_internal), 4.0, 2.5);
  check(SETTING(LumaNoiseReductionTimes_internal), 0u, 5);
  check(SETTING(ChromaNoiseReductionTimes_internal), 0u, 1024, {1025, INT32_MAX});
  check(SETTING(RemoveSpikeNoiseLevel_internal), 0u, 7);
#undef SETTING

  double sigma1, sigma2;
  uint32_t threads, mask;
  EXPECT_OK(vantil_ImageStabilizer4_setSharpnessEnhanceSigma_internal(stabilizer, 0.3, 0.9));
  EXPECT_OK(vantil_ImageStabilizer4_getSharpnessEnhanceSigma_internal(stabilizer, &sigma1, &sigma2));
  EXPECT_OK(vantil_ImageStabilizer4_setCoreSetting(stabilizer, 3, 0xF0));
  EXPECT_OK(vantil_ImageStabilizer4_getCoreSetting(stabilizer, &threads, &mask));
  EXPECT_EQ(std::tuple(sigma1, sigma2, threads, mask), std::tuple(0.3, 0.9, 3u, 0xF0u));

  // The unsupported name leaves the initial format in place, and a buffer of four bytes receives
  // three characters and the terminator.
  char name[4];
  EXPECT_EQ(vantil_ImageStabilizer4_setImageFormat(stabilizer, "UINT8"), VTL_STATUS_UNSUPPORTED);
  EXPECT_OK(vantil_ImageStabilizer4_getImageFormat(stabilizer, name, sizeof name));
  EXPECT_STREQ(name, "NON");
}

// A value that a step of the burst would refuse must be refused by its setter: the merge may already have
// overwritten the base frame when that step comes. The most chroma passes, 1024, take too long to run here; the
// setter's own check above accepts them.
TEST(Settings, ABurstRunsWhatTheSettersAccept) {
  const BurstRecipe recipe = {.frames = 2};
  const std::vector<TestImage> frames = recipe.shoot();
  // Stores 2 before the value under test. After a refusal the 2 must still be there, so the burst
  // must give the two-pass picture.
  const auto burst = [&](uint32_t chromaPasses, vtl_Status setStatus) {
    Stabilizer stabilizer(recipe);
    EXPECT_OK(vantil_ImageStabilizer4_setChromaNoiseReductionTimes_internal(stabilizer, 2));
    EXPECT_EQ(vantil_ImageStabilizer4_setChromaNoiseReductionTimes_internal(stabilizer, chromaPasses), setStatus);
    uint32_t stored;
    EXPECT_OK(vantil_ImageStabilizer4_getChromaNoiseReductionTimes_internal(stabilizer, &stored));
    EXPECT_EQ(stored, setStatus == VTL_STATUS_OK ? chromaPasses : 2);
    EXPECT_OK(stabilizer.start());
    return stabilizer.run(frames);
  };
  const TestImage twoPasses = burst(2, VTL_STATUS_OK), noPass = burst(0, VTL_STATUS_OK);
  // The cases below tell two passes from none by the picture alone, so they would prove nothing if
  // the two were alike.
  ASSERT_FALSE(samePixels(twoPasses, noPass));
  const struct {
    uint32_t chromaPasses;
    vtl_Status status;
    const TestImage& picture;  // of the burst that follows
  } cases[] = {
      {1025, kBadArgument, twoPasses},
      {INT32_MAX, kBadArgument, twoPasses},
      {0x80000000u, VTL_STATUS_OK, noPass},  // negative as the denoiser reads it
  };
  for (const auto& [chromaPasses, status, picture] : cases) {
    SCOPED_TRACE(chromaPasses);
    EXPECT_TRUE(samePixels(burst(chromaPasses, status), picture));
  }
}

TEST(Settings, ReachTheEngineThroughTheParameterRecord) {
  Stabilizer stabilizer({});
  // A reference into the live context, so it shows each change as soon as the settings are copied
  // into the record. The setters alone do not do that; setInternalParameter does, and so does
  // start.
  const vtl_ImageStab4Params& params = static_cast<Handle*>(stabilizer)->context->userParams;
  const auto curveOf = [&](int gain, int gamma) {
    EXPECT_OK(vantil_ImageStabilizer4_setGain(stabilizer, gain) | vantil_ImageStabilizer4_setGamma(stabilizer, gamma));
    EXPECT_OK(vantil_ImageStabilizer4_setInternalParameter(stabilizer));
    return std::pair(params.gain, params.gamma);
  };
  // Gain and gamma are hundredths, so 120 and 100 become 1.2 and 1.0. Two pairs are special: zeros
  // give -3.9 and -1.3, the same as the initial settings -390 and -130 would, and 100 with 100
  // gives -1.0 for both.
  EXPECT_EQ(curveOf(0, 0), std::pair(-3.9, -1.3));
  EXPECT_EQ(curveOf(100, 100), std::pair(-1.0, -1.0));
  EXPECT_EQ(curveOf(120, 100), std::pair(1.2, 1.0));

  EXPECT_OK(vantil_ImageStabilizer4_setLumaNoiseReductionLevel(stabilizer, 3) |
            vantil_ImageStabilizer4_setLumaNoiseReductionLevel_internal(stabilizer, 500) |
            vantil_ImageStabilizer4_setChromaNoiseReductionLevel(stabilizer, 7) |
            vantil_ImageStabilizer4_setObjBlurCorrectionLevel(stabilizer, 4) |
            vantil_ImageStabilizer4_setNRmode(stabilizer, 2));
  EXPECT_OK(vantil_ImageStabilizer4_start(stabilizer, 1));
  // One public level can fill several fields: chroma level 7 alone gives both the strength 16.0
  // and the 3 passes. Blur correction level 4 becomes 1.5.
  EXPECT_EQ(std::tuple(params.y_nr_level, params.c_nr_level, params.c_nr_times, params.obc, params.nr_mode),
            std::tuple(50, 16.0, 3, 1.5, 2));
  EXPECT_EQ(params.sharpness_min_ratio, 1.0) << "for a single frame";
}

TEST(Records, WrapThePlanesOfTheirFormat) {
  // One byte a plane is enough because the pixels are not read; only the addresses travel into the
  // image and back.
  alignas(2) uint8_t y[1];  // also the pixels of RGB565, which start on a whole word
  uint8_t u[1], v[1];
  const vantil_Image record = {5, 3, {y, u, v}};
  for (const auto& [format, planes] :
       {std::pair(VTL_FORMAT_YUV420_PLANAR, 3), {VTL_FORMAT_YVU420_SEMIPLANAR, 2}, {VTL_FORMAT_RGB565, 1}}) {
    vtl_Image image = {};
    vantil_Image back = {};
    ASSERT_OK(vtl_IF_initImage(&image, &record, format));
    ASSERT_OK(vtl_IF_initImageData(&back, &image));
    // A tight row of 5 pixels takes 10 bytes in RGB565, at two bytes each. In the 4:2:0 formats
    // the width is first rounded up to 6, so that the chroma covers the last column.
    EXPECT_EQ(image.pitch0, planes == 1 ? 10 : 6);
    EXPECT_EQ(std::pair(back.width, back.height), std::pair(5, 3));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(back.planes[i], i < planes ? record.planes[i] : nullptr);
  }
  EXPECT_EQ(vtl_IF_initImage(nullptr, &record, VTL_FORMAT_UINT8), kBadArgument);

  const char* name = "YUV420_PLANAR";
  EXPECT_EQ(
      std::tuple(vtl_IF_getImageSize(5, 3, name), vtl_IF_getImageSizeY(5, 3, name), vtl_IF_getImageSizeU(5, 3, name),
                 vtl_IF_getImageSizeV(5, 3, name), vtl_IF_getImageSizeUV(5, 3, "YUV420_SEMIPLANAR")),
      std::tuple(36u, 24u, 6u, 6u, 12u));
}

TEST(Records, TakePitchesOfWholeSamples) {
  alignas(4) uint8_t y[8][41], chroma[4][41];
  vtl_Image image = {};
  // Bytes take any pitch, as camera frames do.
  const vantil_ImageEx frame = {5, 7, {*y, *chroma}, {41, 41}};
  EXPECT_OK(vtl_IF_initImageEx(&image, &frame, VTL_FORMAT_YVU420_SEMIPLANAR));
  EXPECT_EQ(std::pair(image.pitch0, image.pitch1), std::pair(41, 41));

  // A pitch of 41 bytes would put every second row of 16-bit samples on an odd address, so it is
  // refused and the image stays empty. With 40 the same record is accepted.
  vantil_ImageEx words = {5, 7, {*y}, {41}};
  image = {};
  EXPECT_EQ(vtl_IF_initImageEx(&image, &words, VTL_FORMAT_UINT16), kBadArgument);
  EXPECT_EQ(image.plane0, nullptr);
  words.pitches[0] = 40;
  EXPECT_OK(vtl_IF_initImageEx(&image, &words, VTL_FORMAT_UINT16));
}

TEST(Records, TakePlanesOfWordsOnlyOnAWholeWord) {
  // The base is aligned to 16 bytes, so the skew alone decides the alignment. Two rows of 24 bytes
  // and a skew of 7 end at byte 55, inside the 64.
  alignas(16) static uint8_t pixels[3][64];
  for (vtl_ImageFormat format = 0; format < VTL_FORMAT_COUNT; ++format) {
    for (int index = 0; index < layoutOf(format).planeCount(); ++index) {
      // Moves one plane at a time off its aligned start. For samples of two bytes the skews 2, 4
      // and 6 must be accepted and the odd ones refused.
      for (int skew = 1; skew < 8; ++skew) {
        vantil_Image tight = {2, 2, {pixels[0], pixels[1], pixels[2]}};
        tight.planes[index] = static_cast<uint8_t*>(tight.planes[index]) + skew;
        const vantil_ImageEx pitched = {2, 2, {tight.planes[0], tight.planes[1], tight.planes[2]}, {24, 24, 24}};
        const bool whole = skew % sampleBytes(format) == 0;
        for (const bool withPitches : {false, true}) {
          // The width 9 is a marker: it must survive a refusal and become 2 on success, which
          // shows that a refused record writes no width.
          vtl_Image image = {.width = 9};
          const vtl_Status status =
              withPitches ? vtl_IF_initImageEx(&image, &pitched, format) : vtl_IF_initImage(&image, &tight, format);
          SCOPED_TRACE(testing::Message() << formatInfo(format).name << ", plane " << index << " at +" << skew
                                          << (withPitches ? ", with pitches" : ""));
          EXPECT_EQ(status, whole ? VTL_STATUS_OK : kBadArgument);
          EXPECT_EQ(image.width, whole ? 2 : 9);
          if (whole) {
            EXPECT_EQ(plane<uint8_t>(image, index).data, tight.planes[index]);
          }
        }
      }
    }
  }
}

// A 4:2:0 row of 641 pixels needs 642 bytes, so 640 is refused. The last two pitched cases pass
// although 600 is less than their width. The planes are null throughout, so this check does not
// look at them.
TEST(Records, OnlyOddWidthsHaveTheirPitchesChecked) {
  const auto isAvailable = [](int width, int pitch, vtl_ImageFormat format) {
    const vantil_ImageEx record = {width, 2, {}, {pitch, 642, 642}};
    return vtl_IF_isAvailableImageEx(&record, format);
  };
  EXPECT_FALSE(isAvailable(641, 640, VTL_FORMAT_YVU420_SEMIPLANAR));
  EXPECT_TRUE(isAvailable(641, 642, VTL_FORMAT_YVU420_SEMIPLANAR));
  EXPECT_TRUE(isAvailable(640, 600, VTL_FORMAT_YVU420_SEMIPLANAR));
  EXPECT_TRUE(isAvailable(641, 600, VTL_FORMAT_YUV444_PLANAR));
  EXPECT_TRUE(vtl_IF_isAvailableImage());
}

TEST(Records, DisplayModes) {
  // The cases sit on the edges: one column more than 7680 x 4320 moves from mode 0 to 24, and one
  // less than 4000 x 3000 moves from 1 to 2.
  const int cases[][3] = {{7680, 4320, 0}, {7681, 4320, 24}, {65536, 65536, 24}, {4000, 3000, 1}, {3999, 3000, 2},
                          {1920, 1080, 8}, {640, 480, 18},   {128, 96, 22},      {100, 100, 23}};
  for (const auto& [width, height, mode] : cases) EXPECT_EQ(vtl_IF_getDisplayMode(width, height), mode) << width;
  // Mode 22 is 128 x 96, which makes 12288 pixels. Modes without a size, here -1 and 23, give 0.
  EXPECT_EQ(std::tuple(vtl_IF_getPixelSize(-1), vtl_IF_getPixelSize(22), vtl_IF_getPixelSize(23)),
            std::tuple(0, 12288, 0));
}

}  // namespace
}  // namespace vtl::test
