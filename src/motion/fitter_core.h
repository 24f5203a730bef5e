// What all multi-image fitters share: their arrays, the checks of their arguments, the frame of a solve and the
// exported entries that only hand their arguments on.
#pragma once

#include <tuple>

#include "base/fixed_point.h"
#include "base/try.h"
#include "motion/normal_equations.h"

namespace vtl {

/// How an array has its records: in rows, each of which only grows at its end when images are added.
struct Layout {
  enum Shape { kList, kSquare, kAboveDiagonal };
  Shape shape;
  int firstImage;  ///< 1 if image 0 has no records

  int64_t rows(int64_t images) const { return shape == kList ? 1 : images - firstImage; }

  /// The index of a row's first record. That of the row after the last is the number of records.
  int64_t rowStart(int64_t images, int64_t row) const {
    return row * (images - firstImage) - (shape == kAboveDiagonal ? row * (row + 1) / 2 : 0);
  }

  int64_t records(int64_t images) const { return rowStart(images, rows(images)); }
};

constexpr Layout kPerImage = {Layout::kList, 0};
constexpr Layout kPerFittedImage = {Layout::kList, 1};
constexpr Layout kImageSquare = {Layout::kSquare, 0};
constexpr Layout kFittedImageSquare = {Layout::kSquare, 1};
constexpr Layout kPerFittedPair = {Layout::kAboveDiagonal, 1};

/// One of the heap arrays of a fitter.
template <class Fitter, class T>
struct FitterArray {
  T* Fitter::*member;
  Layout layout;
  int recordSize;
  const T* emptyRecord = nullptr;  ///< null for zeros
  bool survivesClear = false;

  int64_t size(uint32_t images) const { return layout.records(images) * recordSize; }

  void reset(Fitter& fitter) const {
    for (int64_t i = 0, count = size(fitter.imageCount); i < count; ++i) {
      (fitter.*member)[i] = emptyRecord ? emptyRecord[i % recordSize] : T{};
    }
  }

  /// Copies the records of the images that both fitters have.
  void copy(Fitter& dst, const Fitter& src) const {
    const uint32_t common = std::min(dst.imageCount, src.imageCount);
    for (int64_t row = 0; row < layout.rows(common); ++row) {
      const int64_t records = layout.rowStart(common, row + 1) - layout.rowStart(common, row);
      std::copy_n(src.*member + layout.rowStart(src.imageCount, row) * recordSize, records * recordSize,
                  dst.*member + layout.rowStart(dst.imageCount, row) * recordSize);
    }
  }
};

constexpr double fromQ15(int32_t value) { return static_cast<double>(value) / kOneQ15; }

struct ImagePoint {
  int32_t image;
  double x, y;
};

/// The base of a model. A model adds:
///   kArrays                       a tuple of FitterArray, one of them `params`
///   kParamsPerImage
///   add(fitter, low, high, w)     folds in a correspondence, the point of the lower-numbered image first
///   solve(fitter, equations)      returns the failure code
template <class FitterType>
struct FitterModel {
  using Fitter = FitterType;
  template <class T>
  using Array = FitterArray<Fitter, T>;

  static constexpr uint32_t kLeastImages = 1;
  static constexpr bool kAcceptsPairWithinImage = false;
  static void onResize(Fitter&) {}
  static void onClear(Fitter&) {}
};

template <class Model>
class FitterCore {
 public:
  using Fitter = typename Model::Fitter;

  static vtl_Status check(const Fitter* self) {
    if (!self) return VTL_STATUS_BAD_ARGUMENT;
    return self->params ? VTL_STATUS_OK : VTL_STATUS_BAD_STATE;
  }

  /// For an operation that reads or writes `value` for an image from `firstImage` on.
  static vtl_Status check(const Fitter* self, const void* value, int32_t image, int32_t firstImage = 0) {
    if (!value) return VTL_STATUS_BAD_ARGUMENT;
    VTL_TRY(check(self));
    return image >= firstImage && hasImage(*self, image) ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT;
  }

  static vtl_Status checkPair(const Fitter* self, int32_t imageA, int32_t imageB) {
    VTL_TRY(check(self));
    if (imageA == imageB && !Model::kAcceptsPairWithinImage) return VTL_STATUS_BAD_ARGUMENT;
    return hasImage(*self, imageA) && hasImage(*self, imageB) ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT;
  }

  static vtl_Status construct(Fitter* self, vtl_Env* env, const Fitter& defaults = {}) {
    if (!self) return VTL_STATUS_BAD_ARGUMENT;
    *self = defaults;
    self->failureCode = VTL_MILSM_NEVER_SOLVED;
    self->env = env;
    return VTL_STATUS_OK;
  }

  static vtl_Status memClear(Fitter* self) {
    if (!self) return VTL_STATUS_BAD_ARGUMENT;
    forEachArray([&](const auto& array) { release(self->env, self->*array.member); });
    return VTL_STATUS_OK;
  }

  static vtl_Status init(Fitter* self, uint32_t imageCount) {
    VTL_TRY(memClear(self));
    VTL_TRY(takeArrays(*self, imageCount));
    Model::onClear(*self);
    return VTL_STATUS_OK;
  }

  static vtl_Status clear(Fitter* self) {
    VTL_TRY(check(self));
    forEachArray([&](const auto& array) {
      if (!array.survivesClear) array.reset(*self);
    });
    Model::onClear(*self);
    return VTL_STATUS_OK;
  }

  static vtl_Status changeImageNum(Fitter* self, uint32_t imageCount) {
    if (imageCount < Model::kLeastImages) return VTL_STATUS_BAD_ARGUMENT;
    VTL_TRY(check(self));
    if (imageCount == self->imageCount) return VTL_STATUS_OK;

    Fitter resized = *self;
    VTL_TRY(takeArrays(resized, imageCount));
    copyArrays(resized, *self);
    memClear(self);
    *self = resized;
    return VTL_STATUS_OK;
  }

  /// Copies the arrays, after an init if their sizes differ.
  static vtl_Status copy(Fitter* self, const Fitter* src) {
    if (!self) return VTL_STATUS_BAD_ARGUMENT;
    VTL_TRY(check(src));
    if (!self->params || self->imageCount != src->imageCount) VTL_TRY(init(self, src->imageCount));
    if (self != src) copyArrays(*self, *src);
    return VTL_STATUS_OK;
  }

  /// A correspondence in whole pixels.
  static vtl_Status add(Fitter* self, int32_t imageA, int32_t xA, int32_t yA, int32_t imageB, int32_t xB, int32_t yB,
                        int32_t weight) {
    return addReal(self, imageA, imageB, xA, yA, xB, yB, weight);
  }

  /// A correspondence with Q15 coordinates and weight.
  template <auto fold = Model::add>
  static vtl_Status addF32(Fitter* self, int32_t imageA, int32_t xA, int32_t yA, int32_t imageB, int32_t xB, int32_t yB,
                           int32_t weight) {
    return addPoints<fold>(self, {imageA, fromQ15(xA), fromQ15(yA)}, {imageB, fromQ15(xB), fromQ15(yB)},
                           fromQ15(weight));
  }

  /// A correspondence in doubles.
  static vtl_Status addReal(Fitter* self, int32_t imageA, int32_t imageB, double xA, double yA, double xB, double yB,
                            double weight) {
    return addPoints(self, {imageA, xA, yA}, {imageB, xB, yB}, weight);
  }

  static vtl_Status solve(Fitter* self) {
    VTL_TRY(check(self));
    NormalEquations equations(self->env, Model::kParamsPerImage * (self->imageCount - 1));
    self->failureCode = equations ? Model::solve(*self, equations) : vtl_MILsmFailureCode{VTL_MILSM_OUT_OF_MEMORY};
    return equations ? VTL_STATUS_OK : VTL_STATUS_OUT_OF_MEMORY;
  }

  static vtl_Status getFailureCode(const Fitter* self, vtl_MILsmFailureCode* code) {
    if (!self || !code) return VTL_STATUS_BAD_ARGUMENT;
    *code = self->failureCode;
    return VTL_STATUS_OK;
  }

 private:
  /// No heap holds the pairs of more images, and up to here no count can overflow.
  static constexpr uint32_t kMostImages = 1 << 16;

  static bool hasImage(const Fitter& self, int32_t image) { return static_cast<uint32_t>(image) < self.imageCount; }

  /// Checks a correspondence and hands it to `fold` in the order of its images.
  template <auto fold = Model::add>
  static vtl_Status addPoints(Fitter* self, ImagePoint a, ImagePoint b, double weight) {
    VTL_TRY(checkPair(self, a.image, b.image));
    if (a.image > b.image) std::swap(a, b);
    fold(*self, a, b, weight);
    return VTL_STATUS_OK;
  }

  static void forEachArray(auto visit) {
    std::apply([&](const auto&... arrays) { (visit(arrays), ...); }, Model::kArrays);
  }

  static void copyArrays(Fitter& dst, const Fitter& src) {
    forEachArray([&](const auto& array) { array.copy(dst, src); });
  }

  /// Gives the fitter empty arrays, all of them or none. Those that it points to are not released.
  static vtl_Status takeArrays(Fitter& self, uint32_t imageCount) {
    if (imageCount < Model::kLeastImages) return VTL_STATUS_BAD_ARGUMENT;
    if (imageCount > kMostImages) return VTL_STATUS_OUT_OF_MEMORY;
    self.imageCount = imageCount;
    Model::onResize(self);

    bool complete = true;
    forEachArray([&]<class T>(const FitterArray<Fitter, T>& array) {
      self.*array.member = allocate<T>(self.env, array.size(imageCount));
      complete &= self.*array.member != nullptr;
    });
    if (!complete) return memClear(&self) | VTL_STATUS_OUT_OF_MEMORY;
    forEachArray([&](const auto& array) { array.reset(self); });
    return VTL_STATUS_OK;
  }
};

}  // namespace vtl

/// Defines the exported entries of fitter `vtl_name` that are calls of `core` and nothing else, from its destructor to
/// `getFailureCode`. Its constructor is left out, as a fitter may construct with settings of its own.
#define VTL_FITTER_ENTRIES_BUT_CONSTRUCT(name, core)                                                                   \
  vtl_Status vtl_destruct_##name(vtl_##name* self) { return core::memClear(self); }                                    \
  vtl_Status vtl_##name##_memClear(vtl_##name* self) { return core::memClear(self); }                                  \
  vtl_Status vtl_##name##_init(vtl_##name* self, uint32_t imageCount) { return core::init(self, imageCount); }         \
  vtl_Status vtl_##name##_clear(vtl_##name* self) { return core::clear(self); }                                        \
  vtl_Status vtl_##name##_changeImageNum(vtl_##name* self, uint32_t imageCount) {                                      \
    return core::changeImageNum(self, imageCount);                                                                     \
  }                                                                                                                    \
  vtl_Status vtl_##name##_copy(vtl_##name* self, const vtl_##name* src) { return core::copy(self, src); }              \
  vtl_Status vtl_##name##_add(vtl_##name* self, int32_t imageA, int32_t xA, int32_t yA, int32_t imageB, int32_t xB,    \
                              int32_t yB, int32_t weight) {                                                            \
    return core::add(self, imageA, xA, yA, imageB, xB, yB, weight);                                                    \
  }                                                                                                                    \
  vtl_Status vtl_##name##_addF32(vtl_##name* self, int32_t imageA, int32_t xA, int32_t yA, int32_t imageB, int32_t xB, \
                                 int32_t yB, int32_t weight) {                                                         \
    return core::addF32(self, imageA, xA, yA, imageB, xB, yB, weight);                                                 \
  }                                                                                                                    \
  vtl_Status vtl_##name##_addReal(vtl_##name* self, int32_t imageA, int32_t imageB, double xA, double yA, double xB,   \
                                  double yB, double weight) {                                                          \
    return core::addReal(self, imageA, imageB, xA, yA, xB, yB, weight);                                                \
  }                                                                                                                    \
  vtl_Status vtl_##name##_solve(vtl_##name* self) { return core::solve(self); }                                        \
  vtl_Status vtl_##name##_getFailureCode(const vtl_##name* self, vtl_MILsmFailureCode* code) {                         \
    return core::getFailureCode(self, code);                                                                           \
  }

/// The same entries with the constructor that takes the defaults of the fitter's struct.
#define VTL_FITTER_ENTRIES(name, core)                                                                   \
  vtl_Status vtl_construct_##name(vtl_##name* self, vtl_Env* env) { return core::construct(self, env); } \
  VTL_FITTER_ENTRIES_BUT_CONSTRUCT(name, core)
