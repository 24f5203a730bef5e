// The status that nearly every operation returns.
#pragma once

#include <stdint.h>

/// Bit 31 marks a failure. An operation of several steps ORs their statuses, so a result can carry several bits.
typedef uint32_t vtl_Status;

#define VTL_STATUS_OK 0u
#define VTL_STATUS_CANCELLED 2u                ///< an outcome: work was refused or dropped after a shutdown
#define VTL_STATUS_TIMEOUT 4u                  ///< an outcome: a timed wait ran out
#define VTL_STATUS_FAILURE 0x80000000u         ///< general or numerical: a singular system, a zero size
#define VTL_STATUS_BAD_ARGUMENT 0x80000001u    ///< a null pointer, or a value or index out of range
#define VTL_STATUS_BAD_STATE 0x80000002u       ///< a call out of order, or an object that is not initialised
#define VTL_STATUS_OUT_OF_MEMORY 0x80000004u   ///< the heap is exhausted
#define VTL_STATUS_UNSUPPORTED 0x80000010u     ///< a format, format pair, model or mode that the operation lacks
#define VTL_STATUS_NOT_FOUND 0x80000020u       ///< no such element
#define VTL_STATUS_SYSTEM_FAILURE 0xc0000000u  ///< a system call failed, or the environment could not be set up

#define VTL_FAILED(status) (((status)&VTL_STATUS_FAILURE) != 0)
