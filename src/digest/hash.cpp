/*
 * Offers SHA-1 in one call and MurmurHash3 in its 32-bit and 128-bit forms for 32-bit processors.
 * SHA-1 goes through the message digest with its state on the stack. Both Murmur forms share one
 * template, in which the hash is an array of lanes and a table gives each lane its constants.
 */
#include "vantil/digest/hash.h"

#include <algorithm>
#include <array>
#include <bit>

#include "digest/byte_order.h"
#include "digest/families.h"
#include "vantil/digest/message_digest.h"

namespace vtl {
namespace {

/// The constants of one 32-bit lane of MurmurHash3.
struct Lane {
  uint32_t firstFactor;
  int wordRotation;
  uint32_t secondFactor;
  int hashRotation;
  uint32_t addend;
};

constexpr std::array<Lane, 1> kLanes32 = {{{0xcc9e2d51, 15, 0x1b873593, 13, 0xe6546b64}}};
constexpr std::array<Lane, 4> kLanes128 = {{
    {0x239b961b, 15, 0xab0e9789, 19, 0x561ccd1b},
    {0xab0e9789, 16, 0x38b34ae5, 17, 0x0bcaa747},
    {0x38b34ae5, 17, 0xa1e38b93, 15, 0x96cd1c35},
    {0xa1e38b93, 18, 0x239b961b, 13, 0x32ac3b17},
}};

/// A block's word for one lane, ready to be mixed in. Zero stays zero.
uint32_t scrambled(const uint8_t* block, size_t index, const Lane& lane) {
  // Read as little-endian on every processor, so that the hash does not depend on the machine.
  const uint32_t word = loadWord<std::endian::little, uint32_t>(block, index);
  return std::rotl(word * lane.firstFactor, lane.wordRotation) * lane.secondFactor;
}

// Each shift and each odd factor can be undone, so two different words never become equal here.
uint32_t avalanche(uint32_t hash) {
  hash = (hash ^ hash >> 16) * 0x85ebca6b;
  hash = (hash ^ hash >> 13) * 0xc2b2ae35;
  return hash ^ hash >> 16;
}

/// Adds the other lanes to the first, and then that to each of them.
template <size_t kCount>
void spread(std::array<uint32_t, kCount>& hash) {
  // With a single lane neither loop runs, which is what the 32-bit form needs.
  for (size_t i = 1; i < kCount; ++i) hash[0] += hash[i];
  for (size_t i = 1; i < kCount; ++i) hash[i] += hash[0];
}

// On entry `inOut` holds the seed, one word per lane, and it is overwritten with the hash. A
// negative length counts as zero, which leaves just the seed and the final mixing.
template <size_t kCount>
void murmur(const std::array<Lane, kCount>& lanes, uint32_t* inOut, const void* data, int32_t signedLength) {
  constexpr size_t kBlockBytes = kCount * sizeof(uint32_t);
  const uint32_t length = std::max(signedLength, 0);
  std::array<uint32_t, kCount> hash;
  std::copy_n(inOut, kCount, hash.begin());

  const auto* block = static_cast<const uint8_t*>(data);
  for (size_t left = length / kBlockBytes; left > 0; --left, block += kBlockBytes) {
    for (size_t i = 0; i < kCount; ++i) {
      // The last lane's neighbour is lane 0, already updated for this block, so the order of the
      // lanes is part of the result.
      const uint32_t neighbour = kCount > 1 ? hash[(i + 1) % kCount] : 0;
      const uint32_t mixed = std::rotl(hash[i] ^ scrambled(block, i, lanes[i]), lanes[i].hashRotation);
      hash[i] = (mixed + neighbour) * 5 + lanes[i].addend;
    }
  }

  // Lanes that the tail does not reach scramble zeros to zero and take in only the length. With
  // four lanes, 21 bytes make one block and a tail of 5: lane 0 gets four bytes, lane 1 gets one,
  // lanes 2 and 3 none.
  uint8_t tail[kBlockBytes] = {};
  std::copy_n(block, length % kBlockBytes, tail);
  for (size_t i = 0; i < kCount; ++i) hash[i] ^= scrambled(tail, i, lanes[i]) ^ length;
  spread(hash);
  for (uint32_t& word : hash) word = avalanche(word);
  spread(hash);
  std::copy(hash.begin(), hash.end(), inOut);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_hash(void* out, const void* data, uint32_t length) {
  // For SHA-1 this is 80 * 4 + 5 * 4 = 340 bytes, so the digest allocates no state. `out` receives
  // 20 bytes.
  uint8_t state[kStateBytes<Sha1>];
  return vtl_MessageDigest_getDigest(nullptr, state, VTL_MESSAGE_DIGEST_SHA1, out, sizeof(Sha1::Chain), data, length);
}

void vtl_fasthash32(uint32_t* inOut, const void* data, int32_t length) { murmur(kLanes32, inOut, data, length); }

void vtl_fasthash128(uint32_t inOut[4], const void* data, int32_t length) { murmur(kLanes128, inOut, data, length); }
