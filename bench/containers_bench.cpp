// The tree map beside std::map, on 32-bit keys in random order.
#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "side_by_side.h"
#include "vantil/containers/tree_map.h"

namespace vtl::bench {
namespace {

/// Puts every key, looks each one up, and removes them again; each pass in an order of its own.
void treeMap(benchmark::State& state) {
  std::mt19937 random(1);
  std::vector<int32_t> puts(state.range(0));
  // An odd factor scatters the indices without repeating one.
  for (uint32_t i = 0; i < puts.size(); ++i) puts[i] = static_cast<int32_t>(i * 0x9E3779B1);
  std::vector<int32_t> gets = puts, removes = puts;
  for (auto* keys : {&puts, &gets, &removes}) std::shuffle(keys->begin(), keys->end(), random);

  BenchHeap heap;
  const auto ours = [&] {
    vtl_TreeMap map;
    vtl_Status status = vtl_construct_TreeMap(&map, heap.env(), sizeof(int32_t), sizeof(int32_t));
    for (const int32_t key : puts) status |= vtl_TreeMap_put(&map, &key, &key);
    for (const int32_t key : gets) benchmark::DoNotOptimize(vtl_TreeMap_get(&map, &key));
    for (const int32_t key : removes) status |= vtl_TreeMap_remove(&map, &key);
    return status | vtl_destruct_TreeMap(&map);
  };
  sideBySide(state, ours, [&] {
    std::map<int32_t, int32_t> map;
    for (const int32_t key : puts) map[key] = key;
    for (const int32_t key : gets) benchmark::DoNotOptimize(map.find(key));
    for (const int32_t key : removes) map.erase(key);
  });
}
BENCH_ROW(treeMap)->Arg(10'000)->Arg(100'000);
BENCH_ROW(treeMap)->Arg(1'000'000)->Iterations(3);

}  // namespace
}  // namespace vtl::bench
