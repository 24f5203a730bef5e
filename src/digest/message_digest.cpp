/*
 * Feeds messages, in pieces of any length, to the digest algorithms of one table. Initialising
 * looks up the algorithm and stores its start value and functions in the object, through which
 * updates and the digest are then called. The state buffer begins with the block being filled and
 * ends with the chaining value; the counters are in the object itself. Taking a digest resets the
 * object, so the next message can follow without another initialisation.
 */
#include "vantil/digest/message_digest.h"

#include <algorithm>
#include <cstring>

#include "base/scratch.h"
#include "base/try.h"
#include "digest/byte_order.h"
#include "digest/families.h"

static_assert(sizeof(vtl_MessageDigest) == 64);

namespace vtl {
namespace {

uint64_t messageBytes(const vtl_MessageDigest& md) { return uint64_t{md.byteCountHigh} << 32 | md.byteCount; }

/// Buffering and padding, which are the same for every family. The state may lie at any address, so words enter and
/// leave it as bytes.
template <class Family>
class Operations {
 public:
  // Needs the state and the start value in place. Old bytes in the block may stay, since finishing
  // overwrites whatever lies behind the buffered ones.
  static void reset(vtl_MessageDigest* md) {
    md->byteCount = md->byteCountHigh = md->bufferedBytes = 0;
    std::memcpy(md->state + kChainOffset, md->initialValue, sizeof(Chain));
  }

  static void update(vtl_MessageDigest* md, const void* data, uint32_t length) {
    // Null data adds nothing, whatever the length says, so a digest can be taken without a last
    // piece.
    if (!data) return;
    const uint64_t total = messageBytes(*md) + length;
    md->byteCount = static_cast<uint32_t>(total);
    md->byteCountHigh = static_cast<uint32_t>(total >> 32);

    const auto* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
      // Whole blocks are compressed straight from the caller's memory, but only while nothing is
      // buffered. With blocks of 64 bytes, 10 of them buffered and 150 arriving, the passes take
      // 54 to fill the block, then 64 directly, then 32 into the buffer.
      uint32_t taken = length - length % kBlockBytes;
      if (md->bufferedBytes == 0 && taken > 0) {
        compress(*md, bytes, taken);
      } else {
        taken = std::min(length, kBlockBytes - md->bufferedBytes);
        std::memcpy(md->state + md->bufferedBytes, bytes, taken);
        // A block that is full wraps to 0 and is compressed at once, so between calls there is
        // always room for at least one more byte. Finishing relies on that for its marker.
        md->bufferedBytes = (md->bufferedBytes + taken) % kBlockBytes;
        if (md->bufferedBytes == 0) compress(*md, md->state, kBlockBytes);
      }
      bytes += taken;
      length -= taken;
    }
  }

  static void digest(vtl_MessageDigest* md, void* out, uint32_t outLength, const void* data, uint32_t length) {
    update(md, data, length);
    finish(*md);
    if (out) {
      Chain result = chainOf(*md);
      // The words become bytes in the family's order before the cut, so a short `outLength` keeps
      // the leading bytes. That is how the truncated variants get their size: the caller asks for
      // 28 bytes of SHA-224, while the chain has 32.
      for (Word& word : result) word = inByteOrder<Family::kOrder>(word);
      std::memcpy(out, result.data(), std::min<size_t>(outLength, sizeof result));
    }
    reset(md);
  }

 private:
  using Word = typename Family::Word;
  using Chain = typename Family::Chain;

  static constexpr uint32_t kBlockBytes = kBlockWords * sizeof(Word);
  static constexpr uint32_t kLengthBytes = 2 * sizeof(Word);
  // Behind the room for the schedule, so the block at the start never overlaps it: 64 for MD5, 256
  // for SHA-256, 640 for SHA-512.
  static constexpr uint32_t kChainOffset = kStateBytes<Family> - sizeof(Chain);
  static constexpr uint8_t kEndMarker = 0x80;

  static Chain chainOf(const vtl_MessageDigest& md) {
    Chain chain;
    std::memcpy(chain.data(), md.state + kChainOffset, sizeof chain);
    return chain;
  }

  // `length` must be a multiple of the block size. The chain is loaded and stored once for the
  // whole run of blocks.
  static void compress(vtl_MessageDigest& md, const uint8_t* blocks, uint32_t length) {
    Chain chain = chainOf(md);
    for (uint32_t done = 0; done < length; done += kBlockBytes) Family::compress(chain, blocks + done);
    std::memcpy(md.state + kChainOffset, chain.data(), sizeof chain);
  }

  /// Ends the message with the marker, zeros and its length in bits; in a further block if that does not fit.
  static void finish(vtl_MessageDigest& md) {
    uint8_t* block = md.state;
    block[md.bufferedBytes] = kEndMarker;
    std::fill(block + md.bufferedBytes + 1, block + kBlockBytes, 0);
    // The marker takes a byte too. With blocks of 64 bytes, 55 buffered bytes still fit, the
    // marker at 55 and the length from 56; with 56 the length needs another block, zero up to its
    // length field.
    if (md.bufferedBytes >= kBlockBytes - kLengthBytes) {
      compress(md, block, kBlockBytes);
      std::fill_n(block, kBlockBytes, 0);
    }
    // The count fills the last 8 bytes. Where the length field has 16, its upper half stays zero
    // from the fill. A message of 3 bytes stores 24.
    storeWord<Family::kOrder>(block + kBlockBytes - sizeof(uint64_t), 8 * messageBytes(md));
    compress(md, block, kBlockBytes);
  }
};

// The initial values of RFC 1321 section 3.3 and FIPS 180-4 section 5.3.
constexpr Md5::Chain kMd5Start = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
constexpr Sha1::Chain kSha1Start = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
// SHA-224 differs from SHA-256 only in this start and in how much of the result is taken.
constexpr Sha256::Chain kSha224Start = {
    0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939, 0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4,
};
constexpr Sha256::Chain kSha256Start = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};
constexpr Sha512::Chain kSha384Start = {
    0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
    0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4,
};
constexpr Sha512::Chain kSha512Start = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179,
};
constexpr Sha512::Chain kSha512To224Start = {
    0x8c3d37c819544da2, 0x73e1996689dcd4d6, 0x1dfab7ae32ff9c82, 0x679dd514582f9fcf,
    0x0f6d2b697bd44da8, 0x77e36f7304c48942, 0x3f9d85a86a1d36c8, 0x1112e6ad91d692a1,
};
constexpr Sha512::Chain kSha512To256Start = {
    0x22312194fc2bf72c, 0x9f555fa3c84c64c2, 0x2393b86b6f53b151, 0x963877195940eabd,
    0x96283ee2a88effe3, 0xbe5e1e2553863992, 0x2b0199fc2c85b8aa, 0x0eb72ddc81c52ca2,
};

// What initialising copies into the object. The pointer types are taken from its members, so the
// two cannot drift apart.
struct Algorithm {
  uint32_t stateBytes;
  const void* initialValue;
  decltype(vtl_MessageDigest::reset) reset;
  decltype(vtl_MessageDigest::update) update;
  decltype(vtl_MessageDigest::digest) digest;
};

template <class Family>
constexpr Algorithm variantOf(const typename Family::Chain& initialValue) {
  // The object keeps this pointer, so the start value must be a constant that lives as long as the
  // program.
  return {kStateBytes<Family>, initialValue.data(), Operations<Family>::reset, Operations<Family>::update,
          Operations<Family>::digest};
}

/// In the order of vtl_MessageDigestAlgorithm.
constexpr Algorithm kAlgorithms[] = {
    variantOf<Md5>(kMd5Start),
    variantOf<Sha1>(kSha1Start),
    variantOf<Sha256>(kSha224Start),
    variantOf<Sha256>(kSha256Start),
    variantOf<Sha512>(kSha384Start),
    variantOf<Sha512>(kSha512Start),
    variantOf<Sha512>(kSha512To224Start),
    variantOf<Sha512>(kSha512To256Start),
};

// Asked before each index into the table.
bool isKnown(vtl_MessageDigestAlgorithm algorithm) { return algorithm < std::size(kAlgorithms); }

}  // namespace
}  // namespace vtl

using namespace vtl;

int32_t vtl_MessageDigest_getBufferSize(vtl_MessageDigestAlgorithm algorithm) {
  // For example 80 bytes for MD5, 288 for SHA-256 and 704 for SHA-512.
  return isKnown(algorithm) ? static_cast<int32_t>(kAlgorithms[algorithm].stateBytes) : -1;
}

// Only `env` is set; the function pointers stay null until the object is initialised.
vtl_Status vtl_construct_MessageDigest(vtl_MessageDigest* md, vtl_Env* env) {
  *md = {.env = env};
  return VTL_STATUS_OK;
}

vtl_Status vtl_destruct_MessageDigest(vtl_MessageDigest* md) {
  vtl_MessageDigest_recycle(md);
  *md = {};
  return VTL_STATUS_OK;
}

vtl_Status vtl_MessageDigest_init(vtl_MessageDigest* md, void* stateBuffer, vtl_MessageDigestAlgorithm algorithm) {
  // Gives up the state of an earlier use, so the object must have been constructed before. On an
  // unknown algorithm it is left as if newly constructed.
  vtl_MessageDigest_recycle(md);
  if (!isKnown(algorithm)) return VTL_STATUS_UNSUPPORTED;
  const Algorithm& chosen = kAlgorithms[algorithm];
  // A caller's buffer needs the size that getBufferSize reports and must outlive its use here.
  md->state = stateBuffer ? static_cast<uint8_t*>(stateBuffer) : allocate<uint8_t>(md->env, chosen.stateBytes);
  if (!md->state) return VTL_STATUS_OUT_OF_MEMORY;

  std::fill_n(md->state, chosen.stateBytes, 0);
  md->callerBuffer = stateBuffer != nullptr;
  md->initialValue = chosen.initialValue;
  md->reset = chosen.reset;
  md->update = chosen.update;
  md->digest = chosen.digest;
  // Comes last, as it writes the start value into the state set up above.
  md->reset(md);
  return VTL_STATUS_OK;
}

vtl_Status vtl_MessageDigest_recycle(vtl_MessageDigest* md) {
  // A buffer from the caller stays the caller's.
  if (!md->callerBuffer) release(md->env, md->state);
  return vtl_construct_MessageDigest(md, md->env);
}

vtl_Status vtl_MessageDigest_getDigest(vtl_Env* env, void* stateBuffer, vtl_MessageDigestAlgorithm algorithm, void* out,
                                       uint32_t outLength, const void* data, uint32_t length) {
  vtl_MessageDigest md;
  vtl_construct_MessageDigest(&md, env);
  // Both failures of the initialisation come before a state is held, so there is nothing to
  // destruct.
  VTL_TRY(vtl_MessageDigest_init(&md, stateBuffer, algorithm));
  md.digest(&md, out, outLength, data, length);
  return vtl_destruct_MessageDigest(&md);
}
