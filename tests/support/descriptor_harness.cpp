#include "support/descriptor_harness.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace vtl::test {
namespace {

/// One image of a call, each plane that its format lays out in a block of its own, the bytes of its rows and no more,
/// its pixels copied from `pixels`. Plane `shortPlane` has rows `shortPitch` bytes apart; a pitch shorter than the row
/// makes them overlap, and the later row holds the shared bytes.
struct LaidImage {
  vtl_Image image = {};
  std::vector<std::unique_ptr<GuardedBlock>> blocks;
  std::vector<std::pair<int64_t, int64_t>> extents;  // the bytes of each plane, counted from its block's `open()`

  LaidImage(const TestImage& pixels, bool atEnd, int shortPlane, int32_t shortPitch) {
    image = {pixels.width, pixels.height, pixels.format, 1};
    const FormatLayout& layout = layoutOf(pixels.format);
    for (int i = 0; i < layout.planeCount(); ++i) {
      const int64_t rowBytes = layout.planes[i].rowBytes(pixels.width), rows = layout.planes[i].rows(pixels.height);
      const int64_t pitch = i == shortPlane ? shortPitch : rowBytes;
      const int64_t bytes = rows ? (rows - 1) * std::abs(pitch) + rowBytes : 0;
      auto& block = blocks.emplace_back(std::make_unique<GuardedBlock>(bytes, atEnd));
      // Rows that run upward start at the last row's bytes.
      uint8_t* const first = block->data() + (pitch < 0 ? (rows - 1) * -pitch : 0);
      *std::array{&image.plane0, &image.plane1, &image.plane2}[i] = first;
      *std::array{&image.pitch0, &image.pitch1, &image.pitch2}[i] = static_cast<int32_t>(pitch);
      extents.emplace_back(block->data() - block->open(), block->data() - block->open() + bytes);
      const auto from = plane<const uint8_t>(pixels, i);
      for (int64_t y = 0; y < rows; ++y) std::memcpy(first + y * pitch, from.row(static_cast<int>(y)), rowBytes);
    }
  }

  std::vector<std::vector<uint8_t>> snapshot() const {
    std::vector<std::vector<uint8_t>> bytes;
    for (const auto& block : blocks) bytes.emplace_back(block->open(), block->open() + block->span());
    return bytes;
  }

  /// How many bytes differ from `before`, outside the planes whose bits are set in `planes`.
  int64_t changedOutside(const std::vector<std::vector<uint8_t>>& before, unsigned planes) const {
    int64_t changed = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
      const uint8_t* const now = blocks[i]->open();
      if (std::memcmp(now, before[i].data(), blocks[i]->span()) == 0) continue;
      const auto [first, last] = (planes >> i & 1) ? extents[i] : std::pair<int64_t, int64_t>(0, 0);
      for (int64_t at = 0; at < blocks[i]->span(); ++at)
        changed += (at < first || at >= last) && now[at] != before[i][at];
    }
    return changed;
  }

  /// The bytes of the planes whose bits are set in `planes`, one after another.
  std::vector<uint8_t> bytesOf(unsigned planes) const {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (planes >> i & 1)
        bytes.insert(bytes.end(), blocks[i]->open() + extents[i].first, blocks[i]->open() + extents[i].second);
    }
    return bytes;
  }
};

/// One image of a case: its pixels, and the plane that gets another pitch (-1 for none).
struct Laying {
  TestImage pixels;
  int shortPlane = -1;
  int32_t shortPitch = 0;
};

/// What a case allows.
struct Allowed {
  bool mustRefuse = false;
  std::vector<unsigned> mayChange;  // for each image, the destination first, the planes that a success may change
  unsigned compared = 0;            // the planes of the destination whose bytes must be the same on every success
};

std::string describe(const vtl_Image& image) {
  return std::string(formatInfo(image.format).name) + " " + std::to_string(image.width) + "x" +
         std::to_string(image.height);
}

const char* const kRoles[] = {"the destination", "the source"};

std::string roleOf(size_t index) { return index < 2 ? kRoles[index] : "argument " + std::to_string(index - 2); }

void expectCase(const Operation& operation, const std::vector<Laying>& layings, const Allowed& allowed,
                const std::string& what) {
  std::optional<vtl_Status> first;
  std::optional<std::vector<uint8_t>> result;
  for (const bool atEnd : {true, false}) {
    for (const bool withWorkers : {false, true}) {
      const std::string how = what + (atEnd ? ", each plane ending at a page" : ", each plane starting at a page") +
                              (withWorkers ? ", with workers" : "");
      std::vector<LaidImage> laid;
      for (const Laying& laying : layings)
        laid.emplace_back(laying.pixels, atEnd, laying.shortPlane, laying.shortPitch);
      std::vector<vtl_Image*> others;
      for (size_t k = 2; k < laid.size(); ++k) others.push_back(&laid[k].image);
      std::vector<std::vector<std::vector<uint8_t>>> before;
      for (const LaidImage& image : laid) before.push_back(image.snapshot());

      // A call that may make its destination an owned image does so for some formats: it is released inside the
      // run, so that the rig sees no leak, and the blocks it left must be as they were.
      bool replaced = false;
      const vtl_Image placed = laid[0].image;
      const Operation owning = [&](const Runtime& on, vtl_Image* to, const vtl_Image* from) {
        const vtl_Status status = operation(on, to, from);
        replaced = to->plane0 != placed.plane0 || to->external != placed.external;
        if (replaced && !to->external) vtl_destruct_Image(to);
        return status;
      };
      const vtl_Status status = runOnRig(owning, withWorkers, laid[0].image, laid[1].image, others);
      if (replaced) laid[0].image = placed;
      if (!first) first = status;
      EXPECT_EQ(status, *first) << how;
      const bool ok = status == VTL_STATUS_OK;
      EXPECT_TRUE(!ok || !allowed.mustRefuse) << "taken, " << how;
      for (size_t k = 0; k < laid.size(); ++k) {
        const bool mayChange = ok && !allowed.mustRefuse && !(k == 0 && replaced);
        EXPECT_EQ(laid[k].changedOutside(before[k], mayChange ? allowed.mayChange[k] : 0), 0)
            << (ok ? "bytes changed outside what the call writes in " : "a refusal wrote ") << roleOf(k) << " ("
            << describe(laid[k].image) << "), " << how << ", status " << status;
      }
      if (!ok || status != *first || replaced) continue;
      std::vector<uint8_t> bytes = laid[0].bytesOf(allowed.compared);
      if (!result) {
        result = std::move(bytes);
      } else {
        EXPECT_TRUE(bytes == *result) << "other bytes in the destination, " << how;
      }
    }
  }
}

/// The pixels of each image of a call, image `replaced` (if any) in `format` in place of its own.
std::vector<Laying> layingsOf(const std::vector<Shape>& shapes, size_t replaced = SIZE_MAX,
                              vtl_ImageFormat format = VTL_FORMAT_NONE) {
  std::vector<Laying> layings;
  for (size_t k = 0; k < shapes.size(); ++k) {
    layings.push_back({randomImage(shapes[k].width, shapes[k].height, k == replaced ? format : shapes[k].format, 0,
                                   21 + static_cast<uint32_t>(k))});
  }
  return layings;
}

/// The destination, the source and the other images, in that order.
std::vector<Shape> shapesOf(const Shape& dst, const Shape& src, const std::vector<Shape>& args) {
  std::vector<Shape> shapes = {dst, src};
  shapes.insert(shapes.end(), args.begin(), args.end());
  return shapes;
}

/// The planes of each image that a success may change: the destination's written planes, a temporary's every plane.
/// A row whose destination stands in for a result that is no image writes that result into it.
std::vector<unsigned> writtenPlanes(const std::vector<Shape>& args, const Rules& rules) {
  std::vector<unsigned> planes = {rules.writtenPlanes ? rules.writtenPlanes : ~0u, 0};
  for (const Shape& arg : args) planes.push_back(arg.written ? ~0u : 0);
  return planes;
}

}  // namespace

std::vector<int32_t> shortPitches(int64_t rowBytes) {
  std::vector<int32_t> pitches = {0};
  for (const int64_t pitch : {int64_t{1}, rowBytes - 1}) {
    if (pitch <= 0 || pitch == pitches.back()) continue;
    pitches.push_back(static_cast<int32_t>(pitch));
    pitches.push_back(static_cast<int32_t>(-pitch));
  }
  return pitches;
}

namespace {

/// Each plane of more than one row, of each image from `from` on, at each short pitch of its row.
void shortPitchCases(const Operation& operation, const std::vector<Shape>& shapes, const std::vector<unsigned>& written,
                     const std::vector<unsigned>& refused, size_t from) {
  for (size_t k = from; k < shapes.size(); ++k) {
    const FormatLayout& layout = layoutOf(shapes[k].format);
    for (int i = 0; i < layout.planeCount(); ++i) {
      const PlaneLayout& planeLayout = layout.planes[i];
      if (planeLayout.rows(shapes[k].height) < 2) continue;
      for (const int32_t pitch : shortPitches(planeLayout.rowBytes(shapes[k].width))) {
        std::vector<Laying> layings = layingsOf(shapes);
        layings[k].shortPlane = i, layings[k].shortPitch = pitch;
        const bool writes = written[k] >> i & 1;
        // Rows that overlap get the bytes of whichever is written last, and what is read from them depends on it: the
        // destination is compared only where the call writes none.
        Allowed allowed = {.mayChange = written, .compared = writes ? 0 : written[0]};
        allowed.mustRefuse = (refused[k] >> i & 1) || pitch % planeLayout.bytesPerSample != 0;
        expectCase(operation, layings, allowed,
                   roleOf(k) + " (" + describe(layings[k].pixels) + ") with a pitch of " + std::to_string(pitch) +
                       " in plane " + std::to_string(i));
      }
    }
  }
}

/// Each image from `from` on as a descriptor of each other format.
void otherFormatCases(const Operation& operation, const std::vector<Shape>& shapes,
                      const std::vector<unsigned>& written, size_t from) {
  for (size_t k = from; k < shapes.size(); ++k) {
    for (const vtl_ImageFormat format : otherFormats()) {
      if (format == shapes[k].format) continue;
      const std::vector<Laying> layings = layingsOf(shapes, k, format);
      Allowed allowed = {.mayChange = written, .compared = written[0]};
      // One of another format that the call writes may change in any plane of its own.
      if (written[k]) allowed.mayChange[k] = ~0u;
      if (k == 0) allowed.compared = allowed.mayChange[0];
      expectCase(operation, layings, allowed, roleOf(k) + " of format " + describe(layings[k].pixels));
    }
  }
}

/// What an owned destination's row stands in for: a UINT8 destination into which the pixels of the image that the call
/// made are hashed, so that they are compared as a destination's.
const Shape kHashed = {8, 4, VTL_FORMAT_UINT8};

/// `operation`, run into an empty destination of `dstFormat` that it makes an owned image, whose pixels are hashed into
/// the destination that it is given. After a refusal the made destination must still be empty. It is released inside
/// the run, so that the rig sees no leak.
Operation hashingOwned(const Operation& operation, vtl_ImageFormat dstFormat) {
  return [operation, dstFormat](const Runtime& on, vtl_Image* to, const vtl_Image* from) {
    vtl_Image made = {.format = dstFormat, .env = to->env};
    const vtl_Status status = operation(on, &made, from);
    uint32_t hash = 2166136261u;
    const auto mix = [&](uint32_t word) { hash = (hash ^ word) * 16777619u; };
    mix(made.width), mix(made.height), mix(made.format);
    if (made.plane0 && !isEmpty(made)) {
      for (int i = 0; i < planeCount(made); ++i) {
        const auto bytes = plane<const uint8_t>(made, i);
        for (int y = 0; y < bytes.height; ++y) {
          for (int x = 0; x < bytes.width; ++x) mix(bytes.row(y)[x]);
        }
      }
    }
    const bool empty = made.plane0 == nullptr;
    vtl_destruct_Image(&made);
    if (status != VTL_STATUS_OK) {
      EXPECT_TRUE(empty) << "a refusal made the destination, status " << status;
      return status;
    }
    const auto out = plane<uint8_t>(*to);
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) out.row(y)[x] = static_cast<uint8_t>(hash >> (x % 4 * 8));
    }
    return status;
  };
}

}  // namespace

void expectShortPitches(const Operation& operation, const Shape& dst, const Shape& src, const std::vector<Shape>& args,
                        const Rules& rules, bool refusesWhereWritten) {
  const std::vector<unsigned> written = writtenPlanes(args, rules);
  // A destination that only stands in for a result that is no image is none of the call's images.
  std::vector<unsigned> refused = refusesWhereWritten ? written : std::vector<unsigned>(written.size(), 0);
  if (!rules.writesDestination) refused[0] = 0;
  shortPitchCases(operation, shapesOf(dst, src, args), written, refused, 0);
}

void expectOwnedShortPitches(const Operation& operation, const Shape& src, vtl_ImageFormat dstFormat) {
  shortPitchCases(hashingOwned(operation, dstFormat), {kHashed, src}, {~0u, 0}, {0, 0}, 1);
}

std::span<const vtl_ImageFormat> otherFormats() {
  static constexpr vtl_ImageFormat kOthers[] = {
      VTL_FORMAT_NONE,
      VTL_FORMAT_UINT8,
      VTL_FORMAT_UINT88,
      VTL_FORMAT_UINT16,
      VTL_FORMAT_RGB888,
      VTL_FORMAT_RGBA8888,
      VTL_FORMAT_FLOAT,
      VTL_FORMAT_LAB,
      VTL_FORMAT_RGB161616,
      VTL_FORMAT_YUV422_YUYV,
      VTL_FORMAT_YUV420_SEMIPLANAR,
      VTL_FORMAT_YUV422_SEMIPLANAR,
      VTL_FORMAT_YUV420_PLANAR,
      VTL_FORMAT_YUV422_PLANAR,
      VTL_FORMAT_YUV444_PLANAR,
      VTL_FORMAT_BAYER10_M8L2PACKED_RGGB,
  };
  return kOthers;
}

void expectOtherFormatsKept(const Operation& operation, const Shape& dst, const Shape& src,
                            const std::vector<Shape>& args, const Rules& rules) {
  otherFormatCases(operation, shapesOf(dst, src, args), writtenPlanes(args, rules), 0);
}

void expectOwnedOtherFormatsKept(const Operation& operation, const Shape& src, vtl_ImageFormat dstFormat) {
  otherFormatCases(hashingOwned(operation, dstFormat), {kHashed, src}, {~0u, 0}, 1);
}

}  // namespace vtl::test
