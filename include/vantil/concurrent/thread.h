// Threads, and the processors that they run on. A null thread gives BAD_ARGUMENT.
#pragma once

#include "vantil/base/env.h"

typedef vtl_Status (*vtl_ThreadFunc)(void* arg);

/// It must stay at its address from start to join.
typedef struct vtl_Thread {
  vtl_Env* env;
  vtl_Status (*join)(struct vtl_Thread* thread, vtl_Status* result);  ///< set while the thread counts as running
  uint64_t handle;
  vtl_Status result;
  vtl_ThreadFunc entry;
  void* arg;
} vtl_Thread;

/// The heap bytes that a thread takes: none.
VTL_API uint32_t vtl_Thread_getBufferSize(void);

/// The calling thread's id.
VTL_API uint64_t vtl_Thread_getId(void);

/// A thread that is not running.
VTL_API vtl_Status vtl_construct_Thread(vtl_Thread* thread, vtl_Env* env);

/// Joins the thread and zeroes the object. If the join does not give OK, that is returned and the object is kept.
VTL_API vtl_Status vtl_destruct_Thread(vtl_Thread* thread);

/// Runs `entry(arg)` on a new thread. BAD_STATE if the last one has not been joined.
VTL_API vtl_Status vtl_Thread_start(vtl_Thread* thread, vtl_ThreadFunc entry, void* arg);

/// Waits for the thread to end and stores what its entry returned; without `result`, that is ORed into the status.
/// A thread that is not running gives OK and stores nothing.
VTL_API vtl_Status vtl_Thread_join2(vtl_Thread* thread, vtl_Status* result);

/// The same, with the entry's result ORed into the status.
VTL_API vtl_Status vtl_Thread_join(vtl_Thread* thread);

/// The POSIX thread behind the functions of the same names. Its start checks nothing.
VTL_API uint32_t vtl_ThreadImpl_getBufferSize(void);
VTL_API uint64_t vtl_ThreadImpl_getId(void);
VTL_API vtl_Status vtl_ThreadImpl_start(vtl_Thread* thread, vtl_ThreadFunc entry, void* arg);

/// The number of online processors, at least 1. `env` is not used.
VTL_API int32_t vtl_Syscall_getNumberOfProcessors(const vtl_Env* env);

/// Confines the calling thread to the CPUs of `mask` (bit i is CPU i). SYSTEM_FAILURE if the system refuses. `env` is
/// not used.
VTL_API vtl_Status vtl_Syscall_setThreadAffinityMask(const vtl_Env* env, uint32_t mask);
