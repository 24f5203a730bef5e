/*
 * Builds images whose surroundings are watched, copies them into awkward layouts and compares them
 * byte by byte. A constructor lays out the planes, fills the gaps between rows with a guard byte
 * and poisons them; the destructor lifts the poison and looks whether the guards are still there.
 * The comparisons all end in one function that takes a bit mask of planes, and they view pixels as
 * bytes, whatever the format.
 */
#include "support/test_image.h"

#include <algorithm>
#include <random>

#include "base/poison.h"

namespace vtl::test {
namespace {

constexpr uint8_t kGuard = 0x5A;

/// Calls `visit(first byte, length)` for the padding between each two rows.
template <class Visit>
void forEachGap(const vtl_Image& image, Visit visit) {
  for (int i = 0; i < planeCount(image); ++i) {
    const auto bytes = plane<uint8_t>(image, i);
    // The last row has no gap after it, because the allocation ends with its last pixel.
    for (int y = 0; y + 1 < bytes.height; ++y) visit(bytes.row(y) + bytes.width, bytes.pitch - bytes.width);
  }
}

}  // namespace

int sampleBytes(vtl_ImageFormat format) {
  if (format == 58 || format == 60 || format == 63) return 4;
  const bool words = format == 1 || (format >= 41 && format <= 44) || (format >= 49 && format <= 56);
  return words || format == 61 || format == 62 || format == 65 ? 2 : 1;
}

TestImage::TestImage(int columns, int rows, vtl_ImageFormat pixelFormat, int padding)
    : vtl_Image{columns, rows, pixelFormat, 1}, padding_(padding) {
  const FormatLayout& layout = layoutOf(format);
  for (int i = 0; i < layout.planeCount(); ++i) {
    // The extra grows with the plane so that no two planes share it: with a padding of 3 and
    // single bytes, the planes get 3, 5 and 7.
    const int64_t pitch = layout.tightPitch(i, width) + (padding ? (padding + 2 * i) * sampleBytes(format) : 0);
    // Only the rows before the last take a whole pitch. An image without rows would come out at
    // zero or less, so at least one byte is allocated and the plane pointer is never null.
    const int64_t bytes = (layout.planes[i].rows(height) - 1) * pitch + layout.planes[i].rowBytes(width);
    storage_[i].assign(std::max<int64_t>(bytes, 1), kFill);
    *std::array{&plane0, &plane1, &plane2}[i] = storage_[i].data();
    *std::array{&pitch0, &pitch1, &pitch2}[i] = static_cast<int32_t>(pitch);
  }
  // The guard bytes must be in place before the gap is poisoned, as this write would itself be a
  // forbidden access afterwards.
  forEachGap(*this, [](uint8_t* gap, size_t length) {
    std::fill_n(gap, length, kGuard);
    poison(gap, length);
  });
}

TestImage::TestImage(const vtl_Image& source, int padding)
    : TestImage(source.width, source.height, source.format, padding) {
  for (int i = 0; i < planeCount(source); ++i) copyPlane(plane<uint8_t>(*this, i), plane<uint8_t>(source, i));
}

TestImage::~TestImage() {
  // Comes before the early return and before the gaps are read: the vectors must not give back
  // memory that is still poisoned.
  for (const auto& bytes : storage_) unpoison(bytes.data(), bytes.size());
  if (plane0 != storage_[0].data()) return;  // the descriptor has been pointed elsewhere
  bool intact = true;
  forEachGap(*this, [&](uint8_t* gap, ptrdiff_t length) { intact &= std::count(gap, gap + length, kGuard) == length; });
  EXPECT_TRUE(intact) << "padding written in " << formatInfo(format).name << " " << width << "x" << height;
}

TestImage& TestImage::randomize(uint32_t seed) {
  std::mt19937 random(seed);
  // The remainder runs from 0 to 256000, which gives -1000 to 1000 in steps of 1/128, all exact in
  // a float.
  if (format == VTL_FORMAT_FLOAT) return generate<float>([&](int, int) { return random() % 256001 / 128.0f - 1000; });
  for (int i = 0; i < planeCount(*this); ++i) generate([&](int, int) { return random(); }, i);
  return *this;
}

vtl_Image skewedCopy(const vtl_Image& image, int addressSkew, int pitchSkew, std::vector<uint8_t>& storage) {
  constexpr int64_t kBoundary = 16;
  const FormatLayout& layout = layoutOf(image.format);
  std::array<int64_t, 3> offsets = {}, pitches = {};
  int64_t end = 0;
  for (int i = 0; i < layout.planeCount(); ++i) {
    // A tight pitch of 20 with a skew of 1 becomes 33. With 3 rows and an address skew of 3 the
    // plane ends at 102, and the next one starts at 112 + 3.
    pitches[i] = roundUp(layout.tightPitch(i, image.width), kBoundary) + pitchSkew;
    offsets[i] = roundUp(end, kBoundary) + addressSkew;
    end = offsets[i] + pitches[i] * std::max<int64_t>(layout.tightRows(i, image.height), 1);
  }
  storage.assign(end + kBoundary, 0);
  // Moves up to the next 16-byte boundary, by at most 15 bytes, which the extra `kBoundary` in the
  // storage covers. The copy points into `storage`, so the vector must outlive it and keep its
  // size.
  uint8_t* base = storage.data() + (kBoundary - reinterpret_cast<uintptr_t>(storage.data()) % kBoundary) % kBoundary;
  vtl_Image copy = {image.width, image.height, image.format, 1};
  copy.env = image.env;
  for (int i = 0; i < layout.planeCount(); ++i) {
    *std::array{&copy.plane0, &copy.plane1, &copy.plane2}[i] = base + offsets[i];
    *std::array{&copy.pitch0, &copy.pitch1, &copy.pitch2}[i] = static_cast<int32_t>(pitches[i]);
    copyPlane(plane<uint8_t>(copy, i), plane<const uint8_t>(image, i));
  }
  return copy;
}

testing::AssertionResult samePixels(const vtl_Image& actual, const vtl_Image& expected) {
  return samePixels(actual, expected, planeCount(actual));
}

testing::AssertionResult samePixels(const vtl_Image& actual, const vtl_Image& expected, int planes) {
  // Two planes give the mask 3, planes 0 and 1.
  return samePlanes(actual, expected, (1u << planes) - 1);
}

testing::AssertionResult samePlanes(const vtl_Image& actual, const vtl_Image& expected, unsigned planes) {
  // Has to come first, since the loop below reads `expected` at coordinates taken from `actual`.
  if (!sameSize(actual, expected) || actual.format != expected.format) {
    return testing::AssertionFailure() << "another size or format";
  }
  for (int i = 0; i < planeCount(actual); ++i) {
    if ((planes >> i & 1) == 0) continue;
    const auto wanted = plane<const uint8_t>(expected, i);
    if (auto result = matches(
            actual, [&](int x, int y) { return wanted.at(x, y); }, 0, i);
        !result)
      return result;
  }
  return testing::AssertionSuccess();
}

}  // namespace vtl::test
