/*
 * Drives the red-black tree and the set built on it, and judges them by links, callbacks and
 * statuses. A seeded run applies the same operations to a tree and a std::set, then compares a
 * full walk and recounts the black heights. Small fixed trees pin down shapes, callback order and
 * merged results. The fixtures give callbacks to the source alone, so what the second container
 * does shows what a copy carries over.
 */
#include "vantil/containers/red_black_tree.h"

#include <limits>
#include <set>

#include "containers/tracked.h"
#include "vantil/containers/tree_set.h"

namespace vtl::test {
namespace {

using Node = vtl_RedBlackTreeNode;

// A missing child counts as black, as the red-black rules want.
bool isRed(const Node* node) { return node && node->color == VTL_RED_BLACK_TREE_RED; }

/// Checks the links and colours of a subtree and returns its black height.
int checkedHeight(const Node* node, const Node* parent) {
  if (!node) return 0;
  EXPECT_EQ(node->parent, parent);
  // A red node fails both at the root, where it has no parent, and under a red parent.
  EXPECT_FALSE(isRed(node) && (!parent || isRed(parent)));
  const int height = checkedHeight(node->left, node);
  EXPECT_EQ(checkedHeight(node->right, node), height);
  return height + !isRed(node);
}

/// Such as "2(1,4r)", where r marks red.
std::string shapeOf(const Node* node) {
  if (!node) return "";
  const std::string label = std::to_string(valueAt(node->element)) + (isRed(node) ? "r" : "");
  return node->left || node->right ? label + "(" + shapeOf(node->left) + "," + shapeOf(node->right) + ")" : label;
}

class RedBlackTree : public TrackedTest {
 protected:
  RedBlackTree() {
    for (vtl_RedBlackTree* each : {&tree, &other}) EXPECT_OK(vtl_construct_RedBlackTree(each, env, sizeof(Tracked)));
    EXPECT_OK(vtl_RedBlackTree_setElementFunc(&tree, nullptr, init, destroy, copy, nullptr));
  }
  ~RedBlackTree() override {
    for (vtl_RedBlackTree* each : {&tree, &other}) EXPECT_OK(vtl_destruct_RedBlackTree(each));
  }

  vtl_Status insert(int32_t value, bool replace = false) {
    const Tracked element{value};
    return vtl_RedBlackTree_insert(&tree, &element, replace);
  }

  vtl_RedBlackTree tree, other;
};

TEST_F(RedBlackTree, FollowsAStandardSetAndStaysBalanced) {
  std::set<int32_t> model;
  runSequence([&](bool growing) {
    const int32_t key = below(80) - 40;
    const void* found = vtl_RedBlackTree_get(&tree, &key);
    EXPECT_EQ(found && valueAt(found) == key, model.contains(key));
    if (!growing) {
      EXPECT_EQ(vtl_RedBlackTree_delete(&tree, &key), model.erase(key) ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT);
    } else if (happened(insert(key, below(2)))) {
      // The model moves only when the insertion took place, so the checks below also prove that an
      // insertion refused for lack of memory changed nothing.
      model.insert(key);
    }

    checkedHeight(tree.root, nullptr);
    std::vector<int32_t> walked;
    vtl_RedBlackTreeIterator walk;
    vtl_RedBlackTree_iterator(&tree, &walk);
    while (vtl_RedBlackTreeIterator_hasNext(&walk))
      walked.push_back(valueAt(vtl_RedBlackTreeIterator_next(&walk)->element));
    EXPECT_EQ(vtl_RedBlackTreeIterator_next(&walk), nullptr);
    EXPECT_EQ(walked, std::vector(model.begin(), model.end()));
    EXPECT_EQ(tree.count, std::ssize(model));
  });
}

TEST_F(RedBlackTree, CopiesShapeAndCallbacksOrNothing) {
  for (int32_t value = 1; value <= 7; ++value) ASSERT_OK(insert(value));
  EXPECT_OK(vtl_RedBlackTree_copy(&tree, &tree));
  const int failures = expectCleanFailuresUntilItFits(env, [&] {
    // Each attempt first checks that the one before it gave back its copies: only the seven source
    // elements may be live.
    EXPECT_TRUE(!other.root && other.count == 0 && live.size() == 7);
    return vtl_RedBlackTree_copy(&other, &tree);
  });
  EXPECT_GT(failures, 3);
  EXPECT_EQ(shapeOf(other.root), "2(1,4r(3,6(5r,7r)))");
  checkedHeight(other.root, nullptr);
  EXPECT_EQ(live.size(), 14u);
  EXPECT_OK(vtl_RedBlackTree_print(&other));
}

TEST_F(RedBlackTree, CompletesAndReportsWhateverTheCallbacksReturn) {
  statuses = {{'c', 0x100}, {'d', 0x200}};
  for (const int32_t value : {2, 1, 3}) EXPECT_EQ(insert(value), 0x100u);
  EXPECT_EQ(callsOf([&] { EXPECT_OK(insert(2)); }), "");
  EXPECT_EQ(callsOf([&] { EXPECT_EQ(insert(2, true), 0x100u); }), "c");
  const int32_t root = 2;
  // The root has two children, so its predecessor 1 is copied over it and the predecessor's node
  // goes. The answer joins 0x100 and 0x200.
  EXPECT_EQ(callsOf([&] { EXPECT_EQ(vtl_RedBlackTree_delete(&tree, &root), 0x300u); }), "cd");
  EXPECT_EQ(shapeOf(tree.root), "1(,3r)");
  // Two destroy calls both give 0x200 and so does the answer: statuses are merged as bits, not
  // added. The tree must end up empty, because the fixture's destructor expects success while
  // destroy still reports 0x200.
  EXPECT_EQ(vtl_RedBlackTree_clear(&tree), 0x200u);
}

TEST_F(RedBlackTree, RefusesANodeSizeThatWouldWrap) {
  // Adding as little as 8 bytes to this size gives 0 in 32 bits.
  tree.elementSize = UINT32_MAX - 7;
  EXPECT_EQ(insert(1), VTL_STATUS_OUT_OF_MEMORY);
}

using TreeSet = TrackedTest;

/// Elements of type T, each in a block of its own so that a read beyond it shows, must come out ascending.
template <class T>
void expectSignedOrder(vtl_Env* env) {
  const std::vector<T> ascending = {std::numeric_limits<T>::min(), -2, -1, 0, 1, std::numeric_limits<T>::max()};
  vtl_TreeSet set;
  vtl_construct_TreeSet(&set, env, sizeof(T));
  // Indices 5 and 0 come twice and must be ignored the second time. Each block is freed at the end
  // of its statement, so the set has to keep its own copy.
  for (const int index : {2, 5, 0, 3, 1, 4, 5, 0})
    EXPECT_OK(vtl_TreeSet_add(&set, std::make_unique<T>(ascending[index]).get()));

  std::vector<T> walked;
  vtl_TreeSetIterator walk;
  vtl_TreeSet_iterator(&set, &walk);
  while (vtl_TreeSetIterator_hasNext(&walk)) walked.push_back(*static_cast<T*>(vtl_TreeSetIterator_next(&walk)));
  EXPECT_EQ(vtl_TreeSetIterator_next(&walk), nullptr);
  EXPECT_EQ(walked, ascending);
  EXPECT_OK(vtl_destruct_TreeSet(&set));
}

TEST_F(TreeSet, OrdersKeysOfAnyWidthAsSignedValues) {
  expectSignedOrder<int8_t>(env);
  expectSignedOrder<int16_t>(env);
  expectSignedOrder<int32_t>(env);
}

TEST_F(TreeSet, KeepsTheFirstOfEqualsAndOutlivesItsSource) {
  vtl_TreeSet set, twin;
  for (vtl_TreeSet* each : {&set, &twin}) vtl_construct_TreeSet(each, env, sizeof(Tracked));
  vtl_TreeSet_setElementFunc(&set, this, init, destroy, copy, descending);
  const Tracked three{3}, five{5};
  for (const auto empty : {vtl_TreeSet_init, vtl_TreeSet_recycle, vtl_TreeSet_clear}) {
    EXPECT_OK(empty(&set));
    // The second five finds its equal and runs no callback, which leaves one init and one copy
    // each for 5 and 3.
    EXPECT_EQ(callsOf([&] {
                for (const Tracked* each : {&five, &three, &five}) vtl_TreeSet_add(&set, each);
              }),
              "icic");
  }
  EXPECT_OK(vtl_TreeSet_copy(&set, &set));
  EXPECT_OK(vtl_TreeSet_copy(&twin, &set));
  EXPECT_OK(vtl_destruct_TreeSet(&set));

  EXPECT_EQ(shapeOf(twin.tree.root), "5(,3r)");
  // With the source gone, the live elements are the twin's, so the argument for init was copied
  // too.
  EXPECT_EQ(live.begin()->second, this);
  EXPECT_TRUE(vtl_TreeSet_contains(&twin, &three));
  EXPECT_OK(vtl_TreeSet_remove(&twin, &three));
  EXPECT_FALSE(vtl_TreeSet_contains(&twin, &three));
  EXPECT_EQ(vtl_TreeSet_remove(&twin, &three), VTL_STATUS_BAD_ARGUMENT);
  EXPECT_OK(vtl_destruct_TreeSet(&twin));
}

}  // namespace
}  // namespace vtl::test
