// The compression of SHA-1, FIPS 180-4 section 6.1.
#include "digest/byte_order.h"
#include "digest/families.h"

namespace vtl {
namespace {

constexpr int kStepsPerRound = 20;

/// 2^30 times the square roots of 2, 3, 5 and 10.
constexpr uint32_t kRoundConstants[] = {0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xca62c1d6};

// Rounds 1 and 3 share the exclusive or and differ only in their constant.
constexpr uint32_t mix(int round, uint32_t b, uint32_t c, uint32_t d) {
  switch (round) {
    case 0: return choose(b, c, d);
    case 2: return majority(b, c, d);
    default: return b ^ c ^ d;
  }
}

}  // namespace

void Sha1::compress(Chain& chain, const uint8_t* block) {
  Word schedule[kBlockWords];
  const auto w = [&](int t) -> Word& { return schedule[t % kBlockWords]; };

  auto [a, b, c, d, e] = chain;
#pragma GCC unroll 80
  for (int t = 0; t < kScheduleWords; ++t) {
    // Word t - 16 shares its slot with word t and is read before it is replaced. Step 16 reads
    // slots 13, 8, 2 and 0, then writes slot 0.
    w(t) =
        t < kBlockWords ? loadWord<kOrder, Word>(block, t) : std::rotl(w(t - 3) ^ w(t - 8) ^ w(t - 14) ^ w(t - 16), 1);
    const int round = t / kStepsPerRound;
    const Word sum = grouped(e + w(t) + kRoundConstants[round] + mix(round, b, c, d)) + std::rotl(a, 5);
    // Each variable is passed on before it is overwritten, so `e` must go first and `a` last.
    e = d, d = c, c = std::rotl(b, 30), b = a, a = sum;
  }
  chain = {chain[0] + a, chain[1] + b, chain[2] + c, chain[3] + d, chain[4] + e};
}

}  // namespace vtl
