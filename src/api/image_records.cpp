/*
 * Turns the API's image records into the descriptors that the engine works with, and answers
 * questions about sizes, overlaps and display modes. Records without pitches are first given tight
 * ones and then take the same path as those that have them. Descriptors and records point at the
 * caller's planes, so the caller's pixels must outlive them. The size queries differ only in the
 * kind that they pass on.
 */
#include "api/image_records.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "image/plane.h"

// Callers fill these records, so their layout is fixed: two 4-byte sizes and three 8-byte pointers
// make 32 bytes. Three 4-byte pitches bring the longer record to 44, which pointer alignment
// rounds up to 48. A build with 4-byte pointers stops here.
static_assert(sizeof(vantil_Image) == 32 && offsetof(vantil_Image, planes) == 8);
static_assert(sizeof(vantil_ImageEx) == 48 && offsetof(vantil_ImageEx, planes) == 8 &&
              offsetof(vantil_ImageEx, pitches) == 32);

namespace vtl {
namespace {

// Must stay in descending order, because vtl_IF_getDisplayMode stops at the first entry that is
// not larger than the image. The index is the mode, so an insertion renumbers the modes after it.
constexpr int32_t kPixelsOfMode[] = {33177600, 12000000, 10077696, 7990272, 7680000, 5038848, 3981312, 3145728,
                                     2073600,  1920000,  1470000,  1310720, 1228800, 1049088, 995328,  921600,
                                     786432,   480000,   307200,   76800,   57600,   25344,   12288};
constexpr int32_t kModes = std::size(kPixelsOfMode);

uint32_t sizeOf(int width, int height, const char* formatName, vtl_ImageSizeKind kind) {
  return vtl_Image_getSize(width, height, vtl_Image_getImageFormat(formatName), kind);
}

}  // namespace

vantil_ImageEx withTightPitches(const vantil_Image& record, vtl_ImageFormat format) {
  // The planes and pitches that the format does not use stay null and 0.
  vantil_ImageEx pitched = {record.width, record.height};
  for (int i = 0; i < layoutOf(format).planeCount(); ++i) {
    pitched.planes[i] = record.planes[i];
    pitched.pitches[i] = saturate<int32_t>(layoutOf(format).tightPitch(i, record.width));
  }
  return pitched;
}

bool planesMeet(const vtl_Image& image) {
  const int count = planeCount(image);
  for (int i = 0; i < count; ++i) {
    // Starting at i + 1 compares each pair once: 0-1, 0-2 and 1-2 for three planes, and none for a
    // single plane.
    for (int j = i + 1; j < count; ++j) {
      if (shareBytes(bytesOf(image, image.format, i, image.width, image.height),
                     bytesOf(image, image.format, j, image.width, image.height)))
        return true;
    }
  }
  return false;
}

bool meetOtherThanInPlace(const vtl_Image& a, const vtl_Image& b) {
  if (!shareBytes(a, a.format, b, b.format)) return false;
  // From here on the formats are equal, so one plane count serves both images in the loop below.
  if (a.format != b.format || !sameSize(a, b)) return true;
  for (int i = 0; i < planeCount(a); ++i) {
    // An image that starts two rows further down in the same buffer shares bytes but has other
    // ranges, and so counts as a clash.
    if (bytesOf(a, a.format, i, a.width, a.height) != bytesOf(b, b.format, i, b.width, b.height)) return true;
  }
  return false;
}

}  // namespace vtl

using namespace vtl;

vtl_Status vtl_IF_initImage(vtl_Image* image, const vantil_Image* record, uint32_t format) {
  if (!record) return VTL_STATUS_BAD_ARGUMENT;
  const vantil_ImageEx pitched = withTightPitches(*record, format);
  return vtl_IF_initImageEx(image, &pitched, format);
}

vtl_Status vtl_IF_initImageEx(vtl_Image* image, const vantil_ImageEx* record, uint32_t format) {
  if (!record) return VTL_STATUS_BAD_ARGUMENT;
  const auto& [width, height, starts, pitches] = *record;
  const int count = layoutOf(format).planeCount();
  // The one-plane form stands unless the format has two or three planes; the matching form then
  // replaces it.
  vtl_ImagePlanes planes = {.one = {starts[0], pitches[0]}};
  if (count == 2) planes.two = {starts[0], starts[1], pitches[0], pitches[1]};
  if (count == 3) planes.three = {starts[0], starts[1], starts[2], pitches[0], pitches[1], pitches[2]};
  return vtl_Image_initWithPitch(image, width, height, &planes, format);
}

// The short record has no pitches, so those of the image are lost here. Pointers beyond the
// image's plane count keep what the record held before.
vtl_Status vtl_IF_initImageData(vantil_Image* record, const vtl_Image* image) {
  if (!record || !image) return VTL_STATUS_BAD_ARGUMENT;
  record->width = image->width;
  record->height = image->height;
  for (int i = 0; i < planeCount(*image); ++i) record->planes[i] = plane<uint8_t>(*image, i).data;
  return VTL_STATUS_OK;
}

uint32_t vtl_IF_getImageSize(int32_t width, int32_t height, const char* formatName) {
  return sizeOf(width, height, formatName, VTL_SIZE_TOTAL_BYTES);
}

uint32_t vtl_IF_getImageSizeY(int32_t width, int32_t height, const char* formatName) {
  return sizeOf(width, height, formatName, VTL_SIZE_PLANE0_BYTES);
}

uint32_t vtl_IF_getImageSizeU(int32_t width, int32_t height, const char* formatName) {
  return sizeOf(width, height, formatName, VTL_SIZE_PLANE1_BYTES);
}

uint32_t vtl_IF_getImageSizeUV(int32_t width, int32_t height, const char* formatName) {
  return sizeOf(width, height, formatName, VTL_SIZE_CHROMA_BYTES);
}

uint32_t vtl_IF_getImageSizeV(int32_t width, int32_t height, const char* formatName) {
  return sizeOf(width, height, formatName, VTL_SIZE_PLANE2_BYTES);
}

int32_t vtl_IF_isAvailableImage() { return 1; }

int32_t vtl_IF_isAvailableImageEx(const vantil_ImageEx* record, uint32_t format) {
  if (!record) return 0;
  const FormatLayout& layout = layoutOf(format);
  // An even width, or a second plane at full width, passes without a look at the pitches.
  // Otherwise each pitch must hold a tight row. A negative odd width has the remainder -1 and gets
  // past this line too; it is then measured as 0.
  if (record->width % 2 == 0 || layout.planes[1].log2Width == 0) return 1;
  for (int i = 0; i < layout.planeCount(); ++i) {
    if (record->pitches[i] < layout.tightPitch(i, std::max(record->width, 0))) return 0;
  }
  return 1;
}

int32_t vtl_IF_getDisplayMode(int32_t width, int32_t height) {
  // Widened before the product, which could overflow 32 bits.
  const int64_t pixels = int64_t{width} * height;
  if (pixels > kPixelsOfMode[0]) return kModes + 1;
  // 1920x1080 is 2073600 pixels, which stops at index 8; one pixel less gives 9. Fewer than 12288
  // pixels run off the end to 23, and more than the first entry gave 24 above. vtl_IF_getPixelSize
  // answers 0 for both of these.
  int32_t mode = 0;
  while (mode < kModes && pixels < kPixelsOfMode[mode]) ++mode;
  return mode;
}

int32_t vtl_IF_getPixelSize(int32_t mode) { return mode >= 0 && mode < kModes ? kPixelsOfMode[mode] : 0; }
