// Bursts under hard conditions: scenes with nothing to track, long use, company, and a single CPU.
#include <algorithm>
#include <bit>
#include <thread>

#include "api/stabilizer.h"
#include "platform/processors.h"
#include "vantil/api/link.h"

namespace vtl::test {
namespace {

// Runs whole bursts where alignment, memory or scheduling is hardest, and compares the pictures
// byte for byte. Frames without common detail must give back the base frame, and repeated bursts
// must give the same bytes and return the heap to its level at the start. Two helpers run the same
// frames through the burst API and through the link call, so that handles working side by side can
// be checked against results made alone. The last tests pin the calling thread to one CPU and look
// at where each call leaves it.
TEST(Endurance, FlatFramesStayFlatAndCannotBeAligned) {
  const BurstRecipe recipe;
  const TestImage frame = recipe.blank();
  Stabilizer stabilizer(recipe);
  stabilizer.switchEveryStepOn();
  ASSERT_OK(vantil_ImageStabilizer4_setGain(stabilizer, 0));
  ASSERT_OK(stabilizer.start());
  for (const uint8_t luma : {0, 90, 255}) {
    paintBox(frame, {0, 0, 640, 480}, luma);
    for (const Mode mode : {Mode::kBatch, Mode::kFrameByFrame}) {
      EXPECT_TRUE(samePixels(stabilizer.run({frame, frame, frame}, mode), frame)) << int{luma};
      EXPECT_EQ(stabilizer.statuses(), (std::vector<uint32_t>{0, 1, 1}));
      ASSERT_OK(vantil_ImageStabilizer4_reset(stabilizer));
    }
  }
}

TEST(Endurance, NoiseAndUnrelatedFramesGiveTheBaseAlone) {
  const BurstRecipe recipe;
  std::vector<TestImage> noise(3, recipe.blank()), unrelated = noise;
  for (uint32_t i = 0; i < 3; ++i) {
    noise[i].randomize(i + 1);
    Scene{.seed = i + 1}.render(unrelated[i], {}, 4, i);
  }
  Stabilizer stabilizer(recipe);
  // Without sharpening the result can equal the base frame byte for byte, which is what the
  // comparison below needs.
  ASSERT_OK(vantil_ImageStabilizer4_setSharpnessEnhanceLevel(stabilizer, 0));
  ASSERT_OK(vantil_ImageStabilizer4_setBlurConditionParams(stabilizer, 1, 1, 1));
  ASSERT_OK(stabilizer.start());
  for (const auto* frames : {&noise, &unrelated}) {
    for (const Mode mode : {Mode::kBatch, Mode::kFrameByFrame}) {
      const TestImage result = stabilizer.run(*frames, mode, VANTIL_IMAGESTABILIZER4_BLUR_CONDITION_APPLIED);
      const std::vector<uint32_t> statuses = stabilizer.statuses();
      // Exactly one frame has status 0, the base, and it need not be the first. The picture must
      // equal that frame, while the others must be reported with 1 or 3.
      ASSERT_EQ(std::count(statuses.begin(), statuses.end(), 0u), 1);
      for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(statuses[i] == 0 ? bool{samePixels(result, (*frames)[i])} : statuses[i] == 1 || statuses[i] == 3)
            << i;
      }
      ASSERT_OK(vantil_ImageStabilizer4_reset(stabilizer));
    }
  }
}

// Also with eight threads crowded onto one CPU, where every round of bands waits on a thread that is not running.
TEST(Endurance, TwoHundredBurstsGiveTheSameBytes) {
  const BurstRecipe recipe = {.frames = 2};
  const auto frames = recipe.shoot();
  // Keeps the highest set bit of the mask: from CPUs 0xF it leaves 0x8, one CPU that this thread
  // may run on.
  const uint32_t oneCpu = std::bit_floor(threadAffinity());
  std::vector<TestImage> expected;
  for (const auto& [threads, cpuMask] : {std::pair(2, 0u), std::pair(8, oneCpu)}) {
    SCOPED_TRACE(testing::Message() << threads << " threads on CPUs " << std::hex << cpuMask);
    Stabilizer stabilizer(recipe);
    ASSERT_OK(vantil_ImageStabilizer4_setCoreSetting(stabilizer, threads, cpuMask));
    ASSERT_OK(stabilizer.start());
    // Taken after start, so it includes what the handle holds for its whole life. Returning to it
    // after each reset shows that bursts do not pile up memory.
    const uint32_t atStart = stabilizer.heapInUse();
    for (int burst = 0; burst < 200; ++burst) {
      const TestImage result = stabilizer.run(frames, burst % 2 ? Mode::kFrameByFrame : Mode::kBatch);
      // The first two bursts supply the references, one for each mode, and odd and even bursts are
      // then compared with their own. The list is not emptied between the settings, so eight
      // threads on one CPU must match the bytes that two threads made.
      if (expected.size() < 2) expected.push_back(result);
      ASSERT_TRUE(samePixels(result, expected[burst % 2])) << burst;
      ASSERT_OK(vantil_ImageStabilizer4_reset(stabilizer));
      ASSERT_EQ(stabilizer.heapInUse(), atStart) << burst;
    }
  }
}

TestImage throughBurstApi(const std::vector<TestImage>& frames, Mode mode, int threads = 2, uint32_t cpuMask = 0) {
  Stabilizer stabilizer({.frames = static_cast<int>(frames.size())});
  stabilizer.switchEveryStepOn();
  EXPECT_OK(vantil_ImageStabilizer4_setCoreSetting(stabilizer, threads, cpuMask));
  EXPECT_OK(stabilizer.start());
  return stabilizer.run(frames, mode);
}

std::vector<uint8_t> throughLink(const std::vector<TestImage>& frames, Mode mode) {
  // A link frame is one block: 307,200 bytes of luma followed by 153,600 of chroma. Each plane is
  // copied in one piece, so the frames must have rows of exactly 640 bytes with no gap. Only the
  // first two frames are used.
  constexpr int kLuma = 640 * 480;
  std::vector<uint8_t> packed[2], out(kLuma * 3 / 2);
  for (const int i : {0, 1}) {
    packed[i].assign(frames[i].plane0, frames[i].plane0 + kLuma);
    packed[i].insert(packed[i].end(), frames[i].plane1, frames[i].plane1 + kLuma / 2);
  }
  const uint8_t* const pixels[] = {packed[0].data(), packed[1].data()};
  const LINK_vantiltervane_Params params = {.add_mode = mode == Mode::kFrameByFrame,
                                            .width = 640,
                                            .height = 480,
                                            .number_image = 2,
                                            .number_merge = 2,
                                            .sharpness = 500,
                                            .stride = 640,
                                            .out_stride = 640,
                                            .obc = 0.5};
  EXPECT_OK(LINK_vantiltervane_processing(pixels, out.data(), &params));
  return out;
}

TEST(Endurance, TwoHandlesOnTwoThreadsDoNotMeet) {
  // The two scenes have different seeds, so pixels that strayed from one handle to the other would
  // change a picture.
  const std::vector<TestImage> bursts[] = {BurstRecipe{.frames = 2}.shoot(),
                                           BurstRecipe{.frames = 2, .scene = {.seed = 2}}.shoot()};
  const uint32_t oneCpu = std::bit_floor(threadAffinity());
  for (const Mode mode : {Mode::kBatch, Mode::kFrameByFrame}) {
    // The references are made one after another before the threads start, and are declared outside
    // them, so they outlive the threads that read them.
    const TestImage alone[] = {throughBurstApi(bursts[0], mode), throughBurstApi(bursts[1], mode)};
    const std::vector<uint8_t> aloneViaLink[] = {throughLink(bursts[0], mode), throughLink(bursts[1], mode)};
    const auto repeat = [&](int i) {
      for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(throughLink(bursts[i], mode) == aloneViaLink[i]);
        EXPECT_TRUE(samePixels(throughBurstApi(bursts[i], mode), alone[i]));
        EXPECT_TRUE(samePixels(throughBurstApi(bursts[i], mode, 8, oneCpu), alone[i]));  // both on the same CPU
      }
    };
    // Both join at the end of the loop body, so the modes do not overlap. Each thread builds its
    // own handles, and nothing but the frames and references is shared.
    const std::jthread first(repeat, 0), second(repeat, 1);
  }
}

TEST(Endurance, OneCpuGivesTheSameBytesAndTheCallerKeepsItsOwn) {
  const auto frames = BurstRecipe{.frames = 2}.shoot();
  const uint32_t own = threadAffinity(), one = std::bit_floor(own);
  for (const Mode mode : {Mode::kBatch, Mode::kFrameByFrame}) {
    const TestImage expected = throughBurstApi(frames, mode);
    // The caller may gain CPUs but must not lose one it had, so only its own bits are compared.
    // The bursts below confine their threads to one CPU, which must not stick to the caller.
    EXPECT_EQ(threadAffinity() & own, own);
    for (const int threads : {1, 8}) {
      EXPECT_TRUE(samePixels(throughBurstApi(frames, mode, threads, one), expected)) << threads;
      EXPECT_EQ(threadAffinity() & own, own) << threads;
    }
  }
}

TEST(Endurance, AResultLeavesTheCallerFreeOnAllCpus) {
  const BurstRecipe recipe = {.frames = 2};
  uint32_t everywhere = 0;
  // Asks on a short-lived thread which CPUs a thread can get at most, so the affinity of the
  // test's own thread is not touched.
  std::thread([&] {
    setThreadAffinity(kAllCpus);
    everywhere = threadAffinity();
  }).join();
  const uint32_t own = threadAffinity();
  Stabilizer stabilizer(recipe);
  ASSERT_OK(stabilizer.start());
  const std::vector<TestImage> frames = recipe.shoot();
  for (const TestImage& frame : frames) ASSERT_OK(stabilizer.add(frame));
  // Pinned just before the result, so that the wide mask seen afterwards can only come from that
  // call. It is not put back by the call, hence the reset to `own` at the end.
  ASSERT_TRUE(setThreadAffinity(std::bit_floor(own)));
  EXPECT_OK(stabilizer.getResult(recipe.blank()));
  EXPECT_EQ(threadAffinity(), everywhere);
  setThreadAffinity(own);
}

// A refused call does no work, so it moves no thread. One that runs helps the queue, whatever the threads and CPUs.
TEST(Endurance, ARefusedResultLeavesTheCallerWhereItWas) {
  const BurstRecipe recipe = {.frames = 2};
  const std::vector<TestImage> frames = recipe.shoot();
  const TestImage output = recipe.blank();
  vtl_Image misfit = output;
  misfit.pitch1 = 639;
  uint32_t everywhere = 0;
  std::thread([&] {
    setThreadAffinity(kAllCpus);
    everywhere = threadAffinity();
  }).join();
  const uint32_t own = threadAffinity(), one = std::bit_floor(own);
  ASSERT_NE(one, everywhere) << "a single CPU cannot show a move";

  for (const auto& [threads, cpuMask] : {std::pair(2, 0u), {1, 0u}, {8, one}}) {
    SCOPED_TRACE(testing::Message() << threads << " threads on CPUs " << std::hex << cpuMask);
    Stabilizer stabilizer(recipe);
    ASSERT_OK(vantil_ImageStabilizer4_setCoreSetting(stabilizer, threads, cpuMask));
    ASSERT_OK(stabilizer.start());
    // Pinned after start, because on Linux a new thread inherits the mask of the thread that
    // creates it, and the handle's threads should not take over this one.
    ASSERT_TRUE(setThreadAffinity(one));
    EXPECT_EQ(stabilizer.getResult(output), VTL_STATUS_BAD_STATE) << "before any frame";
    for (const TestImage& frame : frames) ASSERT_OK(stabilizer.add(frame));
    EXPECT_EQ(vantil_ImageStabilizer4_getResult(stabilizer, nullptr), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(stabilizer.getResult(misfit), VTL_STATUS_BAD_ARGUMENT);
    ASSERT_OK(vantil_ImageStabilizer4_setNumberOfMergeImages(stabilizer, 0));
    EXPECT_EQ(stabilizer.getResult(output), VTL_STATUS_BAD_ARGUMENT);
    // One look covers the four refusals above: no frame yet, a null output, a misfit output and
    // zero frames to merge.
    EXPECT_EQ(threadAffinity(), one);

    ASSERT_OK(vantil_ImageStabilizer4_setNumberOfMergeImages(stabilizer, 2));
    EXPECT_OK(stabilizer.getResult(output));
    EXPECT_EQ(threadAffinity(), everywhere);
    // The successful result has widened the mask, so it is narrowed again; otherwise the refused
    // second result could not show that it moves nothing.
    ASSERT_TRUE(setThreadAffinity(one));
    EXPECT_EQ(stabilizer.getResult(output), VTL_STATUS_BAD_STATE) << "a second result";
    EXPECT_EQ(threadAffinity(), one);
    setThreadAffinity(own);
  }
}

}  // namespace
}  // namespace vtl::test
