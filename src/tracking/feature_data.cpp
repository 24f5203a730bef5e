/*
 * Saves a tracker's base features as one block of bytes and loads them again. The block holds the
 * level count, one list per level, the full-resolution flag with its list, and the image flag with
 * the coarsest level's pixels; a list is its count followed by packed points. No offsets are
 * stored, so writeBlock and readBlock must go through the items in the same order. The size query
 * runs the writing code without a buffer, which keeps it in step with the dump.
 */
#include "vantil/tracking/feature_data.h"

#include <cstddef>
#include <cstring>

#include "base/try.h"
#include "image/member_image.h"
#include "image/plane.h"
#include "tracking/grid_detector.h"
#include "tracking/level_fit.h"
#include "tracking/tracker_levels.h"
#include "vantil/image/view.h"

namespace vtl {
namespace {

using List = vtl_FeatTrackerFPList;

uint32_t packedBytes(const List& list) {
  uint32_t bytes = 0;
  vtl_FeatTrackerFPList_getDumpSize(&list, &bytes);
  return bytes;
}

/// Writes the items of a block or, without a buffer, only counts their bytes.
class Writer {
 public:
  explicit Writer(void* buffer) : buffer_(static_cast<std::byte*>(buffer)) {}

  void writeNumber(int32_t number) { writeBytes(&number, sizeof number); }

  vtl_Status writeList(const List& list) {
    writeNumber(list.count);
    // The position advances below in both modes, so counting and writing give the same size.
    if (buffer_) VTL_TRY(vtl_FeatTrackerFPList_dumpPacked(&list, buffer_ + size_));
    size_ += packedBytes(list);
    return VTL_STATUS_OK;
  }

  /// Levels have no gaps between their rows.
  void writeLevel(const vtl_Image& level) {
    constexpr int32_t kZeros = 0;
    const size_t area = size_t{1} * level.width * level.height;
    if (area > 0) writeBytes(level.plane0, area);
    // Zeros fill the level up to a multiple of 4 bytes: an area of 10 gets two of them, an area of
    // 12 none.
    writeBytes(&kZeros, roundUp(area, sizeof kZeros) - area);
  }

  size_t size() const { return size_; }

 private:
  void writeBytes(const void* bytes, size_t count) {
    if (buffer_) std::memcpy(buffer_ + size_, bytes, count);
    size_ += count;
  }

  std::byte* buffer_;
  size_t size_ = 0;
};

vtl_Status writeBlock(Writer& writer, const vtl_FeatTracker& tracker, int32_t withImage) {
  if (tracker.state != VTL_FEAT_TRACKER_HAS_BASE) return VTL_STATUS_BAD_STATE;
  writer.writeNumber(tracker.levelCount);
  for (int i = 0; i < tracker.levelCount; ++i) VTL_TRY(writer.writeList(tracker.pointLists[i]));
  writer.writeNumber(tracker.fullResolution);
  if (tracker.fullResolution) VTL_TRY(writer.writeList(tracker.fullResolutionList));
  writer.writeNumber(withImage);
  if (withImage) writer.writeLevel(tracker.basePyramid[coarsestLevel(tracker)]);
  return VTL_STATUS_OK;
}

/// Reads the items of a block, and trusts none of them.
class Reader {
 public:
  explicit Reader(const void* buffer) : next_(static_cast<const uint8_t*>(buffer)) {}

  int32_t readNumber() {
    int32_t number;
    // Copying the bytes puts no demand on the alignment of the block.
    std::memcpy(&number, std::exchange(next_, next_ + sizeof number), sizeof number);
    return number;
  }

  /// Points that were detected on `level` and lie in an image of `width` x `height`.
  vtl_Status readList(List& list, vtl_FeatTrackerBlockType kind, const vtl_Image& level, int width, int height) {
    const int32_t count = readNumber();
    // The upper limit is the number of cells that a grid on this level can have: 160 * 120 =
    // 19,200 for 640 x 480.
    if (count > maxUndividedCells(level)) return VTL_STATUS_BAD_ARGUMENT;
    VTL_TRY(vtl_FeatTrackerFPList_loadPacked(&list, count, next_, kind));
    // The list has to be loaded first, since the length of its packed form is computed from its
    // contents.
    next_ += packedBytes(list);
    for (int i = 0; i < count; ++i) {
      const int x = list.baseX[i], y = list.baseY[i];
      if (x < 0 || y < 0 || x >= width || y >= height) return VTL_STATUS_BAD_ARGUMENT;
    }
    return VTL_STATUS_OK;
  }

  /// The last item.
  vtl_Status readLevel(vtl_Image& level) const {
    VTL_TRY(allocateImage(level, level.width, level.height, VTL_FORMAT_UINT8));
    // The pixels are read without row gaps, whatever the pitch of the level. The position stays
    // put and the zeros behind the pixels are ignored, because nothing follows them.
    copyPlane(plane<uint8_t>(level), tightPlane(next_, level.width, level.height));
    return VTL_STATUS_OK;
  }

 private:
  const uint8_t* next_;
};

vtl_Status readBlock(Reader reader, vtl_FeatTracker& tracker) {
  // A block fits only a tracker with the same number of levels.
  if (reader.readNumber() != tracker.levelCount) return VTL_STATUS_BAD_ARGUMENT;
  for (int i = 0; i < tracker.levelCount; ++i) {
    const vtl_Image& level = tracker.basePyramid[i];
    VTL_TRY(reader.readList(tracker.pointLists[i], tracker.blockType, level, level.width, level.height));
  }

  const int32_t fullResolution = reader.readNumber();
  if (fullResolution) {
    // These points are detected on level 0, which limits their count, but their coordinates are
    // those of the full-size frame.
    VTL_TRY(reader.readList(tracker.fullResolutionList, tracker.blockType, tracker.basePyramid[0], tracker.width,
                            tracker.height));
    VTL_TRY(initFullResolutionFitter(tracker));
  }

  const int32_t withImage = reader.readNumber();
  if (withImage) {
    vtl_Image& coarsest = tracker.basePyramid[coarsestLevel(tracker)];
    VTL_TRY(reader.readLevel(coarsest));
    // The previous coarsest image becomes the same as the base's, as the loaded base is the latest
    // image the tracker knows.
    VTL_TRY(vtl_Image_copy(&tracker.previousCoarsest, &coarsest));
  }
  // Set last, so that an early return leaves the flag as it was.
  tracker.fullResolution = fullResolution;
  return VTL_STATUS_OK;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_FeatTracker_getFeatDataSize(const vtl_FeatTracker* self, uint32_t* size, int32_t withImage) {
  if (!self || !size) return VTL_STATUS_BAD_ARGUMENT;
  Writer counter(nullptr);
  // The size holds for a dump with the same `withImage` and an unchanged tracker.
  VTL_TRY(writeBlock(counter, *self, withImage));
  *size = static_cast<uint32_t>(counter.size());  // less than the same data takes of the heap
  return VTL_STATUS_OK;
}

// `buffer` must have room for the size that vtl_FeatTracker_getFeatDataSize gives for the same
// `withImage`.
vtl_Status vtl_FeatTracker_dumpFeatData(const vtl_FeatTracker* self, void* buffer, int32_t withImage) {
  if (!self || !buffer) return VTL_STATUS_BAD_ARGUMENT;
  Writer writer(buffer);
  return writeBlock(writer, *self, withImage);
}

vtl_Status vtl_FeatTracker_loadFeatData(vtl_FeatTracker* self, const void* buffer) {
  if (!self || !buffer) return VTL_STATUS_BAD_ARGUMENT;
  // Reading relies on the levels and their sizes, which a tracker that is only constructed does
  // not have yet.
  if (self->state == VTL_FEAT_TRACKER_CONSTRUCTED) return VTL_STATUS_BAD_STATE;
  dropPoints(*self);
  self->fullResolutionValid = 0;
  const vtl_Status status = readBlock(Reader(buffer), *self);
  // Some lists may already be filled when a later item fails. The old base is gone by then too, so
  // the tracker goes back to the state without one.
  if (status != VTL_STATUS_OK) dropPoints(*self);
  self->state = status == VTL_STATUS_OK ? VTL_FEAT_TRACKER_HAS_BASE : VTL_FEAT_TRACKER_INITIALIZED;
  return status;
}
