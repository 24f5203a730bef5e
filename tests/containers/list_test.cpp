/*
 * Checks a doubly linked list whose nodes come from a pool, either its own or one shared with
 * another list. The random test keeps a vector of node pointers, so it compares the identity of
 * nodes and not just their values. After each step the chain is walked and its back links, tail
 * and count are verified.
 */
#include "vantil/containers/list.h"

#include <algorithm>

#include "containers/tracked.h"

namespace vtl::test {
namespace {

using List = TrackedTest;
using Nodes = std::vector<vtl_ListNode*>;

Nodes nodesOf(const vtl_List& list) {
  Nodes nodes;
  for (vtl_ListNode* node = list.head; node; node = node->next) {
    EXPECT_EQ(node->prev, nodes.empty() ? nullptr : nodes.back());
    nodes.push_back(node);
  }
  EXPECT_EQ(list.tail, nodes.empty() ? nullptr : nodes.back());
  EXPECT_EQ(list.count, nodes.size());
  return nodes;
}

TEST_F(List, FollowsAVector) {
  vtl_List list;
  EXPECT_OK(vtl_construct_List(&list, env));
  Nodes model;
  runSequence([&](bool growing) {
    // Tried again as long as the list is empty, so a failed setup gets another chance before nodes
    // are needed.
    if (model.empty()) happened(vtl_Container_init(&list.base, 1, sizeof(vtl_ListNode), 0));
    // Just 64 values, so duplicates occur and find must return the first. From 2^32 up the low 32
    // bits are 0, which would expose a narrowed comparison.
    const uint64_t value = uint64_t{1} << below(64);
    const auto first = std::find_if(model.begin(), model.end(), [&](auto* node) { return node->value == value; });
    EXPECT_EQ(vtl_List_find(&list, value), first == model.end() ? nullptr : *first);

    // The end may be drawn: an insert then passes null and appends, and an erase is skipped.
    const auto place = model.begin() + below(model.size() + 1);
    if (growing) {
      vtl_ListNode* node = vtl_List_insert(&list, value, place == model.end() ? nullptr : *place);
      if (happened(node ? VTL_STATUS_OK : VTL_STATUS_OUT_OF_MEMORY)) {
        EXPECT_EQ(node->value, value);
        model.insert(place, node);
      }
    } else if (place != model.end()) {
      EXPECT_OK(vtl_List_erase(&list, *place));
      model.erase(place);
    }
    EXPECT_EQ(nodesOf(list), model);
  });
  EXPECT_OK(vtl_destruct_List(&list));
}

TEST_F(List, SharesAFactoryAndSwaps) {
  vtl_Factory factory;
  EXPECT_OK(vtl_construct_ListFactory(&factory, env));
  ASSERT_OK(vtl_Factory_init(&factory, 0, sizeof(vtl_ListNode), 2));
  vtl_List a, b;
  for (vtl_List* each : {&a, &b}) {
    vtl_construct_List(each, env);
    vtl_Container_setFactory(&each->base, &factory);
  }
  const Nodes both = {vtl_List_insert(&a, 1, nullptr), vtl_List_insert(&a, 2, nullptr)};
  // List a holds both nodes of the fixed pool.
  EXPECT_EQ(vtl_List_insert(&b, 3, nullptr), nullptr);
  EXPECT_OK(vtl_List_swap(&a, &b));
  EXPECT_TRUE(nodesOf(a).empty());
  EXPECT_EQ(nodesOf(b), both);

  EXPECT_OK(vtl_List_clear(&b));
  // The clear frees from the front, and the pool hands out the latest freed node first.
  EXPECT_EQ(vtl_List_insert(&b, 3, nullptr), both[1]);
  for (vtl_List* each : {&a, &b}) EXPECT_OK(vtl_List_recycle(each));
  // Recycling has detached the list from the pool, although both nodes are free again.
  EXPECT_EQ(vtl_List_insert(&a, 4, nullptr), nullptr);
  EXPECT_EQ(factory.allocatedCount, 0u);
  EXPECT_OK(vtl_destruct_Factory(&factory));
}

}  // namespace
}  // namespace vtl::test
