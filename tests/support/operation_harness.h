// The questions that every image operation must answer alike.
#pragma once

#include <functional>

#include "support/test_heap.h"
#include "support/test_image.h"
#include "support/workers.h"
#include "vantil/imageproc/context.h"

namespace vtl::test {

/// What an operation may run on. `pool` and `queue` are null for the runs on the calling thread.
struct Runtime {
  vtl_Env* env;
  vtl_ParallelExecutor* pool;
  vtl_Pel* queue;
  vtl_ImageProc* proc;  // on `env` and `pool`
};

using Operation = std::function<vtl_Status(const Runtime&, vtl_Image* dst, const vtl_Image* src)>;

enum class InPlace { kNo, kYes };

/// Runs `operation` from `src` into a copy of `dst` and returns that copy, for the caller to check against a formula.
/// On the way it expects the same pixels from padded images, with workers, and, if asked, in place; that the source
/// stays as it is; and that a starved heap gives OUT_OF_MEMORY and no leak. The images it passes have the heap as
/// their `env`.
TestImage runEveryWay(const Operation& operation, const TestImage& dst, const TestImage& src,
                      InPlace inPlace = InPlace::kNo);

/// The same into a fresh image of the source's size and format.
inline TestImage runEveryWay(const Operation& operation, const TestImage& src, InPlace inPlace = InPlace::kNo) {
  return runEveryWay(operation, TestImage(src.width, src.height, src.format), src, inPlace);
}

/// Expects `operation` to refuse, with BAD_ARGUMENT and no byte written, views of one `format` image of this size that
/// share bytes other than in place: the destination two rows above or below the source, or at its first byte with twice
/// its pitch. With and without workers.
void expectOverlapsRefused(const Operation& operation, int width, int height, vtl_ImageFormat format);

/// Expects `operation` to return `status` and to write nothing.
void expectRefusal(vtl_Status status, const Operation& operation, const TestImage& dst, const TestImage& src);

}  // namespace vtl::test
