/*
 * Resizes images for the vtl_ImageProc context and fills the argument records of its resize tasks.
 * Images of equal size are copied, or converted if their formats differ; others are interpolated
 * by the ResizeJobs of their planes, in bands on the context's executor. RGB888 is the exception:
 * it is resized whole on the calling thread, without scratch. The checks run from sizes to formats
 * to shared bytes, and that order decides which status a call with several problems gets.
 */
#include "vantil/imageproc/resize.h"

#include <algorithm>
#include <span>

#include "base/scratch.h"
#include "base/try.h"
#include "concurrent/bands.h"
#include "imageproc/geometry/resize_core.h"
#include "imageproc/operands.h"
#include "vantil/imageproc/convert.h"

static_assert(sizeof(vtl_ImageProcResizeTask) == 56);

namespace vtl {
namespace {

/// Resizes the planes one after the other in the scratch of the largest. An empty plane fails the call before any is
/// written, and so does a lack of memory.
vtl_Status resizePlanes(vtl_ImageProc* self, std::span<const ResizeJob> jobs) {
  int64_t bytes = 0;
  for (const ResizeJob& job : jobs) {
    if (job.empty()) return VTL_STATUS_FAILURE;
    bytes = std::max(bytes, job.scratchBytes());
  }
  // The slots go by worker, not by band, so bands that one worker runs in turn overwrite each
  // other's cached rows. This works because a band starts with an empty cache.
  const Scratch<std::byte> scratch(self->heap, bytes * workerCount(self->executor));
  if (!scratch) return VTL_STATUS_OUT_OF_MEMORY;
  for (const ResizeJob& job : jobs) {
    // A plane has no more bands than rows: 3 rows with a band count of 8 are cut for 3.
    const Bands bands = ceilingBands(job.dst.height, std::min(bandCount(self->executor), job.dst.height));
    VTL_TRY(forEachTask(self->executor, bands.count,
                        [&](int band, int worker) { job.run(bands[band], &scratch[worker * bytes]); }));
  }
  return VTL_STATUS_OK;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_ImageProc_resizeImage(vtl_ImageProc* self, vtl_Image* dst, const vtl_Image* src) {
  if (!holdTheirPixels(*dst, *src)) return VTL_STATUS_BAD_ARGUMENT;
  if (sameSize(*dst, *src)) {
    if (dst->format != src->format) return vtl_ImageProc_cvt(self, dst, src);
    if (!startsOnSamples(*dst) || !startsOnSamples(*src)) return VTL_STATUS_UNSUPPORTED;
    // The copy leaves alone a plane 0 at the source's first byte, which only in place holds the source's pixels.
    if (writesOverItsSource(*dst, *src, src->format)) return VTL_STATUS_BAD_ARGUMENT;
    return copyAtOneSize(*dst, *src);
  }
  if (!isReadableAs(*src, dst->format) || !startsOnSamples(*dst, dst->format)) return VTL_STATUS_UNSUPPORTED;
  if (shareBytes(*dst, dst->format, *src, dst->format)) return VTL_STATUS_BAD_ARGUMENT;
  // This list and the switch below have to agree: a format added to one alone still ends as
  // unsupported.
  if (!isResizable(dst->format)) return VTL_STATUS_UNSUPPORTED;

  const auto resize = [&](ResizeKind kind) {
    const ResizeJob job = resizeJob(kind, *dst, *src);
    return resizePlanes(self, {&job, 1});
  };
  switch (dst->format) {
    case VTL_FORMAT_UINT8: return resize(ResizeKind::kUint8);
    case VTL_FORMAT_UINT16: return resize(ResizeKind::kUint16);
    case VTL_FORMAT_UINT88: return resize(ResizeKind::kPairs);
    case VTL_FORMAT_INT32: return resize(ResizeKind::kInt32);
    case VTL_FORMAT_FLOAT: return resize(ResizeKind::kFloat);
    case VTL_FORMAT_YUV420_SEMIPLANAR:
    case VTL_FORMAT_YVU420_SEMIPLANAR: {
      const ResizeJob planes[] = {resizeJob(ResizeKind::kUint8, *dst, *src),
                                  resizeJob(ResizeKind::kPairs, *dst, *src, 1)};
      // Both planes go in one call, so that empty chroma, as in an image 1 pixel wide, fails
      // before the luma is written. Here the chroma sets the scratch: at width 640 the luma needs
      // 2 * 640 = 1280 bytes, and 320 pairs need 8 * 320 = 2560.
      VTL_TRY(resizePlanes(self, planes));
      completeOddChroma(*dst);
      return VTL_STATUS_OK;
    }
    case VTL_FORMAT_RGB888:
      // resizeRgb divides by the destination's width and height, so empty images have to stop
      // here.
      if (isEmpty(*dst) || isEmpty(*src)) return VTL_STATUS_FAILURE;
      resizeRgb(*dst, *src);
      return VTL_STATUS_OK;
    default: return VTL_STATUS_UNSUPPORTED;
  }
}

// Stores the three pointers, checks nothing and leaves the record's other fields as they were. The
// images are not copied, so they have to outlive the record's use.
vtl_Status vtl_ImageProc_resizerImageUint8_setArgs(vtl_ImageProcResizeTask* record, vtl_ImageProc* self, vtl_Image* dst,
                                                   const vtl_Image* src) {
  return setOperands(record, self, dst, src);
}

vtl_Status vtl_ImageProc_resizerImageUint16_setArgs(vtl_ImageProcResizeTask* record, vtl_ImageProc* self,
                                                    vtl_Image* dst, const vtl_Image* src) {
  return setOperands(record, self, dst, src);
}

vtl_Status vtl_ImageProc_resizerImageUV_setArgs(vtl_ImageProcResizeTask* record, vtl_ImageProc* self, vtl_Image* dst,
                                                const vtl_Image* src) {
  return setOperands(record, self, dst, src);
}

vtl_Status vtl_ImageProc_resizerImageInt32_setArgs(vtl_ImageProcResizeTask* record, vtl_ImageProc* self, vtl_Image* dst,
                                                   const vtl_Image* src) {
  return setOperands(record, self, dst, src);
}

vtl_Status vtl_ImageProc_resizerImageFloat_setArgs(vtl_ImageProcResizeTask* record, vtl_ImageProc* self, vtl_Image* dst,
                                                   const vtl_Image* src) {
  return setOperands(record, self, dst, src);
}
