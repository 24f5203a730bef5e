/*
 * Answers questions about formats from the shared format tables, without touching pixels or
 * keeping state. Sizes follow from a format's layout, family tests from the sets in format_set.h,
 * and byte positions from the letters of its order. The index functions ask the family test first,
 * because the letters they look up exist only in that family.
 */
#include "vantil/image/format.h"

#include "base/fixed_point.h"
#include "image/format_set.h"

using namespace vtl;
using namespace vtl::families;

// Sizes are for tightly packed planes. Results too large for 32 bits stop at the largest value
// instead of wrapping; a negative size or a kind past the last gives 0.
uint32_t vtl_Image_getSize(int32_t width, int32_t height, vtl_ImageFormat format, vtl_ImageSizeKind kind) {
  if (width < 0 || height < 0 || kind > VTL_SIZE_CHROMA_PITCH) return 0;
  const FormatLayout& layout = layoutOf(format);
  const auto rows = [&](int plane) { return saturate<uint32_t>(layout.tightRows(plane, height)); };
  const auto pitch = [&](int plane) { return saturate<uint32_t>(layout.tightPitch(plane, width)); };
  // Multiplied in 64 bits: a pitch of 65536 and 65536 rows would wrap to 0 in 32 bits, but here
  // give 4294967295.
  const auto bytes = [&](int plane) { return saturate<uint32_t>(uint64_t{pitch(plane)} * rows(plane)); };

  // The first term widens the whole sum, so it cannot wrap before it is capped.
  if (kind == VTL_SIZE_TOTAL_BYTES) return saturate<uint32_t>(uint64_t{bytes(0)} + bytes(1) + bytes(2));
  if (kind == VTL_SIZE_ROWS) return rows(0);

  // The other kinds come in threes, for planes 0, 1, 2 and 1 again.
  const uint32_t index = kind - VTL_SIZE_PLANE0_BYTES;
  // Relies on the order of the kinds in vtl_ImageSizeKind. Index 10 gives 10 / 3 = 3, which is
  // plane 1 again, and 10 % 3 = 1, its rows.
  const int plane = std::array{0, 1, 2, 1}[index / 3];
  return std::array{bytes(plane), rows(plane), pitch(plane)}[index % 3];
}

vtl_ImageFormat vtl_Image_getImageFormat(const char* name) {
  // A null name ends the loop at once and gives VTL_FORMAT_NONE. The search stops at the first
  // unknown number, so formats must be numbered from 0 without gaps to be found.
  for (vtl_ImageFormat format = 0; name && isKnownFormat(format); ++format) {
    if (formatInfo(format).name == name) return format;
  }
  return VTL_FORMAT_NONE;
}

const char* vtl_Image_getImageFormatStr(vtl_ImageFormat format) {
  // The name goes out without its length, so names in the table must end in a null byte. The
  // string belongs to the library and is not to be freed.
  return isKnownFormat(format) ? formatInfo(format).name.data() : "(unknown)";
}

// Formats with alpha and those of 16 bits per component are not in this set.
int32_t vtl_Image_isRgb(int32_t format) { return (kRgb565 | kRgbOrBgr888).has(format); }

int32_t vtl_Image_isUint8888(int32_t format) { return kUint8888.has(format); }

int32_t vtl_Image_isYuv(int32_t format) { return kYuv.has(format); }

int32_t vtl_Image_isYuv422Interleaved(int32_t format) { return kYuv422Interleaved.has(format); }

// kYvu422Semiplanar is not included. A caller that wants every 4:2:2 format must ask
// vtl_Image_isYvu422 as well; 4:2:0 is divided in the same way.
int32_t vtl_Image_isYuv422(int32_t format) {
  return (kYuv422Interleaved | kYuv422Planar | kYuv422Semiplanar).has(format);
}

int32_t vtl_Image_isYvu422(int32_t format) { return kYvu422Semiplanar.has(format); }

int32_t vtl_Image_isYuv420(int32_t format) { return (kYuv420Planar | kYuv420Semiplanar).has(format); }

int32_t vtl_Image_isYvu420(int32_t format) { return kYvu420Semiplanar.has(format); }

int32_t vtl_Image_isYuv444Interleaved(int32_t format) { return kYuv444Interleaved.has(format); }

int32_t vtl_Image_isYuv444(int32_t format) { return (kYuv444Interleaved | kYuv444Planar).has(format); }

int32_t vtl_Image_isYuvPlanar(int32_t format) { return (kYuv422Planar | kYuv420Planar | kYuv444Planar).has(format); }

int32_t vtl_Image_isYuvSemiplanar(int32_t format) { return (kYuv422Semiplanar | kYuv420Semiplanar).has(format); }

int32_t vtl_Image_isYvuSemiplanar(int32_t format) { return (kYvu422Semiplanar | kYvu420Semiplanar).has(format); }

// This and vtl_Image_isBayer16 also decide which destinations writePattern accepts.
int32_t vtl_Image_isBayer8(int32_t format) { return kBayer8.has(format); }

int32_t vtl_Image_isBayer10Unpacked(int32_t format) { return kBayer10Unpacked.has(format); }

int32_t vtl_Image_isBayer10M8L2Packed(int32_t format) { return kBayer10Packed.has(format); }

int32_t vtl_Image_isBayer12Unpacked(int32_t format) { return kBayer12Unpacked.has(format); }

int32_t vtl_Image_isBayer16(int32_t format) { return kBayer16.has(format); }

int32_t vtl_Image_isBayerUnpacked(int32_t format) { return kBayerUnpacked.has(format); }

// Gives byte positions within a pixel: 0, 1, 2, 3 for the order B, G, R, A. For another family the
// outputs are left unset.
vtl_Status vtl_ImageUint8888_getUint8888Index(int32_t* b, int32_t* g, int32_t* r, int32_t* a, vtl_ImageFormat format) {
  if (!vtl_Image_isUint8888(format)) return VTL_STATUS_UNSUPPORTED;
  const FormatInfo& info = formatInfo(format);
  *b = info.indexOf('B');
  *g = info.indexOf('G');
  *r = info.indexOf('R');
  *a = info.indexOf('A');
  return VTL_STATUS_OK;
}

// y0 is the left pixel's luma and y1 the right one's, found as the first and last Y. The order Y,
// U, Y, V gives y0 = 0, y1 = 2, u = 1, v = 3.
vtl_Status vtl_ImageYuv422Interleaved_getYuvIndex(int32_t* y0, int32_t* y1, int32_t* u, int32_t* v,
                                                  vtl_ImageFormat format) {
  if (!vtl_Image_isYuv422Interleaved(format)) return VTL_STATUS_UNSUPPORTED;
  const FormatInfo& info = formatInfo(format);
  *y0 = info.indexOf('Y');
  *y1 = info.lastIndexOf('Y');
  *u = info.indexOf('U');
  *v = info.indexOf('V');
  return VTL_STATUS_OK;
}

// Here each pixel has its own luma, so one Y position is enough. As above, the outputs are set
// only on success.
vtl_Status vtl_ImageYuv444Interleaved_getYuvIndex(int32_t* y, int32_t* u, int32_t* v, vtl_ImageFormat format) {
  if (!vtl_Image_isYuv444Interleaved(format)) return VTL_STATUS_UNSUPPORTED;
  const FormatInfo& info = formatInfo(format);
  *y = info.indexOf('Y');
  *u = info.indexOf('U');
  *v = info.indexOf('V');
  return VTL_STATUS_OK;
}
