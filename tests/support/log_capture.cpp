/*
 * Sends log lines into a map by tag while a `LogCapture` lives, behind a mutex since worker
 * threads may log.
 */
#include "support/log_capture.h"

#include <map>
#include <mutex>

#include "platform/log.h"

namespace vtl::test {
namespace {

std::mutex mutex;
std::map<std::string, std::vector<std::string>> captured;

}  // namespace

LogCapture::LogCapture() {
  captured.clear();
  setLogSink([](const char* tag, const char* text) {
    const std::lock_guard lock(mutex);
    captured[tag].emplace_back(text);
  });
}

LogCapture::~LogCapture() { setLogSink(nullptr); }

std::vector<std::string> LogCapture::lines(const std::string& tag) const {
  const std::lock_guard lock(mutex);
  // A tag without lines gives an empty list.
  return captured[tag];
}

}  // namespace vtl::test
