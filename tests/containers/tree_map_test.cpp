/*
 * Checks the map by comparing its entries with a std::map after every step and by reading the
 * record of its callbacks. Calls on the map first build a scratch entry or key from the caller's
 * data, so much here is about that scratch: when it is made, what its failure means and that it
 * never stays behind.
 */
#include "vantil/containers/tree_map.h"

#include "containers/tracked.h"

namespace vtl::test {
namespace {

using Entries = std::vector<std::pair<int32_t, int32_t>>;

Entries entriesOf(const vtl_TreeMap& map) {
  Entries entries;
  vtl_TreeMapIterator walk;
  const void *key, *value;
  EXPECT_OK(vtl_TreeMap_iterator(&map, &walk));
  while (vtl_TreeMapIterator_hasNext(&walk)) {
    EXPECT_OK(vtl_TreeMapIterator_next(&walk, &key, &value));
    entries.emplace_back(valueAt(key), valueAt(value));
  }
  EXPECT_EQ(vtl_TreeMapIterator_next(&walk, &key, &value), VTL_STATUS_BAD_STATE);
  // Both pointers must be cleared at the end; until then they hold the last entry, or nothing
  // defined if the map is empty.
  EXPECT_TRUE(!key && !value);
  return entries;
}

class TreeMap : public TrackedTest {
 protected:
  TreeMap() {
    for (vtl_TreeMap* each : {&map, &other})
      EXPECT_OK(vtl_construct_TreeMap(each, env, sizeof(Tracked), sizeof(Tracked)));
    EXPECT_OK(vtl_TreeMap_setKeyFunc(&map, nullptr, init, destroy, copy, nullptr));
    EXPECT_OK(vtl_TreeMap_setValueFunc(&map, nullptr, init, destroy, copy));
  }
  ~TreeMap() override {
    for (vtl_TreeMap* each : {&map, &other}) EXPECT_OK(vtl_destruct_TreeMap(each));
  }

  vtl_Status put(Tracked key, Tracked value) { return vtl_TreeMap_put(&map, &key, &value); }

  vtl_TreeMap map, other;
  const Tracked one{1};
};

TEST_F(TreeMap, FollowsAStandardMap) {
  ASSERT_OK(vtl_TreeMap_init(&map));
  std::map<int32_t, int32_t> model;
  runSequence([&](bool growing) {
    // The extremes are -2^31 and 31 * 2^26; their difference, 63 * 2^26, wraps to -2^26 in 32 bits
    // and would reverse the order.
    const int32_t key = (below(64) - 32) * (1 << 26);  // far enough apart for a difference to wrap
    const Tracked wanted{key};
    const int32_t value = below(1000);
    const void* found = vtl_TreeMap_get(&map, &wanted);
    EXPECT_EQ(found ? valueAt(found) : -1, model.contains(key) ? model[key] : -1);
    if (!growing) {
      EXPECT_EQ(vtl_TreeMap_remove(&map, &wanted), model.erase(key) ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT);
    } else if (happened(put(wanted, {value}))) {
      model[key] = value;
    }
    EXPECT_EQ(entriesOf(map), Entries(model.begin(), model.end()));
    EXPECT_EQ(live.size(), 2 * model.size());
  });
}

TEST_F(TreeMap, CallsBackInOrder) {
  // The scratch entry takes "icic", the new node "ii" and "cc" for its key and value, and "dd"
  // ends the scratch.
  EXPECT_EQ(callsOf([&] { put(one, {10}); }), "iciciiccdd");
  // The node exists already, so its two halves are assigned without an init.
  EXPECT_EQ(callsOf([&] { put(one, {11}); }), "icicccdd");
  // Removal needs a scratch key only; the three destroy calls are for that key and both halves of
  // the node.
  EXPECT_EQ(callsOf([&] { vtl_TreeMap_remove(&map, &one); }), "icddd");
}

TEST_F(TreeMap, AFailureInTheScratchEntryChangesNothing) {
  ASSERT_OK(put(one, {10}));
  for (const char callback : {'i', 'c'}) {
    statuses = {{callback, VTL_STATUS_FAILURE}};
    EXPECT_EQ(put(one, {11}), VTL_STATUS_FAILURE);
    EXPECT_EQ(vtl_TreeMap_remove(&map, &one), VTL_STATUS_FAILURE);
    // The key is in the map, but a lookup that can't build its scratch key answers null as well.
    EXPECT_EQ(vtl_TreeMap_get(&map, &one), nullptr);
  }
  statuses.clear();
  vtl_TreeMap_setValueFunc(&map, nullptr, init, destroy, [](void*, const void*) { return VTL_STATUS_UNSUPPORTED; });
  EXPECT_EQ(put({2}, {20}), VTL_STATUS_UNSUPPORTED);
  EXPECT_EQ(entriesOf(map), (Entries{{1, 10}}));
  EXPECT_EQ(live.size(), 2u);
}

TEST_F(TreeMap, ACopyOutlivesItsSource) {
  vtl_TreeMap_setKeyFunc(&map, nullptr, init, destroy, copy, descending);
  for (const int32_t key : {7, 3, 5}) ASSERT_OK(put({key}, {10 * key}));
  EXPECT_OK(vtl_TreeMap_copy(&map, &map));
  EXPECT_GT(expectCleanFailuresUntilItFits(env, [&] { return vtl_TreeMap_copy(&other, &map); }), 1);
  EXPECT_OK(vtl_destruct_TreeMap(&map));
  EXPECT_OK(vtl_TreeMap_put(&other, &one, &one));
  EXPECT_EQ(entriesOf(other), (Entries{{7, 70}, {5, 50}, {3, 30}, {1, 1}}));

  vtl_construct_TreeMap(&map, env, sizeof(Tracked), 1);
  // The value sizes differ, 1 against 5 bytes.
  EXPECT_EQ(vtl_TreeMap_copy(&map, &other), VTL_STATUS_BAD_ARGUMENT);
}

TEST_F(TreeMap, NeverLeaksItsScratchEntries) {
  const auto putAndRecycle = [&] {
    const vtl_Status status = put(one, one);
    EXPECT_OK(vtl_TreeMap_recycle(&map));
    return status;
  };
  EXPECT_GT(expectCleanFailuresUntilItFits(env, putAndRecycle), 1);

  ASSERT_OK(put(one, one));
  EXPECT_OK(vtl_TreeMap_init(&map));
  statuses['d'] = VTL_STATUS_FAILURE;
  EXPECT_EQ(vtl_destruct_TreeMap(&map), VTL_STATUS_FAILURE);
  // A failing destroy must not stop the release of memory. The fixture destructs this map again
  // and expects success, so nothing may be left to destroy.
  EXPECT_TRUE(heap.used() == 0 && !map.tree.env);
}

TEST_F(TreeMap, RefusesAnEntrySizeThatWouldWrap) {
  // With the 5 bytes of the key, the sum wraps to 1 in 32 bits.
  vtl_construct_TreeMap(&map, env, sizeof(Tracked), UINT32_MAX - 3);
  EXPECT_EQ(put(one, one), VTL_STATUS_OUT_OF_MEMORY);
}

}  // namespace
}  // namespace vtl::test
