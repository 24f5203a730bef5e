// An element type that notices every breach of the callback rules, and a driver for seeded operation sequences.
#pragma once

#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/test_heap.h"
#include "vantil/containers/element_func.h"

namespace vtl::test {

/// An odd size, so that nothing that holds it stays aligned.
struct __attribute__((packed)) Tracked {
  int32_t value;
  uint8_t filler = 0;
};

inline int32_t valueAt(const void* element) { return static_cast<const Tracked*>(element)->value; }

inline std::vector<int32_t> valuesAt(const void* array, int count) {
  std::vector<int32_t> values;
  for (int i = 0; i < count; ++i) values.push_back(valueAt(static_cast<const Tracked*>(array) + i));
  return values;
}

template <class Record>
bool isZeroed(const Record& record) {
  const uint8_t zeros[sizeof record] = {};
  return std::memcmp(&record, zeros, sizeof record) == 0;
}

/// Knows the address of every prepared element. The test fails if one is prepared or destroyed twice, assigned while
/// raw, read after its end, or left over.
class TrackedTest : public HeapTest {
 protected:
  static constexpr int32_t kFresh = -7777;
  static constexpr int32_t kDestroyed = -9999;

  TrackedTest() {
    live.clear();
    calls.clear();
    statuses.clear();
  }
  ~TrackedTest() override { EXPECT_EQ(live.size(), 0u) << "elements leaked"; }

  static vtl_Status init(void* element, void* argument) {
    if (const vtl_Status status = record('i')) return status;
    EXPECT_TRUE(live.emplace(element, argument).second) << "prepared twice";
    *static_cast<Tracked*>(element) = {kFresh};
    return VTL_STATUS_OK;
  }

  static vtl_Status destroy(void* element) {
    EXPECT_EQ(live.erase(element), 1u) << "destroyed while raw";
    *static_cast<Tracked*>(element) = {kDestroyed};
    return record('d');
  }

  static vtl_Status copy(void* dst, const void* src) {
    EXPECT_TRUE(live.contains(dst)) << "assigned while raw";
    EXPECT_NE(valueAt(src), kDestroyed);
    *static_cast<Tracked*>(dst) = {valueAt(src)};
    return record('c');
  }

  static int32_t descending(const void* a, const void* b) { return valueAt(b) - valueAt(a); }

  /// The first letters of the callbacks that `action` runs.
  static std::string callsOf(const std::function<void()>& action) {
    calls.clear();
    action();
    return calls;
  }

  int32_t below(size_t limit) { return static_cast<int32_t>(random_() % limit); }

  /// Runs `step(growing)` until one fails the test. Spells of growth and decline alternate, and a quarter of the steps
  /// find the heap empty.
  void runSequence(const std::function<void(bool growing)>& step) {
    for (int i = 0; i < 4000 && !HasFailure(); ++i) {
      std::optional<Starvation> starvation;
      starved_ = below(4) == 0;
      if (starved_) starvation.emplace(env);
      step(below(10) < (i / 250 % 2 ? 2 : 8));
    }
    EXPECT_GT(refusals_, 0) << "the heap never ran out";
  }

  /// Whether a step's operation took place. Only an empty heap may stop it.
  bool happened(vtl_Status status) {
    if (status == VTL_STATUS_OK) return true;
    EXPECT_EQ(status, VTL_STATUS_OUT_OF_MEMORY);
    EXPECT_TRUE(starved_);
    ++refusals_;
    return false;
  }

  static inline std::map<const void*, void*> live;    ///< with the argument that init was given
  static inline std::map<char, vtl_Status> statuses;  ///< what each callback returns, by its first letter

 private:
  static vtl_Status record(char callback) {
    calls += callback;
    return statuses[callback];
  }

  static inline std::string calls;
  std::mt19937 random_{1};
  bool starved_ = false;
  int refusals_ = 0;
};

}  // namespace vtl::test
