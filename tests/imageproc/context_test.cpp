#include "vantil/imageproc/context.h"

#include "support/test_heap.h"

namespace vtl::test {
namespace {

TEST(ImageProc, BufferSize) {
  EXPECT_EQ(vtl_ImageProc_getBufferSize(4000, 3000, VTL_FORMAT_YVU420_SEMIPLANAR), 52176256u);
  EXPECT_EQ(vtl_ImageProc_getBufferSize(640, 480, VTL_FORMAT_YVU420_SEMIPLANAR), 3859456u);
  EXPECT_EQ(vtl_ImageProc_getBufferSize(INT32_MAX, INT32_MAX, VTL_FORMAT_UINT8), UINT32_MAX);
}

TEST(ImageProc, DestructForgetsOnlyThePool) {
  vtl_Env env;
  vtl_ParallelExecutor pool;
  vtl_ImageProc proc;
  EXPECT_OK(vtl_construct_ImageProc(&proc, &env) | vtl_ImageProc_init(&proc));
  EXPECT_OK(vtl_ImageProc_setParallelExecutor(&proc, &pool));
  EXPECT_EQ(proc.executor, &pool);
  EXPECT_OK(vtl_destruct_ImageProc(&proc));
  EXPECT_EQ(proc.executor, nullptr);
  EXPECT_EQ(proc.heap, &env);
}

}  // namespace
}  // namespace vtl::test
