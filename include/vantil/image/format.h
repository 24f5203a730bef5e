// The pixel formats. A name spells the order of the components in memory.
//
// - RGB565 is one 16-bit word with red on top. The 888, 8888 and interleaved YUV444 formats have a byte a component.
// - Interleaved YUV422 keeps two pixels in four bytes, the left Y first.
// - PLANAR formats keep Y, U and V in three planes; SEMIPLANAR ones keep chroma pairs in the second plane.
// - A Bayer suffix is the pattern's top row, then its second row. UNPACKED and BAYER16 samples are 16-bit words with
//   the value in the low bits; M8L2PACKED has the high bytes of four pixels, then a byte of their low bits.
// - UINT88 is a pair of bytes, such as a chroma plane has. HSV has three bytes a pixel, LAB three 32-bit values.
#pragma once

#include "vantil/base/export.h"
#include "vantil/base/status.h"

typedef uint32_t vtl_ImageFormat;
enum {
  VTL_FORMAT_NONE = 0,
  VTL_FORMAT_RGB565 = 1,
  VTL_FORMAT_RGB888 = 2,
  VTL_FORMAT_BGR888 = 3,
  VTL_FORMAT_BGRA8888 = 4,
  VTL_FORMAT_BRGA8888 = 5,
  VTL_FORMAT_GBRA8888 = 6,
  VTL_FORMAT_GRBA8888 = 7,
  VTL_FORMAT_RBGA8888 = 8,
  VTL_FORMAT_RGBA8888 = 9,
  VTL_FORMAT_ABGR8888 = 10,
  VTL_FORMAT_ABRG8888 = 11,
  VTL_FORMAT_AGBR8888 = 12,
  VTL_FORMAT_AGRB8888 = 13,
  VTL_FORMAT_ARBG8888 = 14,
  VTL_FORMAT_ARGB8888 = 15,
  VTL_FORMAT_YUV422_YUYV = 16,
  VTL_FORMAT_YUV422_YVYU = 17,
  VTL_FORMAT_YUV422_YYUV = 18,
  VTL_FORMAT_YUV422_YYVU = 19,
  VTL_FORMAT_YUV422_VYUY = 20,
  VTL_FORMAT_YUV422_UYVY = 21,
  VTL_FORMAT_YUV422_VUYY = 22,
  VTL_FORMAT_YUV422_UVYY = 23,
  VTL_FORMAT_YUV422_PLANAR = 24,
  VTL_FORMAT_YUV422_SEMIPLANAR = 25,
  VTL_FORMAT_YUV420_PLANAR = 26,
  VTL_FORMAT_YUV420_SEMIPLANAR = 27,
  VTL_FORMAT_YVU422_SEMIPLANAR = 28,
  VTL_FORMAT_YVU420_SEMIPLANAR = 29,
  VTL_FORMAT_YUV444_YUV = 30,
  VTL_FORMAT_YUV444_YVU = 31,
  VTL_FORMAT_YUV444_UYV = 32,
  VTL_FORMAT_YUV444_VYU = 33,
  VTL_FORMAT_YUV444_UVY = 34,
  VTL_FORMAT_YUV444_VUY = 35,
  VTL_FORMAT_YUV444_PLANAR = 36,
  VTL_FORMAT_BAYER8_RGGB = 37,
  VTL_FORMAT_BAYER8_GRBG = 38,
  VTL_FORMAT_BAYER8_GBRG = 39,
  VTL_FORMAT_BAYER8_BGGR = 40,
  VTL_FORMAT_BAYER10_UNPACKED_RGGB = 41,
  VTL_FORMAT_BAYER10_UNPACKED_GRBG = 42,
  VTL_FORMAT_BAYER10_UNPACKED_GBRG = 43,
  VTL_FORMAT_BAYER10_UNPACKED_BGGR = 44,
  VTL_FORMAT_BAYER10_M8L2PACKED_RGGB = 45,
  VTL_FORMAT_BAYER10_M8L2PACKED_GRBG = 46,
  VTL_FORMAT_BAYER10_M8L2PACKED_GBRG = 47,
  VTL_FORMAT_BAYER10_M8L2PACKED_BGGR = 48,
  VTL_FORMAT_BAYER12_UNPACKED_RGGB = 49,
  VTL_FORMAT_BAYER12_UNPACKED_GRBG = 50,
  VTL_FORMAT_BAYER12_UNPACKED_GBRG = 51,
  VTL_FORMAT_BAYER12_UNPACKED_BGGR = 52,
  VTL_FORMAT_BAYER16_RGGB = 53,
  VTL_FORMAT_BAYER16_GRBG = 54,
  VTL_FORMAT_BAYER16_GBRG = 55,
  VTL_FORMAT_BAYER16_BGGR = 56,
  VTL_FORMAT_UINT8 = 57,
  VTL_FORMAT_INT32 = 58,
  VTL_FORMAT_HSV = 59,
  VTL_FORMAT_LAB = 60,
  VTL_FORMAT_UINT16 = 61,
  VTL_FORMAT_RGB161616 = 62,
  VTL_FORMAT_FLOAT = 63,
  VTL_FORMAT_UINT88 = 64,
  VTL_FORMAT_INT16 = 65,
  VTL_FORMAT_COUNT
};

/// What vtl_Image_getSize tells.
typedef uint32_t vtl_ImageSizeKind;
enum {
  VTL_SIZE_TOTAL_BYTES,
  VTL_SIZE_ROWS,  ///< of plane 0
  VTL_SIZE_PLANE0_BYTES,
  VTL_SIZE_PLANE0_ROWS,
  VTL_SIZE_PLANE0_PITCH,
  VTL_SIZE_PLANE1_BYTES,
  VTL_SIZE_PLANE1_ROWS,
  VTL_SIZE_PLANE1_PITCH,
  VTL_SIZE_PLANE2_BYTES,
  VTL_SIZE_PLANE2_ROWS,
  VTL_SIZE_PLANE2_PITCH,
  VTL_SIZE_CHROMA_BYTES,  ///< of a semiplanar image: plane 1 again
  VTL_SIZE_CHROMA_ROWS,
  VTL_SIZE_CHROMA_PITCH
};

/// A measure of a tightly packed image, whose sides are rounded up to whole chroma samples. 0 for a negative side or
/// an unknown format or kind; 0xFFFFFFFF where 32 bits cannot count it.
VTL_API uint32_t vtl_Image_getSize(int32_t width, int32_t height, vtl_ImageFormat format, vtl_ImageSizeKind kind);

/// The format of exactly this name ("YVU420_SEMIPLANAR"); NONE for any other text and for null.
VTL_API vtl_ImageFormat vtl_Image_getImageFormat(const char* name);

/// The format's name, or "(unknown)". The text is static.
VTL_API const char* vtl_Image_getImageFormatStr(vtl_ImageFormat format);

/// The families: 1 if the format belongs, else 0.
VTL_API int32_t vtl_Image_isRgb(int32_t format);                ///< RGB565, RGB888 and BGR888
VTL_API int32_t vtl_Image_isUint8888(int32_t format);           ///< the twelve 8888 orders
VTL_API int32_t vtl_Image_isYuv(int32_t format);                ///< every YUV and YVU format
VTL_API int32_t vtl_Image_isYuv422Interleaved(int32_t format);  ///< YUV422_YUYV to YUV422_UVYY
VTL_API int32_t vtl_Image_isYuv422(int32_t format);             ///< 4:2:2, but not YVU422_SEMIPLANAR
VTL_API int32_t vtl_Image_isYvu422(int32_t format);             ///< YVU422_SEMIPLANAR
VTL_API int32_t vtl_Image_isYuv420(int32_t format);             ///< 4:2:0, but not YVU420_SEMIPLANAR
VTL_API int32_t vtl_Image_isYvu420(int32_t format);             ///< YVU420_SEMIPLANAR
VTL_API int32_t vtl_Image_isYuv444Interleaved(int32_t format);  ///< YUV444_YUV to YUV444_VUY
VTL_API int32_t vtl_Image_isYuv444(int32_t format);             ///< those and YUV444_PLANAR
VTL_API int32_t vtl_Image_isYuvPlanar(int32_t format);          ///< three planes
VTL_API int32_t vtl_Image_isYuvSemiplanar(int32_t format);      ///< two planes, U first
VTL_API int32_t vtl_Image_isYvuSemiplanar(int32_t format);      ///< two planes, V first
VTL_API int32_t vtl_Image_isBayer8(int32_t format);
VTL_API int32_t vtl_Image_isBayer10Unpacked(int32_t format);
VTL_API int32_t vtl_Image_isBayer10M8L2Packed(int32_t format);
VTL_API int32_t vtl_Image_isBayer12Unpacked(int32_t format);
VTL_API int32_t vtl_Image_isBayer16(int32_t format);
VTL_API int32_t vtl_Image_isBayerUnpacked(int32_t format);  ///< 10, 12 or 16 bits in a 16-bit word

/// The byte positions of the components within one pixel, or one pair of 4:2:2 pixels. A format of another family is
/// UNSUPPORTED, and nothing is stored.
VTL_API vtl_Status vtl_ImageUint8888_getUint8888Index(int32_t* b, int32_t* g, int32_t* r, int32_t* a,
                                                      vtl_ImageFormat format);
VTL_API vtl_Status vtl_ImageYuv422Interleaved_getYuvIndex(int32_t* y0, int32_t* y1, int32_t* u, int32_t* v,
                                                          vtl_ImageFormat format);
VTL_API vtl_Status vtl_ImageYuv444Interleaved_getYuvIndex(int32_t* y, int32_t* u, int32_t* v, vtl_ImageFormat format);
