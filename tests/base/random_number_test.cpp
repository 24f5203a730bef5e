/*
 * Compares the generator draw by draw with the standard Mersenne Twister engines. The fixture's
 * seed function starts both from the same value, the standard one through a copy of the library's
 * seeding, so each later call must consume as many draws on both sides. Uniformity over integer
 * ranges and the release of memory after a failed init are checked separately.
 */
#include "vantil/base/random_number.h"

#include <algorithm>
#include <random>

#include "support/test_heap.h"

namespace vtl::test {
namespace {

using Mt11213b = std::mersenne_twister_engine<uint32_t, 32, 351, 175, 19, 0xCCAB8EE7, 11, 0xFFFFFFFF, 7, 0x31B6AB00, 15,
                                              0xFFE50000, 17, 1812433253>;

/// The library's seeding, as a seed sequence for the standard engines.
struct Seeding {
  using result_type = uint32_t;
  uint32_t x;

  // Returns the old x and steps it modulo 2^32: 1 is followed by 6, then 91.
  uint32_t advance() { return std::exchange(x, 2 * x * x + 3 * x + 1); }

  void generate(uint32_t* begin, uint32_t* end) {
    uint32_t table[4096];
    for (uint32_t& entry : table) {
      // Each entry joins the high halves of two successive steps, the first one below, so the two
      // statements must keep their order.
      entry = advance() >> 16;
      entry |= advance() & 0xFFFF0000;
    }
    // The state words go on from the same x, whose top 12 bits pick one of the 4096 entries.
    std::generate(begin, end, [&] { return table[advance() >> 20]; });
  }
};

class RandomNumber : public HeapTest {
 protected:
  RandomNumber() { EXPECT_OK(vtl_construct_RandomNumber(&random, env)); }
  ~RandomNumber() override { EXPECT_OK(vtl_destruct_RandomNumber(&random)); }

  /// Seeds the generator, and a standard engine alike.
  template <class Engine = std::mt19937>
  Engine seed(uint32_t value) {
    EXPECT_OK(vtl_RandomNumber_init(&random, value));
    Seeding seeding{value};
    return Engine(seeding);
  }

  vtl_RandomNumber random;
};

TEST_F(RandomNumber, BothTypesFollowTheStandardEngine) {
  auto large = seed(1);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(vtl_RandomNumber_get(&random), large());
  EXPECT_LE(heap.peak(), vtl_RandomNumber_getBufferSize() + 32);  // two block headers

  // The type has to be set before seed calls init, which sets up the state for it.
  random.type = VTL_RANDOM_NUMBER_MT11213B;
  auto small = seed<Mt11213b>(0xDEADBEEF);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(vtl_RandomNumber_get(&random), small());
}

TEST_F(RandomNumber, EachFormTakesTheHighBitsOfItsDraws) {
  auto engine = seed(2);
  const auto next53 = [&] {
    // The first draw supplies the upper 32 bits and the second the lower 21. Separate statements
    // fix the order of the draws, which a single sum would leave open.
    const double high = engine() * 0x1p21;
    return high + (engine() >> 11);
  };
  for (int i = 0; i < 100; ++i) {
    // Dividing 24 bits by 2^24 - 1 can reach 1.0; the ex form divides by 2^24 and stays below it.
    ASSERT_EQ(vtl_RandomNumber_nextFloat32(&random), (engine() >> 8) / 16777215.0f);
    ASSERT_EQ(vtl_RandomNumber_nextFloat32ex(&random), (engine() >> 8) / 16777216.0f);
    ASSERT_EQ(vtl_RandomNumber_nextFloat64(&random), next53() / 9007199254740991.0);
    ASSERT_EQ(vtl_RandomNumber_nextFloat64ex(&random), next53() / 9007199254740992.0);
    // Eight values need just the top three bits of one draw, giving -3 to 4.
    ASSERT_EQ(vtl_RandomNumber_nextInt32(&random, -3, 5), static_cast<int32_t>(engine() >> 29) - 3);
    // Equal bounds return the whole draw instead of an empty range.
    ASSERT_EQ(vtl_RandomNumber_nextInt32(&random, 5, 5), static_cast<int32_t>(engine()));
  }
}

TEST_F(RandomNumber, IntegersAreUniformInTheirRange) {
  seed(3);
  // Without redrawing, the second range would have half of its values in the lowest third.
  for (const auto& [low, high] : {std::pair{-4, 5}, {0, 0x60000000}, {-0x60000000, 0x60000000}}) {
    int thirds[3] = {};
    for (int i = 0; i < 9000; ++i) {
      const int64_t value = vtl_RandomNumber_nextInt32(&random, low, high);
      ASSERT_TRUE(low <= value && value < high);
      // The widest range spans 0xC0000000 values, too many for int32_t, hence the 64-bit
      // arithmetic.
      ++thirds[(value - low) * 3 / (int64_t{high} - low)];
    }
    // The standard deviation is about 45, so 200 leaves ample room.
    for (int count : thirds) EXPECT_NEAR(count, 3000, 200) << low;
  }
}

TEST_F(RandomNumber, AFailedInitHoldsNoMemory) {
  EXPECT_GT(expectCleanFailuresUntilItFits(env, [&] { return vtl_RandomNumber_init(&random, 1); }), 0);
  random.type = 2;
  EXPECT_EQ(vtl_RandomNumber_init(&random, 1), VTL_STATUS_FAILURE);
  EXPECT_EQ(heap.used(), 0u);
}

}  // namespace
}  // namespace vtl::test
