/*
 * Resizes images for the vtl_ImageProc2 context, which holds a heap for scratch and an optional
 * pel to spread the work over. The entry point checks the operands, copies images of equal size,
 * and otherwise turns planes into ResizeJobs that resizePlanes cuts into bands. Byte and 4:2:0
 * images of exactly half the source's size take a 2 x 2 mean instead. The context has to be
 * constructed before a resize, which takes its scratch from the stored heap.
 */
#include "vantil/imageproc/queue_resize.h"

#include <algorithm>
#include <array>
#include <span>

#include "base/scratch.h"
#include "base/try.h"
#include "concurrent/bands.h"
#include "imageproc/geometry/resize_core.h"
#include "imageproc/operands.h"
#include "vantil/concurrent/thread.h"

namespace vtl {
namespace {

/// What the buffer sizes add for the heap's own bookkeeping.
constexpr int64_t kSlackBytes = 1024;

/// What a plane that cannot be resized or halved gives; each is decided before any plane is written.
vtl_Status statusOf(const ResizeJob& job, bool half) {
  // In the 2:1 mean a plane of no rows is a bad argument, not a failure: 2 x 2 to 1 x 1 in 4:2:0
  // has 0 x 0 chroma and ends here.
  if (half && job.dst.height <= 0) return VTL_STATUS_BAD_ARGUMENT;
  return job.empty() ? VTL_STATUS_FAILURE : VTL_STATUS_OK;
}

/// Resizes the planes one after the other in the scratch of the largest.
vtl_Status resizePlanes(vtl_ImageProc2* self, std::span<const ResizeJob> jobs) {
  const int workers = workerCount(self->pel);
  int64_t bytes = 0;
  for (const ResizeJob& job : jobs) {
    VTL_TRY(statusOf(job, false));
    bytes = std::max(bytes, job.scratchBytes());
  }
  // One slot of `bytes` a worker, found by worker and not by item, so the items that a worker runs
  // in turn reuse its slot. Items hold the scratch by reference, so forEachItem must not return
  // before they are done.
  const Scratch<std::byte> scratch(self->heap, bytes * workers);
  if (!scratch) return VTL_STATUS_OUT_OF_MEMORY;
  for (const ResizeJob& job : jobs) {
    // Two items a worker, so that one who finishes early finds more to do.
    const Bands bands = ceilingBands(job.dst.height, self->pel ? 2 * workers : 1);
    VTL_TRY(forEachItem(self->pel, bands.count,
                        [&](int item, int worker) { job.run(bands[item], &scratch[worker * bytes]); }));
  }
  return VTL_STATUS_OK;
}

template <int Channels>
vtl_Status halvePlane(vtl_ImageProc2* self, const ResizeJob& job) {
  const auto in = [&](int y) { return reinterpret_cast<const uint8_t*>(job.src.row(y)); };
  return forEachItem(self->pel, job.dst.height, [&](int y) {
    // The bias of 2 rounds to nearest: samples 1, 2, 2 and 2 add up to 7, and (7 + 2) >> 2 is 2.
    halveRow<Channels>(reinterpret_cast<uint8_t*>(job.dst.row(y)), in(2 * y), in(2 * y + 1), job.dst.width, 2);
  });
}

/// UINT8 and the 4:2:0 formats, plane by plane.
vtl_Status resizeBytePlanes(vtl_ImageProc2* self, const vtl_Image& dst, const vtl_Image& src) {
  // The shift drops an odd last column or row: 5 x 5 to 2 x 2 counts as half, and column 4 and row
  // 4 of plane 0 are not read.
  const bool half = dst.width == src.width >> 1 && dst.height == src.height >> 1;
  const int count = planeCount(dst);
  std::array<ResizeJob, 3> jobs = {};
  for (int index = 0; index < count; ++index) {
    const bool pairs = index == 1 && isSemiplanar(dst.format);
    jobs[index] = resizeJob(pairs ? ResizeKind::kQueuePairs : ResizeKind::kUint8, dst, src, index);
    VTL_TRY(statusOf(jobs[index], half));
  }
  if (!half) {
    VTL_TRY(resizePlanes(self, std::span(jobs.data(), count)));
  } else {
    for (int index = 0; index < count; ++index) {
      VTL_TRY(index == 1 && isSemiplanar(dst.format) ? halvePlane<2>(self, jobs[index])
                                                     : halvePlane<1>(self, jobs[index]));
    }
  }
  completeOddChroma(dst);
  return VTL_STATUS_OK;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

uint32_t vtl_ImageProc2_getBufferSize(int32_t width, int32_t height, uint32_t flags) {
  const uint32_t forResize =
      flags & VTL_IMAGEPROC2_RESIZE ? vtl_ImageProc2_getBufferSizeForResizeImage(width, height) : 0;
  return saturate<uint32_t>(forResize + kSlackBytes);
}

uint32_t vtl_ImageProc2_getBufferSizeForResizeImage(int32_t width, int32_t /*height*/) {
  // Width 640 on 8 processors gives 5120 columns, and 16 * 5120 + 1024 + 1024 = 83968 bytes. A
  // negative width makes the products negative; the 0 then keeps the result from falling below
  // 1024.
  const int64_t columns = int64_t{width} * vtl_Syscall_getNumberOfProcessors(nullptr);
  // 8-bit pixels take 4 bytes a column, and the widest 16.
  return saturate<uint32_t>(std::max({int64_t{0}, 4 * columns + kSlackBytes, 16 * columns + kSlackBytes}) +
                            kSlackBytes);
}

vtl_Status vtl_construct_ImageProc2(vtl_ImageProc2* self, vtl_Env* heap) {
  if (!self || !heap) return VTL_STATUS_BAD_ARGUMENT;
  *self = {heap, nullptr};
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageProc2_init(vtl_ImageProc2* self) { return self ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT; }

vtl_Status vtl_ImageProc2_setPel(vtl_ImageProc2* self, vtl_Pel* pel) {
  if (!self) return VTL_STATUS_BAD_ARGUMENT;
  self->pel = pel;
  return VTL_STATUS_OK;
}

// Drops the pel but keeps the heap, so the context can be used again without being constructed
// anew.
vtl_Status vtl_ImageProc2_recycle(vtl_ImageProc2* self) { return vtl_ImageProc2_setPel(self, nullptr); }

// Clears both pointers and frees neither object; they stay the caller's.
vtl_Status vtl_destruct_ImageProc2(vtl_ImageProc2* self) {
  if (!self) return VTL_STATUS_BAD_ARGUMENT;
  *self = {};
  return VTL_STATUS_OK;
}

vtl_Status vtl_ImageProc2_resizeImage(vtl_ImageProc2* self, vtl_Image* dst, const vtl_Image* src) {
  if (!self || !dst || !src || !holdTheirPixels(*dst, *src)) return VTL_STATUS_BAD_ARGUMENT;
  if (sameSize(*dst, *src)) {
    if (dst->format != src->format || !startsOnSamples(*dst) || !startsOnSamples(*src)) return VTL_STATUS_UNSUPPORTED;
    // As on the pool: only in place may the copy share bytes.
    if (writesOverItsSource(*dst, *src, src->format)) return VTL_STATUS_BAD_ARGUMENT;
    return copyAtOneSize(*dst, *src);
  }
  if (!isReadableAs(*src, dst->format) || !startsOnSamples(*dst, dst->format)) return VTL_STATUS_UNSUPPORTED;
  // Interpolation may read source rows after output rows are written, so not even an in-place call
  // is allowed here.
  if (shareBytes(*dst, dst->format, *src, dst->format)) return VTL_STATUS_BAD_ARGUMENT;

  const auto resize = [&](ResizeKind kind) {
    const ResizeJob job = resizeJob(kind, *dst, *src);
    return resizePlanes(self, {&job, 1});
  };
  switch (dst->format) {
    case VTL_FORMAT_UINT8:
    case VTL_FORMAT_YUV420_PLANAR:
    case VTL_FORMAT_YUV420_SEMIPLANAR:
    case VTL_FORMAT_YVU420_SEMIPLANAR: return resizeBytePlanes(self, *dst, *src);
    case VTL_FORMAT_UINT16: return resize(ResizeKind::kUint16);
    case VTL_FORMAT_UINT88: return resize(ResizeKind::kQueuePairs);
    case VTL_FORMAT_INT32: return resize(ResizeKind::kInt32);
    default: return VTL_STATUS_UNSUPPORTED;
  }
}
