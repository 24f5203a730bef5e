// Hashes of a whole byte string in one call. They use no heap, and the bytes may lie at any address.
#pragma once

#include "vantil/base/export.h"
#include "vantil/base/status.h"

/// Writes the 20 bytes of the SHA-1 digest to `out`. Always OK.
VTL_API vtl_Status vtl_hash(void* out, const void* data, uint32_t length);

/// MurmurHash3_x86_32: `*inOut` is the seed and becomes the hash. A negative length counts as 0.
VTL_API void vtl_fasthash32(uint32_t* inOut, const void* data, int32_t length);

/// MurmurHash3_x86_128, likewise, with a seed for each of its four lanes. Four equal seeds give the usual hash.
VTL_API void vtl_fasthash128(uint32_t inOut[4], const void* data, int32_t length);

/// The table of the CRC-32 polynomial 0x04C11DB7, most significant bit first (not reflected).
VTL_API const uint32_t vtl_crc32_tab[256];
