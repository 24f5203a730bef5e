// Every operation from a source into a destination, one row each, through every layout of their buffers.
#include <gtest/gtest.h>

#include "support/operation_harness.h"
#include "vantil/engine/ops/blur.h"
#include "vantil/image/view.h"
#include "vantil/imageproc/convert.h"
#include "vantil/imageproc/gauss_blur.h"
#include "vantil/rankfilter/rank_filter.h"

namespace vtl::test {
namespace {

using Sharing = Rules::Sharing;
using Sizes = Rules::Sizes;
using R = const Runtime&;
using D = vtl_Image*;
using S = const vtl_Image*;

constexpr vtl_ImageFormat U8 = VTL_FORMAT_UINT8, NV12 = VTL_FORMAT_YUV420_SEMIPLANAR;

/// An operation with its images: the source's format and size, the destination's, and what its header allows.
struct Row {
  const char* name;
  vtl_ImageFormat srcFormat;
  vtl_ImageFormat dstFormat;
  Operation operation;
  Rules rules = {};
  int srcWidth = 40, srcHeight = 24;
  int dstWidth = 0, dstHeight = 0;  // 0: the source's
};

const Rules kInPlace = {Sharing::kInPlace};
const Rules kFilter = {Sharing::kInPlace, Sizes::kSmaller};
const Rules kRank = {Sharing::kPlane0, Sizes::kOne, true};

const Row kRows[] = {
    {"filterMax3x3 UINT8", U8, U8, [](R r, D d, S s) { return vtl_ImageProc_filterMax3x3(r.proc, d, s); }, kRank},
    {"filterMax3x3 UINT8 from NV12", NV12, U8, [](R r, D d, S s) { return vtl_ImageProc_filterMax3x3(r.proc, d, s); },
     kRank},
    {"gaussBlur2 NV12", NV12, NV12, [](R r, D d, S s) { return vtl_ImageProc_gaussBlur2(r.proc, d, s, 1.2); }, kFilter},
    {"cvt UINT8 from NV12", NV12, U8, [](R r, D d, S s) { return vtl_ImageProc_cvt(r.proc, d, s); }},
    {"blur_uint8", U8, U8,
     [](R r, D d, S s) { return vtl_ImageStab4ImageFunc_blur_uint8(r.pool, r.env, d, s, 1.0); }, kInPlace},
    {"copy NV12", NV12, NV12, [](R, D d, S s) { return vtl_Image_copy(d, s); }},
};

class Operations : public testing::TestWithParam<Row> {};

TEST_P(Operations, TakeEveryLayoutTheirHeadersAllow) {
  const Row& row = GetParam();
  const TestImage src = randomImage(row.srcWidth, row.srcHeight, row.srcFormat, 0, 7);
  const TestImage dst(row.dstWidth ? row.dstWidth : row.srcWidth, row.dstHeight ? row.dstHeight : row.srcHeight,
                      row.dstFormat);
  expectEveryLayout(row.operation, dst, src, row.rules);
}

std::string nameOf(const testing::TestParamInfo<Row>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, Operations, testing::ValuesIn(kRows), nameOf);

}  // namespace
}  // namespace vtl::test
