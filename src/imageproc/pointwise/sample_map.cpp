/*
 * Runs an operation given as a table of routes: the first route whose format sets hold the formats
 * of dst and a is taken, and once the operands pass the checks its kernel gets one call per row of
 * dst.
 */
#include "imageproc/pointwise/sample_map.h"

namespace vtl {

vtl_Status mapSamples(vtl_ImageProc* self, std::span<const SampleRoute> routes, vtl_Image* dst, const vtl_Image* a,
                      const vtl_Image* b, Scalar scalar) {
  const auto route = std::find_if(routes.begin(), routes.end(), [&](const SampleRoute& candidate) {
    return candidate.dst.has(dst->format) && candidate.src.has(a->format);
  });
  // With a standing in for b, the checks and row lookups below need no case for a missing second
  // source.
  if (!b) b = a;
  if (route == routes.end() || !havePlanes(*dst)) return VTL_STATUS_BAD_ARGUMENT;
  if (isEmpty(*dst)) return VTL_STATUS_OK;
  // b is checked and read in the format of a; the route lookup ignores its own.
  const vtl_ImageFormat written = firstPlaneFormat(*dst), read = firstPlaneFormat(*a);
  if (!holds(*dst, written, 0, 0, dst->width, dst->height) || !covers(*a, read, *dst) || !covers(*b, read, *dst) ||
      !startsOnSamples(*dst, written) || writesOverItsSource(*dst, written, *a, read) ||
      writesOverItsSource(*dst, written, *b, read)) {
    return VTL_STATUS_BAD_ARGUMENT;
  }

  const auto out = plane<uint8_t>(*dst);
  const auto first = plane<const uint8_t>(*a), second = plane<const uint8_t>(*b);
  vtl_ParallelExecutor* executor = route->threading == kBanded ? self->executor : nullptr;
  return forEachRow(executor, dst->height, [&](int y) {
    route->kernel({out.row(y), first.row(y), second.row(y), dst->width, scalar});
  });
}

}  // namespace vtl
