// The inside of a running kernel queue: its event slots, its ready list and the loop in which threads work.
#pragma once

#include <span>

#include "concurrent/scoped_lock.h"
#include "concurrent/thread_pin.h"
#include "concurrent/waiting.h"
#include "vantil/concurrent/pel.h"

namespace vtl {

/// One thread's visit to a queue. It holds the queue's lock, except while it runs a kernel or sleeps.
class PelScheduler {
 public:
  using Slot = vtl_PelEventSlot;
  using Events = std::span<const vtl_PelEvent>;

  /// Frees every slot, link and range of a queue whose threads have not started.
  static void reset(vtl_Pel& pel);

  /// Nothing else may be called unless `status()` is OK.
  explicit PelScheduler(vtl_Pel& pel) : pel_(pel), held_(pel.lock) {}
  vtl_Status status() const { return held_.status(); }

  /// The life of a worker thread, which ends with `stop`.
  vtl_Status work();
  void stop();

  /// `itemCount` is 0 for a task. Each wait for room is limited to `millis`.
  vtl_Status enqueue(vtl_PelKernelLauncher launcher, void* args, uint32_t itemCount, Events dependencies,
                     int32_t millis, vtl_PelEvent* event);

  /// Waits, helping if this thread may. TIMEOUT when nothing has happened for `millis`.
  vtl_Status waitFor(Events events, int32_t millis);
  vtl_Status waitForAll(int32_t millis);

  /// Whether this thread is a caller that helps, and so may have been moved to other CPUs.
  bool isConfinedCaller() const;

  vtl_Status retain(vtl_PelEvent event);
  vtl_Status release(vtl_PelEvent event);
  vtl_Status readResult(vtl_PelEvent event, uint32_t& result) const;

 private:
  Slot& slotOf(vtl_PelEvent event) const { return pel_.slots[event % VTL_PEL_EVENT_SLOTS]; }
  bool isUnfinished(vtl_PelEvent event) const;
  bool isReferenced(vtl_PelEvent event) const;
  Slot& takeSlot();
  void freeSlot(Slot& slot);
  void addDependent(Slot& slot, Slot& dependent);

  void makeReady(Slot& slot);
  Slot* firstReadyFor(int worker) const;
  void takeOffReadyList(Slot& slot);
  void divideItems(Slot& slot);
  vtl_Status run(Slot& slot, int worker);
  void complete(Slot& slot);

  int callerIndex() const;
  void wakeWaiters();
  vtl_Status sleep(vtl_Condition& condition, const uint32_t& signals, int32_t millis,
                   uint64_t watchNanos = kWatchNanos);
  template <class Done, class WantsHelp>
  vtl_Status helpUntil(const Done& done, const WantsHelp& wantsHelp, int32_t millis);

  vtl_Pel& pel_;
  ScopedLock held_;
  ThreadPin pin_;
};

}  // namespace vtl
