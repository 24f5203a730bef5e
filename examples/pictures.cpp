/*
 * Moves pixels between picture files, RGB pictures and NV21 frames. Files pass through stb, whose
 * implementation macros belong in exactly one source file of a program. toFrame averages chroma
 * over blocks of 2 x 2 pixels and toPicture repeats it over them, so a round trip keeps luma
 * detail but loses fine colour.
 */
#include "pictures.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

// Adding 0.5 makes the truncating cast round: 99.6 gives 100. The clamp must come before the cast,
// which is undefined for values outside a byte.
uint8_t toByte(double value) { return static_cast<uint8_t>(std::clamp(value + 0.5, 0.0, 255.0)); }

}  // namespace

Picture readPicture(const std::string& path) {
  int width, height, channels;
  stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
  if (!pixels) throw std::runtime_error("cannot read " + path + " as JPEG or PNG (" + stbi_failure_reason() + ")");
  Picture picture(width, height);
  // The 3 passed to stbi_load forces three channels whatever the file holds, so the sizes agree.
  std::memcpy(picture.pixels.data(), pixels, picture.pixels.size() * sizeof(Rgb));
  stbi_image_free(pixels);
  return picture;
}

void writePng(const std::string& path, const Picture& picture) {
  if (!stbi_write_png(path.c_str(), picture.width, picture.height, 3, picture.pixels.data(), 0)) {
    throw std::runtime_error("cannot write " + path);
  }
}

Frame toFrame(const Picture& picture) {
  Frame frame(picture.width & ~1, picture.height & ~1);
  for (int top = 0; top < frame.height; top += 2) {
    for (int left = 0; left < frame.width; left += 2) {
      double redExcess = 0, blueExcess = 0;
      for (int i = 0; i < 4; ++i) {
        const int x = left + i % 2, y = top + i / 2;
        const auto [red, green, blue] = picture.at(x, y);
        const double luma = 0.299 * red + 0.587 * green + 0.114 * blue;
        frame.luma[static_cast<size_t>(y) * frame.width + x] = toByte(luma);
        redExcess += (red - luma) / 4;
        blueExcess += (blue - luma) / 4;
      }
      uint8_t* pair = &frame.chroma[static_cast<size_t>(top / 2) * frame.width + left];
      // V comes before U in NV21. Pure red has luma 76.2 and an excess of 178.8, so V is 128 +
      // 127.5, clamped to 255, and U is 85.
      pair[0] = toByte(128 + redExcess / 1.402);
      pair[1] = toByte(128 + blueExcess / 1.772);
    }
  }
  return frame;
}

Picture toPicture(const Frame& frame) {
  Picture picture(frame.width, frame.height);
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      // Columns 6 and 7 both read the pair at bytes 6 and 7.
      const uint8_t* pair = &frame.chroma[static_cast<size_t>(y / 2) * frame.width + (x & ~1)];
      const double luma = frame.luma[static_cast<size_t>(y) * frame.width + x], v = pair[0] - 128, u = pair[1] - 128;
      picture.at(x, y) = {toByte(luma + 1.402 * v), toByte(luma - 0.344 * u - 0.714 * v), toByte(luma + 1.772 * u)};
    }
  }
  return picture;
}

Picture middlesSideBySide(const Picture& left, const Picture& right) {
  constexpr int kWidth = 440, kHeight = 400, kGap = 6;
  // Both pictures must have the same size, at least 440 x 400, since the offsets come from `left`
  // alone. The gap is never written and stays black.
  const int x0 = (left.width - kWidth) / 2, y0 = (left.height - kHeight) / 2;
  Picture both(2 * kWidth + kGap, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    std::copy_n(&left.at(x0, y0 + y), kWidth, &both.at(0, y));
    std::copy_n(&right.at(x0, y0 + y), kWidth, &both.at(kWidth + kGap, y));
  }
  return both;
}
