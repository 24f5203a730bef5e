// Byte order, and copies and fills that go byte by byte.
#pragma once

#include "vantil/base/export.h"
#include "vantil/base/status.h"

/// Reverses the 2, 4 or 8 bytes at `value`, which need not be aligned. BAD_ARGUMENT for null.
VTL_API vtl_Status vtl_swapbo2(void* value);
VTL_API vtl_Status vtl_swapbo4(void* value);
VTL_API vtl_Status vtl_swapbo8(void* value);

/// Copies in ascending order of address, so a `dst` that starts inside `src` repeats the bytes before it. Always OK.
VTL_API vtl_Status vtl_8bit_memcpy(void* dst, const void* src, uint32_t size);

/// Fills `size` bytes with `value`. Always OK.
VTL_API vtl_Status vtl_8bit_memset(void* dst, uint8_t value, uint32_t size);
