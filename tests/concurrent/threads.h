// Steering threads in tests.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/processors.h"

namespace vtl::test {

inline void sleepMillis(int millis) { std::this_thread::sleep_for(std::chrono::milliseconds(millis)); }

inline void waitUntil(const std::function<bool()>& happened) {
  while (!happened()) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

/// Runs `work(index)` on `count` new threads and joins them.
inline void onThreads(int count, const std::function<void(int)>& work) {
  std::vector<std::jthread> threads;
  for (int index = 0; index < count; ++index) threads.emplace_back(work, index);
}

/// Holds back the threads that pass it until it is opened.
class Gate {
 public:
  void pass() {
    ++arrivals_;
    waitUntil([&] { return open_.load(); });
  }
  void awaitArrivals(int count) {
    waitUntil([&] { return arrivals_ >= count; });
  }
  void open() { open_ = true; }

  /// Opens from another thread, once the caller has had time to block.
  [[nodiscard]] std::jthread openSoon() {
    return std::jthread([this] {
      sleepMillis(20);
      open();
    });
  }

 private:
  std::atomic<int> arrivals_ = 0;
  std::atomic<bool> open_ = false;
};

/// One mask for each CPU that a thread can be pinned to, lowest first.
inline std::vector<uint32_t> usableCpus() {
  std::vector<uint32_t> cpus;
  onThreads(1, [&](int) {
    for (uint32_t cpu = 1; cpu != 0; cpu <<= 1) {
      if (setThreadAffinity(cpu)) cpus.push_back(cpu);
    }
  });
  return cpus;
}

}  // namespace vtl::test
