// The compression of MD5, RFC 1321 section 3.4.
#include "digest/byte_order.h"
#include "digest/families.h"

namespace vtl {
namespace {

constexpr int kSteps = 64;
constexpr int kStepsPerRound = 16;

/// Entry i is 2^32 |sin(i + 1)|, rounded down.
constexpr uint32_t kSines[kSteps] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

struct Round {
  int firstWord;  ///< step i takes word (firstWord + i * wordStride) mod 16
  int wordStride;
  int rotations[4];
};

constexpr Round kRounds[] = {
    {0, 1, {7, 12, 17, 22}},
    {1, 5, {5, 9, 14, 20}},
    {5, 3, {4, 11, 16, 23}},
    {0, 7, {6, 10, 15, 21}},
};

/// The functions F, G, H and I, arranged so that little has to wait for `b`, the newest of the three.
constexpr uint32_t mix(int round, uint32_t b, uint32_t c, uint32_t d) {
  switch (round) {
    case 0: return choose(b, c, d);
    case 1: return (c & ~d) + (b & d);
    case 2: return b ^ (c ^ d);
    default: return c ^ (b | ~d);
  }
}

}  // namespace

void Md5::compress(Chain& chain, const uint8_t* block) {
  auto [a, b, c, d] = chain;
#pragma GCC unroll 64
  for (int step = 0; step < kSteps; ++step) {
    const Round& round = kRounds[step / kStepsPerRound];
    const Word word = loadWord<kOrder, Word>(block, (round.firstWord + step * round.wordStride) % kBlockWords);
    const Word sum = grouped(a + word + kSines[step]) + mix(step / kStepsPerRound, b, c, d);
    a = d, d = c, c = b;
    b += std::rotl(sum, round.rotations[step % 4]);
  }
  chain = {chain[0] + a, chain[1] + b, chain[2] + c, chain[3] + d};
}

}  // namespace vtl
