// Every operation against plain arithmetic, at each lane count that has a form of its own.
#include "base/simd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/fixed_point.h"
#include "base/tabulate.h"

namespace vtl::test {
namespace {

/// Random lanes, many of them at the ends of the range. -32768 is left out: some operations exclude it.
template <class T, int N>
simd::Vec<T, N> randomVector(std::mt19937& random) {
  using Limits = std::numeric_limits<T>;
  // Adds 1 for signed types, so int16_t starts at -32767, and 0 for unsigned ones.
  const T lowest = Limits::min() + Limits::is_signed;
  simd::Vec<T, N> v;
  for (int i = 0; i < N; ++i) {
    const T any = std::max(static_cast<T>(random()), lowest);
    // Listing the unrestricted value twice gives it a third of the lanes; the limits, zero and a
    // small value share the rest.
    const T choices[] = {lowest, Limits::max(), 0, static_cast<T>(any % 512), any, any};
    v[i] = choices[random() % std::size(choices)];
  }
  return v;
}

/// Checks lane i of `vectorForm(a, b)` against `formula(a[i], b[i])` in 64 bits.
template <class T, class VectorForm, class Formula>
void expectLanes(const char* name, VectorForm vectorForm, Formula formula) {
  // The lane count is deduced from the tag, so one lambda serves all widths. A failed ASSERT
  // leaves just this call, and the other widths still run.
  const auto check = [&]<int N>(simd::Lanes<N>) {
    // Seeding with the lane count makes a failure repeat with the same operands.
    std::mt19937 random(N);
    for (int round = 0; round < 200; ++round) {
      const auto a = randomVector<T, N>(random);
      const auto b = randomVector<T, N>(random);
      const auto result = vectorForm(a, b);
      for (int i = 0; i < N; ++i) {
        const int64_t actual = result[i], x = a[i], y = b[i];
        // The braces reject a formula whose type could lose value on the way to int64_t.
        ASSERT_EQ(actual, int64_t{formula(x, y)}) << name << " of " << x << " and " << y << " in " << N << " lanes";
      }
    }
  };
  check(simd::Lanes<1>{});
  check(simd::Lanes<simd::kFull<T> / 2>{});
  check(simd::kFull<T>);
}

// Both expressions use the names a and b: vectors in the first, 64-bit integers of one lane in the
// second. The first lambda is generic because the vector type changes with the lane count, and its
// text becomes the name in the failure message.
#define EXPECT_LANES(T, vectorForm, formula)                                   \
  expectLanes<T>(                                                              \
      #vectorForm, [](auto a, [[maybe_unused]] auto b) { return vectorForm; }, \
      [](int64_t a, [[maybe_unused]] int64_t b) { return formula; })

template <class T>
void expectUnsignedArithmetic() {
  EXPECT_LANES(T, simd::absDiff(a, b), std::abs(a - b));
  EXPECT_LANES(T, simd::addSaturated(a, b), saturate<T>(a + b));
  EXPECT_LANES(T, simd::subSaturated(a, b), saturate<T>(a - b));
}

TEST(Simd, Arithmetic) {
  expectUnsignedArithmetic<uint8_t>();
  expectUnsignedArithmetic<uint16_t>();
  EXPECT_LANES(int16_t, simd::addSaturated(a, b), saturate<int16_t>(a + b));
  // Halving the operands keeps their difference within int16_t: 16383 - (-16384) is 32767.
  EXPECT_LANES(int16_t, simd::absDiff(a >> 1, b >> 1), std::abs((a >> 1) - (b >> 1)));
  EXPECT_LANES(int16_t, simd::mulHigh(a, b), a * b >> 16);
  EXPECT_LANES(uint16_t, simd::mulHigh(a, b), a * b >> 16);
  // This shows why -32768 is left out: its square would round to 32768, which int16_t cannot hold.
  EXPECT_LANES(int16_t, simd::mulRoundQ15(a, b), (a * b + 16384) >> 15);
  EXPECT_LANES(int16_t, simd::mulQ15(a & 0x7FFF, b & 0x7FFF), (a & 0x7FFF) * (b & 0x7FFF) >> 15);
  // 1023 becomes 32736, while 1024 would become 32768 and is held at 32767.
  EXPECT_LANES(int16_t, simd::shiftLeftSaturated<5>(a), saturate<int16_t>(a * 32));
  EXPECT_LANES(uint16_t, simd::sumPairs(simd::reinterpret<uint8_t>(a)), a % 256 + a / 256);
  EXPECT_LANES(uint32_t, simd::sumPairs(simd::reinterpret<uint16_t>(a)), a % 65536 + a / 65536);
  // The weight is derived from both operands because the helper supplies just two. It runs from 0
  // to 128, where 128 gives b exactly. For a = 0 and b = 10 the weight is 10, and 100 / 128 rounds
  // to 1 here but to 0 in the kDown form.
  EXPECT_LANES(uint8_t, simd::lerpQ7(a, b, (a ^ b) % 129), a + (((b - a) * ((a ^ b) % 129) + 64) >> 7));
  EXPECT_LANES(uint8_t, simd::lerpQ7<Rounding::kDown>(a, b, (a ^ b) % 129), a + ((b - a) * ((a ^ b) % 129) >> 7));
  // Setting the lowest bit keeps the low half of b from being -32768. With all four halves at
  // -32768 the sum would be 2^31, one more than int32_t holds.
  EXPECT_LANES(int32_t, simd::dotPairs(simd::reinterpret<int16_t>(a), simd::reinterpret<int16_t>(b | 1)),
               int16_t(a) * int16_t(b | 1) + (a >> 16) * (b >> 16));
  EXPECT_LANES(int16_t, roundShift(a >> 1, 5), ((a >> 1) + 16) >> 5);
}

TEST(Simd, AFusedMultiplyAddRoundsOnce) {
  const auto odd = simd::iota<float>(simd::kFull<float>) * 2.0f + 4097.0f;  // their squares need 25 bits
  // The subtracted product is the square less 1 and fits a float exactly, so one rounding leaves
  // 1. For 4097 the square is 16785409; rounded on its own it becomes 16785408, and the difference
  // would be 0.
  const auto one = simd::fma(odd, odd, -(odd - 1.0f) * (odd + 1.0f));
  for (int i = 0; i < simd::kFull<float>; ++i) EXPECT_EQ(float{one[i]}, 1.0f);
}

TEST(Simd, MinimumAndMaximumOrderZerosAndKeepNan) {
  // The order of the elements is the expected order of the values, with -0.0 before 0.0. The tiny
  // 1e-45f becomes the smallest subnormal, which flushing to zero would lose.
  constexpr float kAscending[] = {-INFINITY, -1, -0.0f, 0.0f, 1e-45f, 2, INFINITY};
  const auto check = [&](auto lanes) {
    const auto all = [&](float value) { return simd::splat<float>(lanes, value); };
    // These must stay references into the array, since the expected results are found by comparing
    // addresses.
    for (const float& a : kAscending) {
      for (const float& b : kAscending) {
        // Comparing pointers ranks the two zeros, which the float operator < treats as equal.
        // Comparing bits then tells them apart.
        EXPECT_EQ(std::bit_cast<int32_t>(simd::minimum(all(a), all(b))[0]), std::bit_cast<int32_t>(*std::min(&a, &b)));
        EXPECT_EQ(std::bit_cast<int32_t>(simd::maximum(all(a), all(b))[0]), std::bit_cast<int32_t>(*std::max(&a, &b)));
      }
      EXPECT_TRUE(std::isnan(simd::minimum(all(a), all(NAN))[0]) && std::isnan(simd::minimum(all(NAN), all(a))[0]));
      EXPECT_TRUE(std::isnan(simd::maximum(all(a), all(NAN))[0]) && std::isnan(simd::maximum(all(NAN), all(a))[0]));
    }
  };
  check(simd::Lanes<1>{});
  check(simd::kFull<float>);
}

TEST(Simd, ChangingTheLaneType) {
  EXPECT_LANES(int16_t, simd::narrowSaturated<uint8_t>(a), saturate<uint8_t>(a));
  EXPECT_LANES(uint16_t, simd::narrowSaturated<uint8_t>(a), saturate<uint8_t>(a));
  EXPECT_LANES(int32_t, simd::narrowSaturated<int16_t>(a), saturate<int16_t>(a));
  EXPECT_LANES(int32_t, simd::narrowSaturated<uint8_t>(a), saturate<uint8_t>(a));
  // Unlike narrowSaturated, convert to a narrower type keeps the low bits: -1 becomes 255, and
  // widening it again adds no sign.
  EXPECT_LANES(int16_t, simd::convert<int16_t>(simd::convert<uint8_t>(a)), a & 0xFF);
  EXPECT_LANES(int32_t, simd::convert<int32_t>(simd::convert<uint8_t>(a)), a & 0xFF);
  EXPECT_LANES(int32_t, simd::convert<int32_t>(simd::convert<uint16_t>(a)), a & 0xFFFF);
  EXPECT_LANES(int32_t, simd::convert<int32_t>(simd::convert<int16_t>(a)), static_cast<int16_t>(a));
}

TEST(Simd, WideResultsComeBackInOrder) {
  EXPECT_LANES(int16_t, simd::narrowRounded<10>(simd::mul(a, b)), saturate<int16_t>((a * b + 512) >> 10));
  EXPECT_LANES(int16_t, simd::narrow(simd::mulAdd(a, b, a >> 1, a) >> 14),
               saturate<int16_t>((a * b + (a >> 1) * a) >> 14));
  // Needs no saturation, as the shifted result stays close to the range from -16384 to 16384.
  EXPECT_LANES(int16_t, simd::narrow((simd::mul(a, b) - simd::widen(a) * 7) >> 16), (a * b - a * 7) >> 16);
  // narrow saturates to int16_t even for unsigned input: two lanes of 65535 give 131072 >> 2 =
  // 32768, stored as 32767.
  EXPECT_LANES(uint16_t, simd::narrow((simd::widen(a) + simd::widen(b) + 2) >> 2), saturate<int16_t>((a + b + 2) >> 2));
}

TEST(Simd, Rearranging) {
  constexpr auto kLanes = simd::kFull<uint8_t>;
  const auto a = simd::iota<uint8_t>(kLanes);
  const auto b = a + 100;
  const auto low = simd::interleaveLow(a, b), high = simd::interleaveHigh(a, b);
  // An index with its top bit set yields 0; the others reverse the bytes within their own group of
  // 16. Lane 1 reads byte 14 and gets 114, and i ^ 15 below names the same byte in whichever group
  // it lies.
  const auto picked = simd::shuffleBytes(b, (a & 3) == 0 ? a | 0x80 : 15 - (a & 15));
  for (int i = 0; i < kLanes; ++i) {
    EXPECT_EQ(int{low[i]}, i / 2 + i % 2 * 100);
    EXPECT_EQ(int{simd::evenLanes(low, high)[i]}, i);
    EXPECT_EQ(int{simd::oddLanes(low, high)[i]}, i + 100);
    EXPECT_EQ(int{picked[i]}, i % 4 == 0 ? 0 : 100 + (i ^ 15));
  }
}

TEST(Simd, TableLookUp) {
  // The tables are static so that the macro's lambdas, which capture nothing, can use them. Their
  // entries all differ, so a wrong index shows.
  static constexpr auto kTable = tabulate<uint16_t, 32>([](int i) { return 65535 - i * 1999; });
  EXPECT_LANES(uint16_t, simd::lookUp32(kTable.data(), a & 31), kTable[a & 31]);
  static constexpr auto kByteTable = tabulate<uint8_t, 32>([](int i) { return 255 - i * 7; });
  EXPECT_LANES(uint8_t, simd::lookUp32(kByteTable.data(), a & 31), kByteTable[a & 31]);
}

template <size_t N>
void expectInterleaving() {
  std::array<uint8_t, 16 * N> bytes, stored;
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(255 - i);
  const auto components = simd::loadInterleaved<N>(bytes.data());
  // Byte i belongs to component i % N at lane i / N.
  for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(int{components[i % N][i / N]}, bytes[i]);
  simd::storeInterleaved(stored.data(), components);
  EXPECT_EQ(stored, bytes);
}

TEST(Simd, InterleavedBytes) {
  expectInterleaving<2>();
  expectInterleaving<3>();
  expectInterleaving<4>();

  std::array<uint8_t, 4> bytes = {1, 200, 255, 4};
  // first becomes {1, 255} and second {200, 4}; storing second + 1 ahead of first gives 201, 1, 5,
  // 255.
  const auto [first, second] = simd::loadBytePairs<int16_t>(simd::Lanes<2>{}, bytes.data());
  simd::storeBytePairs(bytes.data(), second + 1, first);
  EXPECT_EQ(bytes, (std::array<uint8_t, 4>{201, 1, 5, 255}));
}

TEST(Simd, ARowIsCoveredExactlyAtAnyLength) {
  for (int length = 0; length < 40; ++length) {
    // One extra byte on each side shows a write outside the row.
    std::vector<uint8_t> row(length + 2, 200);
    simd::forEachVector<int16_t>(1, length + 1, [&](int x, auto lanes) {
      // A byte visited once becomes 250, one left out stays 200, and one visited twice would reach
      // 255.
      simd::storeSaturated(&row[x], simd::loadAs<int16_t>(lanes, &row[x]) + simd::splat<int16_t>(lanes, 50));
    });
    for (int x = 0; x < length + 2; ++x) EXPECT_EQ(row[x], x == 0 || x > length ? 200 : 250);
  }
}

}  // namespace
}  // namespace vtl::test
