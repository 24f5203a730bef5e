// A temporary image.
#pragma once

#include "vantil/image/image.h"

namespace vtl {

/// A descriptor that is destructed at the end of the scope.
class ScopedImage : public vtl_Image {
 public:
  /// Without pixels, for an operation that initialises its output.
  explicit ScopedImage(vtl_Env* heap) { vtl_construct_Image(this, heap); }

  /// With pixels of undefined content. False if they could not be had.
  ScopedImage(vtl_Env* heap, int columns, int rows, vtl_ImageFormat pixelFormat) : ScopedImage(heap) {
    ok_ = vtl_Image_init(this, columns, rows, nullptr, pixelFormat) == VTL_STATUS_OK;
  }

  ~ScopedImage() { vtl_destruct_Image(this); }
  ScopedImage(const ScopedImage&) = delete;
  ScopedImage& operator=(const ScopedImage&) = delete;

  explicit operator bool() const { return ok_; }

 private:
  bool ok_ = true;
};

}  // namespace vtl
