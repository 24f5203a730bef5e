// Calls the README's example on a burst of flat frames, which must come out as they went in.
#include <string.h>
#include <vantil/api/image_stabilizer.h>

vtl_Status merge_burst(const vantil_ImageEx* frames, int count, const vantil_ImageEx* out);

enum { kWidth = 640, kHeight = 480, kFrames = 3 };
static uint8_t pixels[kFrames + 1][kWidth * kHeight * 3 / 2];

int main(void) {
  vantil_ImageEx images[kFrames + 1];
  for (int i = 0; i <= kFrames; ++i) {
    memset(pixels[i], i < kFrames ? 99 : 0, sizeof pixels[i]);
    images[i] = (vantil_ImageEx){kWidth, kHeight, {pixels[i], pixels[i] + kWidth * kHeight}, {kWidth, kWidth}};
  }
  if (VTL_FAILED(merge_burst(images, kFrames, &images[kFrames]))) return 1;
  return memcmp(pixels[kFrames], pixels[kFrames - 1], sizeof pixels[0]) != 0;
}
