// Sets of pixel formats: what the predicates and the tables of conversions and operations are written in.
#pragma once

#include "image/format_table.h"

namespace vtl {

// Holds a set of pixel formats as one bit per format id, so that membership, union and comparison
// are plain integer operations that work at compile time. The named sets below are built from
// single ids or from ranges of ids, and unions join those that are not adjacent. A range relies on
// the order of the ids: with first 2 and last 3 it is 16 - 4 = 12, bits 2 and 3.
class FormatSet {
 public:
  constexpr FormatSet() = default;
  constexpr explicit FormatSet(vtl_ImageFormat format) : FormatSet(format, format) {}
  /// The ids from `first` to `last`.
  constexpr FormatSet(vtl_ImageFormat first, vtl_ImageFormat last) : bits_((Bits{2} << last) - (Bits{1} << first)) {}

  // The check of the id comes first because a shift by the width of the bits or more is undefined.
  constexpr bool has(vtl_ImageFormat format) const { return isKnownFormat(format) && (bits_ >> format & 1) != 0; }

  /// The lowest id of a set that is not empty.
  constexpr vtl_ImageFormat first() const {
    vtl_ImageFormat format = 0;
    while (!has(format)) ++format;
    return format;
  }

  // `other` is a copy, so neither operand changes.
  constexpr FormatSet operator|(FormatSet other) const {
    other.bits_ |= bits_;
    return other;
  }
  constexpr bool operator==(const FormatSet&) const = default;

 private:
  using Bits = __uint128_t;
  // Keeps every known id below the width of the bits, for the shifts in `has` and in the range
  // constructor.
  static_assert(VTL_FORMAT_COUNT < 8 * sizeof(Bits));

  Bits bits_ = 0;
};

namespace families {

constexpr FormatSet kRgb565(VTL_FORMAT_RGB565);
constexpr FormatSet kRgb888(VTL_FORMAT_RGB888);
constexpr FormatSet kRgbOrBgr888(VTL_FORMAT_RGB888, VTL_FORMAT_BGR888);
// Covers all twelve byte orders, which have consecutive ids.
constexpr FormatSet kUint8888(VTL_FORMAT_BGRA8888, VTL_FORMAT_ARGB8888);
constexpr FormatSet kRgb161616(VTL_FORMAT_RGB161616);

constexpr FormatSet kYuv422Interleaved(VTL_FORMAT_YUV422_YUYV, VTL_FORMAT_YUV422_UVYY);
constexpr FormatSet kYuv422Planar(VTL_FORMAT_YUV422_PLANAR);
constexpr FormatSet kYuv422Semiplanar(VTL_FORMAT_YUV422_SEMIPLANAR);
constexpr FormatSet kYvu422Semiplanar(VTL_FORMAT_YVU422_SEMIPLANAR);
constexpr FormatSet kYuv420Planar(VTL_FORMAT_YUV420_PLANAR);
constexpr FormatSet kYuv420Semiplanar(VTL_FORMAT_YUV420_SEMIPLANAR);
constexpr FormatSet kYvu420Semiplanar(VTL_FORMAT_YVU420_SEMIPLANAR);
constexpr FormatSet kYuv444Interleaved(VTL_FORMAT_YUV444_YUV, VTL_FORMAT_YUV444_VUY);
constexpr FormatSet kYuv444Planar(VTL_FORMAT_YUV444_PLANAR);
constexpr FormatSet kYuv(VTL_FORMAT_YUV422_YUYV, VTL_FORMAT_YUV444_PLANAR);

/// The two formats of a burst's frames.
constexpr FormatSet kSemiplanar420 = kYuv420Semiplanar | kYvu420Semiplanar;

constexpr FormatSet kBayer8(VTL_FORMAT_BAYER8_RGGB, VTL_FORMAT_BAYER8_BGGR);
constexpr FormatSet kBayer10Unpacked(VTL_FORMAT_BAYER10_UNPACKED_RGGB, VTL_FORMAT_BAYER10_UNPACKED_BGGR);
constexpr FormatSet kBayer10Packed(VTL_FORMAT_BAYER10_M8L2PACKED_RGGB, VTL_FORMAT_BAYER10_M8L2PACKED_BGGR);
constexpr FormatSet kBayer12Unpacked(VTL_FORMAT_BAYER12_UNPACKED_RGGB, VTL_FORMAT_BAYER12_UNPACKED_BGGR);
constexpr FormatSet kBayer16(VTL_FORMAT_BAYER16_RGGB, VTL_FORMAT_BAYER16_BGGR);
// Not one range from 10 to 16 bits, since the ids of the packed 10-bit formats lie in between.
constexpr FormatSet kBayerUnpacked = kBayer10Unpacked | kBayer12Unpacked | kBayer16;

constexpr FormatSet kUint8(VTL_FORMAT_UINT8);
constexpr FormatSet kUint16(VTL_FORMAT_UINT16);
constexpr FormatSet kInt32(VTL_FORMAT_INT32);
constexpr FormatSet kFloat(VTL_FORMAT_FLOAT);

}  // namespace families
}  // namespace vtl
