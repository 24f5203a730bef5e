// Whole bursts, from the first addImage to the end of getResult. The default burst runs beside two yardsticks, every
// other burst beside the default one. A row's label holds a hash of the result and each stage's share of the time.
#include <cstring>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "concurrent/bands.h"
#include "platform/log.h"
#include "side_by_side.h"
#include "support/scene.h"
#include "support/workers.h"
#include "vantil/api/image_stabilizer.h"

namespace vtl::bench {
namespace {

// ---- The frames

/// An NV21 frame without padding.
struct Frame {
  // The chroma plane holds half as many bytes as the luma plane, so 4000 x 3000 takes 12,000,000 +
  // 6,000,000 bytes. Starting from size_t keeps the product out of int.
  Frame(int w, int h) : width(w), height(h), bytes(size_t{3} * w * h / 2) {}

  uint8_t* chroma() { return bytes.data() + width * height; }
  // The record borrows pointers into `bytes` and goes stale once that vector reallocates. Both
  // pitches are `width`, because a chroma row holds width / 2 pairs of two bytes.
  vantil_ImageEx record() { return {width, height, {bytes.data(), chroma()}, {width, width}}; }

  int width, height;
  std::vector<uint8_t> bytes;
};

struct Shot {
  int width = 4000, height = 3000, frames = 8;

  double pixels() const { return static_cast<double>(width) * height * frames; }
  test::Pose pose(int frame) const { return test::handHeld(frame, width / 250.0); }
  // Makes a Shot usable as the key of the map in framesOf; shots that differ in any field are
  // rendered separately.
  auto operator<=>(const Shot&) const = default;
};

/// Rendered once, each frame on a thread of its own.
const std::vector<Frame>& framesOf(const Shot& shot) {
  // Nodes of a std::map stay where they are, so references handed out earlier survive the
  // rendering of further shots.
  static std::map<Shot, std::vector<Frame>> rendered;
  std::vector<Frame>& frames = rendered[shot];
  if (!frames.empty()) return frames;

  // All buffers exist before the first thread starts; growing the vector later would move frames
  // that threads are writing.
  frames.resize(shot.frames, Frame(shot.width, shot.height));
  // The destructor of each jthread joins it, so the caller gets the reference only after every
  // frame is complete. `i` is captured by value because the loop goes on changing it.
  std::vector<std::jthread> threads;
  for (int i = 0; i < shot.frames; ++i) {
    threads.emplace_back([&, i] {
      vtl_Image image = {};
      uint8_t* planes[] = {frames[i].bytes.data(), frames[i].chroma()};
      vtl_Image_init(&image, shot.width, shot.height, planes, VTL_FORMAT_YVU420_SEMIPLANAR);
      test::Scene{.edge = 4, .zoom = shot.width / 2000}.render(image, shot.pose(i), 6, i);
    });
  }
  return frames;
}

// ---- The stages, told apart by the library's trace lines

struct Stage {
  const char* name;
  std::vector<std::string> firstLines;
};

// A stage starts when a trace text equals one of its strings in full. Intake has none: it is entry
// 0, where start() begins. The order here is also the order in the label.
const Stage kStages[] = {
    {"intake", {}},        {"track", {"691"}},          {"align", {"693", "2250"}},
    {"compare", {"2022"}}, {"blend", {"1990", "1802"}}, {"denoise", {"707"}},
    {"spikes", {"3202"}},  {"sharpen", {"3083"}},       {"contrast", {"3177"}},
};

// The sink captures nothing and reaches its state through static members, so only one run can be
// timed at a time.
class StageClock {
 public:
  static void start() {
    seconds_ = {};
    stage_ = 0;
    since_ = Clock::now();
    setLogSink([](const char*, const char* text) {
      for (size_t stage = 0; stage < std::size(kStages); ++stage) {
        if (std::count(kStages[stage].firstLines.begin(), kStages[stage].firstLines.end(), text)) enter(stage);
      }
    });
  }

  /// The shares, without those that round to nothing.
  static std::string stop() {
    // Books the time since the last switch to the stage still running. Without this the last stage
    // would be missing from the total; the 0 itself has no effect, since start() resets it.
    enter(0);
    setLogSink(nullptr);
    const double total = std::accumulate(seconds_.begin(), seconds_.end(), 0.0);
    std::ostringstream text;
    for (size_t stage = 0; stage < std::size(kStages); ++stage) {
      const int percent = roundTo(100 * seconds_[stage] / total);
      if (percent > 0) text << " " << kStages[stage].name << " " << percent << "%";
    }
    return text.str();
  }

 private:
  using Clock = std::chrono::steady_clock;

  static void enter(size_t stage) {
    const Clock::time_point now = Clock::now();
    // Each exchange stores the new value and yields the old one, so the interval goes to the stage
    // that ends. If track began at 2.0 s and align is entered at 2.5 s, track gains 0.5 s. A stage
    // entered twice adds up.
    seconds_[std::exchange(stage_, stage)] += std::chrono::duration<double>(now - std::exchange(since_, now)).count();
  }

  static inline std::array<double, std::size(kStages)> seconds_;
  static inline size_t stage_;
  static inline Clock::time_point since_;
};

// ---- A burst

struct Recipe {
  Shot shot;
  bool everyFilter = false, autoScaling = false, frameByFrame = false;
};

/// A started handle, and the best of its runs.
class Burst {
 public:
  Burst(const Recipe& recipe, int threads)
      : recipe_(recipe), frames_(framesOf(recipe.shot)), output_(recipe.shot.width, recipe.shot.height) {
    const auto [width, height, frames] = recipe.shot;
    buffer_.resize(vantil_ImageStabilizer4_getBufferSize(width, height, frames, "YVU420_SEMIPLANAR"));
    // A plain assignment, because `status_` has no initial value. The later calls only OR into it,
    // so one failure sticks until report().
    status_ = vantil_ImageStabilizer4_initialize(&handle_, buffer_.data(), buffer_.size(), width, height);
    status_ |= vantil_ImageStabilizer4_setCoreSetting(&handle_, threads, 0);
    status_ |= vantil_ImageStabilizer4_setAutoScaling(&handle_, recipe.autoScaling);
    if (recipe.everyFilter) {
      status_ |= vantil_ImageStabilizer4_setLumaNoiseReductionLevel(&handle_, 5);
      status_ |= vantil_ImageStabilizer4_setChromaNoiseReductionLevel(&handle_, 5);  // two passes
      status_ |= vantil_ImageStabilizer4_setRemoveSpikeNoiseLevel_internal(&handle_, 8);
      status_ |= vantil_ImageStabilizer4_setContrast(&handle_, 300);
    }
    status_ |= vantil_ImageStabilizer4_start(&handle_, frames);
  }
  // Runs before the members are destroyed, so `buffer_`, which the handle was given, still exists.
  ~Burst() { vantil_ImageStabilizer4_finalize(&handle_); }

  double run() {
    // This copy and the reset come before the clock, so neither is timed. The sizes never change,
    // so the vectors reuse their storage.
    frames_ = framesOf(recipe_.shot);  // a burst overwrites its base frame
    status_ |= vantil_ImageStabilizer4_reset(&handle_);
    StageClock::start();
    const double seconds = secondsOf([&] { merge(); });
    const std::string shares = StageClock::stop();
    // Time and shares are replaced together, so the label describes the same run as best_ms. The
    // first run beats the initial infinity.
    if (seconds < best_) std::tie(best_, shares_) = std::pair(seconds, shares);

    for (int i = 0; i < recipe_.shot.frames; ++i) {
      uint32_t leftOut = 0;
      status_ |= vantil_ImageStabilizer4_getMergeStatus(&handle_, &leftOut, i);
      // A run that left a frame out did less work, and its time would flatter the row, so it
      // counts as a failure.
      if (leftOut) status_ |= VTL_STATUS_FAILURE;
    }
    return seconds;
  }

  double best() const { return best_; }

  void report(benchmark::State& state) const {
    if (status_ != VTL_STATUS_OK) return state.SkipWithError("the burst failed, or left a frame out");
    // `output_` holds the result of the last run, not of the fastest one. The multiplication wraps
    // at 32 bits, as the hash requires.
    uint32_t hash = 0x811C9DC5;  // FNV-1a
    for (const uint8_t byte : output_.bytes) hash = (hash ^ byte) * 0x01000193;
    char text[16];
    std::snprintf(text, sizeof text, "#%08x", hash);
    state.SetLabel(text + (recipe_.frameByFrame ? "" : shares_));  // that path's trace does not part the stages
    state.counters["best_ms"] = best_ * 1e3;
  }

 private:
  // One flag picks both the add and the get call, so the two paths are never mixed within a burst.
  void merge() {
    const bool singly = recipe_.frameByFrame;
    for (Frame& frame : frames_) {
      const vantil_ImageEx record = frame.record();
      status_ |=
          (singly ? vantil_ImageStabilizer4_addImageEx_s : vantil_ImageStabilizer4_addImageEx)(&handle_, &record);
    }
    const vantil_ImageEx record = output_.record();
    status_ |= (singly ? vantil_ImageStabilizer4_getResult_s : vantil_ImageStabilizer4_getResult)(&handle_, &record);
  }

  Recipe recipe_;
  // A private copy, since the frames from framesOf are shared by all bursts of the same shot.
  std::vector<Frame> frames_;
  Frame output_;
  std::vector<uint8_t> buffer_;
  vantil_ImageStabilizer4 handle_ = {};
  vtl_Status status_;
  double best_ = std::numeric_limits<double>::infinity();
  std::string shares_;
};

// ---- The yardsticks

void copyFrames(vtl_ParallelExecutor* pool, Frame& to, const Shot& shot) {
  for (const Frame& from : framesOf(shot)) {
    // Luma and chroma lie back to back with equal row lengths, so they are copied as one block of
    // 4500 rows for a height of 3000. Every frame lands on the same target.
    forEachBand(pool, evenBands(shot.height * 3 / 2, workerCount(pool)), [&](Rows rows) {
      const int first = rows.first * shot.width;
      std::memcpy(&to.bytes[first], &from.bytes[first], (rows.end - rows.first) * shot.width);
    });
  }
}

#ifdef VANTIL_HAVE_OPENCV
/// Warps every frame but the first onto the first, by its true motion.
void warpFrames(Frame& to, const Shot& shot) {
  for (int i = 1; i < shot.frames; ++i) {
    const auto find = [&](double x, double y) { return shot.pose(i).find(x, y, shot.width, shot.height); };
    // Three probes recover the affine motion: the image of the origin is the shift, and the
    // differences to it are the matrix columns. With origin (5, 3) and right (5.9, 3.1) the first
    // column is (0.9, 0.1).
    const auto origin = find(0, 0), right = find(1, 0), below = find(0, 1);
    auto* from = const_cast<uint8_t*>(framesOf(shot)[i].bytes.data());
    // `channels` is also the subsampling: chroma is a 2000 x 1500 image of two channels. Turn and
    // scale stay the same there, but the shift halves, so 10 luma pixels become 5.
    for (const int channels : {1, 2}) {
      const cv::Size size(shot.width / channels, shot.height / channels);
      const int offset = channels == 1 ? 0 : shot.width * shot.height;
      const cv::Matx33d motion(right[0] - origin[0], below[0] - origin[0], origin[0] / channels,  //
                               right[1] - origin[1], below[1] - origin[1], origin[1] / channels, 0, 0, 1);
      // Size and type already fit, so OpenCV writes straight into `to` and allocates nothing.
      cv::Mat warped(size, CV_8UC(channels), &to.bytes[offset]);
      cv::warpPerspective(cv::Mat(size, CV_8UC(channels), from + offset), warped, motion, size,
                          cv::INTER_LINEAR | cv::WARP_INVERSE_MAP);
    }
  }
}
#endif

// ---- The rows

/// `ratio` is to OpenCV's warps, `copies` to the copy.
void defaultBurst(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const Shot shot;
  // Comes first because it renders the shot; the yardsticks then find the frames ready and time no
  // rendering.
  Burst burst({shot}, threads);
  Frame spare(shot.width, shot.height);
  BenchHeap heap(1 << 20);
  test::TestPool pool(heap.env(), threads);
  const std::function<void()> warp = OPENCV_PEER(threads, warpFrames(spare, shot));

  double bestCopy = std::numeric_limits<double>::infinity(), bestWarp = bestCopy;
  // Burst and yardsticks take turns, so a change in the machine's speed meets them all. Only the
  // burst counts as the row's time.
  for (auto _ : state) {
    state.SetIterationTime(burst.run());
    bestCopy = std::min(bestCopy, secondsOf([&] { copyFrames(pool.get(), spare, shot); }));
    if (warp) bestWarp = std::min(bestWarp, secondsOf(warp));
  }
  burst.report(state);
  state.counters["copy_ms"] = bestCopy * 1e3;
  state.counters["copies"] = burst.best() / bestCopy;
  if (!warp) return;
  state.counters["peer_ms"] = bestWarp * 1e3;
  state.counters["ratio"] = burst.best() / bestWarp;
}

/// `ratio` is to the default burst, for each pixel that goes in.
void burst(benchmark::State& state, const Recipe& recipe) {
  const int threads = static_cast<int>(state.range(0));
  Burst ours(recipe, threads), peer({}, threads);
  for (auto _ : state) {
    state.SetIterationTime(ours.run());
    peer.run();
  }
  ours.report(state);
  state.counters["peer_ms"] = peer.best() * 1e3;
  // Dividing by pixels makes different shots comparable: 48 megapixels x 8 frames are 384 million
  // pixels against 96 million, so 1000 ms beside 250 ms gives a ratio of 1.
  state.counters["ratio"] = ours.best() / recipe.shot.pixels() / (peer.best() / Shot{}.pixels());
}

void onOneAndEightThreads(benchmark::internal::Benchmark* row) {
  // Manual time makes the benchmark use what SetIterationTime reports, which leaves out the frame
  // copies and the peer.
  row->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12)->ArgName("threads")->Arg(1)->Arg(8);
}

BENCHMARK(defaultBurst)->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(burst, everyFilter, {.everyFilter = true})->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(burst, autoScaling, {.autoScaling = true})->Apply(onOneAndEightThreads);
// Auto scaling is on here too, so the ratio to the default burst covers both differences.
BENCHMARK_CAPTURE(burst, frameByFrame, {.autoScaling = true, .frameByFrame = true})->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(burst, 48Megapixels, {.shot = {.width = 8000, .height = 6000}})->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(burst, 20Frames, {.shot = {.frames = 20}})->Apply(onOneAndEightThreads);

}  // namespace
}  // namespace vtl::bench
