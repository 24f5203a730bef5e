// MD5 (RFC 1321) and the seven hash functions of FIPS 180-4, over a message that arrives in pieces.
//
// Construct, init, then for each message any number of `update` calls and one `digest`. No lock is taken.
#pragma once

#include "vantil/base/env.h"

/// The numbers are the bytes of the standard digest and, where it is longer, of the full result.
typedef uint32_t vtl_MessageDigestAlgorithm;
enum {
  VTL_MESSAGE_DIGEST_MD5 = 0,         ///< 16
  VTL_MESSAGE_DIGEST_SHA1 = 1,        ///< 20
  VTL_MESSAGE_DIGEST_SHA224 = 2,      ///< 28 of 32
  VTL_MESSAGE_DIGEST_SHA256 = 3,      ///< 32
  VTL_MESSAGE_DIGEST_SHA384 = 4,      ///< 48 of 64
  VTL_MESSAGE_DIGEST_SHA512 = 5,      ///< 64
  VTL_MESSAGE_DIGEST_SHA512_224 = 6,  ///< 28 of 64
  VTL_MESSAGE_DIGEST_SHA512_256 = 7,  ///< 32 of 64
};

/// The three operations may be called after a successful init, and take the object itself first.
typedef struct vtl_MessageDigest {
  vtl_Env* env;
  uint8_t* state;  ///< begins with the incomplete block and ends with the chaining value
  const void* initialValue;

  /// Abandons the message.
  void (*reset)(struct vtl_MessageDigest* md);

  /// Adds bytes to the message. Null data adds none.
  void (*update)(struct vtl_MessageDigest* md, const void* data, uint32_t length);

  /// Adds the last bytes, writes the first `outLength` bytes of the full result (at most all of it) to `out` unless
  /// that is null, and resets. Nothing is cut by itself: for a standard digest, pass its length.
  void (*digest)(struct vtl_MessageDigest* md, void* out, uint32_t outLength, const void* data, uint32_t length);

  uint32_t byteCount;  ///< the low word of the message's length so far
  uint32_t bufferedBytes;
  uint32_t callerBuffer;  ///< 1 if `state` is the caller's
  uint32_t byteCountHigh;
} vtl_MessageDigest;

/// The bytes of an algorithm's state, or -1 for an unknown algorithm.
VTL_API int32_t vtl_MessageDigest_getBufferSize(vtl_MessageDigestAlgorithm algorithm);

/// An object without an algorithm. Allocates nothing.
VTL_API vtl_Status vtl_construct_MessageDigest(vtl_MessageDigest* md, vtl_Env* env);

/// Recycles the object and zeroes the record.
VTL_API vtl_Status vtl_destruct_MessageDigest(vtl_MessageDigest* md);

/// Recycles the object and starts a message. The state lives in `stateBuffer`, which needs getBufferSize bytes at any
/// address, or on the heap if that is null. UNSUPPORTED and OUT_OF_MEMORY leave the object recycled.
VTL_API vtl_Status vtl_MessageDigest_init(vtl_MessageDigest* md, void* stateBuffer,
                                          vtl_MessageDigestAlgorithm algorithm);

/// Returns to the constructed state. A caller's state buffer is left as it is.
VTL_API vtl_Status vtl_MessageDigest_recycle(vtl_MessageDigest* md);

/// The digest of a whole message in one call. If init fails, that is the status and nothing is written.
VTL_API vtl_Status vtl_MessageDigest_getDigest(vtl_Env* env, void* stateBuffer, vtl_MessageDigestAlgorithm algorithm,
                                               void* out, uint32_t outLength, const void* data, uint32_t length);
