// Holding a vtl_Lock for a scope.
#pragma once

#include "vantil/concurrent/lock.h"

namespace vtl {

/// Takes a lock for a short section. Sleeping on it would cost more than the section, so it tries for a while first.
vtl_Status acquire(vtl_Lock& lock);

/// Holds a lock to the end of the scope, if `status()` is OK: `ScopedLock held(lock); VTL_TRY(held.status());`
class ScopedLock {
 public:
  explicit ScopedLock(vtl_Lock& lock) : lock_(lock), status_(acquire(lock)) {}
  ~ScopedLock() {
    if (status_ == VTL_STATUS_OK) vtl_Lock_unlock(&lock_);
  }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

  vtl_Status status() const { return status_; }

  /// Runs `work` with the lock released, and returns the status of taking it again.
  template <class Work>
  vtl_Status without(const Work& work) {
    vtl_Lock_unlock(&lock_);
    work();
    return status_ = acquire(lock_);
  }

 private:
  vtl_Lock& lock_;
  vtl_Status status_;
};

}  // namespace vtl
