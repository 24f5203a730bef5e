/*
 * Shares the items of one kernel out among the workers through ranges whose begin is claimed
 * atomically. divideAmong fills the ranges before the items run; each worker then calls
 * claimAndRunItems, which drains its own range first. After that it walks the other ranges or,
 * with stealing, keeps moving half of the fullest one into its own until nothing is left.
 */
#include "concurrent/pel_ranges.h"

#include <algorithm>

#include "base/spin_lock.h"
#include "concurrent/shared_word.h"

namespace vtl {
namespace {

/// Claims move `begin` past `end`, so it is no plain difference.
uint32_t itemsLeft(const vtl_PelRange& range) { return range.end - std::min(atomicLoad(range.begin), range.end); }

/// Moves the lower half of the fullest range into `own`, which is empty; false when every range is.
bool steal(vtl_Pel& pel, std::span<vtl_PelRange> ranges, size_t own) {
  // Owners claim without the lock, but only thefts change a range's end.
  const ScopedSpinLock held(pel.stealLock);
  for (;;) {
    vtl_PelRange* victim = nullptr;
    uint32_t most = 0;
    for (size_t step = 1; step < ranges.size(); ++step) {
      vtl_PelRange& range = ranges[(own + step) % ranges.size()];
      if (const uint32_t left = itemsLeft(range); left > most) {
        victim = &range;
        most = left;
      }
    }
    if (!victim) return false;

    uint32_t begin = victim->end - most;
    // With items 10 to 14 left, middle is 13 and the thief gets 10, 11 and 12. Taking the lower
    // half leaves the victim's end unchanged, so an owner already running with that end stays
    // right.
    const uint32_t middle = begin + (most + 1) / 2;
    if (std::atomic_ref(victim->begin).compare_exchange_strong(begin, middle)) {
      std::atomic_ref(ranges[own].begin).store(begin);
      ranges[own].end = middle;
      return true;
    }
  }
}

}  // namespace

void divideAmong(std::span<vtl_PelRange> ranges, uint32_t itemCount, bool stealing) {
  uint32_t begin = 0;
  // Without stealing, 10 items for 4 workers end at 2, 5, 7 and 10; the product is 64 bits wide so
  // that it cannot overflow. With stealing, the later ranges start out empty.
  for (size_t worker = 0; worker < ranges.size(); ++worker) {
    const auto end = stealing ? itemCount : static_cast<uint32_t>(uint64_t{itemCount} * (worker + 1) / ranges.size());
    ranges[worker].begin = begin;
    ranges[worker].end = begin = end;
  }
}

vtl_Status claimAndRunItems(vtl_Pel& pel, vtl_PelEventSlot& slot, int worker, uint32_t cpuMask, bool maskApplied) {
  const vtl_PelWorkerInfo info = {&pel, static_cast<uint32_t>(worker), slot.itemCount, slot.id};
  uint32_t applied = maskApplied;
  const auto drain = [&](uint32_t& counter, uint32_t end) {
    return atomicLoad(counter) < end ? slot.launcher(&info, slot.args, &counter, end, cpuMask, &applied)
                                     : VTL_STATUS_OK;
  };
  // Without ranges the workers share one counter. A task has 0 items, and an end of 1 lets it be
  // claimed once.
  if (!slot.ranges) return drain(slot.nextItem, std::max(slot.itemCount, 1u));

  const std::span ranges(slot.ranges, pel.active.workers);
  vtl_Status result = VTL_STATUS_OK;
  if (pel.active.stealing) {
    do {
      result |= drain(ranges[worker].begin, ranges[worker].end);
    } while (steal(pel, ranges, worker));
  } else {
    for (size_t step = 0; step < ranges.size(); ++step) {
      vtl_PelRange& range = ranges[(worker + step) % ranges.size()];
      result |= drain(range.begin, range.end);
    }
  }
  return result;
}

}  // namespace vtl
