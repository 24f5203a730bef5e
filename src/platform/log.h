// The debug log. On Android it is the system log; elsewhere it is standard error when the environment variable
// VANTIL_LOG is set, and silent otherwise.
#pragma once

namespace vtl {

/// Logs a message under the library's tag.
[[gnu::format(printf, 1, 2)]] void logMessage(const char* format, ...);

/// The part of the library that a trace line comes from: the digit at the end of its tag.
enum class TraceArea { kBurstApi = 1, kLink, kEngine, kSecondDenoiser, kSharpening, kPyramidBlur, kGaussian7x7 };

/// Logs a message under an area's tag.
[[gnu::format(printf, 2, 3)]] void logMessage(TraceArea area, const char* format, ...);

/// Logs the number of a point that the work has reached. The numbers are fixed: tools that read the log know them.
inline void logTrace(TraceArea area, int point) { logMessage(area, "%d", point); }

/// Sends every line to `sink` instead of the log; null restores the log. For tests.
using LogSink = void (*)(const char* tag, const char* text);
void setLogSink(LogSink sink);

}  // namespace vtl
