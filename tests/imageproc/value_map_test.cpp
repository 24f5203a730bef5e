#include "vantil/imageproc/value_map.h"

#include "imageproc/samples.h"

namespace vtl::test {
namespace {

/// Maps a column of samples.
template <class T>
void expectMapping(int32_t low, int32_t high, std::vector<T> samples, std::vector<int> bytes) {
  constexpr bool kFloats = std::is_same_v<T, float>;
  const auto map = [=](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
    return (kFloats ? vtl_ImageProc_ImageFloat_toUint8 : vtl_ImageProc_ImageInt32_toUint8)(on.proc, dst, src, low,
                                                                                           high);
  };
  const int count = static_cast<int>(samples.size());
  TestImage src(1, count, kFloats ? kF32 : kI32);
  src.generate<T>([&](int, int y) { return samples[y]; });
  EXPECT_TRUE(matches(runEveryWay(map, {1, count, kU8}, src), [&](int, int y) { return bytes[y]; })) << high;
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, map, {2, count, kU8}, src);
}

TEST(ValueMap, Integers) {
  expectMapping<int32_t>(0, 1000, {500, 1000, -5, 5000}, {127, 255, 0, 255});
  expectMapping<int32_t>(0, 1000000, {1000000}, {244});
  expectMapping<int32_t>(0, 0, {20, 10, 15}, {255, 0, 127});
  expectMapping<int32_t>(5, -5, {7, 7}, {0, 0});
  expectMapping<int32_t>(0, 1 << 24, {-1, 1 << 23, 1 << 24}, {0, 128, 255});
  expectMapping<int32_t>(0, 0, {INT32_MIN, 0, INT32_MAX}, {0, 128, 255});
}

TEST(ValueMap, Floats) {
  expectMapping<float>(0, 2, {1, 2, -1, 9, NAN}, {127, 255, 0, 255, 0});
  expectMapping<float>(0, 0, {3, NAN, -1, 0}, {255, 0, 0, 63});
  expectMapping<float>(0, 0, {5, 5}, {0, 0});
}

TEST(ValueMap, Table) {
  std::array<uint8_t, 256> table;
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i * 37 + 1);
  const auto ofLength = [&](int length) {
    return [&table, length](const Runtime& on, vtl_Image* dst, const vtl_Image* src) {
      return vtl_ImageProc_table(on.proc, dst, src, table.data(), length);
    };
  };
  const TestImage src = sampleImage(kU8);
  for (const int length : {33, 256}) {
    EXPECT_TRUE(
        matches(runEveryWay(ofLength(length), src, InPlace::kYes), [&](int x, int y) { return table[src.at(x, y)]; }));
  }
  expectRefusal(VTL_STATUS_OK, ofLength(32), src, src);
  expectRefusal(VTL_STATUS_BAD_ARGUMENT, ofLength(257), src, src);
  expectRefusal(VTL_STATUS_UNSUPPORTED, ofLength(256), src, sampleImage(kU16));
}

}  // namespace
}  // namespace vtl::test
