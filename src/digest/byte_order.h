// Words of 32 or 64 bits in a byte string, at any address.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace vtl {

/// Converts between the processor's byte order and `kOrder`, in either direction.
template <std::endian kOrder, class Word>
constexpr Word inByteOrder(Word word) {
  if constexpr (kOrder == std::endian::native) {
    return word;
  } else if constexpr (sizeof(Word) == sizeof(uint32_t)) {
    return __builtin_bswap32(word);
  } else {
    return __builtin_bswap64(word);
  }
}

/// Word number `index` of the string.
template <std::endian kOrder, class Word>
Word loadWord(const uint8_t* bytes, size_t index = 0) {
  Word word;
  std::memcpy(&word, bytes + index * sizeof word, sizeof word);
  return inByteOrder<kOrder>(word);
}

template <std::endian kOrder, class Word>
void storeWord(uint8_t* bytes, Word word) {
  word = inByteOrder<kOrder>(word);
  std::memcpy(bytes, &word, sizeof word);
}

}  // namespace vtl
