// A detector's state and its motions, whatever their model.
#pragma once

#include <span>

#include "image/plane.h"
#include "vantil/mvecdetect/detector.h"

namespace vtl {

using Pixels = Plane<const uint8_t>;

struct Pixel {
  int32_t x = 0, y = 0;

  friend Pixel operator+(Pixel a, Pixel b) { return {a.x + b.x, a.y + b.y}; }
};

inline vtl_Status checkBegun(const vtl_MvecDetect* md) {
  if (!md) return VTL_STATUS_BAD_ARGUMENT;
  return md->inputImages ? VTL_STATUS_OK : VTL_STATUS_BAD_STATE;
}

inline bool areComparable(const vtl_Image& a, const vtl_Image& b) {
  return a.format == VTL_FORMAT_UINT8 && b.format == VTL_FORMAT_UINT8 && sameSize(a, b);
}

/// The same, and whether the pixels of both may be read.
inline bool canCompare(const vtl_Image& a, const vtl_Image& b) {
  return areComparable(a, b) && isReadableAs(a, VTL_FORMAT_UINT8) && isReadableAs(b, VTL_FORMAT_UINT8);
}

inline std::span<vtl_FeatPnt> featuresOf(const vtl_FeatPntList& list) {
  return {list.points, static_cast<size_t>(list.count)};
}

/// Whether the motions are vtl_Mvec6F32.
inline bool hasAffineMotions(const vtl_MvecDetect& md) { return md.model != VTL_MVEC_MODEL_ROLLING_SHUTTER; }

inline Pixel mapPixel(const vtl_MvecDetect& md, const void* motion, Pixel from) {
  Pixel to;
  md.mvecOps.trans(motion, &to.x, &to.y, from.x, from.y);
  return to;
}

/// How far a motion moves a pixel.
inline Pixel displacementAt(const vtl_MvecDetect& md, const void* motion, Pixel from) {
  const Pixel to = mapPixel(md, motion, from);
  return {saturate<int32_t>(int64_t{to.x} - from.x), saturate<int32_t>(int64_t{to.y} - from.y)};
}

/// Makes `curMvec` a mere shift.
inline void setShift(vtl_MvecDetect& md, Pixel shift) {
  md.mvecOps.setIdentity(md.curMvec);
  md.mvecOps.shift(md.curMvec, shift.x, shift.y);
}

/// A temporary copy of a motion, or of none. False if it could not be had.
class MotionCopy {
 public:
  MotionCopy(const vtl_MvecDetect& md, const void* original)
      : md_(md), motion_(original ? md.mvecOps.create(md.heap) : nullptr), ok_(motion_ || !original) {
    if (motion_) md.mvecOps.copy(motion_, original);
  }
  ~MotionCopy() { md_.mvecOps.destroy(md_.heap, motion_); }
  MotionCopy(const MotionCopy&) = delete;
  MotionCopy& operator=(const MotionCopy&) = delete;

  explicit operator bool() const { return ok_; }
  void* get() const { return motion_; }

 private:
  const vtl_MvecDetect& md_;
  void* motion_;
  bool ok_;
};

}  // namespace vtl
