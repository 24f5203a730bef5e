#include "vantil/digest/hash.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <string_view>
#include <vector>

namespace vtl::test {
namespace {

/// MurmurHash3's own check: hash {}, {0}, {0, 1} and so on with falling seeds, then hash those hashes.
uint32_t verificationValue(void (*hash)(uint32_t*, const void*, int32_t), size_t lanes) {
  std::vector<uint32_t> hashes;
  for (int length = 0; length < 256; ++length) {
    std::vector<uint8_t> key(1 + length);  // from an odd address to the very end of its block
    std::iota(key.begin() + 1, key.end(), 0);
    hashes.insert(hashes.end(), lanes, 256 - length);
    hash(&hashes[length * lanes], key.data() + 1, length);
  }
  std::vector<uint32_t> result(lanes, 0);
  hash(result.data(), hashes.data(), hashes.size() * sizeof(uint32_t));
  return result[0];
}

TEST(FastHash, GivesTheVerificationValues) {
  EXPECT_EQ(verificationValue(vtl_fasthash32, 1), 0xB0F57EE3);
  EXPECT_EQ(verificationValue(vtl_fasthash128, 4), 0xB3ECE62A);
}

TEST(FastHash, SeedsEachLaneByItself) {
  // A tail of zeros leaves the lanes alone, and its length, XORed into each, undoes the difference of the seeds.
  std::array<uint32_t, 4> empty = {0x10, 0x20, 0x30, 0x40};
  std::array<uint32_t, 4> zeros = {0x19, 0x29, 0x39, 0x49};
  std::array<uint32_t, 4> uniform = {0x10, 0x10, 0x10, 0x10};
  vtl_fasthash128(empty.data(), nullptr, 0);
  vtl_fasthash128(zeros.data(), std::array<uint8_t, 9>{}.data(), 9);
  vtl_fasthash128(uniform.data(), nullptr, 0);
  EXPECT_EQ(empty, zeros);
  EXPECT_NE(empty, uniform);
}

TEST(FastHash, ReadsNothingForANegativeLength) {
  uint32_t hash = 1;
  vtl_fasthash32(&hash, nullptr, -5);
  EXPECT_EQ(hash, 0x514E28B7u);  // the published hash of nothing with seed 1
}

TEST(Crc32Table, FollowsThePolynomialAndGivesTheCheckValue) {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t remainder = i << 24;
    for (int bit = 0; bit < 8; ++bit) remainder = remainder << 1 ^ (remainder >> 31 ? 0x04C11DB7 : 0);
    EXPECT_EQ(vtl_crc32_tab[i], remainder) << i;
  }
  uint32_t crc = ~0u;
  for (const uint8_t byte : std::string_view("123456789")) crc = crc << 8 ^ vtl_crc32_tab[crc >> 24 ^ byte];
  EXPECT_EQ(crc, 0x0376E6E7u);  // CRC-32/MPEG-2
}

}  // namespace
}  // namespace vtl::test
