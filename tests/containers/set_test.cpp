/*
 * Checks a balanced set whose nodes come from a factory that the fixture owns. A seeded run
 * compares it with a std::map from order class to node address, so a node must stay put while its
 * neighbours come and go. Fixed cases then pin down the exact shapes after rotations.
 */
#include "vantil/containers/set.h"

#include <algorithm>
#include <cmath>

#include "containers/tracked.h"

namespace vtl::test {
namespace {

/// Checks the links of a subtree and returns its true height.
int checkedHeight(const vtl_SetNode* node, const vtl_SetNode* parent) {
  if (!node) return 0;
  EXPECT_EQ(node->parent, parent);
  return 1 + std::max(checkedHeight(node->left, node), checkedHeight(node->right, node));
}

std::string shapeOf(const vtl_SetNode* node) {
  if (!node) return "";
  const std::string label = std::to_string(node->key);
  return node->left || node->right ? label + "(" + shapeOf(node->left) + "," + shapeOf(node->right) + ")" : label;
}

class Set : public TrackedTest {
 protected:
  Set() {
    EXPECT_OK(vtl_construct_SetFactory(&factory, env));
    EXPECT_OK(vtl_Factory_init(&factory, 1, sizeof(vtl_SetNode), 0));
    EXPECT_OK(vtl_construct_Set(&set, env));
    EXPECT_OK(vtl_Container_setFactory(&set.base, &factory));
  }
  ~Set() override {
    EXPECT_OK(vtl_destruct_Set(&set));
    // Destructing the set must hand every node back, so the factory goes last.
    EXPECT_EQ(factory.allocatedCount, 0u);
    EXPECT_OK(vtl_destruct_Factory(&factory));
  }

  vtl_Factory factory;
  vtl_Set set;
};

TEST_F(Set, FollowsAStandardMapAndKeepsItsNodes) {
  // The lowest bit of a key plays no part in the order, and only the sign of an answer counts.
  set.compare = [](uint64_t a, uint64_t b) { return 5 * (static_cast<int32_t>(a / 2) - static_cast<int32_t>(b / 2)); };
  std::map<uint64_t, vtl_SetNode*> model;
  runSequence([&](bool growing) {
    const uint64_t key = below(300);
    vtl_SetNode* found = vtl_Set_find(&set, key);
    EXPECT_EQ(found, model.contains(key / 2) ? model[key / 2] : nullptr);
    if (growing) {
      vtl_SetNode* node = vtl_Set_insert(&set, key);
      if (happened(node ? VTL_STATUS_OK : VTL_STATUS_OUT_OF_MEMORY)) {
        // Inserting 7 where 6 is present finds an equal, since both halve to 3. The node must take
        // the new key, yet emplace keeps the old address in the model, so the walk below fails if
        // the node was replaced.
        EXPECT_EQ(node->key, key);
        model.emplace(key / 2, node);
      }
    } else if (found) {
      EXPECT_OK(vtl_Set_erase(&set, found));
      model.erase(key / 2);
    }

    vtl_SetNode* node = vtl_Set_getFront(&set);
    for (const auto& entry : model) {
      // Stops the step on a mismatch, before a null node could reach getNext.
      ASSERT_EQ(node, entry.second);
      node = vtl_SetIterator_getNext(node);
    }
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(set.count, model.size());
    EXPECT_LE(checkedHeight(set.root, nullptr), 2 * std::log2(set.count + 1));
  });
}

TEST_F(Set, RotatesByItsTieRules) {
  // The ties are not symmetric. Without 1, node 2 leans right onto an evenly balanced 4, and 3
  // rises by a double rotation; a single one would give 4(2(,3),5). Without 5, node 4 leans left
  // onto an even 2, and a single rotation lifts 2. The last row shows keys ordered as unsigned.
  const struct {
    std::vector<uint64_t> inserted;
    std::vector<uint64_t> erased;
    const char* shape;
  } cases[] = {
      {{1, 2, 3, 4, 5, 6, 7}, {}, "4(2(1,3),6(5,7))"},
      {{1, 2, 3, 4, 5, 6, 7}, {4}, "5(2(1,3),6(,7))"},
      {{3, 1, 2}, {}, "2(1,3)"},
      {{2, 1, 4, 3, 5}, {1}, "3(2,4(,5))"},
      {{4, 2, 5, 1, 3}, {5}, "2(1,4(3,))"},
      {{1, uint64_t{1} << 63}, {}, "1(,9223372036854775808)"},
  };
  for (const auto& row : cases) {
    EXPECT_OK(vtl_Set_clear(&set));
    for (const uint64_t key : row.inserted) vtl_Set_insert(&set, key);
    for (const uint64_t key : row.erased) vtl_Set_erase(&set, vtl_Set_find(&set, key));
    EXPECT_EQ(shapeOf(set.root), row.shape);
    EXPECT_EQ(set.root->height, checkedHeight(set.root, nullptr));
  }
  EXPECT_OK(vtl_Set_recycle(&set));
  EXPECT_EQ(vtl_Set_insert(&set, 1), nullptr);
}

}  // namespace
}  // namespace vtl::test
