/*
 * Runs one operation four times, on planes that end at or start after an unreadable page, without
 * and with workers, and holds the runs against each other and against copies of memory. A run lays
 * fresh images in guarded blocks, takes a snapshot of them, makes the call through `runOnRig` and
 * then compares. A stray access that reaches a guard page stops the test, and a stray write that
 * stays inside the open pages shows as a changed byte. The first run's status and the first
 * success's pixels are what later runs must match.
 */
#include "support/edge_harness.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace vtl::test {
namespace {

/// One image of a call, each of its planes tight in a block of its own, its pixels copied from `pixels`.
struct PlacedImage {
  // Its planes point into `blocks`. Moving a `PlacedImage` moves the vector of pointers but not
  // the blocks, so the descriptor stays valid when a vector of these grows.
  vtl_Image image = {};
  std::vector<std::unique_ptr<GuardedBlock>> blocks;

  PlacedImage(const TestImage& pixels, bool atEnd) {
    image = {pixels.width, pixels.height, pixels.format, 1};
    for (int i = 0; i < planeCount(pixels); ++i) {
      const auto from = plane<const uint8_t>(pixels, i);
      const int64_t bytes = static_cast<int64_t>(from.width) * from.height;
      // A plane of 0 bytes gets a block too, so that block `i` belongs to plane `i`, as
      // `changedOutside` takes it; its pointer is null all the same.
      auto& block = blocks.emplace_back(std::make_unique<GuardedBlock>(bytes, atEnd));
      *std::array{&image.plane0, &image.plane1, &image.plane2}[i] = bytes ? block->data() : nullptr;
      *std::array{&image.pitch0, &image.pitch1, &image.pitch2}[i] = from.width;
      if (bytes) copyPlane(plane<uint8_t>(image, i), from);
    }
  }
};

/// How many of the bytes from `from` to `to` differ between two blocks.
int64_t differing(const uint8_t* a, const uint8_t* b, int64_t from, int64_t to) {
  // The `memcmp` settles the usual case of equal bytes, and the loop counts only for the message.
  // An empty range gives 0 before its length can go negative.
  if (to <= from || std::memcmp(a + from, b + from, to - from) == 0) return 0;
  int64_t count = 0;
  for (int64_t at = from; at < to; ++at) count += a[at] != b[at];
  return count;
}

/// How many bytes of the blocks of `placed` differ from `before`, outside the pixels of its planes in `planes`.
int64_t changedOutside(const PlacedImage& placed, const std::vector<std::vector<uint8_t>>& before, unsigned planes) {
  int64_t changed = 0;
  for (size_t i = 0; i < placed.blocks.size(); ++i) {
    const GuardedBlock& block = *placed.blocks[i];
    const uint8_t* const now = block.open();
    const uint8_t* const was = before[i].data();
    // A plane that may not change is compared over its whole block, pixels and all: with `planes`
    // 0 that holds for all blocks, as after a refusal.
    if ((planes >> i & 1) == 0) {
      changed += differing(now, was, 0, block.span());
      continue;
    }
    // Tight rows: the pixels are one run of bytes.
    const auto pixels = plane<const uint8_t>(placed.image, static_cast<int>(i));
    // With pages of 4096 bytes, a plane of 10x4 bytes at the end of one page has `first` 4056 and
    // `last` 4096, so bytes 0 to 4055 must be as before and the range after the plane is empty.
    const int64_t first = pixels.data - now, last = first + static_cast<int64_t>(pixels.width) * pixels.height;
    changed += differing(now, was, 0, first) + differing(now, was, last, block.span());
  }
  return changed;
}

// Copies all the open pages, not just the pixels, since `changedOutside` looks for writes in the
// bytes around them.
std::vector<std::vector<uint8_t>> snapshot(const PlacedImage& placed) {
  std::vector<std::vector<uint8_t>> bytes;
  for (const auto& block : placed.blocks) bytes.emplace_back(block->open(), block->open() + block->span());
  return bytes;
}

std::string describe(const Shape& shape) {
  return std::string(formatInfo(shape.format).name) + " " + std::to_string(shape.width) + "x" +
         std::to_string(shape.height);
}

}  // namespace

vtl_Status expectSoundAtEdges(const Operation& operation, const Shape& dst, const Shape& src,
                              const std::vector<Shape>& args, unsigned writtenPlanes, ReadsDestination reads) {
  // The images that the call writes get a pattern of each run's own; the destination stays one where it is an input.
  const auto patternOn = [](const Shape& shape, uint32_t image, int run) {
    // The destination uses number 21 and the arguments 23 and up, apart from the source's seed of
    // 22, and `run` tells the calls apart.
    return randomImage(shape.width, shape.height, shape.format, 0, patternSeed(image, run));
  };
  const TestImage srcPixels = randomImage(src.width, src.height, src.format, 0, 22);
  // With `writtenPlanes` 0 and a format of three planes this is (1 << 3) - 1 = 7, a bit for each
  // plane.
  const unsigned judged = writtenPlanes ? writtenPlanes : (1u << layoutOf(dst.format).planeCount()) - 1;

  std::optional<vtl_Status> first;
  std::optional<TestImage> result, resultHeld;
  int run = 0;
  for (const bool atEnd : {true, false}) {
    for (const bool withWorkers : {false, true}) {
      const std::string how = describe(dst) + " from " + describe(src) +
                              (atEnd ? ", each plane ending at a page" : ", each plane starting at a page") +
                              (withWorkers ? ", with workers" : "");
      // A new pattern for each run shows which bytes the call leaves alone, as they then follow
      // the pattern. A destination that is read stays at run 0, or the results could not be
      // compared.
      const TestImage dstPixels = patternOn(dst, 21, reads == ReadsDestination::kYes ? 0 : run);
      std::vector<TestImage> argPixels;
      for (size_t k = 0; k < args.size(); ++k)
        argPixels.push_back(
            patternOn(args[k], 23 + static_cast<uint32_t>(k), args[k].written && !args[k].readFirst ? run : 0));
      ++run;
      PlacedImage target(dstPixels, atEnd), source(srcPixels, atEnd);
      std::vector<PlacedImage> others;
      for (const TestImage& pixels : argPixels) others.emplace_back(pixels, atEnd);
      std::vector<vtl_Image*> pointers;
      // The pointers are taken once `others` is full, because growing it would move the
      // descriptors.
      for (PlacedImage& other : others) pointers.push_back(&other.image);
      const auto targetBefore = snapshot(target), sourceBefore = snapshot(source);
      std::vector<std::vector<std::vector<uint8_t>>> othersBefore;
      for (const PlacedImage& other : others) othersBefore.push_back(snapshot(other));

      const vtl_Image placedTarget = target.image;
      const vtl_Status status = runOnRig(operation, withWorkers, target.image, source.image, pointers);
      // With another descriptor the pixels would no longer lie in the target's block, and the
      // offsets that `changedOutside` works out would mean nothing, so the runs end here.
      if (target.image.plane0 != placedTarget.plane0 || target.image.pitch0 != placedTarget.pitch0) {
        ADD_FAILURE() << "the destination's descriptor was replaced, " << how;
        return status;
      }
      if (!first) first = status;
      EXPECT_EQ(status, *first) << how;
      const bool ok = status == VTL_STATUS_OK;
      EXPECT_EQ(changedOutside(target, targetBefore, ok ? judged : 0), 0)
          << (ok ? "bytes outside the destination's pixels changed, " : "a refusal wrote the destination, ") << how
          << ", status " << status;
      EXPECT_EQ(changedOutside(source, sourceBefore, 0), 0) << "the source changed, " << how << ", status " << status;
      for (size_t k = 0; k < others.size(); ++k) {
        const unsigned mayChange = ok && args[k].written ? ~0u : 0;
        EXPECT_EQ(changedOutside(others[k], othersBefore[k], mayChange), 0)
            << "argument " << k << " (" << describe(args[k]) << ") changed, " << how << ", status " << status;
      }
      // A failed EXPECT does not end the run, so one whose status differs from the first is left
      // out of the pixel comparison here.
      if (!ok || status != *first) continue;
      if (!result) {
        // `sameOrKept` needs both what the first success made and what its destination held before
        // the call.
        result.emplace(target.image, 0);
        resultHeld.emplace(dstPixels);
      } else {
        EXPECT_TRUE(sameOrKept(target.image, dstPixels, *result, *resultHeld, judged)) << how;
      }
    }
  }
  return *first;
}

vtl_Status expectOwnedSoundAtEdges(const Operation& operation, const Shape& src, vtl_ImageFormat dstFormat) {
  const TestImage srcPixels = randomImage(src.width, src.height, src.format, 0, 22);
  std::optional<vtl_Status> first;
  std::optional<TestImage> result;
  for (const bool atEnd : {true, false}) {
    for (const bool withWorkers : {false, true}) {
      const std::string how = std::string(formatInfo(dstFormat).name) + " from " + describe(src) +
                              (atEnd ? ", each plane ending at a page" : ", each plane starting at a page") +
                              (withWorkers ? ", with workers" : "");
      PlacedImage source(srcPixels, atEnd);
      const auto sourceBefore = snapshot(source);
      std::optional<TestImage> made;
      bool leftEmpty = true;
      // The destination is released inside the run, so that the rig sees no leak.
      const Operation owning = [&](const Runtime& on, vtl_Image* to, const vtl_Image* from) {
        *to = {.format = dstFormat, .env = to->env};
        const vtl_Status status = operation(on, to, from);
        // The copy and the look at `plane0` come before the release, since afterwards the image's
        // pixels are gone.
        if (status == VTL_STATUS_OK && to->plane0) made.emplace(*to, 0);
        leftEmpty = to->plane0 == nullptr;
        vtl_destruct_Image(to);
        return status;
      };
      vtl_Image dst = {};
      const vtl_Status status = runOnRig(owning, withWorkers, dst, source.image);
      if (!first) first = status;
      EXPECT_EQ(status, *first) << how;
      EXPECT_EQ(changedOutside(source, sourceBefore, 0), 0) << "the source changed, " << how << ", status " << status;
      if (status != VTL_STATUS_OK) {
        EXPECT_TRUE(leftEmpty) << "a refusal made the destination, " << how << ", status " << status;
        continue;
      }
      // A success that made no plane leaves `made` empty, and there is nothing to compare.
      if (!made || status != *first) continue;
      if (!result) {
        result.emplace(*made, 0);
      } else {
        EXPECT_TRUE(samePixels(*made, *result)) << how;
      }
    }
  }
  return *first;
}

}  // namespace vtl::test
