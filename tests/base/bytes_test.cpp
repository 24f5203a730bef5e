/*
 * Checks byte swaps, a forward copy and a fill on strings whose neighbouring characters show any
 * stray write.
 */
#include "vantil/base/bytes.h"

#include "support/test_heap.h"

namespace vtl::test {
namespace {

TEST(Bytes, SwapsReverseTheirBytesAndNoOthers) {
  char text[] = "-ab-abcd-abcdefgh-";
  EXPECT_OK(vtl_swapbo2(text + 1) | vtl_swapbo4(text + 4) | vtl_swapbo8(text + 9));
  EXPECT_STREQ(text, "-ba-dcba-hgfedcba-");
  EXPECT_EQ(vtl_swapbo8(nullptr), VTL_STATUS_BAD_ARGUMENT);
}

TEST(Bytes, AnOverlappingCopyRepeatsItsStart) {
  char text[] = "abcdefghij";
  // Bytes go in ascending order: index 4 receives the 'a' just written to index 2.
  EXPECT_OK(vtl_8bit_memcpy(text + 2, text, 5));
  EXPECT_OK(vtl_8bit_memset(text + 7, '-', 2));
  EXPECT_STREQ(text, "abababa--j");
}

}  // namespace
}  // namespace vtl::test
