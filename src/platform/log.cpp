/*
 * Formats each message into a buffer on the stack and passes it with its tag to the redirected
 * sink, or to the system log if there is none. Both logMessage forms meet in `write`; an area adds
 * its number to the tag, so kEngine ends in 3.
 */
#include "platform/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace vtl {
namespace {

constexpr char kTag[] = "vantil_tervane_";
constexpr int kLongestLine = 4096;  // what the Android log carries

std::atomic<LogSink> redirected = nullptr;

void systemLog(const char* tag, const char* text) {
#ifdef __ANDROID__
  __android_log_print(ANDROID_LOG_DEBUG, tag, "%s", text);
#else
  // Read once, at the first line logged here; later changes to the variable have no effect.
  static const bool enabled = std::getenv("VANTIL_LOG") != nullptr;
  if (enabled) std::fprintf(stderr, "%s: %s%s", tag, text, std::string_view(text).ends_with('\n') ? "" : "\n");
#endif
}

[[gnu::format(printf, 2, 0)]] void write(const char* tag, const char* format, va_list args) {
  char text[kLongestLine];
  // Longer messages are cut to 4095 characters and the terminator.
  std::vsnprintf(text, sizeof text, format, args);
  // Loaded once, so the test and the call see the same sink even if setLogSink runs in between.
  const LogSink sink = redirected;
  (sink ? sink : systemLog)(tag, text);
}

}  // namespace

void logMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  write(kTag, format, args);
  va_end(args);
}

void logMessage(TraceArea area, const char* format, ...) {
  char tag[32];
  std::snprintf(tag, sizeof tag, "%s%d", kTag, static_cast<int>(area));
  va_list args;
  va_start(args, format);
  write(tag, format, args);
  va_end(args);
}

void setLogSink(LogSink sink) { redirected = sink; }

}  // namespace vtl
