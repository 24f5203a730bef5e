// The four families of digests. Each folds blocks of 16 words into a chaining value; the rest they have in common.
//
// The compressions are unrolled, which turns the shuffling of their working variables into mere renaming. They keep
// only the latest 16 words of the message schedule, on the stack.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace vtl {

constexpr int kBlockWords = 16;

struct Md5 {
  using Word = uint32_t;
  using Chain = std::array<Word, 4>;
  static constexpr std::endian kOrder = std::endian::little;
  static constexpr int kScheduleWords = kBlockWords;
  static void compress(Chain& chain, const uint8_t* block);
};

struct Sha1 {
  using Word = uint32_t;
  using Chain = std::array<Word, 5>;
  static constexpr std::endian kOrder = std::endian::big;
  static constexpr int kScheduleWords = 80;
  static void compress(Chain& chain, const uint8_t* block);
};

template <class WordType>
struct Sha2 {
  using Word = WordType;
  using Chain = std::array<Word, 8>;
  static constexpr std::endian kOrder = std::endian::big;
  static constexpr int kScheduleWords = sizeof(Word) == sizeof(uint32_t) ? 64 : 80;
  static void compress(Chain& chain, const uint8_t* block);
};

using Sha256 = Sha2<uint32_t>;
using Sha512 = Sha2<uint64_t>;

/// The state that a family asks for: room for its whole schedule, then the chaining value.
template <class Family>
constexpr uint32_t kStateBytes = Family::kScheduleWords * sizeof(typename Family::Word) +
                                 sizeof(typename Family::Chain);

/// Keeps a partial sum together. A step is fastest when the terms that wait for the step before are added last, and
/// compilers that are free to reorder the sum add them first.
template <class Word>
Word grouped(Word sum) {
  asm("" : "+r"(sum));
  return sum;
}

/// Bit by bit: `y` where `x` is set, else `z`.
template <class Word>
constexpr Word choose(Word x, Word y, Word z) {
  return z ^ (x & (y ^ z));
}

/// Bit by bit: what at least two of the three have.
template <class Word>
constexpr Word majority(Word x, Word y, Word z) {
  return y ^ ((x ^ y) & (y ^ z));
}

}  // namespace vtl
