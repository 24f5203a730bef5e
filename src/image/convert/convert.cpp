/*
 * Gives each exported converter its family of destination formats and passes the images on to
 * convertByFormat. The caller picks the format within that family by setting dst->format before
 * the call.
 */
#include "vantil/image/convert.h"

#include "image/convert/entries.h"
#include "image/convert/route.h"

namespace vtl {
namespace {

vtl_Status convertInto(FormatSet family, vtl_Image* dst, const vtl_Image* src, vtl_Rect* rect = nullptr) {
  // The family is tested first, so a destination of another one is refused before convertByFormat
  // can touch it. A null `rect` means that none was given.
  return family.has(dst->format) ? convertByFormat(dst, src, rect) : VTL_STATUS_BAD_ARGUMENT;
}

}  // namespace
}  // namespace vtl

using namespace vtl;
using namespace vtl::families;

// Defines vtl_Image_conv_toRgb565 and its _withRect and _inRect forms; kRgb565 becomes the
// `family` argument.
VTL_CONVERTER_WITH_RECT(vtl_Image_conv_toRgb565, convertInto, kRgb565)
VTL_CONVERTER_WITH_RECT(vtl_Image_conv_toRgb888, convertInto, kRgb888)
VTL_CONVERTER_WITH_RECT(vtl_Image_conv_toUint8888, convertInto, kUint8888)
VTL_CONVERTER_WITH_RECT(vtl_Image_conv_toYuv422Interleaved, convertInto, kYuv422Interleaved)
VTL_CONVERTER_WITH_RECT(vtl_Image_conv_toYuv422Planar, convertInto, kYuv422Planar)
VTL_CONVERTER_WITH_RECT(vtl_Image_conv_toYuv422Semiplanar, convertInto, kYuv422Semiplanar)
VTL_CONVERTER_WITH_RECT(vtl_Image_conv_toYvu422Semiplanar, convertInto, kYvu422Semiplanar)
VTL_CONVERTER_WITH_RECT(vtl_Image_conv_toYuv420Planar, convertInto, kYuv420Planar)
VTL_CONVERTER_WITH_RECT(vtl_Image_conv_toYuv420Semiplanar, convertInto, kYuv420Semiplanar)
VTL_CONVERTER_WITH_RECT(vtl_Image_conv_toYvu420Semiplanar, convertInto, kYvu420Semiplanar)

vtl_Status vtl_Image_conv_toRgb161616(vtl_Image* dst, const vtl_Image* src) {
  return convertInto(kRgb161616, dst, src);
}

// From here on the converters have no form with a rectangle, so `rect` keeps its default.
vtl_Status vtl_Image_conv_toBayer8(vtl_Image* dst, const vtl_Image* src) { return convertInto(kBayer8, dst, src); }

vtl_Status vtl_Image_conv_toBayer16(vtl_Image* dst, const vtl_Image* src) {
  return convertInto(kBayerUnpacked, dst, src);
}

vtl_Status vtl_Image_conv_toUint8(vtl_Image* dst, const vtl_Image* src) { return convertInto(kUint8, dst, src); }

vtl_Status vtl_Image_conv_toUint16(vtl_Image* dst, const vtl_Image* src) { return convertInto(kUint16, dst, src); }
