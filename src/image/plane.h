// A typed view of one plane of an image.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "base/fixed_point.h"
#include "image/format_table.h"
#include "vantil/image/image.h"

namespace vtl {

template <class T>
struct Plane {
  T* data = nullptr;
  int width = 0;  // in elements of T
  int height = 0;
  ptrdiff_t pitch = 0;  // in bytes

  T* row(int y) const {
    using Byte = std::conditional_t<std::is_const_v<T>, const std::byte, std::byte>;
    return reinterpret_cast<T*>(reinterpret_cast<Byte*>(data) + y * pitch);
  }
  T& at(int x, int y) const { return row(y)[x]; }

  /// The nearest row inside the plane.
  T* clampedRow(int y) const { return row(clampIndex(y, height)); }

  bool empty() const { return width <= 0 || height <= 0; }
  Plane crop(int x, int y, int cropWidth, int cropHeight) const { return {row(y) + x, cropWidth, cropHeight, pitch}; }
  operator Plane<const T>() const requires(!std::is_const_v<T>) { return {data, width, height, pitch}; }
};

/// Rows without padding.
template <class T>
Plane<T> tightPlane(T* data, int width, int height) {
  return {data, width, height, static_cast<ptrdiff_t>(width * sizeof(T))};
}

/// Plane `index` of an image as elements of T, covering every byte that carries a pixel: a 5 x 3 semiplanar 4:2:0
/// image has a chroma plane of 6 x 2 bytes, and a 5 x 3 RGB888 image a plane of 15 x 3.
template <class T>
Plane<T> plane(const vtl_Image& image, int index = 0) {
  const PlaneLayout& layout = layoutOf(image.format).planes[index];
  return {reinterpret_cast<T*>(std::array{image.plane0, image.plane1, image.plane2}[index]),
          static_cast<int>(layout.rowBytes(image.width) / static_cast<int>(sizeof(T))),
          static_cast<int>(layout.rows(image.height)), std::array{image.pitch0, image.pitch1, image.pitch2}[index]};
}

/// Plane 0 as `channels` elements of T for each pixel, whatever the format says.
template <class T>
Plane<T> rawPlane(const vtl_Image& image, int channels = 1) {
  return {reinterpret_cast<T*>(image.plane0), image.width * channels, image.height, image.pitch0};
}

/// One plane of a planar or semiplanar image as a UINT8 or UINT88 view, with the last chroma of an odd size.
inline vtl_Image planeImage(const vtl_Image& image, int index) {
  const auto bytes = plane<uint8_t>(image, index);
  const bool pairs = index == 1 && isSemiplanar(image.format);
  return {.width = pairs ? bytes.width / 2 : bytes.width,
          .height = bytes.height,
          .format = pairs ? VTL_FORMAT_UINT88 : VTL_FORMAT_UINT8,
          .external = 1,
          .plane0 = bytes.data,
          .pitch0 = static_cast<int32_t>(bytes.pitch),
          .env = image.env};
}

/// Copies all of `src` into a plane that is at least as large and does not overlap it.
template <class T>
void copyPlane(Plane<T> dst, std::type_identity_t<Plane<const T>> src) {
  if (src.empty()) return;
  for (int y = 0; y < src.height; ++y) std::memcpy(dst.row(y), src.row(y), src.width * sizeof(T));
}

inline int planeCount(const vtl_Image& image) { return layoutOf(image.format).planeCount(); }

inline bool isEmpty(const vtl_Image& image) { return image.width <= 0 || image.height <= 0; }

/// Whether none of the format's planes is null.
inline bool hasPlanes(const vtl_Image& image) {
  return image.plane0 && (planeCount(image) < 2 || image.plane1) && (planeCount(image) < 3 || image.plane2);
}

/// Whether every image that has pixels has each plane that its format uses, for the images of one call, given as
/// references or pointers. A null pointer stands for an image that the call may go without, such as an absent map.
/// A null plane is BAD_ARGUMENT for every image argument of an operation, before anything is written.
template <class... Images>
bool havePlanes(const Images&... images) {
  const auto has = [](const auto& image) {
    if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(image)>>) {
      return !image || isEmpty(*image) || hasPlanes(*image);
    } else {
      return isEmpty(image) || hasPlanes(image);
    }
  };
  return (has(images) && ...);
}

/// The same, and whether each has a pitch that holds a row.
inline bool hasWholeRows(const vtl_Image& image) {
  for (int i = 0; i < planeCount(image); ++i) {
    const auto bytes = plane<const uint8_t>(image, i);
    if (!bytes.data || bytes.pitch < layoutOf(image.format).planes[i].rowBytes(image.width)) return false;
  }
  return true;
}

inline bool sameSize(const vtl_Image& a, const vtl_Image& b) { return a.width == b.width && a.height == b.height; }

inline vtl_Rect boundsOf(const vtl_Image& image) { return {0, 0, image.width, image.height}; }

/// An unchecked view of a rectangle that lies inside the image and starts on a whole chroma sample.
inline vtl_Image windowOf(const vtl_Image& image, int x, int y, int width, int height) {
  const auto start = [&](int index) -> uint8_t* {
    const PlaneLayout& layout = layoutOf(image.format).planes[index];
    if (layout.bytesPerUnit == 0) return nullptr;
    return plane<uint8_t>(image, index).row(y >> layout.log2Height) + layout.rowBytes(x);
  };
  return {width,        height,       image.format, 1,        start(0), start(1), start(2),
          image.pitch0, image.pitch1, image.pitch2, image.env};
}

/// The same pixels, to be read in another format.
inline vtl_Image withFormat(vtl_Image image, vtl_ImageFormat format) {
  image.format = format;
  return image;
}

/// Whether an image that has pixels has every plane that `format` lays out. One without pixels needs none.
inline bool hasPlanesFor(const vtl_Image& image, vtl_ImageFormat format) {
  return isEmpty(image) || hasPlanes(withFormat(image, format));
}

/// Whether the rectangle at (x, y) lies inside the image. It may be empty.
inline bool contains(const vtl_Image& image, int64_t x, int64_t y, int64_t width, int64_t height) {
  return x >= 0 && y >= 0 && width >= 0 && height >= 0 && x + width <= image.width && y + height <= image.height;
}

/// Whether every row of each plane that `format` has starts on a whole sample of that format, as its words must: the
/// plane's first byte and its pitch. Planes of bytes always do.
inline bool startsOnSamples(const vtl_Image& image, vtl_ImageFormat format) {
  for (int i = 0; i < layoutOf(format).planeCount(); ++i) {
    const auto bytes = plane<const uint8_t>(image, i);
    if (!layoutOf(format).planes[i].startsRowsOnSamples(bytes.data, bytes.pitch)) return false;
  }
  return true;
}

/// The same in the image's own format.
inline bool startsOnSamples(const vtl_Image& image) { return startsOnSamples(image, image.format); }

/// The same as `contains`, and whether the image has the bytes of that rectangle when it is read in the layout of
/// `format`, with every row on a whole sample of that format.
inline bool canAccess(const vtl_Image& image, vtl_ImageFormat format, int64_t x, int64_t y, int64_t width,
                      int64_t height) {
  if (!contains(image, x, y, width, height)) return false;
  if (width == 0 || height == 0) return true;
  for (int i = 0; i < layoutOf(format).planeCount(); ++i) {
    const PlaneLayout& needed = layoutOf(format).planes[i];
    const auto bytes = plane<const uint8_t>(image, i);
    if (!bytes.data || needed.rowBytes(x + width) > bytes.width || needed.rows(y + height) > bytes.height) return false;
  }
  return startsOnSamples(image, format);
}

/// Whether all of the image is there when it is read in the layout of `format`, and it has the planes of its own. An
/// image without pixels always is.
inline bool isReadableAs(const vtl_Image& image, vtl_ImageFormat format) {
  return havePlanes(image) && canAccess(image, format, 0, 0, image.width, image.height);
}

/// Rows of bytes, however long a row of a plane may be.
struct ByteRows {
  const uint8_t* data = nullptr;
  int64_t width = 0;
  int64_t height = 0;
  int64_t pitch = 0;

  ByteRows(const uint8_t* first, int64_t rowBytes, int64_t rows, int64_t rowPitch)
      : data(first), width(rowBytes), height(rows), pitch(rowPitch) {}
  ByteRows(Plane<const uint8_t> bytes) : ByteRows(bytes.data, bytes.width, bytes.height, bytes.pitch) {}

  const uint8_t* row(int64_t y) const { return data + y * pitch; }
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const ByteRows&) const = default;
};

/// Whether two byte planes have a byte in common. Planes whose rows do not fit their pitch count as sharing one as soon
/// as their extents meet.
inline bool shareBytes(ByteRows a, ByteRows b) {
  if (a.empty() || b.empty()) return false;
  // Rows that go upward hold the bytes of the same rows taken downward from the last one.
  for (ByteRows* p : {&a, &b}) {
    if (p->pitch < 0) *p = {p->row(p->height - 1), p->width, p->height, -p->pitch};
  }
  const auto address = [](const uint8_t* p) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(p)); };
  const auto holdsRows = [](const ByteRows& p) { return p.height == 1 || p.pitch >= p.width; };
  const auto extent = [&](const ByteRows& p) {
    const int64_t first = address(p.data);
    return std::pair(first, first + (p.height - 1) * p.pitch + p.width);
  };
  const auto [aFirst, aEnd] = extent(a);
  const auto [bFirst, bEnd] = extent(b);
  if (aEnd <= bFirst || bEnd <= aFirst) return false;
  if (!holdsRows(a) || !holdsRows(b)) return true;

  if (a.height > b.height) std::swap(a, b);
  const int64_t bStart = address(b.data);
  for (int64_t y = 0; y < a.height; ++y) {
    // The first row of b that ends after this row of a starts; b's rows lie apart, in order.
    const int64_t start = address(a.row(y)), before = start - bStart - b.width;
    if (before >= 0 && b.height == 1) continue;
    const int64_t row = before < 0 ? 0 : before / b.pitch + 1;
    if (row < b.height && bStart + row * b.pitch < start + a.width) return true;
  }
  return false;
}

inline bool shareBytes(Plane<const uint8_t> a, Plane<const uint8_t> b) { return shareBytes(ByteRows(a), ByteRows(b)); }

/// Whether two planes are one view of their bytes: the same first byte, pitch and size.
inline bool isSameView(Plane<const uint8_t> a, Plane<const uint8_t> b) {
  return a.data == b.data && a.pitch == b.pitch && a.width == b.width && a.height == b.height;
}

/// The bytes that plane `index` of an image holds for `width` x `height` pixels in the layout of `format`.
inline ByteRows bytesOf(const vtl_Image& image, vtl_ImageFormat format, int index, int64_t width, int64_t height) {
  const PlaneLayout& layout = layoutOf(format).planes[index];
  return {std::array{image.plane0, image.plane1, image.plane2}[index], layout.rowBytes(width), layout.rows(height),
          std::array{image.pitch0, image.pitch1, image.pitch2}[index]};
}

/// The same for all the pixels of plane `index` in the image's own format. Unlike a Plane of bytes, whose width is an
/// int, this counts the bytes of any row, so sharing is decided on it.
inline ByteRows bytesOf(const vtl_Image& image, int index = 0) {
  return bytesOf(image, image.format, index, image.width, image.height);
}

/// Whether the rows of a plane lie apart, downward or upward, each with room for its bytes. One row needs no pitch.
inline bool rowsLieApart(const ByteRows& bytes) {
  return bytes.width <= INT32_MAX && (bytes.height <= 1 || std::abs(bytes.pitch) >= bytes.width);
}

/// Whether an operation that takes the image's format on trust may read or write its top left `width` x `height`
/// pixels, which lie inside it, in the layout of `format`: the image's own format has planes that, at its size and with
/// its pitches, hold every byte of those pixels in the planes of `format`, and it has each of those planes, with rows
/// that lie apart. An empty corner always may.
inline bool holds(const vtl_Image& image, vtl_ImageFormat format, int64_t width, int64_t height) {
  if (!contains(image, 0, 0, width, height)) return false;
  if (width == 0 || height == 0) return true;
  const FormatLayout& own = layoutOf(image.format);
  const FormatLayout& used = layoutOf(format);
  for (int i = 0; i < used.planeCount(); ++i) {
    const PlaneLayout &ownPlane = own.planes[i], &usedPlane = used.planes[i];
    if (ownPlane.bytesPerUnit == 0 || usedPlane.rowBytes(width) > ownPlane.rowBytes(image.width) ||
        usedPlane.rows(height) > ownPlane.rows(image.height) || !rowsLieApart(bytesOf(image, i)))
      return false;
  }
  return hasPlanesFor(image, format);
}

/// The same for all of its pixels: one with pixels has a format whose planes, at its size and with its pitches, hold
/// every byte of the planes of `format`, and has each of those planes, with rows that lie apart. One without pixels
/// always may.
inline bool holds(const vtl_Image& image, vtl_ImageFormat format) {
  return isEmpty(image) || holds(image, format, image.width, image.height);
}

/// The same for the rectangle at (x, y), which must lie inside the image: each plane of `format` holds the bytes of its
/// rows up to the rectangle's far corner, and the image's own rows of that plane lie apart. The rectangle may be empty.
inline bool holds(const vtl_Image& image, vtl_ImageFormat format, int64_t x, int64_t y, int64_t width, int64_t height) {
  if (!canAccess(image, format, x, y, width, height)) return false;
  for (int i = 0; i < layoutOf(format).planeCount() && width > 0 && height > 0; ++i) {
    if (!rowsLieApart(bytesOf(image, i))) return false;
  }
  return true;
}

/// Every pair of planes.
inline bool everyPair(int, int) { return true; }

/// Whether a plane i of `a`, read in the layout of `aFormat`, shares a byte with a plane j of `b` in the layout of
/// `bFormat`, of the pairs for which `counts(i, j)` holds.
template <class Pairs = decltype(everyPair)>
bool shareBytes(const vtl_Image& a, vtl_ImageFormat aFormat, const vtl_Image& b, vtl_ImageFormat bFormat,
                const Pairs& counts = everyPair) {
  for (int i = 0; i < layoutOf(aFormat).planeCount(); ++i) {
    for (int j = 0; j < layoutOf(bFormat).planeCount(); ++j) {
      if (counts(i, j) &&
          shareBytes(bytesOf(a, aFormat, i, a.width, a.height), bytesOf(b, bFormat, j, b.width, b.height)))
        return true;
    }
  }
  return false;
}

/// Whether writing the pixels of `dst` while reading those of `src`, both in the layout of `format`, would change bytes
/// still to be read: a plane that is written shares a byte with one that is read, and is not that same plane in place.
/// In place, `src` may be larger than `dst` and hold it as its top left corner.
inline bool writesOverItsSource(const vtl_Image& dst, const vtl_Image& src, vtl_ImageFormat format) {
  for (int i = 0; i < layoutOf(format).planeCount(); ++i) {
    const ByteRows written = bytesOf(dst, format, i, dst.width, dst.height);
    for (int j = 0; j < layoutOf(format).planeCount(); ++j) {
      if (!shareBytes(written, bytesOf(src, format, j, src.width, src.height))) continue;
      if (i != j || written != bytesOf(src, format, j, dst.width, dst.height)) return true;
    }
  }
  return false;
}

/// The same for a destination written in one format from a source read in another. No plane is then written in place,
/// so any shared byte counts.
inline bool writesOverItsSource(const vtl_Image& dst, vtl_ImageFormat dstFormat, const vtl_Image& src,
                                vtl_ImageFormat srcFormat) {
  if (dstFormat == srcFormat) return writesOverItsSource(dst, src, dstFormat);
  return shareBytes(dst, dstFormat, src, srcFormat);
}

/// Whether `dst` owns a block that holds a byte of `src`, read in the layout of `format`. Making `dst` an owned image
/// would then either keep that block and write it while it is read, or release it before it is read.
inline bool ownsBytesOf(const vtl_Image& dst, const vtl_Image& src, vtl_ImageFormat format) {
  if (dst.external || !dst.plane0) return false;
  const int64_t owned = vtl_Image_getSize(dst.width, dst.height, dst.format, VTL_SIZE_TOTAL_BYTES);
  for (int i = 0; i < layoutOf(format).planeCount(); ++i) {
    if (shareBytes(ByteRows(dst.plane0, owned, 1, owned), bytesOf(src, format, i, src.width, src.height))) return true;
  }
  return false;
}

/// Whether making `dst` an owned image could take bytes that `src` has still to give: `dst` is `src` itself, whose
/// descriptor would then be replaced, or owns a block that holds a byte of it.
inline bool replacesItsSource(const vtl_Image& dst, const vtl_Image& src, vtl_ImageFormat format) {
  return &dst == &src || ownsBytesOf(dst, src, format);
}

}  // namespace vtl
