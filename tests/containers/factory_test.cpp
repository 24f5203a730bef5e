/*
 * Checks a pool that hands out elements of one size, and a container that either owns such a pool
 * or shares one by reference count. The second argument of both init functions chooses a fixed
 * pool with 0 and a growable one with 1. The container goes first in the fixture's teardown, since
 * a pool that is still referred to refuses to be destructed.
 */
#include "vantil/containers/factory.h"

#include "support/test_heap.h"

namespace vtl::test {
namespace {

class Factory : public HeapTest {
 protected:
  Factory() {
    EXPECT_OK(vtl_construct_Factory(&factory, env));
    EXPECT_OK(vtl_construct_Container(&container, env));
  }
  ~Factory() override {
    EXPECT_OK(vtl_destruct_Container(&container));
    EXPECT_OK(vtl_destruct_Factory(&factory));
  }

  uint8_t* take() { return static_cast<uint8_t*>(vtl_Factory_alloc(&factory)); }

  vtl_Factory factory;
  vtl_Container container;
};

TEST_F(Factory, RoundsSizesAndRefusesThoseThatCannotBe) {
  for (const auto& [size, rounded] : {std::pair{1u, 8u}, {8, 8}, {9, 16}, {24, 24}}) {
    ASSERT_OK(vtl_Factory_init(&factory, 0, size, 2));
    EXPECT_EQ(factory.elementSize, rounded);
  }
  EXPECT_EQ(vtl_Factory_init(&factory, 1, 0, 2), VTL_STATUS_BAD_ARGUMENT);
  // Rounding this size up to a multiple of 8 would wrap to 0.
  EXPECT_EQ(vtl_Factory_init(&factory, 1, UINT32_MAX, 2), VTL_STATUS_OUT_OF_MEMORY);
  EXPECT_EQ(vtl_Factory_init(&factory, 1, 16, 1 << 28), VTL_STATUS_OUT_OF_MEMORY);
  // The size 2^32 - 8 needs no rounding, but times 2^32 - 1 it would wrap to 8 bytes.
  EXPECT_EQ(vtl_Factory_init(&factory, 1, UINT32_MAX - 7, UINT32_MAX), VTL_STATUS_OUT_OF_MEMORY);
}

TEST_F(Factory, AFixedPoolHandsOutFromItsEndAndReusesTheLatest) {
  ASSERT_OK(vtl_Factory_init(&factory, 0, 16, 3));
  uint8_t* last = take();
  EXPECT_EQ(take(), last - 16);
  EXPECT_EQ(take(), last - 32);
  EXPECT_EQ(take(), nullptr);
  // Freeing null is accepted and not counted, so one of three elements remains out.
  for (uint8_t* element : {last, last - 16, static_cast<uint8_t*>(nullptr)})
    EXPECT_OK(vtl_Factory_free(&factory, element));
  EXPECT_EQ(factory.allocatedCount, 1u);
  EXPECT_EQ(vtl_Factory_init(&factory, 0, 16, 3), VTL_STATUS_BAD_STATE);
  // The element freed last comes back first.
  EXPECT_EQ(take(), last - 16);
}

TEST_F(Factory, AGrowablePoolDoubles) {
  ASSERT_OK(vtl_Factory_init(&factory, 1, 8, 0));
  for (int32_t taken = 1; taken <= 17; ++taken) {
    ASSERT_NE(take(), nullptr);
    EXPECT_EQ(factory.capacity, taken <= 8 ? 8 : taken <= 16 ? 16 : 32);
  }
}

TEST_F(Factory, OutlastsTheContainersThatShareIt) {
  ASSERT_OK(vtl_Container_init(&container, 0, 16, 4));
  EXPECT_TRUE(container.ownsFactory && container.factory->capacity == 4 && container.factory->referenceCount == 1);
  // The first call releases the container's own pool; the second must not add another reference,
  // or the count would not return to 0.
  for (int i = 0; i < 2; ++i) EXPECT_OK(vtl_Container_setFactory(&container, &factory));
  EXPECT_EQ(heap.used(), 0u);
  EXPECT_EQ(vtl_destruct_Factory(&factory), VTL_STATUS_BAD_STATE);
  EXPECT_OK(vtl_Container_recycle(&container));
  EXPECT_EQ(factory.referenceCount, 0u);
}

TEST_F(Factory, AContainerReportsAPoolThatCanNeverServe) {
  EXPECT_OK(vtl_Container_init(&container, 0, 16, 0));
  EXPECT_OK(vtl_Container_init(&container, 0, 0, 4));
  EXPECT_EQ(vtl_Container_init(&container, 1, 0, 4), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(container.factory, nullptr);
  {
    const Starvation starvation(env, 100);
    // A growable pool may start without its 100 elements and get memory later, as the alloc after
    // this block shows.
    EXPECT_OK(vtl_Container_init(&container, 1, 16, 100));
  }
  EXPECT_NE(vtl_Factory_alloc(container.factory), nullptr);

  vtl_Container_recycle(&container);
  // A fixed pool cannot catch up later, so its init must fail until all 100 elements fit.
  EXPECT_GT(expectCleanFailuresUntilItFits(env, [&] { return vtl_Container_init(&container, 0, 16, 100); }), 3);
  EXPECT_EQ(container.factory->capacity, 100);
}

}  // namespace
}  // namespace vtl::test
