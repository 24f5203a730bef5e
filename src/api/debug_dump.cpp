/*
 * Writes raw frames and a text of the settings to files named by time, but only while a system
 * property asks for it. Both entry points check their property first, open a DumpFile in the
 * folder that currentFolder names, and pass it on as a plain FILE pointer to the writers. A file
 * that does not open ends the dump silently, as no status is returned. The folder pointer is the
 * one piece of state they share.
 */
#include "api/debug_dump.h"

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>

#include "image/plane.h"
#include "platform/properties.h"

namespace vtl {
namespace {

constexpr char kDeviceFolder[] = "/data/local/tmp/tn/yuv";
// Atomic, so that a dump on another thread sees either the old folder or the new one. Only the
// pointer is exchanged; the characters behind it are not copied.
std::atomic<const char*> currentFolder = kDeviceFolder;

/// A file named after a moment in UTC, open for writing to the end of the scope. False if it did not open.
class DumpFile {
 public:
  // The attribute counts the hidden `this` as argument 1, which makes the format number 4 and its
  // first value number 5.
  [[gnu::format(printf, 4, 5)]] DumpFile(const char* folder, timespec time, const char* suffixFormat, ...) {
    char suffix[64];
    va_list args;
    va_start(args, suffixFormat);
    std::vsnprintf(suffix, sizeof suffix, suffixFormat, args);
    va_end(args);

    tm utc = {};
    gmtime_r(&time.tv_sec, &utc);
    char path[PATH_MAX];
    // tm_year counts from 1900 and tm_mon from 0, hence the corrections: second 0 gives
    // 1970_01_01_00_00_00 before the suffix.
    const int length =
        std::snprintf(path, sizeof path, "%s/%04d_%02d_%02d_%02d_%02d_%02d_%s", folder, utc.tm_year + 1900,
                      utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, suffix);
    // snprintf returns the length that the whole text needs, so a path that was cut short is not
    // opened under a wrong name.
    if (length < PATH_MAX) file_ = std::fopen(path, "w");
  }
  ~DumpFile() {
    if (file_) std::fclose(file_);
  }
  // A copy would close the same file a second time.
  DumpFile(const DumpFile&) = delete;
  DumpFile& operator=(const DumpFile&) = delete;

  operator std::FILE*() const { return file_; }

 private:
  std::FILE* file_ = nullptr;
};

// Writes `width` bytes of each row, which leaves the padding between rows out. The second plane
// has half the rows at full width, since U and V samples alternate in it: 640x480 gives 307200 +
// 153600 = 460800 bytes.
void writeFrame(std::FILE* file, const vtl_Image& frame) {
  for (int y = 0; y < frame.height; ++y) std::fwrite(plane<uint8_t>(frame, 0).row(y), 1, frame.width, file);
  for (int y = 0; y < frame.height / 2; ++y) std::fwrite(plane<uint8_t>(frame, 1).row(y), 1, frame.width, file);
}

void writeSettings(std::FILE* file, const Context& context) {
  const auto text = [&](const char* key, const char* value) { std::fprintf(file, "%-30s= %s\r\n", key, value); };
  const auto whole = [&](const char* key, int value) { std::fprintf(file, "%-30s= %d\r\n", key, value); };
  const auto real = [&](const char* key, int decimals, double value) {
    std::fprintf(file, "%-30s= %.*f\r\n", key, decimals, value);
  };
  const Settings& settings = context.settings;
  // These are the values handed to the engine at the burst's start. The blur condition scales the
  // engine's own copy, so its effect does not show in the levels written here.
  const vtl_ImageStab4Params& params = context.userParams;

  text("version", vantil_ImageStabilizer4_getVersion());
  whole("out_width", context.width);
  whole("out_height", context.height);
  whole("out_stride", context.out.stride);
  whole("out_padding", context.out.padding);
  whole("num_merge", settings.mergeNumber);
  whole("base_id", context.baseId);
  text("enhance", context.mergeMode ? "false" : "true");
  whole("y_nr_level", params.y_nr_level);
  real("c_nr_level", 3, params.c_nr_level);
  whole("y_nr_times", params.y_nr_times);
  whole("c_nr_times", params.c_nr_times);
  whole("sharpness", params.sharpness);
  whole("contrast", params.contrast);
  whole("saturation", params.saturation);
  real("obc", 3, params.obc);
  real("noise_level_4ghost_ratio", 3, params.noise_level_4ghost_ratio);
  whole("large_move_ratio_thres", params.large_move_ratio_thres);
  whole("real_num_merge", context.engine.mergedCount);
  whole("number_image_threshold", settings.numberImageThreshold);
  real("nr_level_ratio", 2, settings.nrLevelRatio);
  real("sharpness_ratio", 2, settings.sharpnessRatio);
  std::fprintf(file, "%-30s=", "nr_weights");
  for (int i = 0; i < kSettableNoiseLevels; ++i) std::fprintf(file, " %.1f", settings.nrWeights[i]);
  std::fputs("\r\n", file);
}

}  // namespace

void redirectDumps(const char* folder) { currentFolder = folder ? folder : kDeviceFolder; }

void dumpInput(const Context& context, const vtl_Image& frame, timespec time, int index) {
  if (!propertyEquals("vendor.qvd.tervane.dinput", "dump_input")) return;
  const DumpFile file(currentFolder, time, "%dx%d%sinput_%d.yuv", frame.width, frame.height,
                      context.mergeMode ? "_" : "_enhance_", index);
  if (file) writeFrame(file, frame);
}

void dumpOutput(const Context& context, timespec time) {
  if (!propertyEquals("vendor.qvd.tervane.doutput", "dump_output")) return;
  // Ranges from 0 to 999, which %03ld pads to three digits: 45678901 ns becomes 045. Pixels and
  // text share the stamp, so a pair differs only in its extension.
  const long millis = time.tv_nsec / 1'000'000;
  const DumpFile pixels(currentFolder, time, "%03ld_output.yuv", millis);
  if (!pixels) return;
  writeFrame(pixels, context.outputImage);
  if (const DumpFile text(currentFolder, time, "%03ld_output.txt", millis); text) writeSettings(text, context);
}

}  // namespace vtl
