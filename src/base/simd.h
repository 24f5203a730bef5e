// Vectors of any lane type and count, on the compiler's own vector types: +, -, *, shifts, comparisons and ?: just
// work, and become NEON on the phone and SSE or AVX on a desktop. The functions here add what the operators cannot say.
// Each has a portable form that defines its result; intrinsics only make it faster.
//
// A row kernel states its arithmetic once, for whole vectors and for the columns left over:
//
//   simd::forEachVector<int16_t>(0, width, [&](int x, auto lanes) {
//     const auto sum = simd::loadAs<int16_t>(lanes, a + x) + simd::loadAs<int16_t>(lanes, b + x);
//     simd::storeSaturated(out + x, sum - 128);
//   });
//
// Keep vectors at most kBytes long: GCC compiles longer ones badly. `Wide` holds 32-bit results of 16-bit lanes.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "base/fixed_point.h"

#if defined(__aarch64__)
#include <arm_neon.h>
#elif defined(__AVX2__)
#include <immintrin.h>
#elif defined(__SSSE3__)
#include <tmmintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#define VTL_INLINE [[gnu::always_inline]] inline

// Returns one instruction's result for `a` and `b` if they are a register of `Lane`.
#if defined(__aarch64__)
#define VTL_ONE_INSTRUCTION(Lane, neon, x86) \
  if constexpr (kIs<V, Lane, 16>) return neon(a, b)
#elif defined(__AVX2__)
#define VTL_ONE_INSTRUCTION(Lane, neon, x86)                                      \
  if constexpr (kIs<V, Lane, 32>) return V(_mm256_##x86(__m256i(a), __m256i(b))); \
  if constexpr (kIs<V, Lane, 16>) return V(_mm_##x86(__m128i(a), __m128i(b)))
#elif defined(__SSE2__)
#define VTL_ONE_INSTRUCTION(Lane, neon, x86) \
  if constexpr (kIs<V, Lane, 16>) return V(_mm_##x86(__m128i(a), __m128i(b)))
#else
#define VTL_ONE_INSTRUCTION(Lane, neon, x86)
#endif

namespace vtl::simd {

// ---- Types

/// The length of the processor's vectors.
#ifdef __AVX2__
constexpr int kBytes = 32;
#else
constexpr int kBytes = 16;
#endif

template <class T, int N>
struct VectorType {
  typedef T Type __attribute__((vector_size(N * sizeof(T))));
};

/// N lanes of T; N is a power of two.
template <class T, int N = kBytes / sizeof(T)>
using Vec = typename VectorType<T, N>::Type;

template <class V>
using LaneOf = std::remove_cvref_t<decltype(std::declval<V>()[0])>;

template <class V>
constexpr int kLanesOf = sizeof(V) / sizeof(LaneOf<V>);

/// A lane count as an argument. It converts to int.
template <int N>
using Lanes = std::integral_constant<int, N>;

/// As many lanes of T as the processor has.
template <class T>
constexpr Lanes<kBytes / sizeof(T)> kFull;

/// Whether V is `Bytes` long and made of T.
template <class V, class T, int Bytes>
constexpr bool kIs = std::is_same_v<LaneOf<V>, T> && sizeof(V) == Bytes;

// ---- Walking a row

/// Calls `step(x, lanes)` over [begin, end): with full vectors of `Widest`, the widest lane type in the step, and
/// then with single lanes.
template <class Widest, class Step>
[[gnu::flatten]] VTL_INLINE void forEachVector(int begin, int end, Step step) {
  int x = begin;
  for (; x <= end - kFull<Widest>; x += kFull<Widest>) step(x, kFull<Widest>);
#ifdef __clang__
#pragma clang loop vectorize(disable) unroll(disable)
#else
#pragma GCC unroll 1
#endif
  for (; x < end; ++x) step(x, Lanes<1>{});
}

// ---- Making and rearranging

template <class T, int N>
VTL_INLINE Vec<T, N> splat(Lanes<N>, std::type_identity_t<T> value) {
  return value - Vec<T, N>{};
}

/// 0, 1, 2, ...
template <class T, int N>
VTL_INLINE Vec<T, N> iota(Lanes<N>) {
  return []<int... I>(std::integer_sequence<int, I...>) { return Vec<T, N>{static_cast<T>(I)...}; }
  (std::make_integer_sequence<int, N>{});
}

/// The same bytes as lanes of T.
template <class T, class V>
VTL_INLINE auto reinterpret(V v) {
  return std::bit_cast<Vec<T, sizeof(V) / sizeof(T)>>(v);
}

/// N lanes, lane i being lane `Index{}(i)` of `a` followed by `b`. Pass a lambda without captures.
template <int N, class V, class Index>
VTL_INLINE Vec<LaneOf<V>, N> permute(V a, V b, Index) {
  if constexpr (N == 1) {
    constexpr int kIndex = Index{}(0);
    return Vec<LaneOf<V>, 1>{(kIndex < kLanesOf<V> ? a : b)[kIndex % kLanesOf<V>]};
  } else {
    return [&]<int... I>(std::integer_sequence<int, I...>) { return __builtin_shufflevector(a, b, Index{}(I)...); }
    (std::make_integer_sequence<int, N>{});
  }
}

template <class V>
VTL_INLINE auto lowHalf(V v) {
  return permute<kLanesOf<V> / 2>(v, v, [](int i) { return i; });
}

template <class V>
VTL_INLINE auto highHalf(V v) {
  return permute<kLanesOf<V> / 2>(v, v, [](int i) { return i + kLanesOf<V> / 2; });
}

template <class V>
VTL_INLINE auto concat(V low, V high) {
  return permute<kLanesOf<V> * 2>(low, high, [](int i) { return i; });
}

/// Lanes 0, 2, 4, ... and 1, 3, 5, ... of `a` followed by `b`.
template <class V>
VTL_INLINE V evenLanes(V a, V b) {
  return permute<kLanesOf<V>>(a, b, [](int i) { return 2 * i; });
}

template <class V>
VTL_INLINE V oddLanes(V a, V b) {
  return permute<kLanesOf<V>>(a, b, [](int i) { return 2 * i + 1; });
}

/// The first and the second half of a0, b0, a1, b1, ...
template <class V>
VTL_INLINE V interleaveLow(V a, V b) {
  return permute<kLanesOf<V>>(a, b, [](int i) { return i / 2 + i % 2 * kLanesOf<V>; });
}

template <class V>
VTL_INLINE V interleaveHigh(V a, V b) {
  return permute<kLanesOf<V>>(a, b, [](int i) { return (i + kLanesOf<V>) / 2 + (i + kLanesOf<V>) % 2 * kLanesOf<V>; });
}

// ---- Looking up

/// Bytes picked at run time, within each block of 16 on its own. An index is 0 to 15, or 128 and above for a zero.
template <class V>
VTL_INLINE V shuffleBytes(V table, V index) {
  static_assert(std::is_same_v<LaneOf<V>, uint8_t> && sizeof(V) % 16 == 0);
#if defined(__aarch64__)
  if constexpr (sizeof(V) == 16) return vqtbl1q_u8(table, index);
#elif defined(__SSSE3__)
  if constexpr (sizeof(V) == 16) return V(_mm_shuffle_epi8(__m128i(table), __m128i(index)));
#ifdef __AVX2__
  if constexpr (sizeof(V) == 32) return V(_mm256_shuffle_epi8(__m256i(table), __m256i(index)));
#endif
#endif
  // Through arrays: writing single lanes of a vector stalls on every one.
  using Bytes = std::array<uint8_t, sizeof(V)>;
  const auto entries = std::bit_cast<Bytes>(table);
  auto picked = std::bit_cast<Bytes>(V(index & 15));
  for (size_t i = 0; i < sizeof(V); ++i) picked[i] = entries[i / 16 * 16 + picked[i]];
  return std::bit_cast<V>(picked) & V(index < 0x80);
}

/// Entries of a table of 32, picked by uint16_t lanes from 0 to 31.
template <class V>
VTL_INLINE V lookUp32(const uint16_t* table, V index) {
  static_assert(std::is_same_v<LaneOf<V>, uint16_t>);
#if defined(__aarch64__)
  if constexpr (sizeof(V) == 16) {
    return V(vqtbl4q_u8(vld1q_u8_x4(reinterpret_cast<const uint8_t*>(table)), uint8x16_t(index * 0x0202 + 0x0100)));
  }
#elif defined(__AVX2__)
  if constexpr (sizeof(V) == 16 || sizeof(V) == 32) {
    const auto bytes = reinterpret<uint8_t>(index * 0x0202 + 0x0100);
    const auto quarter = [&](int i) {
      const __m128i entries = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table) + i);
      if constexpr (sizeof(V) == 16) return V(_mm_shuffle_epi8(entries, __m128i(bytes)));
      if constexpr (sizeof(V) == 32)
        return V(_mm256_shuffle_epi8(_mm256_broadcastsi128_si256(entries), __m256i(bytes)));
    };
    const auto at = reinterpret<int16_t>(index);
    return at > 15 ? (at > 23 ? quarter(3) : quarter(2)) : (at > 7 ? quarter(1) : quarter(0));
  }
#endif
  V picked = {};
  for (int i = 0; i < kLanesOf<V>; ++i) picked[i] = table[index[i]];
  return picked;
}

/// The same for a table of bytes and uint8_t lanes.
template <class V>
VTL_INLINE V lookUp32(const uint8_t* table, V index) {
  static_assert(std::is_same_v<LaneOf<V>, uint8_t>);
#if defined(__aarch64__)
  if constexpr (sizeof(V) == 16) return vqtbl2q_u8(vld1q_u8_x2(table), index);
#elif defined(__SSSE3__)
  if constexpr (sizeof(V) == kBytes) {
    const auto half = [&](int first) {
      Vec<uint8_t, 16> entries;
      std::memcpy(&entries, table + first, sizeof entries);
      return shuffleBytes(permute<kBytes>(entries, entries, [](int i) { return i % 16; }), index & 15);
    };
    return index < 16 ? half(0) : half(16);
  }
#endif
  auto bytes = std::bit_cast<std::array<uint8_t, sizeof(V)>>(index);
  for (uint8_t& byte : bytes) byte = table[byte];
  return std::bit_cast<V>(bytes);
}

// ---- Least and greatest

template <class V>
VTL_INLINE V min(V a, V b) {
  return a < b ? a : b;
}

template <class V>
VTL_INLINE V max(V a, V b) {
  return a > b ? a : b;
}

/// As `min` and `max`, but float lanes order -0 below +0, and a NaN in either gives some NaN.
template <class V>
VTL_INLINE V minimum(V a, V b) {
#ifdef __aarch64__
  if constexpr (kIs<V, float, 16>) return vminq_f32(a, b);
#endif
  if constexpr (std::is_same_v<LaneOf<V>, float>) {
    // The two differ only for zeros and NaNs, and then their bits together are the answer.
    return reinterpret<float>(reinterpret<int32_t>(min(a, b)) | reinterpret<int32_t>(min(b, a)));
  }
  return min(a, b);
}

template <class V>
VTL_INLINE V maximum(V a, V b) {
#ifdef __aarch64__
  if constexpr (kIs<V, float, 16>) return vmaxq_f32(a, b);
#endif
  if constexpr (std::is_same_v<LaneOf<V>, float>) return -minimum(-a, -b);
  return max(a, b);
}

template <class V>
VTL_INLINE V clamp(V v, LaneOf<V> low, LaneOf<V> high) {
  return min(max(v, low - V{}), high - V{});
}

// ---- Sums and differences

template <class V>
VTL_INLINE V abs(V v) {
  return v < 0 ? -v : v;
}

/// |a - b|, which must fit the lane type.
template <class V>
VTL_INLINE V absDiff(V a, V b) {
#ifdef __aarch64__
  if constexpr (kIs<V, uint8_t, 16>) return vabdq_u8(a, b);
  if constexpr (kIs<V, uint16_t, 16>) return vabdq_u16(a, b);
  if constexpr (kIs<V, int16_t, 16>) return vabdq_s16(a, b);
#endif
  return max(a, b) - min(a, b);
}

/// For unsigned lanes and int16_t.
template <class V>
VTL_INLINE V addSaturated(V a, V b) {
  VTL_ONE_INSTRUCTION(uint8_t, vqaddq_u8, adds_epu8);
  VTL_ONE_INSTRUCTION(uint16_t, vqaddq_u16, adds_epu16);
  VTL_ONE_INSTRUCTION(int16_t, vqaddq_s16, adds_epi16);
  using Limits = std::numeric_limits<LaneOf<V>>;
  return a + min(max(b, Limits::min() - min(a, V{})), Limits::max() - max(a, V{}));
}

/// For unsigned lanes: a - b, or 0.
template <class V>
VTL_INLINE V subSaturated(V a, V b) {
  static_assert(std::is_unsigned_v<LaneOf<V>>);
  VTL_ONE_INSTRUCTION(uint8_t, vqsubq_u8, subs_epu8);
  VTL_ONE_INSTRUCTION(uint16_t, vqsubq_u16, subs_epu16);
  return a - min(a, b);
}

// ---- Products

/// v * 2^Bits for int16_t lanes, saturating.
template <int Bits, class V>
VTL_INLINE V shiftLeftSaturated(V v) {
  static_assert(std::is_same_v<LaneOf<V>, int16_t>);
#ifdef __aarch64__
  if constexpr (sizeof(V) == 16) return vqshlq_n_s16(v, Bits);
#endif
  const V half = clamp(v, -(32768 >> Bits), 32768 >> Bits) << (Bits - 1);
  return addSaturated(half, half);
}

/// (a * b) >> 16 for 16-bit lanes, signed or not.
template <class V>
VTL_INLINE V mulHigh(V a, V b) {
#ifdef __aarch64__
  if constexpr (kIs<V, int16_t, 16>) return oddLanes(V(vmull_s16(lowHalf(a), lowHalf(b))), V(vmull_high_s16(a, b)));
  if constexpr (kIs<V, uint16_t, 16>) return oddLanes(V(vmull_u16(lowHalf(a), lowHalf(b))), V(vmull_high_u16(a, b)));
#else
  VTL_ONE_INSTRUCTION(int16_t, none, mulhi_epi16);
  VTL_ONE_INSTRUCTION(uint16_t, none, mulhi_epu16);
#endif
  using Product = Vec<std::conditional_t<std::is_signed_v<LaneOf<V>>, int32_t, uint32_t>, kLanesOf<V>>;
  if constexpr (kLanesOf<V> == 1) {  // without optimisation, Clang 14 crashes on the vector form of one lane
    return V{static_cast<LaneOf<V>>(LaneOf<Product>{a[0]} * b[0] >> 16)};
  } else {
    return __builtin_convertvector((__builtin_convertvector(a, Product) * __builtin_convertvector(b, Product)) >> 16,
                                   V);
  }
}

/// (a * b + 16384) >> 15 for int16_t lanes that are not both -32768.
template <class V>
VTL_INLINE V mulRoundQ15(V a, V b) {
  static_assert(std::is_same_v<LaneOf<V>, int16_t>);
#if defined(__aarch64__) || defined(__SSSE3__)
  VTL_ONE_INSTRUCTION(int16_t, vqrdmulhq_s16, mulhrs_epi16);
#endif
  const auto low = reinterpret<uint16_t>(a) * reinterpret<uint16_t>(b);
  return mulHigh(a, b) * 2 + reinterpret<int16_t>(((low >> 14) + 1) >> 1);
}

/// The same with one factor for all lanes.
template <class V>
VTL_INLINE V mulRoundQ15(V a, LaneOf<V> factor) {
  return mulRoundQ15(a, factor - V{});
}

/// (a * b) >> 15 for int16_t lanes that are not negative.
template <class V>
VTL_INLINE V mulQ15(V a, V b) {
  static_assert(std::is_same_v<LaneOf<V>, int16_t>);
#ifdef __aarch64__
  VTL_ONE_INSTRUCTION(int16_t, vqdmulhq_s16, none);
#endif
  return reinterpret<int16_t>(mulHigh(reinterpret<uint16_t>(a) * 2, reinterpret<uint16_t>(b)));
}

/// a * b + c for float lanes, with one rounding.
template <class V>
VTL_INLINE V fma(V a, V b, V c) {
  static_assert(std::is_same_v<LaneOf<V>, float>);
#if defined(__aarch64__)
  if constexpr (sizeof(V) == 16) return vfmaq_f32(c, a, b);
#elif defined(__AVX2__) && defined(__FMA__)
  if constexpr (sizeof(V) == 32) return _mm256_fmadd_ps(a, b, c);
#endif
  for (int i = 0; i < kLanesOf<V>; ++i) c[i] = __builtin_fmaf(a[i], b[i], c[i]);
  return c;
}

// ---- Sums across lanes

/// The sums of lanes 0 and 1, 2 and 3, ... of uint8_t or uint16_t, in lanes twice as wide.
template <class V>
VTL_INLINE auto sumPairs(V v) {
  static_assert(std::is_unsigned_v<LaneOf<V>> && sizeof(LaneOf<V>) <= 2);
  using Sum = std::conditional_t<sizeof(LaneOf<V>) == 1, uint16_t, uint32_t>;
  using Result = Vec<Sum, kLanesOf<V> / 2>;
#if defined(__aarch64__)
  if constexpr (kIs<V, uint8_t, 16>) return Result(vpaddlq_u8(v));
  if constexpr (kIs<V, uint16_t, 16>) return Result(vpaddlq_u16(v));
#elif defined(__AVX2__)
  if constexpr (kIs<V, uint8_t, 32>) return Result(_mm256_maddubs_epi16(__m256i(v), _mm256_set1_epi8(1)));
#endif
  const auto pairs = reinterpret<Sum>(v);
  return Result((pairs & std::numeric_limits<LaneOf<V>>::max()) + (pairs >> 4 * sizeof(Sum)));
}

/// The sums of the products of lanes 0 and 1, 2 and 3, ... of int16_t, as int32_t. Not all four may be -32768.
template <class V>
VTL_INLINE Vec<int32_t, kLanesOf<V> / 2> dotPairs(V a, V b) {
  static_assert(std::is_same_v<LaneOf<V>, int16_t>);
  using Result = Vec<int32_t, kLanesOf<V> / 2>;
#if defined(__aarch64__)
  if constexpr (sizeof(V) == 16) return vpaddq_s32(vmull_s16(vget_low_s16(a), vget_low_s16(b)), vmull_high_s16(a, b));
#elif defined(__SSE2__)
  if constexpr (sizeof(V) == 16) return Result(_mm_madd_epi16(__m128i(a), __m128i(b)));
#endif
  Result sums = {};
  for (int i = 0; i < kLanesOf<V>; ++i) sums[i / 2] += a[i] * b[i];
  return sums;
}

/// The sum of all lanes, formed in `Sum`.
template <class Sum, class V>
VTL_INLINE Sum sumLanes(V v) {
  Sum sum = 0;
  for (int i = 0; i < kLanesOf<V>; ++i) sum += v[i];
  return sum;
}

// ---- Changing the lane type

/// Each lane as a static_cast converts it. Floats must lie within the range of T.
template <class T, class V>
VTL_INLINE Vec<T, kLanesOf<V>> convert(V v) {
  using Result = Vec<T, kLanesOf<V>>;
#if defined(__SSE2__) && !defined(__clang__)  // GCC would widen in pieces, or lane by lane
  if constexpr (std::is_integral_v<T> && sizeof(T) > sizeof(LaneOf<V>) && sizeof(V) >= 4) {
    __m128i narrow = {};
    if constexpr (sizeof(V) == 4) narrow = _mm_cvtsi32_si128(std::bit_cast<int32_t>(v));
    if constexpr (sizeof(V) == 8) narrow = _mm_cvtsi64_si128(std::bit_cast<int64_t>(v));
    if constexpr (sizeof(V) == 16) narrow = __m128i(v);
    if constexpr (sizeof(Result) == 16) {
      const __m128i zero = {};
      if constexpr (kIs<V, uint8_t, 8>) return Result(_mm_unpacklo_epi8(narrow, zero));
      if constexpr (kIs<V, uint8_t, 4>) return Result(_mm_unpacklo_epi16(_mm_unpacklo_epi8(narrow, zero), zero));
      if constexpr (kIs<V, uint16_t, 8>) return Result(_mm_unpacklo_epi16(narrow, zero));
      if constexpr (kIs<V, int16_t, 8>) return Result(_mm_srai_epi32(_mm_unpacklo_epi16(zero, narrow), 16));
    }
#ifdef __AVX2__
    if constexpr (sizeof(Result) == 32) {
      if constexpr (kIs<V, uint8_t, 16>) return Result(_mm256_cvtepu8_epi16(narrow));
      if constexpr (kIs<V, uint8_t, 8>) return Result(_mm256_cvtepu8_epi32(narrow));
      if constexpr (kIs<V, uint16_t, 16>) return Result(_mm256_cvtepu16_epi32(narrow));
      if constexpr (kIs<V, int16_t, 16>) return Result(_mm256_cvtepi16_epi32(narrow));
    }
#endif
  }
#endif
  return __builtin_convertvector(v, Result);
}

/// Each integer lane as the nearest value of the narrower T.
template <class T, class V>
VTL_INLINE Vec<T, kLanesOf<V>> narrowSaturated(V v) {
  using Result [[maybe_unused]] = Vec<T, kLanesOf<V>>;
  [[maybe_unused]] constexpr bool kToBytes = std::is_same_v<LaneOf<V>, int16_t> && std::is_same_v<T, uint8_t>;
  [[maybe_unused]] constexpr bool kToShorts = std::is_same_v<LaneOf<V>, int32_t> && std::is_same_v<T, int16_t>;
#if defined(__aarch64__)
  if constexpr (kToBytes && sizeof(V) == 16) return vqmovun_s16(v);
  if constexpr (kToShorts && sizeof(V) == 16) return vqmovn_s32(v);
#elif defined(__SSE2__)
  if constexpr ((kToBytes || kToShorts) && (sizeof(V) == 16 || sizeof(V) == 32)) {
    const auto pack = [](auto a, auto b) {
      return kToBytes ? _mm_packus_epi16(__m128i(a), __m128i(b)) : _mm_packs_epi32(__m128i(a), __m128i(b));
    };
    if constexpr (sizeof(V) == 16) return std::bit_cast<Result>(pack(v, v)[0]);
    if constexpr (sizeof(V) == 32) return Result(pack(lowHalf(v), highHalf(v)));
  }
#endif
  constexpr LaneOf<V> kLowest = std::is_signed_v<LaneOf<V>> ? std::numeric_limits<T>::min() : 0;
  return convert<T>(clamp(v, kLowest, std::numeric_limits<T>::max()));
}

// ---- Blending

/// (a * (128 - weight) + b * weight) / 128 for uint8_t lanes and weights up to 128.
template <Rounding kRounding = Rounding::kNearest, class V>
VTL_INLINE V lerpQ7(V a, V b, V weight) {
  static_assert(std::is_same_v<LaneOf<V>, uint8_t>);
  constexpr bool kRounds = kRounding == Rounding::kNearest;
  const V rest = 128 - weight;
#if defined(__aarch64__)
  if constexpr (sizeof(V) == 16) {
    const auto low = vmlal_u8(vmull_u8(lowHalf(a), lowHalf(rest)), lowHalf(b), lowHalf(weight));
    const auto high = vmlal_high_u8(vmull_high_u8(a, rest), b, weight);
    return kRounds ? vrshrn_high_n_u16(vrshrn_n_u16(low, 7), high, 7)
                   : vqshrn_high_n_u16(vqshrn_n_u16(low, 7), high, 7);
  }
#elif defined(__AVX2__)
  if constexpr (sizeof(V) == 32) {  // the instruction wants signed weights, which hold -128 but not 128
    const __m256i p = __m256i(a), q = __m256i(b), r = __m256i(-rest), w = __m256i(-weight);
    const auto scaled = [](__m256i sum) {
      return kRounds ? _mm256_mulhrs_epi16(sum, _mm256_set1_epi16(-256))
                     : _mm256_mulhi_epi16(sum, _mm256_set1_epi16(-512));
    };
    return V(_mm256_packus_epi16(scaled(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(p, q), _mm256_unpacklo_epi8(r, w))),
                                 scaled(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(p, q), _mm256_unpackhi_epi8(r, w)))));
  }
#endif
  if constexpr (sizeof(V) == kBytes) {
    return concat(lerpQ7<kRounding>(lowHalf(a), lowHalf(b), lowHalf(weight)),
                  lerpQ7<kRounding>(highHalf(a), highHalf(b), highHalf(weight)));
  } else {
    const auto sum = convert<uint16_t>(a) * convert<uint16_t>(rest) + convert<uint16_t>(b) * convert<uint16_t>(weight);
    return convert<uint8_t>((kRounds ? sum + 64 : sum) >> 7);
  }
}

// ---- Memory, at any alignment

/// How many bytes one prefetch brings in.
constexpr int kCacheLine = 64;

template <int N, class T>
VTL_INLINE Vec<T, N> load(Lanes<N>, const T* from) {
  Vec<T, N> v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

template <class Lane, int N, class T>
VTL_INLINE Vec<Lane, N> loadAs(Lanes<N> lanes, const T* from) {
  return convert<Lane>(load(lanes, from));
}

/// Converts the lanes to T as `convert` does.
template <class T, class V>
VTL_INLINE void store(T* to, V v) {
  const auto converted = convert<T>(v);
  std::memcpy(to, &converted, sizeof converted);
}

template <class T, class V>
VTL_INLINE void storeSaturated(T* to, V v) {
  store(to, narrowSaturated<T>(v));
}

// ---- Interleaved bytes

/// The first and the second bytes of pairs, in 16-bit lanes.
template <class Lane, class Bytes>
VTL_INLINE std::array<Vec<Lane, sizeof(Bytes) / 2>, 2> splitBytePairs(Bytes bytes) {
  const auto pairs = reinterpret<uint16_t>(bytes);
  return {reinterpret<Lane>(pairs & 0xFF), reinterpret<Lane>(pairs >> 8)};
}

template <class Lane, int N>
VTL_INLINE std::array<Vec<Lane, N>, 2> loadBytePairs(Lanes<N>, const uint8_t* from) {
  return splitBytePairs<Lane>(load(Lanes<2 * N>{}, from));
}

/// The reverse, for lanes from 0 to 255.
template <class V>
VTL_INLINE auto joinBytePairs(V first, V second) {
  return reinterpret<uint8_t>(reinterpret<uint16_t>(first) | reinterpret<uint16_t>(second) << 8);
}

template <class V>
VTL_INLINE void storeBytePairs(uint8_t* to, V first, V second) {
  store(to, joinBytePairs(first, second));
}

/// The components of 16 pixels of N bytes, one vector each. N is 2, 3 or 4.
template <size_t N>
using Components = std::array<Vec<uint8_t, 16>, N>;

namespace detail {

/// Interleaves the two halves of all the bytes, as one riffles a deck of cards.
template <size_t N>
VTL_INLINE Components<N> riffle(const Components<N>& v) {
  const auto zip = [](auto a, auto b) { return std::array{interleaveLow(a, b), interleaveHigh(a, b)}; };
  const auto swapHalves = [](auto a) { return permute<16>(a, a, [](int i) { return i ^ 8; }); };
  if constexpr (N == 2) return zip(v[0], v[1]);
  if constexpr (N == 3) {
    return {interleaveLow(v[0], swapHalves(v[1])), interleaveLow(swapHalves(v[0]), v[2]),
            interleaveLow(v[1], swapHalves(v[2]))};
  }
  if constexpr (N == 4) return {zip(v[0], v[2])[0], zip(v[0], v[2])[1], zip(v[1], v[3])[0], zip(v[1], v[3])[1]};
}

/// The reverse: all the even bytes, then all the odd ones.
template <size_t N>
VTL_INLINE Components<N> unriffle(const Components<N>& v) {
  if constexpr (N == 2) return {evenLanes(v[0], v[1]), oddLanes(v[0], v[1])};
  if constexpr (N == 3) {
    const auto oddAsEven = reinterpret<uint8_t>(reinterpret<uint16_t>(v[0]) >> 8);
    return {evenLanes(v[0], v[1]), evenLanes(v[2], oddAsEven), oddLanes(v[1], v[2])};
  }
  if constexpr (N == 4)
    return {evenLanes(v[0], v[1]), evenLanes(v[2], v[3]), oddLanes(v[0], v[1]), oddLanes(v[2], v[3])};
}

/// Byte i of the result is byte `Index{}(i)` of all the bytes.
template <class Index>
VTL_INLINE Components<3> permuteBytes(const Components<3>& v, Index) {
  const auto pick = [&]<int First>(Lanes<First>) {
    const auto ofTwo = permute<16>(v[0], v[1], [](int i) { return Index{}(First + i) % 32; });
    return permute<16>(ofTwo, v[2], [](int i) { return Index{}(First + i) < 32 ? i : Index{}(First + i) - 16; });
  };
  return {pick(Lanes<0>{}), pick(Lanes<16>{}), pick(Lanes<32>{})};
}

}  // namespace detail

template <size_t N>
VTL_INLINE Components<N> loadInterleaved(const uint8_t* from) {
#ifdef __aarch64__
  if constexpr (N == 2) return std::bit_cast<Components<N>>(vld2q_u8(from));
  if constexpr (N == 3) return std::bit_cast<Components<N>>(vld3q_u8(from));
  if constexpr (N == 4) return std::bit_cast<Components<N>>(vld4q_u8(from));
#endif
  using namespace detail;
  Components<N> v;
  for (size_t i = 0; i < N; ++i) v[i] = load(Lanes<16>{}, from + 16 * i);
#ifdef __SSSE3__
  if constexpr (N == 3) return permuteBytes(v, [](int i) { return i % 16 * 3 + i / 16; });
#endif
  return N == 2 ? unriffle(v) : riffle(riffle(riffle(riffle(v))));
}

template <size_t N>
VTL_INLINE void storeInterleaved(uint8_t* to, Components<N> v) {
#ifdef __aarch64__
  if constexpr (N == 2) return vst2q_u8(to, std::bit_cast<uint8x16x2_t>(v));
  if constexpr (N == 3) return vst3q_u8(to, std::bit_cast<uint8x16x3_t>(v));
  if constexpr (N == 4) return vst4q_u8(to, std::bit_cast<uint8x16x4_t>(v));
#endif
  using namespace detail;
  if constexpr (N == 2) v = riffle(v);
  if constexpr (N == 4) v = riffle(riffle(v));
#ifdef __SSSE3__
  if constexpr (N == 3) v = permuteBytes(v, [](int i) { return i % 3 * 16 + i / 3; });
#else
  if constexpr (N == 3) v = unriffle(unriffle(unriffle(unriffle(v))));
#endif
  for (size_t i = 0; i < N; ++i) store(to + 16 * i, v[i]);
}

// ---- 32-bit results of 16-bit lanes

/// N 32-bit lanes in two registers, in whatever order suits the processor. `narrow` restores the order.
template <int N>
struct Wide {
  using Half = Vec<int32_t, (N + 1) / 2>;
  Half first = {}, second = {};

  VTL_INLINE friend Wide operator+(Wide a, Wide b) { return {a.first + b.first, a.second + b.second}; }
  VTL_INLINE friend Wide operator-(Wide a, Wide b) { return {a.first - b.first, a.second - b.second}; }
  VTL_INLINE friend Wide operator*(Wide a, Wide b) { return {a.first * b.first, a.second * b.second}; }
  VTL_INLINE friend Wide operator+(Wide a, int32_t b) { return {a.first + b, a.second + b}; }
  VTL_INLINE friend Wide operator*(Wide a, int32_t b) { return {a.first * b, a.second * b}; }
  VTL_INLINE friend Wide operator>>(Wide a, int bits) { return {a.first >> bits, a.second >> bits}; }
  VTL_INLINE friend Wide operator<<(Wide a, int bits) { return {a.first << bits, a.second << bits}; }
};

/// The lanes of int16_t or uint16_t as they are.
template <class V>
VTL_INLINE Wide<kLanesOf<V>> widen(V v) {
  static_assert(sizeof(LaneOf<V>) == 2);
  using Half = typename Wide<kLanesOf<V>>::Half;
#ifdef __AVX2__
  if constexpr (sizeof(V) == 32) {
    const auto sign = __m256i(v < V{});
    return {Half(_mm256_unpacklo_epi16(__m256i(v), sign)), Half(_mm256_unpackhi_epi16(__m256i(v), sign))};
  }
#endif
  if constexpr (kLanesOf<V> == 1) {
    return {Half{v[0]}, Half{v[0]}};
  } else {
    return {convert<int32_t>(lowHalf(v)), convert<int32_t>(highHalf(v))};
  }
}

/// a * b + c * d for int16_t lanes.
template <class V>
VTL_INLINE Wide<kLanesOf<V>> mulAdd(V a, V b, V c, V d) {
  static_assert(std::is_same_v<LaneOf<V>, int16_t>);
  using Half [[maybe_unused]] = typename Wide<kLanesOf<V>>::Half;
#ifdef __AVX2__
  if constexpr (sizeof(V) == 32) {
    const __m256i p = __m256i(a), q = __m256i(b), r = __m256i(c), s = __m256i(d);
    return {Half(_mm256_madd_epi16(_mm256_unpacklo_epi16(p, r), _mm256_unpacklo_epi16(q, s))),
            Half(_mm256_madd_epi16(_mm256_unpackhi_epi16(p, r), _mm256_unpackhi_epi16(q, s)))};
  }
#endif
#ifdef __SSE2__
  if constexpr (sizeof(V) == 16) {
    return {Half(_mm_madd_epi16(__m128i(interleaveLow(a, c)), __m128i(interleaveLow(b, d)))),
            Half(_mm_madd_epi16(__m128i(interleaveHigh(a, c)), __m128i(interleaveHigh(b, d))))};
  }
#elif defined(__aarch64__)  // Clang would widen first wherever a factor has another use
  if constexpr (sizeof(V) == 16) {
    return {vmlal_s16(vmull_s16(vget_low_s16(a), vget_low_s16(b)), vget_low_s16(c), vget_low_s16(d)),
            vmlal_high_s16(vmull_high_s16(a, b), c, d)};
  }
#endif
  return widen(a) * widen(b) + widen(c) * widen(d);
}

/// a * b for int16_t lanes.
template <class V>
VTL_INLINE Wide<kLanesOf<V>> mul(V a, V b) {
  return mulAdd(a, b, V{}, V{});
}

/// Back to int16_t lanes, saturating.
template <int N>
VTL_INLINE Vec<int16_t, N> narrow(Wide<N> w) {
#ifdef __AVX2__
  if constexpr (N == 16) return Vec<int16_t, N>(_mm256_packs_epi32(__m256i(w.first), __m256i(w.second)));
#endif
#ifdef __SSE2__
  if constexpr (N == 8) return Vec<int16_t, N>(_mm_packs_epi32(__m128i(w.first), __m128i(w.second)));
#endif
  if constexpr (N == 1) {
    return narrowSaturated<int16_t>(w.first);
  } else {
    return concat(narrowSaturated<int16_t>(w.first), narrowSaturated<int16_t>(w.second));
  }
}

/// The same after dividing by 2^Bits to the nearest. Adding the half must not overflow.
template <int Bits, int N>
VTL_INLINE Vec<int16_t, N> narrowRounded(Wide<N> w) {
#ifdef __aarch64__
  if constexpr (N == 8 && Bits <= 16) return vqrshrn_high_n_s32(vqrshrn_n_s32(w.first, Bits), w.second, Bits);
#endif
  return narrow((w + (1 << (Bits - 1))) >> Bits);
}

}  // namespace vtl::simd

#undef VTL_ONE_INSTRUCTION
