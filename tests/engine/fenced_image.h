// A copy of an image whose last byte lies just before a page that cannot be read, so that a read past it faults.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "image/plane.h"

namespace vtl::test {

/// Its planes are tight and follow one another; the last one ends at the page.
class FencedImage : public vtl_Image {
 public:
  explicit FencedImage(const vtl_Image& source) : vtl_Image{source.width, source.height, source.format, 1} {
    const FormatLayout& layout = layoutOf(format);
    int64_t bytes = 0;
    for (int i = 0; i < layout.planeCount(); ++i) bytes += layout.tightPitch(i, width) * layout.tightRows(i, height);
    const int64_t page = sysconf(_SC_PAGESIZE);
    mapped_ = (bytes + page - 1) / page * page + page;
    base_ = static_cast<uint8_t*>(mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (base_ == MAP_FAILED || mprotect(base_ + mapped_ - page, page, PROT_NONE) != 0) std::abort();

    uint8_t* next = base_ + mapped_ - page - bytes;
    uint8_t** const planes[] = {&plane0, &plane1, &plane2};
    int32_t* const pitches[] = {&pitch0, &pitch1, &pitch2};
    for (int i = 0; i < layout.planeCount(); ++i) {
      *planes[i] = next;
      *pitches[i] = static_cast<int32_t>(layout.tightPitch(i, width));
      copyPlane(plane<uint8_t>(*this, i), plane<const uint8_t>(source, i));
      next += layout.tightPitch(i, width) * layout.tightRows(i, height);
    }
  }
  ~FencedImage() { munmap(base_, mapped_); }
  FencedImage(const FencedImage&) = delete;
  FencedImage& operator=(const FencedImage&) = delete;

 private:
  uint8_t* base_;
  int64_t mapped_;
};

}  // namespace vtl::test
