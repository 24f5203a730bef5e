/*
 * Maps whole pages with one untouchable page on either side, fills them with a pattern, and places
 * the wanted bytes against one of the two.
 */
#include "support/guarded_block.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vtl::test {
namespace {

int64_t pageSize() {
  static const int64_t size = sysconf(_SC_PAGESIZE);
  return size;
}

}  // namespace

// With pages of 4096 bytes, 5000 bytes get a span of 8192, and 0 bytes still get one page.
GuardedBlock::GuardedBlock(int64_t bytes, bool atEnd)
    : span_((std::max<int64_t>(bytes, 1) + pageSize() - 1) / pageSize() * pageSize()) {
  void* pages = mmap(nullptr, span_ + 2 * pageSize(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) std::abort();
  auto* const first = static_cast<uint8_t*>(pages);
  mprotect(first, pageSize(), PROT_NONE);
  mprotect(first + pageSize() + span_, pageSize(), PROT_NONE);
  open_ = first + pageSize();
  // The pattern repeats every 256 bytes, so a page of it is laid again and again.
  static const std::vector<uint8_t> pattern = [] {
    std::vector<uint8_t> page(pageSize());
    for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7 + 3);
    return page;
  }();
  for (int64_t at = 0; at < span_; at += pageSize()) std::memcpy(open_ + at, pattern.data(), pageSize());
  data_ = open_ + (atEnd ? span_ - bytes : 0);
}

// The mapping starts one page before `open_`, and both guard pages go with it.
GuardedBlock::~GuardedBlock() { munmap(open_ - pageSize(), span_ + 2 * pageSize()); }

}  // namespace vtl::test
