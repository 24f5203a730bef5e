// A block is an 8-byte header and a payload at a multiple of 16:
//
//   in use:  | size + 1 | check | payload ...                          |
//   free:    | size     | check | next | prev | ...             | size |
//
// The check word is the two's complement of the word before it. Nothing in the region is trusted before it has been
// validated, so a damaged heap refuses requests instead of crashing or walking for ever. Under AddressSanitizer
// everything but the bytes that callers asked for is poisoned.
#include "vantil/base/heap.h"

#include <algorithm>

#include "base/poison.h"
#include "base/spin_lock.h"

namespace vtl {
namespace {

constexpr uint32_t kAlignment = 16;
constexpr uint32_t kHeaderBytes = 8;
constexpr uint32_t kSmallestBlock = 32;
constexpr uint32_t kInUse = 1;

alignas(kAlignment) constexpr uint8_t kZeroSizeBlock[kAlignment] = {};

using Link = vtl_Heap2Link;

template <class T>
struct [[gnu::may_alias]] Aliasing {
  T value;
};

// The word before a header may be the end of a payload that another thread is writing. Whatever is read there is
// validated before it is believed, so that race is harmless.
template <class T>
VTL_UNSANITIZED T peek(const void* address) {
  return static_cast<const Aliasing<T>*>(address)->value;
}

template <class T>
VTL_UNSANITIZED void poke(void* address, T value) {
  static_cast<Aliasing<T>*>(address)->value = value;
}

/// A block, named by the address of its header. The address may be anything until `hasHeader` has accepted it.
struct Block {
  uintptr_t address;

  static Block atHeader(const void* header) { return {reinterpret_cast<uintptr_t>(header)}; }
  static Block atPayload(const void* payload) { return {reinterpret_cast<uintptr_t>(payload) - kHeaderBytes}; }
  bool operator==(const Block&) const = default;

  uint8_t* header() const { return reinterpret_cast<uint8_t*>(address); }
  uint8_t* payload() const { return header() + kHeaderBytes; }
  Link* link() const { return reinterpret_cast<Link*>(payload()); }

  uint32_t word() const { return peek<uint32_t>(header()); }
  uint32_t checkWord() const { return peek<uint32_t>(header() + 4); }
  uint32_t wordBefore() const { return peek<uint32_t>(header() - 4); }  // a free predecessor's footer
  uint32_t size() const { return word() & ~kInUse; }
  bool inUse() const { return word() & kInUse; }
  Block next() const { return {address + size()}; }

  void setWord(uint32_t word) const {
    poke(header(), word);
    poke(header() + 4, 0u - word);
  }
  void setWordBefore(uint32_t word) const { poke(header() - 4, word); }
  /// Makes the header invalid, so that a stale pointer to an absorbed block is refused.
  void wipe() const { poke<uint64_t>(header(), ~uint64_t{0}); }
};

bool hasHeader(const vtl_Heap2& heap, Block block) {
  return block.address % kAlignment == kHeaderBytes && block.address >= Block::atHeader(heap.firstBlock).address &&
         block.address <= Block::atHeader(heap.endSentinel).address && block.word() + block.checkWord() == 0;
}

bool isBlock(const vtl_Heap2& heap, Block block) {
  return hasHeader(heap, block) && block.size() >= kSmallestBlock && hasHeader(heap, block.next());
}

bool isFreeBlock(const vtl_Heap2& heap, Block block) {
  return isBlock(heap, block) && !block.inUse() && block.next().inUse() && block.next().wordBefore() == block.size();
}

Link* nextOf(const Link* link) { return peek<Link*>(&link->next); }
Link* prevOf(const Link* link) { return peek<Link*>(&link->prev); }

void join(Link* first, Link* second) {
  poke(&first->next, second);
  poke(&second->prev, first);
}

/// Whether `block` is free and both of its list neighbours point back at it. A loop is ruled out only where it
/// joins the list behind its first node.
bool isListed(const vtl_Heap2& heap, Block block) {
  const auto isNode = [&](const Link* link) {
    return link == &heap.freeAnchor || isFreeBlock(heap, Block::atPayload(link));
  };
  if (!isFreeBlock(heap, block)) return false;
  const Link* next = nextOf(block.link());
  const Link* prev = prevOf(block.link());
  return isNode(next) && isNode(prev) && prevOf(next) == block.link() && nextOf(prev) == block.link();
}

void unlist(Block block) { join(prevOf(block.link()), nextOf(block.link())); }

void listAsFree(vtl_Heap2& heap, Block block, uint32_t size) {
  block.setWord(size);
  block.next().setWordBefore(size);
  join(block.link(), heap.freeAnchor.next);
  join(&heap.freeAnchor, block.link());
}

/// The most blocks that the region holds, and so the most nodes that the free list can have.
uint32_t mostBlocks(const vtl_Heap2& heap) {
  return static_cast<uint32_t>((heap.endSentinel - heap.firstBlock) / kSmallestBlock);
}

/// The first block on the free list that `accept` takes; address 0 at the list's end or at a damaged node. A list
/// longer than the region can hold has been damaged into a loop, which comes back to its first node and not to the
/// anchor.
template <class Accept>
Block findFree(const vtl_Heap2& heap, Accept accept) {
  uint32_t nodesLeft = mostBlocks(heap);
  for (const Link* link = heap.freeAnchor.next; link != &heap.freeAnchor && nodesLeft-- > 0; link = nextOf(link)) {
    const Block block = Block::atPayload(link);
    if (!isListed(heap, block)) break;
    if (accept(block)) return block;
  }
  return {};
}

enum class Condition { kAllFree, kSomeInUse, kDamaged };

/// Whether the free list's last node leads back to the anchor. A loop that every free block is on never does.
bool endsAtAnchor(const vtl_Heap2& heap) {
  const Link* last = heap.freeAnchor.prev;
  return last == &heap.freeAnchor || (isFreeBlock(heap, Block::atPayload(last)) && nextOf(last) == &heap.freeAnchor);
}

// Each step of the walk goes on by a whole block, so it ends at the sentinel.
Condition inspect(const vtl_Heap2& heap) {
  if (!endsAtAnchor(heap)) return Condition::kDamaged;
  Condition condition = Condition::kAllFree;
  for (Block block = Block::atHeader(heap.firstBlock); block.header() != heap.endSentinel; block = block.next()) {
    if (!isBlock(heap, block)) return Condition::kDamaged;
    if (block.inUse()) {
      condition = Condition::kSomeInUse;
    } else if (findFree(heap, [&](Block listed) { return listed == block; }) != block) {
      return Condition::kDamaged;
    }
  }
  return condition;
}

void makeEmpty(vtl_Heap2& heap) {
  heap.firstBlock = heap.endSentinel = nullptr;
  heap.freeAnchor = {&heap.freeAnchor, &heap.freeAnchor};
  heap.usedBytes = heap.maxUsedBytes = 0;
}

// The counters are written under the lock but read without it.
void setCounter(uint32_t& counter, uint32_t value) { std::atomic_ref(counter).store(value, std::memory_order_relaxed); }
uint32_t readCounter(const uint32_t& counter) {
  return std::atomic_ref(const_cast<uint32_t&>(counter)).load(std::memory_order_relaxed);
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_construct_Heap2(vtl_Heap2* heap, void* region, uint32_t size) {
  heap->lockWord = 0;
  makeEmpty(*heap);
  if (!region) return size == 0 ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT;

  // The first header needs a word before it, where a free predecessor would keep its footer.
  const auto begin = reinterpret_cast<uintptr_t>(region);
  const Block first{(begin + 4 + kHeaderBytes + kAlignment - 1) / kAlignment * kAlignment - kHeaderBytes};
  const Block sentinel{(begin + size - kHeaderBytes) / kAlignment * kAlignment - kHeaderBytes};
  if (first.address + kSmallestBlock > sentinel.address) return VTL_STATUS_BAD_ARGUMENT;

  const auto bytes = static_cast<uint32_t>(sentinel.address - first.address);
  heap->firstBlock = first.header();
  heap->endSentinel = sentinel.header();
  first.setWordBefore(kInUse);
  sentinel.setWord(kInUse);
  listAsFree(*heap, first, bytes);
  poison(first.header(), size_t{bytes} + kHeaderBytes);
  return VTL_STATUS_OK;
}

vtl_Status vtl_destruct_Heap2(vtl_Heap2* heap) {
  const ScopedSpinLock lock(heap->lockWord);
  const Condition condition = inspect(*heap);
  if (heap->firstBlock) unpoison(heap->firstBlock, heap->endSentinel - heap->firstBlock + kHeaderBytes);
  if (condition != Condition::kDamaged) makeEmpty(*heap);
  return condition == Condition::kAllFree ? VTL_STATUS_OK : VTL_STATUS_BAD_STATE;
}

void* vtl_Heap2_malloc(vtl_Heap2* heap, uint32_t size) {
  if (size == 0) return const_cast<uint8_t*>(kZeroSizeBlock);
  const uint64_t need =
      std::max<uint64_t>((uint64_t{size} + kHeaderBytes + kAlignment - 1) / kAlignment * kAlignment, kSmallestBlock);

  const ScopedSpinLock lock(heap->lockWord);
  const Block block = findFree(*heap, [&](Block candidate) { return candidate.size() >= need; });
  if (!block.address) return nullptr;
  unlist(block);

  uint32_t taken = block.size();
  if (const auto rest = static_cast<uint32_t>(taken - need); rest >= kSmallestBlock) {
    taken -= rest;
    listAsFree(*heap, Block{block.address + taken}, rest);
  } else {
    block.next().setWordBefore(kInUse);
  }
  block.setWord(taken | kInUse);
  setCounter(heap->usedBytes, heap->usedBytes + taken);
  setCounter(heap->maxUsedBytes, std::max(heap->maxUsedBytes, heap->usedBytes));
  unpoison(block.payload(), size);
  return block.payload();
}

vtl_Status vtl_Heap2_free(vtl_Heap2* heap, void* payload) {
  if (!payload || payload == kZeroSizeBlock) return VTL_STATUS_OK;

  const ScopedSpinLock lock(heap->lockWord);
  Block block = Block::atPayload(payload);
  if (!isBlock(*heap, block) || !block.inUse()) return VTL_STATUS_OK;
  uint32_t size = block.size();
  setCounter(heap->usedBytes, heap->usedBytes - size);
  poison(payload, size - kHeaderBytes);

  const Block before{block.address - block.wordBefore()};
  const Block after = block.next();
  const bool mergeBefore = isListed(*heap, before) && before.next() == block;
  if (isListed(*heap, after)) {
    size += after.size();
    unlist(after);
    after.wipe();
  }
  if (mergeBefore) {
    size += before.size();
    unlist(before);
    block.wipe();
    block = before;
  }
  listAsFree(*heap, block, size);
  return VTL_STATUS_OK;
}

uint32_t vtl_Heap2_getUsedSize(const vtl_Heap2* heap) { return readCounter(heap->usedBytes); }

uint32_t vtl_Heap2_getMaxUsedSize(const vtl_Heap2* heap) { return readCounter(heap->maxUsedBytes); }

uint32_t vtl_Heap2_getFreeSize(vtl_Heap2* heap) {
  const ScopedSpinLock lock(heap->lockWord);
  uint32_t largest = 0;
  findFree(*heap, [&](Block block) {
    largest = std::max(largest, block.size() - kHeaderBytes);
    return false;
  });
  return largest;
}

int32_t vtl_Heap2_checks(vtl_Heap2* heap) {
  const ScopedSpinLock lock(heap->lockWord);
  return inspect(*heap) != Condition::kDamaged;
}

vtl_Status vtl_Heap2_dump(vtl_Heap2* heap) { return vtl_Heap2_checks(heap) ? VTL_STATUS_OK : VTL_STATUS_BAD_STATE; }
