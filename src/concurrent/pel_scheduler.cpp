/*
 * Keeps the pool's events and ready list under one lock, which is given up while kernel bodies
 * run, threads are pinned or a thread watches for a signal. enqueue takes a slot and links it to
 * its unfinished dependencies; once none is pending, makeReady puts it on the ready list. Pool
 * threads in work and waiting callers in helpUntil pass ready slots to run, and the last one to
 * leave a slot completes it, which readies its dependents. Signal counters, raised with each
 * wake-up, let threads watch for changes without the lock.
 */
#include "concurrent/pel_scheduler.h"

#include <algorithm>
#include <utility>

#include "base/try.h"
#include "concurrent/pel_ranges.h"
#include "concurrent/shared_word.h"
#include "concurrent/waiting.h"

namespace vtl {
namespace {

/// The life of an event, in order.
enum Stage : uint16_t {
  kBlocked,  // waits for its dependencies
  kReady,    // on the ready list
  kRunning,  // still on the list, so that more workers can join
  kTaken,    // off the list: every item has been claimed
  kFinished,
  // Comes after kFinished, so that a wait on a freed slot ends at once.
  kFree,
};

constexpr uint16_t kNoLink = UINT16_MAX;
constexpr int kNoWorker = -1;

// How long a worker watches for the next kernel before it sleeps: long enough to span the short serial step, or the
// round on the worker pool, that usually comes between two kernels.
constexpr uint64_t kNextKernelNanos = 500'000;

/// The CPUs for a worker while it runs a slot; 0 leaves it where it is.
uint32_t cpuMaskFor(const vtl_Pel& pel, int worker, bool isTask) {
  const vtl_PelParams& params = pel.active;
  if (isTask) return params.pinWorkers || params.cpuMask ? params.cpuMask : kAllCpus;
  return params.pinWorkers ? 1u << pel.cpuList[worker] : params.cpuMask;
}

}  // namespace

void PelScheduler::reset(vtl_Pel& pel) {
  for (uint32_t i = 0; i < VTL_PEL_EVENT_SLOTS; ++i) pel.slots[i] = {.stage = kFree};
  pel.freeSlotCount = VTL_PEL_EVENT_SLOTS;
  pel.nextHandle = 0;

  for (uint16_t i = 0; i < VTL_PEL_DEPENDENCY_LINKS; ++i) pel.links[i].next = i + 1;
  pel.firstFreeLink = 0;
  pel.freeLinkCount = VTL_PEL_DEPENDENCY_LINKS;

  pel.freeGroupCount = VTL_PEL_RANGES / pel.active.workers;
  // A group holds one range for each worker and is known by its first: with 4 workers 0, 4, 8 and
  // so on.
  for (int i = 0; i < pel.freeGroupCount; ++i) pel.freeGroups[i] = static_cast<uint8_t>(i * pel.active.workers);

  pel.readyHead = pel.readyTail = nullptr;
  pel.enqueuedCount = pel.finishedCount = 0;
  // Number 0 is kept for a participating caller; pool threads take the next ones as they start.
  pel.nextWorker = pel.active.callerParticipates ? 1 : 0;
  std::fill_n(pel.threadIds, VTL_PEL_MAX_WORKERS, 0);
}

// Events

bool PelScheduler::isUnfinished(vtl_PelEvent event) const {
  // Slots are reused, so a handle counts only while the slot still carries its id; an outdated one
  // is taken as finished.
  return slotOf(event).id == event && slotOf(event).stage < kFinished;
}

bool PelScheduler::isReferenced(vtl_PelEvent event) const {
  return slotOf(event).id == event && slotOf(event).refCount > 0;
}

// The caller must make sure that a slot is free, or the search would not end.
PelScheduler::Slot& PelScheduler::takeSlot() {
  while (slotOf(pel_.nextHandle).stage != kFree) ++pel_.nextHandle;
  const vtl_PelEvent handle = pel_.nextHandle++;
  --pel_.freeSlotCount;
  return slotOf(handle) = {.id = handle, .stage = kBlocked, .firstDependent = kNoLink, .lastDependent = kNoLink};
}

void PelScheduler::freeSlot(Slot& slot) {
  slot.stage = kFree;
  ++pel_.freeSlotCount;
}

void PelScheduler::addDependent(Slot& slot, Slot& dependent) {
  const auto index = static_cast<uint16_t>(&dependent - pel_.slots);
  const bool first = slot.lastDependent == kNoLink;
  // All links to one dependent are made in a row under the lock, so a repeated event finds it as
  // the last entry. Skipping it keeps pending equal to the number of links that complete will
  // count down.
  if (&slot == &dependent || (!first && pel_.links[slot.lastDependent].slot == index)) return;

  const uint16_t link = pel_.firstFreeLink;
  pel_.firstFreeLink = pel_.links[link].next;
  --pel_.freeLinkCount;
  pel_.links[link] = {kNoLink, index};
  (first ? slot.firstDependent : pel_.links[slot.lastDependent].next) = link;
  slot.lastDependent = link;
  ++dependent.pending;
}

vtl_Status PelScheduler::enqueue(vtl_PelKernelLauncher launcher, void* args, uint32_t itemCount, Events dependencies,
                                 int32_t millis, vtl_PelEvent* event) {
  const auto unfinished = [&](vtl_PelEvent dependency) { return isUnfinished(dependency); };
  const auto hasRoom = [&] {
    return pel_.freeSlotCount > 0 &&
           pel_.freeLinkCount >= std::count_if(dependencies.begin(), dependencies.end(), unfinished);
  };
  const auto always = [] { return true; };
  // The lock is given up while helping, so dependencies may finish in the meantime. The room
  // needed is therefore worked out anew each time, and the loop below tests them again.
  VTL_TRY(helpUntil(hasRoom, always, millis));
  // helpUntil also returns OK when the pool stops.
  if (!pel_.initialised) return VTL_STATUS_CANCELLED;

  Slot& slot = takeSlot();
  slot.launcher = launcher;
  slot.args = args;
  slot.itemCount = itemCount;
  for (const vtl_PelEvent dependency : dependencies) {
    if (unfinished(dependency)) addDependent(slotOf(dependency), slot);
  }
  ++pel_.enqueuedCount;
  // Without an event nobody holds a reference, and the slot is freed as soon as it completes.
  if (event) {
    *event = slot.id;
    slot.refCount = 1;
  }
  if (slot.pending == 0) makeReady(slot);
  return VTL_STATUS_OK;
}

void PelScheduler::complete(Slot& slot) {
  for (uint16_t link = slot.firstDependent; link != kNoLink;) {
    Slot& dependent = pel_.slots[pel_.links[link].slot];
    // A failure passes to the dependents, which run then marks as cancelled without calling their
    // bodies.
    dependent.result |= slot.result;
    if (--dependent.pending == 0) makeReady(dependent);

    // Moves the link to the free list. If 7 is followed by 9 and the free list starts at 4, link 7
    // now leads to 4, the free list starts at 7 and the loop goes on at 9.
    const uint16_t next = std::exchange(pel_.links[link].next, pel_.firstFreeLink);
    pel_.firstFreeLink = std::exchange(link, next);
    ++pel_.freeLinkCount;
  }
  if (slot.ranges) pel_.freeGroups[pel_.freeGroupCount++] = static_cast<uint8_t>(slot.ranges - pel_.ranges);
  slot.stage = kFinished;
  ++pel_.finishedCount;
  if (slot.refCount == 0) freeSlot(slot);
  wakeWaiters();
}

vtl_Status PelScheduler::retain(vtl_PelEvent event) {
  if (!isReferenced(event)) return VTL_STATUS_BAD_STATE;
  ++slotOf(event).refCount;
  return VTL_STATUS_OK;
}

vtl_Status PelScheduler::release(vtl_PelEvent event) {
  if (!isReferenced(event)) return VTL_STATUS_BAD_STATE;
  Slot& slot = slotOf(event);
  if (--slot.refCount == 0 && slot.stage == kFinished) {
    freeSlot(slot);
    wakeWaiters();
  }
  return VTL_STATUS_OK;
}

vtl_Status PelScheduler::readResult(vtl_PelEvent event, uint32_t& result) const {
  const Slot& slot = slotOf(event);
  if (slot.stage == kFree) return VTL_STATUS_BAD_STATE;
  result = slot.stage == kFinished ? slot.result : uint32_t{VTL_PEL_EVENT_UNFINISHED};
  return VTL_STATUS_OK;
}

// The ready list

void PelScheduler::makeReady(Slot& slot) {
  slot.stage = kReady;
  (pel_.readyTail ? pel_.readyTail->nextReady : pel_.readyHead) = &slot;
  pel_.readyTail = &slot;

  ++std::atomic_ref(pel_.schedulerSignals);
  // A task has 0 items but still needs one worker.
  wakeSome(pel_.schedulerCondition, std::max(static_cast<int>(slot.itemCount), 1), pel_.active.workers);
  wakeWaiters();
}

/// A body that waits must not enter its own kernel again: the two items would share that worker's range and scratch.
PelScheduler::Slot* PelScheduler::firstReadyFor(int worker) const {
  Slot* slot = pel_.readyHead;
  while (slot && (slot->runners >> worker & 1)) slot = slot->nextReady;
  return slot;
}

void PelScheduler::takeOffReadyList(Slot& slot) {
  Slot* previous = nullptr;
  // The slot must be on the list, or the walk would run off its end.
  for (Slot* other = pel_.readyHead; other != &slot; other = other->nextReady) previous = other;
  (previous ? previous->nextReady : pel_.readyHead) = slot.nextReady;
  if (pel_.readyTail == &slot) pel_.readyTail = previous;
  slot.stage = kTaken;
}

/// Nested waits can use up the groups of ranges. The workers then share one counter, which is only slower.
void PelScheduler::divideItems(Slot& slot) {
  slot.stage = kRunning;
  if (pel_.freeGroupCount == 0) return;
  slot.ranges = &pel_.ranges[pel_.freeGroups[--pel_.freeGroupCount]];
  divideAmong(std::span(slot.ranges, pel_.active.workers), slot.itemCount, pel_.active.stealing);
}

vtl_Status PelScheduler::run(Slot& slot, int worker) {
  const bool isTask = slot.itemCount == 0;
  // A task leaves the list at once, so only one thread runs it; a kernel stays there for others to
  // join.
  if (slot.stage == kReady) isTask ? takeOffReadyList(slot) : divideItems(slot);

  vtl_Status result = VTL_STATUS_CANCELLED;
  if (slot.result == VTL_STATUS_OK) {
    // The bit keeps the slot from being completed and reused while the lock is given up.
    slot.runners |= 1u << worker;
    VTL_TRY(held_.without([&] {
      const uint32_t cpuMask = cpuMaskFor(pel_, worker, isTask);
      result = claimAndRunItems(pel_, slot, worker, cpuMask, pin_.apply(cpuMask));
    }));
    slot.runners &= ~(1u << worker);
  }
  slot.result |= result;
  // Nothing is left to claim, or the kernel is cancelled, so nobody else should join. Workers
  // still busy with it complete it later.
  if (slot.stage == kRunning) takeOffReadyList(slot);
  if (slot.runners == 0) complete(slot);
  return VTL_STATUS_OK;
}

// Working and waiting

void PelScheduler::wakeWaiters() {
  ++std::atomic_ref(pel_.eventSignals);
  vtl_Condition_signalAll(&pel_.eventCondition);
}

vtl_Status PelScheduler::sleep(vtl_Condition& condition, const uint32_t& signals, int32_t millis, uint64_t watchNanos) {
  // seen is read while the lock is held. A signal that comes during the watch changes the counter,
  // so the test after it returns instead of sleeping through the signal.
  const auto signalled = [&signals, seen = atomicLoad(signals)] { return atomicLoad(signals) != seen; };
  VTL_TRY(held_.without([&] { watchBriefly(signalled, watchNanos); }));
  return signalled() ? VTL_STATUS_OK : awaitSignal(condition, millis);
}

vtl_Status PelScheduler::work() {
  const int worker = pel_.nextWorker++;
  pel_.threadIds[worker] = vtl_Thread_getId();
  VTL_TRY(held_.without([&] { pin_.apply(cpuMaskFor(pel_, worker, false)); }));
  while (pel_.initialised) {
    Slot* slot = pel_.readyHead;
    VTL_TRY(slot ? run(*slot, worker)
                 : sleep(pel_.schedulerCondition, pel_.schedulerSignals, kForever, kNextKernelNanos));
  }
  return VTL_STATUS_OK;
}

void PelScheduler::stop() {
  std::atomic_ref(pel_.initialised).store(0);
  // Raised as well, since a thread may be watching the counter and not yet be waiting on the
  // condition.
  ++std::atomic_ref(pel_.schedulerSignals);
  vtl_Condition_signalAll(&pel_.schedulerCondition);
  wakeWaiters();
}

int PelScheduler::callerIndex() const {
  const uint64_t* end = pel_.threadIds + pel_.nextWorker;
  const uint64_t* found = std::find<const uint64_t*>(pel_.threadIds, end, vtl_Thread_getId());
  // A pool thread that waits inside a body helps under its own number. Outside threads share
  // number 0, and firstReadyFor keeps two of them out of the same kernel.
  if (found != end) return static_cast<int>(found - pel_.threadIds);
  return pel_.active.callerParticipates ? 0 : kNoWorker;
}

bool PelScheduler::isConfinedCaller() const {
  const vtl_PelParams& params = pel_.active;
  return params.callerParticipates && (params.pinWorkers || params.cpuMask) && callerIndex() == 0;
}

template <class Done, class WantsHelp>
vtl_Status PelScheduler::helpUntil(const Done& done, const WantsHelp& wantsHelp, int32_t millis) {
  while (pel_.initialised && !done()) {
    const int worker = callerIndex();
    Slot* slot = worker != kNoWorker && wantsHelp() ? firstReadyFor(worker) : nullptr;
    // millis limits each sleep, not the whole wait.
    VTL_TRY(slot ? run(*slot, worker) : sleep(pel_.eventCondition, pel_.eventSignals, millis));
  }
  return VTL_STATUS_OK;
}

vtl_Status PelScheduler::waitFor(Events events, int32_t millis) {
  // Each list loses its front as events get far enough, so that a long list is walked only once.
  const auto allReached = [&](Stage stage, Events& rest) {
    while (!rest.empty() && slotOf(rest.front()).stage >= stage) rest = rest.subspan(1);
    return rest.empty();
  };
  Events unfinished = events;
  Events untaken = events;
  // Once all awaited events are taken, helping would only start other work and delay the return,
  // so the caller sleeps instead.
  return helpUntil([&] { return allReached(kFinished, unfinished); }, [&] { return !allReached(kTaken, untaken); },
                   millis);
}

vtl_Status PelScheduler::waitForAll(int32_t millis) {
  // A kernel body cannot wait this way, because its own kernel still counts as unfinished.
  return helpUntil([&] { return pel_.finishedCount == pel_.enqueuedCount; }, [] { return true; }, millis);
}

}  // namespace vtl
