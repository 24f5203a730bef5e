// Images for tests, which notice when something outside their pixels is touched.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "image/plane.h"

namespace vtl::test {

/// An external image. Each plane is an allocation of its own that ends with the last pixel, so AddressSanitizer sees
/// any overrun. With `padding`, every plane gets another pitch, and the test fails if the padding has been written.
/// New pixels are all `kFill` bytes.
class TestImage : public vtl_Image {
 public:
  static constexpr uint8_t kFill = 0xCD;

  /// `padding` counts samples, so rows stay aligned for their type but for no vector.
  TestImage(int columns, int rows, vtl_ImageFormat pixelFormat, int padding = 0);
  /// A copy of an image's pixels.
  TestImage(const vtl_Image& source, int padding);
  TestImage(const TestImage& source) : TestImage(source, source.padding_) {}
  TestImage& operator=(const TestImage&) = delete;
  ~TestImage();

  /// Sample `x` of a row of a plane, counted in elements of T.
  template <class T = uint8_t>
  T& at(int x, int y, int planeIndex = 0) const {
    return plane<T>(*this, planeIndex).at(x, y);
  }

  /// The same with the edges repeated.
  template <class T = uint8_t>
  T clampedAt(int x, int y, int planeIndex = 0) const {
    const auto samples = plane<T>(*this, planeIndex);
    return samples.clampedRow(y)[clampIndex(x, samples.width)];
  }

  /// Sets every sample of a plane to `value(x, y)`.
  template <class T = uint8_t, class Value>
  TestImage& generate(Value value, int planeIndex = 0) {
    const auto samples = plane<T>(*this, planeIndex);
    for (int y = 0; y < samples.height; ++y) {
      for (int x = 0; x < samples.width; ++x) samples.at(x, y) = static_cast<T>(value(x, y));
    }
    return *this;
  }

  /// Random bytes in every plane; for FLOAT, random values within +-1000.
  TestImage& randomize(uint32_t seed = 1);

 private:
  int padding_;
  std::array<std::vector<uint8_t>, 3> storage_;
};

inline TestImage randomImage(int width, int height, vtl_ImageFormat format, int padding = 0, uint32_t seed = 1) {
  return TestImage(width, height, format, padding).randomize(seed);
}

/// The bytes of a sample of each format, from its description: words for RGB565, the unpacked and 16-bit mosaics,
/// UINT16, RGB161616 and INT16; 32-bit words for INT32, LAB and FLOAT; single bytes elsewhere, UINT88 included.
int sampleBytes(vtl_ImageFormat format);

/// The pixels of an image in a descriptor filled in by hand: each plane starts `addressSkew` bytes past a 16-byte
/// boundary and its rows lie `pitchSkew` bytes further apart than a multiple of 16. `storage` keeps the bytes.
vtl_Image skewedCopy(const vtl_Image& image, int addressSkew, int pitchSkew, std::vector<uint8_t>& storage);

/// A rectangle in a form that can be compared and printed.
inline std::array<int, 4> edgesOf(const vtl_Rect& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

/// Whether size, format and every byte of the pixels agree; if not, says where they first differ.
testing::AssertionResult samePixels(const vtl_Image& actual, const vtl_Image& expected);
/// The same for the first `planes` planes.
testing::AssertionResult samePixels(const vtl_Image& actual, const vtl_Image& expected, int planes);
/// The same for the planes whose bits are set in `planes`, plane 0 the lowest.
testing::AssertionResult samePlanes(const vtl_Image& actual, const vtl_Image& expected, unsigned planes);

/// Whether no sample of a plane is further than `tolerance` from `expected(x, y)`.
template <class T = uint8_t, class Expected>
testing::AssertionResult matches(const vtl_Image& image, Expected expected, double tolerance = 0, int planeIndex = 0) {
  const auto samples = plane<const T>(image, planeIndex);
  for (int y = 0; y < samples.height; ++y) {
    for (int x = 0; x < samples.width; ++x) {
      const double actual = samples.at(x, y), wanted = expected(x, y);
      if (actual == wanted || std::abs(actual - wanted) <= tolerance) continue;
      return testing::AssertionFailure() << formatInfo(image.format).name << " " << image.width << "x" << image.height
                                         << ", plane " << planeIndex << " at (" << x << ", " << y << "): " << actual
                                         << " instead of " << wanted;
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace vtl::test
