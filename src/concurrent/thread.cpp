#include "vantil/concurrent/thread.h"

#include <pthread.h>

#include "base/try.h"
#include "concurrent/posix.h"
#include "platform/processors.h"

namespace vtl {
namespace {

void* runEntry(void* self) {
  auto& thread = *static_cast<vtl_Thread*>(self);
  thread.result = thread.entry(thread.arg);
  return nullptr;
}

vtl_Status joinThread(vtl_Thread* thread, vtl_Status* result) {
  const vtl_Status status = systemStatus(pthread_join(static_cast<pthread_t>(thread->handle), nullptr));
  if (status == VTL_STATUS_OK) {
    thread->handle = 0;
    thread->join = nullptr;
  }
  if (!result) return status | thread->result;
  *result = thread->result;
  return status;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

uint32_t vtl_ThreadImpl_getBufferSize() { return 0; }
uint64_t vtl_ThreadImpl_getId() { return static_cast<uint64_t>(pthread_self()); }

vtl_Status vtl_ThreadImpl_start(vtl_Thread* thread, vtl_ThreadFunc entry, void* arg) {
  thread->entry = entry;
  thread->arg = arg;
  thread->result = VTL_STATUS_OK;
  pthread_t handle;
  VTL_TRY(systemStatus(pthread_create(&handle, nullptr, runEntry, thread)));
  thread->handle = static_cast<uint64_t>(handle);
  thread->join = joinThread;
  return VTL_STATUS_OK;
}

uint32_t vtl_Thread_getBufferSize() { return vtl_ThreadImpl_getBufferSize(); }
uint64_t vtl_Thread_getId() { return vtl_ThreadImpl_getId(); }

vtl_Status vtl_construct_Thread(vtl_Thread* thread, vtl_Env* env) {
  if (!thread) return VTL_STATUS_BAD_ARGUMENT;
  *thread = {env};
  return VTL_STATUS_OK;
}

vtl_Status vtl_destruct_Thread(vtl_Thread* thread) {
  VTL_TRY(vtl_Thread_join(thread));
  *thread = {};
  return VTL_STATUS_OK;
}

vtl_Status vtl_Thread_start(vtl_Thread* thread, vtl_ThreadFunc entry, void* arg) {
  if (!thread || !entry) return VTL_STATUS_BAD_ARGUMENT;
  return thread->join ? VTL_STATUS_BAD_STATE : vtl_ThreadImpl_start(thread, entry, arg);
}

vtl_Status vtl_Thread_join2(vtl_Thread* thread, vtl_Status* result) {
  if (!thread) return VTL_STATUS_BAD_ARGUMENT;
  return thread->join ? thread->join(thread, result) : VTL_STATUS_OK;
}

vtl_Status vtl_Thread_join(vtl_Thread* thread) { return vtl_Thread_join2(thread, nullptr); }

int32_t vtl_Syscall_getNumberOfProcessors(const vtl_Env*) { return onlineProcessors(); }

vtl_Status vtl_Syscall_setThreadAffinityMask(const vtl_Env*, uint32_t mask) {
  return setThreadAffinity(mask) ? VTL_STATUS_OK : VTL_STATUS_SYSTEM_FAILURE;
}
