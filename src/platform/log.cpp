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
  static const bool enabled = std::getenv("VANTIL_LOG") != nullptr;
  if (enabled) std::fprintf(stderr, "%s: %s%s", tag, text, std::string_view(text).ends_with('\n') ? "" : "\n");
#endif
}

void write(const char* tag, const char* text) {
  const LogSink sink = redirected;
  (sink ? sink : systemLog)(tag, text);
}

}  // namespace

void logMessage(const char* format, ...) {
  char text[kLongestLine];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  write(kTag, text);
}

void logTrace(TraceArea area, int point) {
  char tag[32];
  char text[16];
  std::snprintf(tag, sizeof tag, "%s%d", kTag, static_cast<int>(area));
  std::snprintf(text, sizeof text, "%d", point);
  write(tag, text);
}

void setLogSink(LogSink sink) { redirected = sink; }

}  // namespace vtl
