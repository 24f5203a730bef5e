// Drives one handle through both entry layers, with any order of calls, settings, sizes and pitches.
//
// An input is a script. One that makes a picture is played twice, with other bytes in the work buffer, the outputs and
// the rows' margins, and must give the same statuses and pictures.
#include <sched.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "api/context.h"
#include "fuzz/caller_image.h"
#include "vantil/api/link.h"

namespace vtl::test {
namespace {

using Params = LINK_vantiltervane_Params;

// The first name is also the one passed to getBufferSize, so it must stay a real format. The
// nullptr tries a missing name.
constexpr const char* kFormatNames[] = {
    "YVU420_SEMIPLANAR", "YUV420_SEMIPLANAR", "YUV420_PLANAR", "UINT8", "", nullptr};
// Serves as the unit of the work budget as well: a script gets 24 of these areas and each step
// costs an eighth of one, so it has at most 192 steps.
constexpr int64_t kSmallestArea = 640 * 480;

// Aborting is what makes the fuzzer keep the input as a failure.
void require(bool condition, const char* expectation) {
  if (condition) return;
  std::fprintf(stderr, "expected: %s\n", expectation);
  std::abort();
}

struct Size {
  int width, height;

  bool operator==(const Size&) const = default;
  // The product is taken in 64 bits, because sides such as INT_MAX are drawn on purpose.
  int64_t area() const { return int64_t{width} * height; }
  bool isAffordable() const { return isFrameSize(width, height) && area() <= 20 * kSmallestArea; }
};

/// The arguments of a script's calls. When the input runs out they are the usual ones.
class Choices : public FuzzedDataProvider {
 public:
  using FuzzedDataProvider::FuzzedDataProvider;

  int upTo(int highest) { return ConsumeIntegralInRange(0, highest); }
  // Tests for the highest value, not for 0: an exhausted input yields 0, so rare branches are then
  // not taken. For the same reason the usual value stands first in the arrays below.
  bool oneIn(int n) { return upTo(n - 1) == n - 1; }

  // One draw in four leaves the range or lands on its edge, so callers must not rely on 0 to
  // highest.
  int whole(int highest) {
    if (!oneIn(4)) return upTo(highest);
    return PickValueInArray({highest, highest + 1, -1, -highest, INT_MAX, INT_MIN, 255, 256, 65536});
  }

  double real(double highest) {
    if (!oneIn(3)) return highest * upTo(255) / 255;
    return PickValueInArray<double>({NAN, INFINITY, -INFINITY, -1, -0.0, DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN,
                                     FLT_MAX, 1e-30, 1e-3, 1e3, 1e6, 3e9, -3e9, 1e19});
  }

  /// What many passes cost is the caller's own choice.
  int passes() { return PickValueInArray({0, 1, 1, 2, 3, -1, INT_MIN}); }

  int frames() { return oneIn(8) ? whole(kMaxFrames) : PickValueInArray({2, 1, 2, 3, 3, 4}); }

  /// Mostly the smallest sizes, for speed. The analysis is halved once more from 1280 and 2560 columns, or from 960
  /// and 1920 rows.
  Size size() {
    // The added 0 to 33 carries the larger sizes across the limits: 1264 + 16 is 1280, while 1264
    // + 15 stays below.
    Size size = {640, 480};
    if (oneIn(4)) size = {480, 640};
    if (oneIn(6)) size = PickValueInArray<Size>({{1264, 480}, {480, 944}, {480, 1904}, {2544, 480}, {480, 3830}});
    size = {size.width + upTo(33), size.height + upTo(33)};
    for (int* side : {&size.width, &size.height}) {
      // Sides that no frame can have go to the library as they are, so code that allocates
      // pictures must check isAffordable first.
      if (oneIn(64)) *side = PickValueInArray({0, -1, 479, 1 << 24, INT_MAX, INT_MIN});
    }
    return size;
  }

  Size smallSize() {
    const auto side = [&] { return oneIn(16) ? -upTo(1) : 1 + upTo(oneIn(4) ? 700 : 40); };
    return {side(), side()};
  }

  BufferLayout layout(int width) {
    // Rounds an odd width up, 641 to 642. The additions wrap because the width may be INT_MAX,
    // where a plain sum would be undefined.
    const int row = wrappingAdd(width, width & 1);
    if (oneIn(32)) return {PickValueInArray({width, wrappingSub(width, 1), 0, -640, INT_MIN, 1 << 16, 1 << 23}), 0};
    return {wrappingAdd(row, oneIn(2) ? upTo(67) : 0), oneIn(2) ? upTo(99) : 0};
  }

  Params params(Size size) {
    Params p = {.add_mode = upTo(2), .width = size.width, .height = size.height, .number_image = frames()};
    p.number_merge = oneIn(4) ? whole(4) : p.number_image;
    // Two separate declarators fix the order in which input bytes are used, so a script means the
    // same on both plays.
    const BufferLayout in = layout(size.width), out = layout(size.width);
    std::tie(p.stride, p.padding, p.out_stride, p.out_padding) =
        std::tuple(in.stride, in.padding, out.stride, out.padding);
    for (int32_t* count : {&p.y_nr_times, &p.c_nr_times}) *count = oneIn(2) ? passes() : 0;
    for (int32_t* value : {&p.gain, &p.gamma, &p.contrast, &p.sharpness}) *value = oneIn(2) ? whole(1000) : 0;
    p.number_image_threshold = whole(3);
    for (double* value : {&p.nr_level_ratio, &p.sharpness_ratio, &p.obc, &p.c_nr_level}) *value = real(8);
    p.y_nr_level = oneIn(2) ? real(1000) : 0;
    noiseLevels(p.nr_weights);
    return p;
  }

  void noiseLevels(float (&levels)[kSettableNoiseLevels]) {
    // The levels fall steadily, 700, 350, 140, 70 and so on, before up to three of them are
    // replaced by arbitrary numbers, NaN included.
    for (int i = 0; i < kSettableNoiseLevels; ++i) levels[i] = 700.0f / static_cast<float>(1 + i * i);
    for (int edits = upTo(3); edits > 0; --edits)
      levels[upTo(kSettableNoiseLevels - 1)] = static_cast<float>(real(999));
  }
};

/// What a script's calls returned, up to the first lack of memory: where that strikes depends on the threads' timing.
struct Transcript {
  std::vector<size_t> entries;
  bool ranOutOfMemory = false;
  bool hasPicture = false;
};

// Plays a script once against one handle. Methods draw their arguments from input_, call the
// library and pass each status to note or notePicture, which check it and add it to the
// transcript. Nothing that depends on fill_ may be recorded, or the two plays would differ.
class Player {
 public:
  Player(const uint8_t* data, size_t size, uint8_t fill) : input_(data, size), fill_(fill) {}

  Transcript play() {
    initialize();
    while (input_.remaining_bytes() > 0 && budget_ > 0) step();
    // Even an empty input gets this far and runs a default burst of two frames at 640 x 480.
    if (!transcript_.hasPicture) carryOn();
    finalize();
    return transcript_;
  }

 private:
  void step() {
    // Charging each step bounds scripts made of cheap calls that touch no pixels.
    budget_ -= kSmallestArea / 8;
    if (!input_.oneIn(2)) return changeSetting();
    // The values 11 to 15 all carry on, so 5 in 16 of these calls move the burst towards a result
    // and random calls seldom stall it.
    switch (input_.upTo(15)) {
      case 0: return start();
      case 1: return reset();
      case 2: return add(input_.oneIn(2));
      case 3: return getResult(input_.oneIn(2));
      case 4: return note(vantil_ImageStabilizer4_merge(&handle_));
      case 5: return enhance();
      case 6: return input_.oneIn(2) ? resize() : resizeInAnyFormat();
      case 7: return resetParameter();
      case 8: return input_.oneIn(2) ? initialize() : input_.oneIn(2) ? finalize() : runInOneCall();
      case 9: frameByFrame_ = !frameByFrame_; return;
      case 10: return add(frameByFrame_);
      default: return carryOn();
    }
  }

  /// Does what a well-behaved caller would, up to the next result.
  void carryOn() {
    if (!context()) return;
    if (!(context()->state & kStarted)) start();
    if (context()->state & kResultMade) reset();
    // The index advances even when a frame is refused, so a burst that accepts nothing cannot loop
    // for ever.
    for (int i = context()->addedCount; i < context()->frames && budget_ > 0; ++i) add(frameByFrame_);
    getResult(frameByFrame_);
  }

  void initialize() {
    // Closes any earlier context first, since its handle, frames and buffer are about to be
    // replaced. On the first call there is no context, and finalize expects
    // VTL_STATUS_BAD_ARGUMENT.
    finalize();
    viaLink_ = input_.oneIn(3);
    frameByFrame_ = input_.oneIn(2);
    params_ = input_.params(input_.size());
    sizedFor_ = {params_.width, params_.height};
    sizedForFrames_ = params_.number_image;
    if (viaLink_) {
      if (params_.number_image > kMaxFrames + 1) params_.number_image = sizedForFrames_ = INT_MAX;  // no gigabytes
      note(LINK_vantiltervane_initialize(&handle_, &params_));
    } else {
      // The buffer is measured for a size that can be allocated, while initialize below still
      // receives the raw width and height, so impossible sizes are tried too.
      const Size size = sizedFor_.isAffordable() ? sizedFor_ : Size{640, 480};
      sizedForFrames_ = std::clamp(sizedForFrames_, 1, kMaxFrames);
      int64_t bytes = vantil_ImageStabilizer4_getBufferSize(size.width, size.height, sizedForFrames_, kFormatNames[0]);
      if (input_.oneIn(5)) {
        // The factor stays just under one half: 8,000,000 bytes with a draw of 32768 become
        // 2,000,000. The frame count of 0 then tells note that running out of memory is allowed.
        bytes = bytes * input_.upTo(65535) >> 17;  // few bursts need more than half
        sizedForFrames_ = 0;
      }
      // The offset lets the work buffer start at any alignment, and the fill byte makes a read of
      // unwritten memory differ between the two plays.
      const int offset = input_.upTo(16);
      buffer_ = guardedMemory(offset + bytes);
      std::memset(buffer_.get(), fill_, offset + bytes);
      note(vantil_ImageStabilizer4_initialize(&handle_, buffer_.get() + offset, bytes, params_.width, params_.height));
    }
    setCores();
  }

  void finalize() {
    const vtl_Status expected = context() ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT;
    // Uses viaLink_ itself, not viaLink(), so a context is closed by the layer that opened it.
    // Frames, output and buffer are released only afterwards, because the library may use them
    // until this call returns.
    require((viaLink_ ? LINK_vantiltervane_finalize : vantil_ImageStabilizer4_finalize)(&handle_) == expected,
            "finalize finds nothing leaked");
    dropFrames();
    output_.reset();
    buffer_.reset();
  }

  /// A mask of 0 would crowd parallel runs of the fuzzer onto the first CPUs, so it is rare.
  void setCores() {
    const int threads = input_.oneIn(8) ? input_.PickValueInArray({4, 5, 8, 17, 18, 0, -1, 1000}) : 1 + input_.oneIn(4);
    // The usual mask has only the top bit set.
    const uint32_t mask = input_.oneIn(8) ? input_.whole(255) : 1u << 31;
    note(vantil_ImageStabilizer4_setCoreSetting(&handle_, threads, mask));
  }

  void changeSetting() {
    // These setters share one signature and can be called through a table. The highest value only
    // steers whole, which also goes beyond it; a -1 arrives as 4294967295.
    constexpr struct {
      vtl_Status (*set)(Handle*, uint32_t);
      int highest;
    } kWholes[] = {
        {vantil_ImageStabilizer4_setNumberOfMergeImages, 4},
        {vantil_ImageStabilizer4_setObjBlurCorrectionLevel, 7},
        {vantil_ImageStabilizer4_setLumaNoiseReductionLevel, 7},
        {vantil_ImageStabilizer4_setChromaNoiseReductionLevel, 7},
        {vantil_ImageStabilizer4_setSaturationLevel, 4096},
        {vantil_ImageStabilizer4_setGain, 1000},
        {vantil_ImageStabilizer4_setGamma, 1000},
        {vantil_ImageStabilizer4_setContrast, 2000},
        {vantil_ImageStabilizer4_setSharpnessEnhanceLevel, 10000},
        {vantil_ImageStabilizer4_setNRmode, 20},
        {vantil_ImageStabilizer4_setLumaNoiseReductionTimes_internal, 3},
        {vantil_ImageStabilizer4_setRemoveSpikeNoiseLevel_internal, 255},
    };
    Handle* handle = &handle_;
    if (input_.oneIn(2)) {
      const auto& [set, highest] = kWholes[input_.upTo(std::size(kWholes) - 1)];
      return note(set(handle, input_.whole(highest)));
    }
    // Drawn before the switch, so the number uses up input in cases that ignore it as well.
    const double a = input_.real(8);
    float levels[kSettableNoiseLevels];
    switch (input_.upTo(11)) {
      case 0: return note(vantil_ImageStabilizer4_setInternalParameter(handle));
      case 1: return note(vantil_ImageStabilizer4_setAutoScaling(handle, input_.whole(1)));
      case 2: return note(vantil_ImageStabilizer4_setAutoSorting(handle, input_.whole(1)));
      case 3: return note(vantil_ImageStabilizer4_setImageFormat(handle, input_.PickValueInArray(kFormatNames)));
      case 4: return note(vantil_ImageStabilizer4_setObjBlurCorrectionLevel_internal(handle, a));
      case 5: return note(vantil_ImageStabilizer4_setLumaNoiseReductionLevel_internal(handle, 125 * a));
      case 6: return note(vantil_ImageStabilizer4_setChromaNoiseReductionLevel_internal(handle, a));
      case 7: return note(vantil_ImageStabilizer4_setChromaNoiseReductionTimes_internal(handle, input_.passes()));
      case 8: return note(vantil_ImageStabilizer4_setSharpnessEnhanceSigma_internal(handle, a, input_.real(2)));
      case 9: return note(vantil_ImageStabilizer4_setBlurConditionParams(handle, input_.whole(3), a, input_.real(8)));
      case 10: return setCores();
      default:
        input_.noiseLevels(levels);
        return note(vantil_ImageStabilizer4_setNoiseReductionLevels(handle, levels, input_.whole(11)));
    }
  }

  void start() {
    if (input_.oneIn(8)) params_ = input_.params(input_.oneIn(2) ? input_.size() : burstSize());
    note(viaLink() ? LINK_vantiltervane_start(&handle_, &params_)
                   : vantil_ImageStabilizer4_start(&handle_, params_.number_image));
  }

  void reset() {
    if (input_.oneIn(2)) params_ = input_.params(burstSize());
    const vtl_Status status =
        viaLink() ? LINK_vantiltervane_reset(&handle_, &params_) : vantil_ImageStabilizer4_reset(&handle_);
    note(status);
    // After a refused reset the burst may still refer to its frames, so they are let go only on
    // success.
    if (status == VTL_STATUS_OK) dropFrames();
  }

  void resetParameter() {
    Params params = input_.params(burstSize());
    // Mostly keeps the frame count of the running burst, so that the other parameters are what
    // changes.
    if (context() && !input_.oneIn(8)) params.number_image = context()->frames;
    note(LINK_vantiltervane_resetParameter(&handle_, &params));
  }

  void add(bool frameByFrame) {
    // Drawn once and kept, because each call of viaLink may give another answer; the picture must
    // be made for the layer that receives it.
    const bool link = viaLink();
    if (link && !burstSize().isAffordable()) return;
    // The link call takes a bare pointer, so the picture must have exactly the burst's size and
    // the layout the context expects.
    CallerImage frame = link ? makeImage(burstSize(), context() ? context()->in : BufferLayout{}) : makeApiImage();
    frame.paint(input_);
    if (link) {
      frameByFrame = context() && context()->sequential;
      note(LINK_vantiltervane_addImage(&handle_, frame.data()));
    } else if (const vantil_ImageEx& ex = frame.record; ex.pitches[0] == (ex.width + 1) / 2 * 2 && !frameByFrame) {
      // This record has no pitches, so it only suits rows without a gap: for a width of 641 the
      // pitch must be 642.
      const vantil_Image tight = {ex.width, ex.height, {ex.planes[0], ex.planes[1]}};
      note(vantil_ImageStabilizer4_addImage(&handle_, &tight));
    } else {
      note((frameByFrame ? vantil_ImageStabilizer4_addImageEx_s : vantil_ImageStabilizer4_addImageEx)(&handle_,
                                                                                                      &frame.record));
    }
    // Frames stay alive until a reset or finalize, since the library may read them as late as the
    // merge. In frame-by-frame mode the newest one is dropped at once, so that a later read would
    // touch released memory.
    frames_.push_back(frame);
    if (frameByFrame) dropFrames(frames_.size() - 1);
  }

  void getResult(bool frameByFrame) {
    const bool link = viaLink();
    if (link && !burstSize().isAffordable()) return;
    const CallerImage out = link ? makeImage(burstSize(), context() ? context()->out : BufferLayout{}) : makeApiImage();
    const auto viaApi = frameByFrame ? vantil_ImageStabilizer4_getResult_s : vantil_ImageStabilizer4_getResult;
    notePicture(link ? LINK_vantiltervane_getResult(&handle_, out.data()) : viaApi(&handle_, &out.record), out);
    // Keeps the picture alive as long as the context points to it, because enhance writes to it
    // without being given it again.
    if (context() && context()->outputImage.plane0 == out.data()) output_ = out;

    uint32_t status = 0;
    note(vantil_ImageStabilizer4_getMergeStatus(&handle_, &status, input_.whole(3)));
    record(status);
    record(LINK_vantiltervane_getMergedNumbers(&handle_));
    // The name buffer holds 1 to 21 characters, so it is often too short for a format name.
    std::vector<char> name(1 + input_.upTo(20));
    note(vantil_ImageStabilizer4_getImageFormat(&handle_, name.data(), name.size()));
  }

  void enhance() {
    const vtl_Status status = vantil_ImageStabilizer4_enhance(&handle_);
    // With no known output there is no picture to check, and only the status counts.
    output_ ? notePicture(status, *output_) : note(status);
  }

  void resize() {
    const Size from = input_.smallSize(), to = input_.smallSize();
    const BufferLayout in = input_.layout(from.width), out = input_.layout(to.width);
    CallerImage src = makeImage(from, in), dst = makeImage(to, out);
    src.paint(input_);
    notePicture(LINK_vantiltervane_resize(&handle_, src.data(), dst.data(), from.width, from.height, in.stride,
                                          in.padding, to.width, to.height, out.stride, out.padding),
                dst);
  }

  void resizeInAnyFormat() {
    const vtl_ImageFormat format = input_.upTo(VTL_FORMAT_COUNT);
    // The image records hold bare pointers, so this vector must own the planes until the call is
    // over.
    std::vector<std::shared_ptr<uint8_t>> memory;
    const auto makeRecord = [&] {
      const auto [width, height] = input_.smallSize();
      vantil_ImageEx image = {width, height};
      for (int i = 0; i < layoutOf(format).planeCount(); ++i) {
        const PlaneLayout& plane = layoutOf(format).planes[i];
        const int64_t rowBytes = plane.rowBytes(std::max(width, 0)),
                      rows = std::max<int64_t>(plane.rows(std::max(height, 0)), 1);
        image.pitches[i] = static_cast<int32_t>(rowBytes + 8 * input_.upTo(2));
        // The last row ends without its gap: 3 rows of 10 bytes at pitch 18 take 2 * 18 + 10 = 46
        // bytes. Sides of 0 or -1 still get one row of memory, while the record keeps the odd
        // size.
        const size_t bytes = (rows - 1) * image.pitches[i] + rowBytes;
        image.planes[i] = std::memset(memory.emplace_back(guardedMemory(bytes)).get(), fill_, bytes);
      }
      return image;
    };
    const vantil_ImageEx src = makeRecord(), dst = makeRecord();
    note(vantil_ImageStabilizer4_resizeImage(&handle_, &dst, &src, vtl_Image_getImageFormatStr(format)));
  }

  void runInOneCall() {
    const Size size = input_.size();
    Params params = input_.params(size);
    // The pointer array has three entries, so larger counts must not pass. Zero and negative
    // counts do, with all the pointers null.
    if (!size.isAffordable() || params.number_image > 3) return;
    std::vector<CallerImage> frames;
    const uint8_t* pixels[3] = {};
    for (int i = 0; i < params.number_image; ++i) {
      frames.push_back(makeImage(size, {params.stride, params.padding}));
      frames[i].paint(input_);
      if (!input_.oneIn(16)) pixels[i] = frames[i].data();
    }
    const CallerImage out = makeImage(size, {params.out_stride, params.out_padding});
    notePicture(input_.oneIn(2) ? LINK_vantiltervane_enhanceImage(out.data(), pixels[0], &params)
                                : LINK_vantiltervane_processing(pixels, out.data(), &params),
                out);
  }

  CallerImage makeImage(Size size, BufferLayout layout) {
    // A negative area must not refill the budget.
    budget_ -= std::max<int64_t>(size.area(), 0);
    return CallerImage(size.width, size.height, layout.stride, layout.padding, fill_);
  }

  /// Mostly one that fits the burst.
  CallerImage makeApiImage() {
    Size size = input_.oneIn(32) ? input_.size() : burstSize();
    if (!size.isAffordable()) size = {640, 480};
    CallerImage image = makeImage(size, input_.layout(size.width));
    if (input_.oneIn(64)) image.record.planes[input_.upTo(1)] = nullptr;
    return image;
  }

  // Works from the newest frame back and leaves the first ones in place. The margins are checked
  // here, at the last moment before the memory goes.
  void dropFrames(size_t first = 0) {
    for (; frames_.size() > first; frames_.pop_back()) require(frames_.back().hasCleanMargins(), "clean frame margins");
  }

  void record(size_t entry) {
    if (!transcript_.ranOutOfMemory) transcript_.entries.push_back(entry);
  }

  void note(vtl_Status status) {
    require(VTL_FAILED(status) || (status & ~VANTIL_IMAGESTABILIZER4_BLUR_CONDITION_APPLIED) == 0, "a known status");
    // The whole code is compared, as a failure may share single bits with other failures.
    const bool isOutOfMemory = (status & VTL_STATUS_OUT_OF_MEMORY) == VTL_STATUS_OUT_OF_MEMORY;
    // Set before record, so the failing status itself is left out along with all that follows it.
    transcript_.ranOutOfMemory |= isOutOfMemory;
    record(status);
    // The integration layer may start with another size than the context was prepared for, and then promises nothing.
    if (!context() || burstSize() != sizedFor_) return;
    // Running out of memory is a defect only if the buffer had the full size for at least as many
    // frames as the burst has. A shortened one has sizedForFrames_ 0, which is below the minimum
    // of 1.
    const bool isRoomy = sizedFor_.isAffordable() && sizedForFrames_ >= std::max(context()->frames, 1);
    require(!(isOutOfMemory && isRoomy), "the buffer that the library asks for is enough");
    require((context()->failure & ~VTL_STATUS_OUT_OF_MEMORY) == 0, "only lack of memory spoils a burst");
  }

  void notePicture(vtl_Status status, const CallerImage& picture) {
    note(status);
    require(picture.hasCleanMargins(), "clean output margins");
    // Margins must be intact after a failure too, but the pixels are not hashed then: they may
    // still hold the fill byte, which differs between the plays.
    if (VTL_FAILED(status)) return;
    budget_ -= 2 * Size{picture.record.width, picture.record.height}.area();
    record(picture.hashOfPixels());
    transcript_.hasPicture = true;
  }

  const Context* context() const { return handle_.context; }
  // The context's own size wins, because a start or reset through the link layer may have changed
  // it.
  Size burstSize() const { return context() ? Size{context()->width, context()->height} : sizedFor_; }
  /// Now and then a call goes to the other layer.
  bool viaLink() { return viaLink_ != input_.oneIn(16); }

  Choices input_;
  const uint8_t fill_;
  int64_t budget_ = 24 * kSmallestArea;  // pixels to work on
  Transcript transcript_;

  Handle handle_ = {};
  bool viaLink_ = false, frameByFrame_ = false;
  Params params_ = {};
  Size sizedFor_ = {};
  int sizedForFrames_ = 0;  // 0 if the work buffer is shorter than the library asked for
  std::shared_ptr<uint8_t> buffer_;
  // Pictures that the library may still read.
  std::vector<CallerImage> frames_;
  std::optional<CallerImage> output_;
};

void fuzz(const uint8_t* data, size_t size) {
  cpu_set_t before, after;
  sched_getaffinity(0, sizeof before, &before);
  const Transcript first = Player(data, size, 0x00).play();
  sched_getaffinity(0, sizeof after, &after);
  // Only CPUs lost count: going from {0, 1} to {0, 1, 2} passes, going to {0} does not.
  CPU_AND(&after, &after, &before);
  require(CPU_EQUAL(&after, &before), "the caller keeps its CPUs");
  // Without a picture the second play is skipped, which saves time on scripts that achieve little.
  if (!first.hasPicture) return;

  const std::vector<size_t> second = Player(data, size, 0xFF).play().entries;
  // Only the shared beginning is compared, since either transcript may have stopped early for lack
  // of memory.
  const size_t common = std::min(first.entries.size(), second.size());
  require(std::equal(second.begin(), second.begin() + common, first.entries.begin()), "the same results again");
}

}  // namespace
}  // namespace vtl::test

// Fresh pages are dear, in the shadow memory too.
extern "C" const char* __asan_default_options() { return "clear_shadow_mmap_threshold=1000000000"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vtl::test::fuzz(data, size);
  return 0;
}
