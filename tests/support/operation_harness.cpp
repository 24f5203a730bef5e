/*
 * Calls an operation on many placements of its images and expects of each either the right pixels
 * or a refusal that writes nothing. The calls go through one shared `Rig`, which compares the
 * heap's use before and after. `expectEveryLayout` describes a placement as a `Layout`, and
 * `runIn` builds it with `Filled`, copies the blocks, makes the call and looks for stray changes;
 * the result from separate tight buffers is the reference for the rest. For owned destinations,
 * `runOwned` wraps the operation so that the image is copied, checked and released before the heap
 * is compared.
 */
#include "support/operation_harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "vantil/image/view.h"

namespace vtl::test {
namespace {

/// Started once for the whole program: threads are slow to start under an emulator or a sanitizer.
struct Rig {
  // Declared before the pool and the queue, whose initializers take its `env()`: members are set
  // up in the order of their declaration.
  TestHeap heap;
  TestPool pool{heap.env(), 3};
  TestQueue queue{heap.env(), 3};

  // Lends all the images the rig's heap and makes one call. The heap must hold as many bytes
  // afterwards as before, so an operation that leaves its destination owned has to be wrapped in
  // one that releases it, as `runOwned` does.
  vtl_Status run(const Operation& operation, bool withWorkers, vtl_Image& dst, vtl_Image& src,
                 std::span<vtl_Image* const> args = {}) {
    // The pool and the queue come and go together; without workers both are null, and the heap is
    // the same either way.
    vtl_ImageProc proc = {heap.env(), withWorkers ? pool.get() : nullptr};
    dst.env = src.env = heap.env();
    for (vtl_Image* arg : args) arg->env = heap.env();
    // The difference is what counts, so the heap need not be empty before a call.
    const uint32_t used = heap.used();
    const vtl_Status status =
        operation({proc.heap, proc.executor, withWorkers ? queue.get() : nullptr, &proc, args}, &dst, &src);
    EXPECT_EQ(heap.used(), used) << "bytes leaked";
    return status;
  }
};

Rig& rig() {
  static Rig& instance = *new Rig;  // its threads live to the end of the program
  return instance;
}

}  // namespace

// Passes a byte that is the same in both results, or that both calls left as their own destination
// had it. Say `actual` has 40 where `held` had 40: an `expected` of 90 over a 90 passes, as both
// were left alone, but a 12 over a 90 fails, since one call wrote the byte and the other did not.
testing::AssertionResult sameOrKept(const vtl_Image& actual, const vtl_Image& held, const vtl_Image& expected,
                                    const vtl_Image& expectedHeld, unsigned planes) {
  // The loops below read all four images at the same coordinates, so their sizes have to agree
  // first.
  if (!sameSize(actual, expected) || actual.format != expected.format || !sameSize(actual, held) ||
      !sameSize(expected, expectedHeld))
    return testing::AssertionFailure() << "another size or format";
  for (int i = 0; i < planeCount(actual); ++i) {
    // A mask of 0 compares all planes; otherwise bit `i` stands for plane `i`, so 5 compares
    // planes 0 and 2.
    if (planes != 0 && (planes >> i & 1) == 0) continue;
    const auto is = plane<const uint8_t>(actual, i), was = plane<const uint8_t>(held, i);
    const auto wanted = plane<const uint8_t>(expected, i), wantedWas = plane<const uint8_t>(expectedHeld, i);
    for (int y = 0; y < is.height; ++y) {
      for (int x = 0; x < is.width; ++x) {
        if (is.at(x, y) == wanted.at(x, y) || (is.at(x, y) == was.at(x, y) && wanted.at(x, y) == wantedWas.at(x, y)))
          continue;
        return testing::AssertionFailure()
               << formatInfo(actual.format).name << " " << actual.width << "x" << actual.height << ", plane " << i
               << " at byte (" << x << ", " << y << "): " << int{is.at(x, y)} << " from a destination of "
               << int{was.at(x, y)} << ", but " << int{wanted.at(x, y)} << " from one of " << int{wantedWas.at(x, y)};
      }
    }
  }
  return testing::AssertionSuccess();
}

// The first run, on tight rows and without workers, gives the result that the others are held
// against: padded rows, then workers under `expectCleanFailuresUntilItFits`, then, where allowed,
// one image as both source and destination.
TestImage runEveryWay(const Operation& operation, const TestImage& dst, const TestImage& src, InPlace inPlace,
                      ReadsDestination reads) {
  TestImage result(dst, 0), tightSource(src, 0), paddedSource(src, 5);
  EXPECT_OK(rig().run(operation, false, result, tightSource));

  // The destination of each later run, unless it is an input: a pattern of that run's own.
  const auto heldOn = [&](int run) {
    // Runs 1 and 2 get patterns that differ, so a byte that depends on what the destination held
    // shows up. For an operation that reads its destination the pixels must be those of `dst`, or
    // another result would be right.
    return reads == ReadsDestination::kYes ? TestImage(dst, 3)
                                           : randomImage(dst.width, dst.height, dst.format, 3, patternSeed(31, run));
  };
  const TestImage paddedHeld = heldOn(1);
  // The call writes into a copy, as `sameOrKept` needs the pixels from before it.
  TestImage padded(paddedHeld, 3);
  EXPECT_OK(rig().run(operation, false, padded, paddedSource));
  EXPECT_TRUE(sameOrKept(padded, paddedHeld, result, dst)) << "with padded rows";

  const TestImage parallelHeld = heldOn(2);
  std::optional<TestImage> parallel;
  // `emplace` lays a fresh destination on each call of the lambda, so that nothing a failed
  // attempt may have written carries over into the next.
  expectCleanFailuresUntilItFits(
      rig().heap.env(), [&] { return rig().run(operation, true, parallel.emplace(parallelHeld, 3), paddedSource); });
  EXPECT_TRUE(sameOrKept(*parallel, parallelHeld, result, dst)) << "with workers";
  // Looked at after the runs with separate images, so one check covers them all; the runs in place
  // below have a source of their own that they may write.
  EXPECT_TRUE(samePixels(tightSource, src) && samePixels(paddedSource, src)) << "the source was written";

  if (inPlace == InPlace::kYes) {
    for (const bool withWorkers : {false, true}) {
      TestImage both(src, 3);
      EXPECT_OK(rig().run(operation, withWorkers, both, both));
      // Here the destination held the source's pixels, so there is no pattern to excuse an
      // untouched byte, and the result has to match exactly.
      EXPECT_TRUE(samePixels(both, result)) << (withWorkers ? "in place, with workers" : "in place");
    }
  }
  return result;
}

// Cuts the source and the destination out of one sheet as views, so that their rows overlap, and
// expects both a refusal and a sheet without a changed pixel.
void expectOverlapsRefused(const Operation& operation, int width, int height, vtl_ImageFormat format) {
  // The extra rows leave room for twice the pitch: with a height of 10 the sheet has 28 rows, and
  // a destination from row 4 on every second row ends at row 22.
  const TestImage sheet = randomImage(width, 2 * height + 8, format, 0, 11);
  for (const bool withWorkers : {false, true}) {
    for (const char* const meeting : {"below", "above", "twice the pitch"}) {
      TestImage buffer = sheet;
      const auto rowsFrom = [&](int y) {
        vtl_Image view = {};
        EXPECT_OK(vtl_Image_initSubImage(&view, &buffer, 0, y, width, height));
        return view;
      };
      // The first letter of the name picks the row: 6 for "below", 2 for "above" and 4 for "twice
      // the pitch". The source starts at row 4, so an image of more than two rows overlaps in the
      // first two cases.
      vtl_Image src = rowsFrom(4), dst = rowsFrom(meeting[0] == 'b' ? 6 : meeting[0] == 'a' ? 2 : 4);
      if (meeting[0] == 't') dst.pitch0 *= 2, dst.pitch1 *= 2, dst.pitch2 *= 2;
      EXPECT_EQ(rig().run(operation, withWorkers, dst, src), VTL_STATUS_BAD_ARGUMENT)
          << formatInfo(format).name << ", the destination " << meeting << (withWorkers ? ", with workers" : "");
      EXPECT_TRUE(samePixels(buffer, sheet)) << meeting;
    }
  }
}

// Works on copies, so that `dst` can still tell whether the refused call wrote. The one call made
// has workers.
void expectRefusal(vtl_Status status, const Operation& operation, const TestImage& dst, const TestImage& src) {
  TestImage target(dst), source(src);
  EXPECT_EQ(rig().run(operation, true, target, source), status)
      << formatInfo(dst.format).name << " from " << formatInfo(src.format).name;
  EXPECT_TRUE(samePixels(target, dst));
}

namespace {

/// Where a plane lies: in which block, from which byte, with which pitch. A block of `kNull` is a null plane.
constexpr int kNull = -1;
// `offset` counts from the block's `data()` to the plane's first row. With a negative `pitch` that
// row is the last one in memory, and the others lie before it.
struct Place {
  int block = 0;
  int64_t offset = 0;
  int64_t pitch = 0;
};
using Places = std::array<Place, 3>;

}  // namespace

namespace {

/// A bit for each plane of `image`, plane 0 the lowest.
unsigned everyPlane(const vtl_Image& image) { return (1u << planeCount(image)) - 1; }

const uint8_t* planePointer(const vtl_Image& image, int index) {
  return std::array<const uint8_t*, 3>{image.plane0, image.plane1, image.plane2}[index];
}

/// The planes of an image that a call may write, a bit for each.
struct Writable {
  // Borrowed: the image must outlive the list that names it.
  const vtl_Image* image;
  unsigned planes;
};

/// How many bytes of `block` differ from `before` outside the pixels of the planes that `writable` names.
int64_t changedOutside(const GuardedBlock& block, const std::vector<uint8_t>& before,
                       const std::vector<Writable>& writable) {
  // Marks the pixels that may change, one flag for each byte of the block. The padding between
  // rows stays unmarked, so a write into it is counted.
  std::vector<bool> pixels(block.span(), false);
  for (const Writable& written : writable) {
    for (int i = 0; i < planeCount(*written.image); ++i) {
      if ((written.planes >> i & 1) == 0 || !planePointer(*written.image, i)) continue;
      const auto bytes = plane<const uint8_t>(*written.image, i);
      for (int y = 0; y < bytes.height; ++y) {
        // The plane may lie in another block, so only rows that start inside this one are marked.
        const int64_t first = bytes.row(y) - block.open();
        if (first >= 0 && first < block.span()) std::fill_n(pixels.begin() + first, bytes.width, true);
      }
    }
  }
  int64_t changed = 0;
  for (int64_t i = 0; i < block.span(); ++i) changed += !pixels[i] && block.open()[i] != before[i];
  return changed;
}

/// Where one of the other images of a call lies, and its size.
struct ArgumentPlaces {
  // The block numbers in it refer to `Layout::blocks`, as those of the source and the destination
  // do.
  Places places;
  int width = 0, height = 0;
};

/// The images of one call, placed in blocks.
struct Layout {
  std::string name;
  // Sizes in bytes. `Place::block` is an index into this list, so a new block goes at the end, or
  // the indexes behind it have to be raised.
  std::vector<int64_t> blocks;
  Places src, dst;
  // Kept here because the checks vary the destination's size; the source's size comes from the
  // image that is passed along with the layout.
  int dstWidth = 0, dstHeight = 0;
  bool atEnd = true;
  std::vector<ArgumentPlaces> args = {};
};

// A success can come without a `result`, when the destination has a null plane or was not made at
// all, so callers test `result` before they read it.
struct Attempt {
  vtl_Status status;
  std::optional<TestImage> result;  // the destination's pixels after a success
};

/// The other images of a call as a row names them, with their pixels at the sizes it gives.
struct CallArguments {
  // A reference, so the list of arguments has to outlive this object.
  const Arguments& arguments;
  std::vector<TestImage> pixels;

  // A width or height of 0 in an argument stands for the destination's: with a destination of
  // 40x30, an argument of 0x1 becomes 40x1.
  CallArguments(const Arguments& named, int dstWidth, int dstHeight) : arguments(named) {
    for (const Argument& argument : named)
      pixels.push_back(randomImage(argument.width ? argument.width : dstWidth,
                                   argument.height ? argument.height : dstHeight, argument.format, 0, argument.seed));
  }
  /// The shape of argument `index` at another size, for placing it.
  vtl_Image shape(size_t index, int width, int height) const { return {width, height, arguments[index].format}; }
};

const PlaneLayout& planeLayout(const vtl_Image& image, int index) { return layoutOf(image.format).planes[index]; }

bool hasNullPlane(const vtl_Image& image) {
  for (int i = 0; i < planeCount(image); ++i) {
    if (!planePointer(image, i)) return true;
  }
  return false;
}

// Makes a descriptor over the blocks and copies no pixels; `like` gives nothing but the format.
// The planes that the format lacks stay null with a pitch of 0.
vtl_Image placed(const vtl_Image& like, int width, int height, const Places& places,
                 const std::vector<std::unique_ptr<GuardedBlock>>& blocks) {
  vtl_Image view = {width, height, like.format, 1};
  for (int i = 0; i < planeCount(like); ++i) {
    const Place& place = places[i];
    *std::array{&view.plane0, &view.plane1, &view.plane2}[i] =
        place.block == kNull ? nullptr : blocks[place.block]->data() + place.offset;
    *std::array{&view.pitch0, &view.pitch1, &view.pitch2}[i] = static_cast<int32_t>(place.pitch);
  }
  return view;
}

/// Copies what both images hold of each plane, from the top left.
void copyCorner(const vtl_Image& dst, const vtl_Image& src) {
  // Walks the planes of `dst` in both images, so the two must have the same layout of planes.
  for (int i = 0; i < planeCount(dst); ++i) {
    if (!planePointer(dst, i) || !planePointer(src, i)) continue;
    const auto to = plane<uint8_t>(dst, i);
    const auto from = plane<const uint8_t>(src, i);
    // Where `dst` is the larger one, the rest keeps the block's own pattern: of a row of 16 bytes
    // filled from one of 10, the last 6 stay as they were.
    for (int y = 0; y < std::min(to.height, from.height); ++y)
      std::memcpy(to.row(y), from.row(y), std::min(to.width, from.width));
  }
}

std::string describe(const Layout& layout, bool withWorkers) {
  return layout.name + (withWorkers ? ", with workers" : "");
}

/// The blocks of `layout`, with the destination's pixels first set from `dst`, then the source's from `src` and then
/// those of the other images from `args`.
struct Filled {
  // The order decides who wins where images share bytes. The source is laid over the destination,
  // so the call finds it whole, and an argument is laid over both.
  Filled(const Layout& layout, const vtl_Image& dst, const vtl_Image& src, const CallArguments& args) {
    for (const int64_t bytes : layout.blocks) blocks.push_back(std::make_unique<GuardedBlock>(bytes, layout.atEnd));
    target = placed(dst, layout.dstWidth, layout.dstHeight, layout.dst, blocks);
    source = placed(src, src.width, src.height, layout.src, blocks);
    copyCorner(target, dst);
    copyCorner(source, src);
    for (size_t k = 0; k < layout.args.size(); ++k) {
      const ArgumentPlaces& at = layout.args[k];
      others.push_back(placed(args.shape(k, at.width, at.height), at.width, at.height, at.places, blocks));
      copyCorner(others.back(), args.pixels[k]);
    }
  }
  std::vector<std::unique_ptr<GuardedBlock>> blocks;
  vtl_Image target, source;
  std::vector<vtl_Image> others;
};

/// Runs the call in `layout`, filled from `dst`, `src` and `args`, and expects every byte outside the pixels of the
/// destination's `planes` and of the temporaries to stay, and all of them after a refusal.
Attempt runIn(const Layout& layout, const Operation& operation, bool withWorkers, const TestImage& dst,
              const vtl_Image& src, unsigned planes, const CallArguments& args) {
  Filled filled(layout, dst, src, args);
  // `filled` owns the blocks, so the descriptors and the pointers below are good until this method
  // returns.
  const auto& blocks = filled.blocks;
  vtl_Image &target = filled.target, &source = filled.source;
  std::vector<vtl_Image*> others;
  for (vtl_Image& other : filled.others) others.push_back(&other);

  std::vector<std::vector<uint8_t>> before;
  // Taken after all images are filled and right before the call, so that any difference found
  // later is the call's doing.
  for (const auto& block : blocks) before.emplace_back(block->open(), block->open() + block->span());
  // Printed before the call, so that when a stray access stops the program, the last line names
  // the layout that did it.
  if (getenv("VTL_TRACE_LAYOUTS")) fprintf(stderr, "%s\n", describe(layout, withWorkers).c_str());
  const vtl_Image placedTarget = target;
  const vtl_Status status = rig().run(operation, withWorkers, target, source, others);
  // A new descriptor may point outside the blocks, where the checks below could not judge it.
  if (target.plane0 != placedTarget.plane0 || target.pitch0 != placedTarget.pitch0) {
    ADD_FAILURE() << "the destination's descriptor was replaced, " << describe(layout, withWorkers);
    return {status, std::nullopt};
  }

  std::vector<Writable> writable;
  // After a refusal the list stays empty, and a change of any byte in any block counts.
  if (status == VTL_STATUS_OK) {
    writable.push_back({&target, planes});
    for (size_t k = 0; k < filled.others.size(); ++k) {
      if (args.arguments[k].written) writable.push_back({&filled.others[k], everyPlane(filled.others[k])});
    }
  }
  int64_t changed = 0;
  // Several images may share a block, so each block is judged against the whole list of what may
  // be written.
  for (size_t b = 0; b < blocks.size(); ++b) changed += changedOutside(*blocks[b], before[b], writable);
  EXPECT_EQ(changed, 0) << "bytes outside the destination's pixels changed, " << describe(layout, withWorkers)
                        << ", status " << status;
  Attempt outcome = {status, std::nullopt};
  if (status == VTL_STATUS_OK && !hasNullPlane(target)) outcome.result.emplace(target, 0);
  return outcome;
}

/// Planes of an image one after another on rows of `pitch` bytes, from row `row` and byte `column` on, with `step`
/// rows between two of a plane, or the other way up.
Places stacked(const vtl_Image& image, int height, int64_t pitch, int row, int64_t column, int step = 1,
               bool upward = false) {
  // With a pitch of 100, planes of 8 and 4 rows from row 4 and column 32 get the offsets 432 and
  // 1232. Upward, the first starts at its last row in memory, row 11, so its offset is 1132 and
  // its pitch -100.
  Places places;
  for (int i = 0; i < planeCount(image); ++i) {
    const int rows = static_cast<int>(planeLayout(image, i).rows(height));
    const int first = upward ? row + (rows - 1) * step : row;
    places[i] = {0, first * pitch + column, upward ? -step * pitch : step * pitch};
    // A `step` of 2 takes twice the rows, and the next plane starts after them, so planes of one
    // image stay apart and keep to even or odd rows.
    row += rows * step;
  }
  return places;
}

// The rows that `stacked` takes for all planes with a step of 1.
int stackRows(const vtl_Image& image, int height) {
  int rows = 0;
  for (int i = 0; i < planeCount(image); ++i) rows += static_cast<int>(planeLayout(image, i).rows(height));
  return rows;
}

/// Whether a plane of the destination in `dstPlanes` shares a byte with one of the source in `srcPlanes`.
bool meet(const Filled& filled, unsigned dstPlanes, unsigned srcPlanes) {
  for (int i = 0; i < planeCount(filled.target); ++i) {
    for (int j = 0; j < planeCount(filled.source); ++j) {
      // The shifts bind before the `&`, so this is 1 only if bit `i` is set in the one mask and
      // bit `j` in the other.
      if ((dstPlanes >> i & srcPlanes >> j & 1) != 0 &&
          shareBytes(plane<const uint8_t>(filled.target, i), plane<const uint8_t>(filled.source, j)))
        return true;
    }
  }
  return false;
}

/// Whether a plane of the destination in `dstPlanes` shares a byte with one of the other image `index` in
/// `planes`, 0 for every plane.
bool meetsArgument(const Filled& filled, unsigned dstPlanes, size_t index, unsigned planes) {
  const vtl_Image& other = filled.others[index];
  // An argument that names no planes counts with all of them; `dstPlanes` has no such default and
  // must have its bits set.
  if (planes == 0) planes = everyPlane(other);
  for (int i = 0; i < planeCount(filled.target); ++i) {
    for (int j = 0; j < planeCount(other); ++j) {
      if ((dstPlanes >> i & planes >> j & 1) != 0 &&
          shareBytes(plane<const uint8_t>(filled.target, i), plane<const uint8_t>(other, j)))
        return true;
    }
  }
  return false;
}

/// Whether a plane of `a` in `aPlanes` shares a byte with one of `b` in `bPlanes`, 0 for every plane.
bool imagesMeet(const vtl_Image& a, unsigned aPlanes, const vtl_Image& b, unsigned bPlanes) {
  if (aPlanes == 0) aPlanes = everyPlane(a);
  if (bPlanes == 0) bPlanes = everyPlane(b);
  for (int i = 0; i < planeCount(a); ++i) {
    for (int j = 0; j < planeCount(b); ++j) {
      if ((aPlanes >> i & bPlanes >> j & 1) != 0 && shareBytes(plane<const uint8_t>(a, i), plane<const uint8_t>(b, j)))
        return true;
    }
  }
  return false;
}

// Planes that a format lacks keep the pitch of 0 and do not count as upward.
bool runsUpward(const Layout& layout) {
  for (const Places* places : {&layout.src, &layout.dst}) {
    for (const Place& place : *places) {
      if (place.pitch < 0) return true;
    }
  }
  for (const ArgumentPlaces& arg : layout.args) {
    for (const Place& place : arg.places) {
      if (place.pitch < 0) return true;
    }
  }
  return false;
}

/// The first plane whose samples have more than one byte, or -1.
int firstPlaneOfWords(const vtl_Image& image) {
  // Such a plane can be put off its samples by one byte. A format of single bytes gives -1, and
  // the callers then skip that check.
  for (int i = 0; i < planeCount(image); ++i) {
    if (planeLayout(image, i).bytesPerSample > 1) return i;
  }
  return -1;
}

}  // namespace

// Copies each plane into a guarded block of its own, with tight rows that end right before the
// page that cannot be read. The base starts as a copy of the caller's descriptor, and its pointers
// are then replaced one by one.
GuardedImage::GuardedImage(const vtl_Image& image) : vtl_Image(image) {
  // The planes belong to `blocks_`, not to the heap in `env`.
  external = 1;
  for (int i = 0; i < planeCount(image); ++i) {
    const auto bytes = plane<const uint8_t>(image, i);
    auto* block = new GuardedBlock(static_cast<int64_t>(bytes.height - 1) * bytes.width + bytes.width, true);
    blocks_[i] = block;
    *std::array{&plane0, &plane1, &plane2}[i] = block->data();
    *std::array{&pitch0, &pitch1, &pitch2}[i] = bytes.width;
    copyPlane(plane<uint8_t>(*this, i), bytes);
  }
}

GuardedImage::~GuardedImage() {
  // The blocks are kept as `void*`, so they are cast back for their destructor to unmap the pages.
  for (void* block : blocks_) delete static_cast<GuardedBlock*>(block);
}

// Takes a reference from separate tight buffers and then goes through other patterns, sizes, null
// planes, overlaps of each pair of images, layouts that share no byte, and planes off their
// samples. `rules` and `arguments` say which of these must work, must be refused or may do either.
// Without a first result nothing can be judged, and a copy of `dst` comes back at once.
TestImage expectEveryLayout(const Operation& operation, const TestImage& dst, const TestImage& src, Rules rules,
                            const Arguments& arguments) {
  const int width = dst.width, height = dst.height;
  const CallArguments args(arguments, width, height);
  // The planes that may change and are compared; those whose bytes must not meet, every plane of both unless the
  // rules name the planes that are read.
  const unsigned judged = rules.writtenPlanes ? rules.writtenPlanes : everyPlane(dst);
  // If the rules read plane 0 and write plane 1, then `meeting` is 2 and `read` is 1, and a
  // destination whose plane 0 lies over the source's plane 0 does not count as an overlap.
  const unsigned meeting = rules.readPlanes ? judged : everyPlane(dst);
  const unsigned read = rules.readPlanes ? rules.readPlanes : everyPlane(src);
  const auto run = [&](const Layout& layout, bool withWorkers, const TestImage& target, const vtl_Image& source) {
    return runIn(layout, operation, withWorkers, target, source, judged, args);
  };
  // Each plane in blocks of its own: tight and ending at a page, or padded and starting at one; the other images too.
  const auto separate = [&](int dstWidth, int dstHeight, bool padded, const vtl_Image& from) {
    Layout layout = {padded ? "separate padded buffers" : "separate buffers", {}, {}, {}, dstWidth, dstHeight, !padded};
    const auto place = [&](const vtl_Image& image, int w, int h, Places& places) {
      for (int i = 0; i < planeCount(image); ++i) {
        const PlaneLayout& planeBytes = planeLayout(image, i);
        // The padding is three samples, so the pitch still fits words: a row of 20 bytes in
        // samples of two gets a pitch of 26.
        const int64_t pitch = planeBytes.rowBytes(w) + (padded ? 3 * planeBytes.bytesPerSample : 0);
        // The index is read before the block is added, and so names the one that the next line
        // appends.
        places[i] = {static_cast<int>(layout.blocks.size()), 0, pitch};
        // The last row has no padding: 4 rows of 20 bytes on a pitch of 26 need 3 * 26 + 20 = 98
        // bytes. So the plane's last byte is the block's last, and reading one further meets the
        // page.
        layout.blocks.push_back((planeBytes.rows(h) - 1) * pitch + planeBytes.rowBytes(w));
      }
    };
    place(dst, dstWidth, dstHeight, layout.dst);
    place(from, from.width, from.height, layout.src);
    for (const TestImage& pixels : args.pixels) {
      // `place` adds to `layout.blocks` and not to `layout.args`, so this reference stays valid
      // while it is filled.
      ArgumentPlaces& at = layout.args.emplace_back(ArgumentPlaces{{}, pixels.width, pixels.height});
      place(pixels, pixels.width, pixels.height, at.places);
    }
    return layout;
  };
  const auto apartFrom = [&](int dstWidth, int dstHeight, bool padded) {
    return separate(dstWidth, dstHeight, padded, src);
  };

  Attempt first = run(apartFrom(width, height, false), false, dst, src);
  EXPECT_OK(first.status) << "separate buffers";
  if (!first.result) return TestImage(dst);
  const TestImage& result = *first.result;
  // From a destination and temporaries of patterns of their own: each byte as in `result`, or where the call leaves
  // it, each destination's own. Where the destination is read, it is an input like the source.
  if (!rules.readsDestination) {
    CallArguments patterned = args;
    // The pixels are filled in by hand: temporaries that are written without being read get
    // another pattern, and the other arguments keep theirs as inputs.
    patterned.pixels.clear();
    for (size_t k = 0; k < arguments.size(); ++k) {
      const TestImage& pixels = args.pixels[k];
      patterned.pixels.push_back(
          arguments[k].written && !arguments[k].readFirst
              ? randomImage(pixels.width, pixels.height, pixels.format, 0, patternSeed(arguments[k].seed, 1))
              : pixels);
    }
    for (const bool withWorkers : {false, true}) {
      const TestImage held = randomImage(width, height, dst.format, 0, patternSeed(31, withWorkers ? 2 : 1));
      // The run with workers also takes the padded layout, so the two runs differ in rows, in
      // workers and in pattern.
      const Layout layout = apartFrom(width, height, withWorkers);
      const Attempt outcome = runIn(layout, operation, withWorkers, held, src, judged, patterned);
      EXPECT_OK(outcome.status) << "from a destination of another pattern, " << describe(layout, withWorkers);
      if (outcome.result) {
        EXPECT_TRUE(sameOrKept(*outcome.result, held, result, dst, judged))
            << "from a destination of another pattern, " << describe(layout, withWorkers);
      }
    }
  }
  // What the destination holds right before the call: its own pixels, but where the operation reads them, those of
  // the source or another image where they share bytes.
  const auto heldBefore = [&](const Layout& layout) {
    // The copy is made before the temporary `Filled` goes at the end of the statement and takes
    // its blocks with it.
    return rules.readsDestination ? TestImage(Filled(layout, dst, src, args).target, 0) : TestImage(dst);
  };
  // The result of separate images for that destination.
  const auto resultIn = [&](const Layout& layout) {
    // An operation that does not read its destination gives the same result whatever the overlap
    // put there, so no further run is needed.
    if (!rules.readsDestination) return TestImage(result);
    Layout apart = apartFrom(layout.dstWidth, layout.dstHeight, false);
    const Attempt outcome = run(apart, false, heldBefore(layout), src);
    // If the call into separate images gives no pixels, `result` stands in, so that the caller
    // still has something to compare.
    return outcome.result ? TestImage(*outcome.result) : TestImage(result);
  };
  // The result must be one of `wanted`.
  const auto expectSame = [&](const Layout& layout, std::vector<const TestImage*> wanted, const vtl_Image& source) {
    for (const bool withWorkers : {false, true}) {
      const Attempt outcome = run(layout, withWorkers, dst, source);
      EXPECT_OK(outcome.status) << describe(layout, withWorkers);
      if (!outcome.result) continue;
      // `wanted` needs at least one image. The others are tried while none has matched, and the
      // message is that of the last one tried.
      testing::AssertionResult same = samePlanes(*outcome.result, *wanted[0], judged);
      for (size_t i = 1; i < wanted.size() && !same; ++i) same = samePlanes(*outcome.result, *wanted[i], judged);
      EXPECT_TRUE(same) << describe(layout, withWorkers);
    }
  };
  // A refusal with `status` (or any but OK), or, where `mayBeTaken`, the result of separate images (or `taken`).
  const auto expectRefused = [&](const Layout& layout, std::optional<vtl_Status> status, bool mayBeTaken,
                                 const TestImage* taken = nullptr) {
    // That a refusal left all bytes alone is judged in `runIn`, so the status is what remains to
    // check here.
    for (const bool withWorkers : {false, true}) {
      const Attempt outcome = run(layout, withWorkers, dst, src);
      const vtl_Status actual = outcome.status;
      // Taking the call is fine as long as the pixels are right. Without a result, or where it may
      // not be taken, the status is checked below, and a success fails there.
      if (mayBeTaken && outcome.result) {
        EXPECT_TRUE(samePlanes(*outcome.result, taken ? *taken : resultIn(layout), judged))
            << describe(layout, withWorkers) << ", taken";
        continue;
      }
      if (status) {
        EXPECT_EQ(actual, *status) << describe(layout, withWorkers);
      } else {
        EXPECT_NE(actual, VTL_STATUS_OK) << describe(layout, withWorkers);
      }
    }
  };
  const auto expectSharingRefused = [&](const Layout& layout) {
    // Where the rules do not promise a refusal, an operation may also work through a copy and give
    // the result of separate images.
    expectRefused(layout, VTL_STATUS_BAD_ARGUMENT, !rules.refusesSharing);
  };
  const auto expectUpwardRefused = [&](const Layout& layout) { expectRefused(layout, VTL_STATUS_BAD_ARGUMENT, false); };
  // The result of separate images that hold what the images of `layout` hold right before the call.
  const auto resultOfBytes = [&](const Layout& layout) {
    const Filled filled(layout, dst, src, args);
    CallArguments held = args;
    held.pixels.clear();
    // Read back out of the shared blocks, so each copy holds what the images laid later left of
    // it, which is what the call itself will find.
    for (const vtl_Image& other : filled.others) held.pixels.emplace_back(other, 0);
    const TestImage source(filled.source, 0);
    const Attempt outcome =
        runIn(apartFrom(width, height, false), operation, false, heldBefore(layout), source, judged, held);
    EXPECT_OK(outcome.status) << "separate images that hold the bytes of " << layout.name;
    return outcome.result ? TestImage(*outcome.result) : TestImage(result);
  };
  expectSame(apartFrom(width, height, false), {&result}, src);
  expectSame(apartFrom(width, height, true), {&result}, src);
  // A smaller destination may get the top left corner of the result, or the result for that corner of the source,
  // scaled as the source is to the destination.
  const auto cornerResult = [&](int w, int h) {
    // The corner keeps the scale: with a destination 40 wide and a source 80 wide, a destination
    // of 34 takes 34 * 80 / 40 = 68 columns of the source.
    const TestImage corner(windowOf(src, 0, 0, w * src.width / width, h * src.height / height), 0);
    TestImage target(w, h, dst.format);
    // Gives the smaller destination the pixels of `dst`, which count for an operation that reads
    // them.
    copyCorner(target, dst);
    const Attempt attempt = run(separate(w, h, false, corner), false, target, corner);
    EXPECT_OK(attempt.status) << "a destination of " << w << "x" << h << " from that corner of the source";
    return attempt.result ? TestImage(*attempt.result) : target;
  };

  // Other sizes of the destination.
  const bool inPlace = rules.sharing != Rules::Sharing::kNone;
  // The last pair takes away 6 columns and 4 rows, so `dst` has to be larger than that.
  for (const auto& [dx, dy] : {std::pair{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {6, 4}, {-6, -4}}) {
    Layout layout = apartFrom(width + dx, height + dy, false);
    layout.name = "a destination " + std::to_string(dx) + " by " + std::to_string(dy) + " pixels larger";
    const bool smaller = dx <= 0 && dy <= 0;
    if (rules.sizes == Rules::Sizes::kAny || rules.sizes == Rules::Sizes::kEither) {
      // `kEither` leaves the status open and `kAny` needs a success, but in both cases `runIn`
      // still looks for bytes written outside the destination.
      for (const bool withWorkers : {false, true}) {
        const vtl_Status status = run(layout, withWorkers, dst, src).status;
        if (rules.sizes == Rules::Sizes::kAny) {
          EXPECT_OK(status) << describe(layout, withWorkers);
        }
      }
    } else if (rules.sizes == Rules::Sizes::kSmaller && smaller) {
      const TestImage corner(windowOf(result, 0, 0, width + dx, height + dy), 0);
      const TestImage ofCorner = cornerResult(width + dx, height + dy);
      // Cropping the result and scaling from the cropped source can give different pixels, so
      // either one is accepted.
      expectSame(layout, {&corner, &ofCorner}, src);
    } else {
      expectRefused(layout, std::nullopt, false);
    }
  }

  // Smaller sources, tight and ending at a page. Where any destination size is taken, or left to the call, a smaller
  // source may be taken too; a refusal still writes nothing.
  if (rules.readsSource) {
    const bool mayBeTaken =
        rules.takesSmallerSource ||
        (rules.writesDestination && (rules.sizes == Rules::Sizes::kAny || rules.sizes == Rules::Sizes::kEither));
    for (const auto& [dx, dy] : {std::pair{-1, 0}, {0, -1}, {-6, -4}}) {
      // Sizes stop at 1 pixel. A source one pixel wide cannot lose a column, so the pair (-1, 0)
      // leaves it as it is and is skipped.
      const int w = std::max(1, src.width + dx), h = std::max(1, src.height + dy);
      if (w == src.width && h == src.height) continue;
      const TestImage corner(windowOf(src, 0, 0, w, h), 0);
      Layout layout = separate(width, height, false, corner);
      layout.name = "a source of " + std::to_string(w) + "x" + std::to_string(h);
      for (const bool withWorkers : {false, true}) {
        // The corner is passed as the source too, because `Filled` takes the source's size and
        // pixels from it and not from the layout.
        const vtl_Status status = run(layout, withWorkers, dst, corner).status;
        if (!mayBeTaken) {
          EXPECT_NE(status, VTL_STATUS_OK) << describe(layout, withWorkers);
        }
      }
    }
  }

  // Null planes, of every image.
  {
    const auto nulled = [&](std::string name, Places& places, int index) {
      // Only the pointer becomes null: the pitch stays and the plane's block is still made, so
      // nothing else differs from the layout that worked.
      places[index].block = kNull;
      return name + " with a null plane " + std::to_string(index);
    };
    // An operation that does not write its destination, or does not read its source, may take a
    // null there, so the loops then run 0 times.
    for (int i = 0; i < (rules.writesDestination ? planeCount(dst) : 0); ++i) {
      Layout layout = apartFrom(width, height, false);
      layout.name = nulled("the destination", layout.dst, i);
      expectRefused(layout, VTL_STATUS_BAD_ARGUMENT, false);
    }
    for (int i = 0; i < (rules.readsSource ? planeCount(src) : 0); ++i) {
      Layout layout = apartFrom(width, height, false);
      layout.name = nulled("the source", layout.src, i);
      expectRefused(layout, VTL_STATUS_BAD_ARGUMENT, false);
    }
    for (size_t k = 0; k < arguments.size(); ++k) {
      for (int i = 0; i < planeCount(args.pixels[k]); ++i) {
        Layout layout = apartFrom(width, height, false);
        layout.name = nulled("the " + arguments[k].name, layout.args[k].places, i);
        expectRefused(layout, VTL_STATUS_BAD_ARGUMENT, false);
      }
    }
  }

  // Smaller other images.
  for (size_t k = 0; k < arguments.size(); ++k) {
    if (arguments[k].takesSmaller) continue;
    const TestImage& pixels = args.pixels[k];
    for (const auto& [dx, dy] : {std::pair{-1, 0}, {0, -1}, {-6, -4}}) {
      const int w = std::max(1, pixels.width + dx), h = std::max(1, pixels.height + dy);
      if (w == pixels.width && h == pixels.height) continue;
      // The other image in blocks of its own at its new size, tight and ending at a page.
      Layout layout = apartFrom(width, height, false);
      ArgumentPlaces& smaller = layout.args[k];
      // The blocks of the full size stay in the layout with nothing in them, and still must not
      // change.
      smaller = {{}, w, h};
      const vtl_Image shape = args.shape(k, w, h);
      for (int i = 0; i < planeCount(shape); ++i) {
        const PlaneLayout& planeBytes = planeLayout(shape, i);
        smaller.places[i] = {static_cast<int>(layout.blocks.size()), 0, planeBytes.rowBytes(w)};
        layout.blocks.push_back(planeBytes.rows(h) * planeBytes.rowBytes(w));
      }
      layout.name = "the " + arguments[k].name + " of " + std::to_string(w) + "x" + std::to_string(h);
      expectRefused(layout, std::nullopt, false);
    }
  }

  // One block for the destination and the source, or for the destination and another image, on rows of one pitch.
  int64_t widest = 0;
  int argRows = 0;
  const auto widen = [&](const vtl_Image& image) {
    for (int i = 0; i < planeCount(image); ++i) widest = std::max(widest, planeLayout(image, i).rowBytes(image.width));
  };
  widen(dst), widen(src);
  for (const TestImage& pixels : args.pixels)
    widen(pixels), argRows = std::max(argRows, stackRows(pixels, pixels.height));
  // With 100 bytes in the widest row the pitch is 368, `column` 32 and `beside` 160. An image at
  // `column` ends at byte 132 and one at `beside` at byte 260, so two fit side by side with room
  // around them.
  const int64_t pitch = roundUp(2 * widest + 160, 16), column = 32, beside = column + roundUp(widest, 16) + 16;
  const int srcRows = stackRows(src, src.height), dstRows = stackRows(dst, height), top = 4;
  // The rows count twice, since some layouts use every second row, and `top` leaves room for an
  // image that starts two rows higher.
  const int64_t blockBytes = (top + 2 * (srcRows + dstRows + argRows) + 8) * pitch;
  const auto shared = [&](std::string name, const Places& srcPlaces, const Places& dstPlaces) {
    // Starts from separate buffers so that the other images keep theirs; the source and the
    // destination then move to the new last block.
    Layout layout = apartFrom(width, height, false);
    layout.name = std::move(name);
    layout.blocks.push_back(blockBytes);
    layout.src = srcPlaces, layout.dst = dstPlaces;
    for (Places* places : {&layout.src, &layout.dst}) {
      for (Place& place : *places) place.block = static_cast<int>(layout.blocks.size() - 1);
    }
    return layout;
  };
  const Places source = stacked(src, src.height, pitch, top, column);
  const auto destination = [&](int row, int64_t at, int step = 1, bool upward = false) {
    return stacked(dst, height, pitch, row, at, step, upward);
  };
  const auto shifted = [&](const vtl_Image& image, Places places, int direction) {
    // Moves each plane by the bytes that `alignX()` pixels take in it, so a plane with fewer
    // columns moves less, and words stay on their samples.
    for (int i = 0; i < planeCount(image); ++i)
      places[i].offset += direction * planeLayout(image, i).rowBytes(layoutOf(image.format).alignX());
    return places;
  };

  // Shared bytes.
  const int below = top + srcRows + 2;
  std::vector<Layout> overlaps = {
      shared("the destination two rows below the source", source, destination(top + 2, column)),
      shared("the destination two rows above the source", source, destination(top - 2, column)),
      shared("the destination at the source's first byte with twice the pitch", source, destination(top, column, 2)),
      shared("the destination one sample to the right", source, shifted(dst, destination(top, column), 1)),
      shared("the destination one sample to the left", source, shifted(dst, destination(top, column), -1)),
      shared("an upward source over the destination", stacked(src, src.height, pitch, top, column, 1, true),
             destination(top, column)),
  };
  if (planeCount(src) > 1) {
    Places places = destination(below, column);
    // Takes the pitch along with the offset, so the destination's first plane lies on the same
    // rows as the source's second.
    places[0] = source[1];
    overlaps.push_back(shared("the destination's first plane over the source's second", source, places));
  }
  if (planeCount(dst) > 1) {
    Places places = destination(below, column);
    places[1] = source[0];
    overlaps.push_back(shared("the destination's second plane over the source's first", source, places));
  }
  if (planeCount(src) > 1 && planeCount(dst) > 1) {
    // The lumas apart, each chroma plane of the destination two rows below the source's.
    Places places = destination(below + dstRows, column);
    for (int i = 1; i < std::min(planeCount(src), planeCount(dst)); ++i)
      places[i] = {0, source[i].offset + 2 * pitch, source[i].pitch};
    overlaps.push_back(
        shared("the lumas apart and the destination's chroma two rows below the source's", source, places));
  }
  std::vector<Layout> meetNowhere;  // overlaps in which no written plane meets a read one
  for (const Layout& layout : overlaps) {
    // Whether bytes meet depends on the formats and on which planes are read and written, so it is
    // worked out from the placed planes. Layouts in which nothing meets must work and are tried
    // further down.
    if (!meet(Filled(layout, dst, src, args), meeting, read)) {
      meetNowhere.push_back(layout);
      continue;
    }
    // Comes before the rules on sharing, because an operation that takes no upward rows has to
    // refuse these whether or not they overlap.
    if (!rules.takesUpwardRows && runsUpward(layout)) {
      expectUpwardRefused(layout);
      continue;
    }
    // The rank filters' rule: the same first byte is in place, and the destination's pitch then holds for both.
    const bool samePlane0 = layout.dst[0].offset == layout.src[0].offset;
    if (rules.sharing == Rules::Sharing::kAny) {
      const TestImage wanted = resultIn(layout);
      expectSame(layout, {&wanted}, src);
      continue;
    }
    if (rules.sharing == Rules::Sharing::kLeftAlone && samePlane0) {
      // The call has to succeed and leave the destination as it was, so its pixels right after
      // filling are the ones expected.
      const TestImage held(Filled(layout, dst, src, args).target, 0);
      expectSame(layout, {&held}, src);
      continue;
    }
    if (rules.sharing == Rules::Sharing::kPlane0 && samePlane0) {
      if (dst.format != src.format) {
        expectRefused(layout, std::nullopt, false);
        continue;
      }
      const Filled filled(layout, dst, src, args);
      // Reads the source's format and size through the destination's offsets and pitches. With
      // twice the pitch this picks up every second row of the block, and the result of that image
      // is the one expected.
      const TestImage asRead(placed(src, src.width, src.height, layout.dst, filled.blocks), 0);
      const Attempt wanted = run(separate(width, height, false, asRead), false, heldBefore(layout), asRead);
      if (wanted.result) expectSame(layout, {&*wanted.result}, src);
      continue;
    }
    expectSharingRefused(layout);
  }
  Layout same = shared("in place", source, destination(top, column));
  // Two formats on the same plane 0 cannot be told from an image in place by address alone, so
  // this rule wants a refusal, with whatever status.
  if (inPlace && dst.format != src.format && rules.sharing == Rules::Sharing::kPlane0) {
    expectRefused(same, std::nullopt, false);
  } else if (rules.sharing == Rules::Sharing::kLeftAlone) {
    const TestImage held(Filled(same, dst, src, args).target, 0);
    expectSame(same, {&held}, src);
  } else if (inPlace) {
    const TestImage wanted = resultIn(same);
    expectSame(same, {&wanted}, src);
  } else {
    expectSharingRefused(same);
  }
  if (rules.sharing == Rules::Sharing::kInPlace && planeCount(dst) > 1 && planeCount(src) > 1) {
    // In place for plane 0 alone: the other planes must still be written as from separate images, or refused.
    Layout lumaInPlace = shared("plane 0 in place and the other planes apart", source, destination(below, column));
    lumaInPlace.dst[0] = lumaInPlace.src[0];
    expectRefused(lumaInPlace, VTL_STATUS_BAD_ARGUMENT, true);
  }
  if (inPlace && rules.sizes == Rules::Sizes::kSmaller && rules.sharing != Rules::Sharing::kLeftAlone) {
    same.name = "in place on the source's top left corner";
    same.dstWidth = width - 6, same.dstHeight = height - 4;
    same.dst = stacked(dst, height - 4, pitch, top, column);
    // A shorter image would stack its later planes on earlier rows than the source does, so their
    // places are copied from the source to have all planes start where its planes start.
    for (int i = 0; i < planeCount(dst); ++i) same.dst[i] = same.src[i];
    const TestImage corner =
        rules.readsDestination ? resultIn(same) : TestImage(windowOf(result, 0, 0, width - 6, height - 4), 0);
    const TestImage ofCorner = cornerResult(width - 6, height - 4);
    expectSame(same, {&corner, &ofCorner}, src);
  }

  // The other images over the destination, which lies apart from the source.
  for (size_t k = 0; k < arguments.size(); ++k) {
    const Argument& argument = arguments[k];
    const TestImage& pixels = args.pixels[k];
    // Moves the destination and this one argument into a new block; the source and the other
    // arguments stay in blocks of their own.
    const auto over = [&](std::string name, const Places& dstPlaces, const Places& argPlaces) {
      Layout layout = apartFrom(width, height, false);
      layout.name = "the " + argument.name + " " + std::move(name);
      layout.blocks.push_back(blockBytes);
      layout.dst = dstPlaces, layout.args[k].places = argPlaces;
      for (Places* places : {&layout.dst, &layout.args[k].places}) {
        for (Place& place : *places) place.block = static_cast<int>(layout.blocks.size() - 1);
      }
      return layout;
    };
    const auto at = [&](int row, int step = 1, bool upward = false) {
      return stacked(pixels, pixels.height, pitch, row, column, step, upward);
    };
    const Places onTop = destination(top, column);
    std::vector<Layout> layouts = {
        over("two rows below the destination", onTop, at(top + 2)),
        over("two rows above the destination", onTop, at(top - 2)),
        over("one sample to the right of the destination", onTop, shifted(pixels, at(top), 1)),
        over("one sample to the left of the destination", onTop, shifted(pixels, at(top), -1)),
        over("upward over the destination", onTop, at(top, 1, true)),
    };
    // The first row clear of the destination, for those planes of the argument that are not meant
    // to overlap.
    const int free = top + dstRows + 2;
    if (planeCount(dst) > 1) {
      Places places = at(free);
      places[0] = onTop[1];
      layouts.push_back(over("over the destination's second plane", onTop, places));
    }
    if (planeCount(pixels) > 1) {
      Places places = at(free);
      places[1] = onTop[0];
      layouts.push_back(over("with its second plane over the destination's first", onTop, places));
    }
    for (const Layout& layout : layouts) {
      // With planes that are not read or not written the layout may share nothing that matters,
      // and then the ordinary result is due.
      if (!meetsArgument(Filled(layout, dst, src, args), meeting, k, argument.readPlanes)) {
        expectSame(layout, {&result}, src);
      } else if (!rules.takesUpwardRows && runsUpward(layout)) {
        expectUpwardRefused(layout);
      } else {
        expectRefused(layout, VTL_STATUS_BAD_ARGUMENT, !argument.refusesSharing);
      }
    }
    if (argument.inPlace) {
      // Both get the same places, on the destination's layout of planes, so the argument's pixels
      // must fit that layout.
      const Layout layout = over("on the destination itself", onTop, onTop);
      // The argument is laid last, so where the two coincide the destination starts with the
      // argument's pixels. The expected result comes from separate copies of just those bytes.
      const TestImage wanted = resultOfBytes(layout);
      expectSame(layout, {&wanted}, src);
    }
  }

  // The other images over the source and over one another, each pair in a block of its own and the rest apart.
  for (size_t k = 0; k < arguments.size(); ++k) {
    const Argument& argument = arguments[k];
    const TestImage& pixels = args.pixels[k];
    // The image under it: the source, or another argument.
    for (size_t under = 0; under <= arguments.size(); ++under) {
      const bool onSource = under == arguments.size();
      if (under == k || (onSource && !rules.readsSource)) continue;
      // The cast gives both branches one type, so `other` refers to the image itself and not to a
      // copy.
      const vtl_Image& other = onSource ? static_cast<const vtl_Image&>(src) : args.pixels[under];
      const std::string otherName = onSource ? "the source" : "the " + arguments[under].name;
      const int rows = stackRows(other, other.height) + stackRows(pixels, pixels.height);
      // Sized from the two images that share it, as neither is the destination that `blockBytes`
      // counts.
      const int64_t bytes = (top + 2 * rows + 8) * pitch;
      const auto over = [&](std::string name, const Places& otherPlaces, const Places& argPlaces) {
        Layout layout = apartFrom(width, height, false);
        layout.name = "the " + argument.name + " " + std::move(name);
        layout.blocks.push_back(bytes);
        Places& placesOfOther = onSource ? layout.src : layout.args[under].places;
        placesOfOther = otherPlaces, layout.args[k].places = argPlaces;
        for (Places* places : {&placesOfOther, &layout.args[k].places}) {
          for (Place& place : *places) place.block = static_cast<int>(layout.blocks.size() - 1);
        }
        return layout;
      };
      const auto at = [&](int row, int step = 1, bool upward = false) {
        return stacked(pixels, pixels.height, pitch, row, column, step, upward);
      };
      const Places onTop = stacked(other, other.height, pitch, top, column);
      std::vector<Layout> layouts = {
          over("two rows below " + otherName, onTop, at(top + 2)),
          over("two rows above " + otherName, onTop, at(top - 2)),
          over("one sample to the right of " + otherName, onTop, shifted(pixels, at(top), 1)),
          over("one sample to the left of " + otherName, onTop, shifted(pixels, at(top), -1)),
          over("upward over " + otherName, onTop, at(top, 1, true)),
      };
      const int free = top + stackRows(other, other.height) + 2;
      if (planeCount(other) > 1) {
        Places places = at(free);
        places[0] = onTop[1];
        layouts.push_back(over("over the second plane of " + otherName, onTop, places));
      }
      if (planeCount(pixels) > 1) {
        Places places = at(free);
        places[1] = onTop[0];
        layouts.push_back(over("with its second plane over the first of " + otherName, onTop, places));
      }
      const bool otherWritten = !onSource && arguments[under].written;
      const unsigned otherPlanes = onSource ? read : arguments[under].readPlanes;
      // Where one of the two is written, each written one must let the call take it.
      const bool mayBeTaken =
          (!argument.written || !argument.refusesSharing) && (!otherWritten || !arguments[under].refusesSharing);
      for (const Layout& layout : layouts) {
        // Filled just to learn the addresses of the planes; the runs below fill blocks of their
        // own.
        const Filled filled(layout, dst, src, args);
        const vtl_Image& placedOther = onSource ? filled.source : filled.others[under];
        if (!rules.takesUpwardRows && runsUpward(layout)) {
          expectUpwardRefused(layout);
        } else if ((argument.written || otherWritten) &&
                   imagesMeet(filled.others[k], argument.readPlanes, placedOther, otherPlanes)) {
          // The expected pixels come from separate copies of the bytes as the overlap left them,
          // and are worked out only where the call may succeed.
          const std::optional<TestImage> wanted =
              mayBeTaken ? std::optional<TestImage>(resultOfBytes(layout)) : std::nullopt;
          expectRefused(layout, VTL_STATUS_BAD_ARGUMENT, mayBeTaken, wanted ? &*wanted : nullptr);
        } else {
          // Images that are only read may share bytes, or be refused for it as some headers say.
          std::optional<TestImage> wanted;
          // `wanted` is made at the first success and used for the second run as well. If both
          // runs refuse, it is not needed.
          for (const bool withWorkers : {false, true}) {
            const Attempt outcome = run(layout, withWorkers, dst, src);
            if (outcome.status != VTL_STATUS_OK) {
              EXPECT_EQ(outcome.status, VTL_STATUS_BAD_ARGUMENT) << describe(layout, withWorkers);
            } else if (outcome.result) {
              if (!wanted) wanted.emplace(resultOfBytes(layout));
              EXPECT_TRUE(samePlanes(*outcome.result, *wanted, judged)) << describe(layout, withWorkers);
            }
          }
        }
      }
    }
  }

  // No shared byte.
  const Places evenRows = stacked(src, src.height, pitch, top, column, 2);
  const Places upward = stacked(src, src.height, pitch, top, column, 1, true);
  const Places upwardEvenRows = stacked(src, src.height, pitch, top, column, 2, true);
  std::vector<Layout> apart = {
      shared("the left and right halves of the same rows", source, destination(top, beside)),
      shared("the even and odd rows", evenRows, destination(top + 1, column, 2)),
      shared("upward images one after the other", upward, destination(below, column, 1, true)),
      shared("an upward source on the even rows, the destination on the odd", upwardEvenRows,
             destination(top + 1, column, 2)),
  };
  // Those that share bytes only between planes that are not both written and read are filled as they overlap; the
  // others start from destinations of patterns of their own.
  const size_t firstMeeting = apart.size();
  apart.insert(apart.end(), meetNowhere.begin(), meetNowhere.end());
  const size_t endMeeting = apart.size();
  for (const bool dstFirst : {true, false}) {
    Layout adjacent = apartFrom(width, height, false);
    adjacent.name = dstFirst ? "the destination right before the source" : "the source right before the destination";
    // Copied because the list of blocks changes below while `pack` reads its sizes by the old
    // indexes.
    const std::vector<int64_t> sizes = adjacent.blocks;
    int64_t end = 0;
    const auto pack = [&](const vtl_Image& image, Places& places) {
      for (int i = 0; i < planeCount(image); ++i) {
        const int64_t bytes = sizes[places[i].block];
        // Keeps words on their samples: after a plane that ends at byte 15, one of two-byte
        // samples starts at 16. Planes of single bytes follow without a gap.
        end = roundUp(end, int64_t{planeLayout(image, i).bytesPerSample});
        places[i] = {0, end, places[i].pitch};
        end += bytes;
      }
    };
    if (dstFirst)
      pack(dst, adjacent.dst), pack(src, adjacent.src);
    else
      pack(src, adjacent.src), pack(dst, adjacent.dst);
    // The other images keep blocks of their own, after the one of both.
    adjacent.blocks.insert(adjacent.blocks.begin(), roundUp(end, int64_t{16}));
    // The new block went in at the front, so all the indexes of the other images move up by one.
    for (ArgumentPlaces& arg : adjacent.args) {
      for (Place& place : arg.places) ++place.block;
    }
    apart.push_back(adjacent);
  }
  for (size_t i = 0; i < apart.size(); ++i) {
    const Layout& layout = apart[i];
    if (!rules.takesUpwardRows && runsUpward(layout)) {
      // Upward images stay refused here even though they share no byte with anything.
      expectUpwardRefused(layout);
    } else if (rules.readsDestination || (i >= firstMeeting && i < endMeeting)) {
      expectSame(layout, {&result}, src);
    } else {
      for (const bool withWorkers : {false, true}) {
        // Layout 0 uses the numbers 3 and 4, layout 1 uses 5 and 6, and so on, clear of the 1 and
        // 2 that the runs from patterned destinations took.
        const int at = 3 + 2 * static_cast<int>(i) + (withWorkers ? 1 : 0);
        const TestImage held = randomImage(width, height, dst.format, 0, patternSeed(31, at));
        const Attempt outcome = run(layout, withWorkers, held, src);
        EXPECT_OK(outcome.status) << describe(layout, withWorkers);
        if (outcome.result) {
          EXPECT_TRUE(sameOrKept(*outcome.result, held, result, dst, judged)) << describe(layout, withWorkers);
        }
      }
    }
  }

  // Planes of words off their samples.
  for (const bool ofSource : {true, false}) {
    const int index = firstPlaneOfWords(ofSource ? src : dst);
    if (index < 0) continue;
    for (const bool byPitch : {false, true}) {
      // The layout with the source and the destination side by side has room around both, so a
      // plane that moves or widens by a byte stays in the block and meets nothing.
      Layout layout = apart[0];
      layout.name = std::string(ofSource ? "the source's" : "the destination's") + " plane " + std::to_string(index) +
                    (byPitch ? " with a pitch" : " at an address") + " one byte off its sample";
      Place& place = (ofSource ? layout.src : layout.dst)[index];
      (byPitch ? place.pitch : place.offset) += 1;
      expectRefused(layout, std::nullopt, false);
    }
  }
  for (size_t k = 0; k < arguments.size(); ++k) {
    const TestImage& pixels = args.pixels[k];
    const int index = firstPlaneOfWords(pixels);
    for (const bool byPitch : {false, true}) {
      if (index < 0) break;
      Layout layout = apartFrom(width, height, false);
      Place& place = layout.args[k].places[index];
      // Its block ends at a page, so it grows by one byte more than the plane moves: the plane starts a byte earlier.
      (byPitch ? place.pitch : place.offset) += 1;
      // With an address off by one, a plane of 40 bytes gets a block of 42 that starts on an even
      // address; the plane starts one byte in, so it is off a two-byte sample. With a pitch off by
      // one, each row adds a byte.
      layout.blocks[place.block] += byPitch ? planeLayout(pixels, index).rows(pixels.height) : 2;
      layout.name = "the " + arguments[k].name + "'s plane " + std::to_string(index) +
                    (byPitch ? " with a pitch" : " at an address") + " one byte off its sample";
      expectRefused(layout, std::nullopt, false);
    }
  }
  return TestImage(result);
}

namespace {

/// Runs `operation` into a destination that `prepare` sets up on the rig's heap, and keeps a copy of what it made.
/// `check` looks at both images before the destination is released, so that the heap is checked without it.
Attempt runOwned(const Operation& operation, bool withWorkers, vtl_Image& dst, vtl_Image& src,
                 const std::function<void(vtl_Image&)>& prepare,
                 const std::function<void(const vtl_Image&, vtl_Status)>& check = {}) {
  // `attempt` is filled in by the wrapped operation, which is why the status that the rig returns
  // is not used.
  Attempt attempt = {VTL_STATUS_OK, std::nullopt};
  const Operation made = [&](const Runtime& on, vtl_Image* to, const vtl_Image* from) {
    // Runs inside the rig's call, when `env` is set and the heap has been measured, so what it
    // allocates counts in the leak check too.
    prepare(*to);
    attempt.status = operation(on, to, from);
    if (attempt.status == VTL_STATUS_OK && to->plane0) attempt.result.emplace(*to, 0);
    // Comes after the copy and before the release, the last moment at which the image can be
    // looked at.
    if (check) check(*to, attempt.status);
    vtl_destruct_Image(to);
    return attempt.status;
  };
  rig().run(made, withWorkers, dst, src);
  return attempt;
}

}  // namespace

TestImage expectOwnedDestination(const Operation& operation, const TestImage& src, vtl_ImageFormat dstFormat,
                                 bool inPlace) {
  // Clears all but the heap, which the rig has set by then; without it the operation would have no
  // allocator for the planes.
  const auto empty = [&](vtl_Image& image) { image = {.format = dstFormat, .env = image.env}; };
  // The source ends at a page plane by plane, so reading past it stops the test in all the runs
  // that use it.
  GuardedImage guarded(src);
  vtl_Image dst = {};
  const Attempt first = runOwned(operation, false, dst, guarded, empty);
  EXPECT_OK(first.status) << "into an empty destination";
  // Without a first result nothing can be compared, and a copy of the source comes back instead.
  if (!first.result) return TestImage(src);
  const TestImage& result = *first.result;
  const auto owned = [&](int width, int height) {
    return [=](vtl_Image& image) {
      empty(image);
      EXPECT_OK(vtl_Image_init(&image, width, height, nullptr, result.format));
    };
  };
  for (const bool withWorkers : {false, true}) {
    const std::string on = withWorkers ? ", with workers" : "";
    // What the destination holds or how large it is must not matter: an empty one, one of the
    // wrong size and one that fits all have to end with the pixels of the first run.
    for (const auto& [name, prepare] : std::initializer_list<std::pair<const char*, std::function<void(vtl_Image&)>>>{
             {"into an empty destination", empty},
             {"into an owned destination of another size", owned(result.width + 3, result.height + 1)},
             {"into an owned destination of the result's size", owned(result.width, result.height)}}) {
      const Attempt attempt = runOwned(operation, withWorkers, dst, guarded, prepare);
      EXPECT_OK(attempt.status) << name << on;
      if (attempt.result) {
        EXPECT_TRUE(samePixels(*attempt.result, result)) << name << on;
      }
    }
    EXPECT_TRUE(samePixels(guarded, src)) << "the source was written" << on;

    // Planes of words off their samples.
    const int index = firstPlaneOfWords(src);
    for (const bool byPitch : {false, true}) {
      if (index < 0) break;
      const auto words = plane<const uint8_t>(src, index);
      // `words.width` is in bytes. Four more keep the pitch on samples of two or four bytes, and
      // the one added for `byPitch` puts it off them.
      const int64_t pitch = words.width + 4 + (byPitch ? 1 : 0);
      // The last byte is for the plane that starts one byte in. The block starts at a page, so
      // that one byte is what puts the address off its sample.
      GuardedBlock block((words.height - 1) * pitch + words.width + 1, false);  // from a page on
      vtl_Image skewed = guarded;
      *std::array{&skewed.plane0, &skewed.plane1, &skewed.plane2}[index] = block.data() + (byPitch ? 0 : 1);
      *std::array{&skewed.pitch0, &skewed.pitch1, &skewed.pitch2}[index] = static_cast<int32_t>(pitch);
      copyPlane(plane<uint8_t>(skewed, index), words);
      const Attempt attempt = runOwned(operation, withWorkers, dst, skewed, empty, [](const vtl_Image& to, vtl_Status) {
        EXPECT_EQ(to.plane0, nullptr) << "the destination was made";
      });
      EXPECT_NE(attempt.status, VTL_STATUS_OK)
          << "the source's plane " << index << (byPitch ? " with a pitch" : " at an address")
          << " one byte off its sample" << on;
    }

    // A source with a null plane.
    for (int i = 0; i < planeCount(src); ++i) {
      // A copy of the descriptor alone; `guarded` keeps its pointers for the next round.
      vtl_Image nulled = guarded;
      *std::array{&nulled.plane0, &nulled.plane1, &nulled.plane2}[i] = nullptr;
      const Attempt attempt = runOwned(operation, withWorkers, dst, nulled, empty, [](const vtl_Image& to, vtl_Status) {
        EXPECT_EQ(to.plane0, nullptr) << "the destination was made";
      });
      EXPECT_EQ(attempt.status, VTL_STATUS_BAD_ARGUMENT) << "the source with a null plane " << i << on;
    }

    // The destination is the source.
    {
      TestImage same(src, 0);
      GuardedImage both(same);
      // The descriptor as it was before the call, to see afterwards whether the operation let go
      // of the source's planes.
      const vtl_Image before = both;
      const Attempt attempt = runOwned(
          operation, withWorkers, both, both, [](vtl_Image&) {},
          [&](const vtl_Image& image, vtl_Status status) {
            // A success is right only where `inPlace` allows it. In all other cases the call must
            // refuse and leave both the descriptor and the pixels alone.
            if (inPlace && status == VTL_STATUS_OK) {
              EXPECT_TRUE(samePixels(image, result)) << "in place" << on;
              return;
            }
            EXPECT_EQ(status, VTL_STATUS_BAD_ARGUMENT) << "the destination is the source" << on;
            EXPECT_TRUE(image.plane0 == before.plane0 && image.pitch0 == before.pitch0 &&
                        image.external == before.external && sameSize(image, before))
                << "the source's descriptor was replaced" << on;
            // Pixels are compared only while the image still has its planes, so a replaced
            // descriptor gives one message and not a comparison of other memory.
            if (image.plane0 == before.plane0) {
              EXPECT_TRUE(samePixels(image, src)) << "the source was written" << on;
            }
          });
      if (inPlace) {
        EXPECT_OK(attempt.status) << "in place" << on;
      }
    }

    // An owned destination whose block holds the source: of the result's format, and of its size if that holds it.
    {
      const int64_t srcBytes = vtl_Image_getSize(src.width, src.height, src.format, VTL_SIZE_TOTAL_BYTES);
      // Grows the destination row by row until its block can hold the whole source. If the
      // result's own size is enough, the loop does not run, and the destination already fits what
      // the call would make.
      int height = result.height;
      while (vtl_Image_getSize(result.width, height, result.format, VTL_SIZE_TOTAL_BYTES) < srcBytes) ++height;
      vtl_Image view = {};
      runOwned(
          operation, withWorkers, dst, view,
          [&](vtl_Image& image) {
            owned(result.width, height)(image);
            // The view can be set only here, as the block it lies in does not exist until `owned`
            // has allocated it. The operation then gets this same `view` as its source.
            view = {src.width, src.height, src.format, 1};
            uint8_t* next = image.plane0;
            for (int i = 0; i < planeCount(src); ++i) {
              const PlaneLayout& bytes = layoutOf(src.format).planes[i];
              *std::array{&view.plane0, &view.plane1, &view.plane2}[i] = next;
              *std::array{&view.pitch0, &view.pitch1, &view.pitch2}[i] =
                  static_cast<int32_t>(bytes.rowBytes(src.width));
              // The source's planes follow each other without padding, whatever planes the
              // destination's format has in the same block.
              next += bytes.rows(src.height) * bytes.rowBytes(src.width);
              copyPlane(plane<uint8_t>(view, i), plane<const uint8_t>(src, i));
            }
          },
          [&](const vtl_Image& image, vtl_Status status) {
            const std::string where = std::string(height == result.height ? " of the result's size" : " larger") + on;
            EXPECT_EQ(status, VTL_STATUS_BAD_ARGUMENT) << "the destination's block holds the source" << where;
            // A destination that frees its block to make a new one would free the source with it,
            // so the block and the height must be the ones set up above.
            EXPECT_TRUE(image.plane0 == view.plane0 && !image.external && image.height == height)
                << "the destination's block was let go" << where;
            if (image.plane0 == view.plane0) {
              EXPECT_TRUE(samePixels(view, src)) << "the source was written" << where;
            }
          });
    }
  }
  return TestImage(result);
}

// The same seed gives the same bytes, since the standard fixes what `mt19937` returns. The sheet
// ends at a page, so a view that runs past it stops the test.
Sheet::Sheet(size_t size, uint32_t seed) : block_(std::make_unique<GuardedBlock>(static_cast<int64_t>(size), true)) {
  std::mt19937 random(seed);
  for (size_t i = 0; i < size; ++i) block_->data()[i] = static_cast<uint8_t>(random());
}

// Defined here, where `GuardedBlock` is complete, as the `unique_ptr` needs to delete it.
Sheet::~Sheet() = default;

vtl_Image Sheet::image(int width, int height, vtl_ImageFormat format, std::array<ptrdiff_t, 3> offsets,
                       std::array<int32_t, 3> pitches) const {
  // Planes that the format lacks become null whatever their offset. The image owns nothing and is
  // valid as long as the sheet lives.
  const auto at = [&](int i) { return i < layoutOf(format).planeCount() ? block_->data() + offsets[i] : nullptr; };
  return {width, height, format, 1, at(0), at(1), at(2), pitches[0], pitches[1], pitches[2]};
}

// Makes the call once on copies in buffers of their own for the expected pixels, then twice on the
// sheet. The first call has to succeed even where a refusal is expected, which shows that the
// placement is what gets refused.
void expectOnSheet(Outcome outcome, const Operation& operation, Sheet& sheet, const vtl_Image& dst,
                   const vtl_Image& src) {
  const GuardedBlock& block = *sheet.block_;
  const std::vector<uint8_t> before(block.open(), block.open() + block.span());
  TestImage apart(dst, 0), from(src, 0);
  ASSERT_OK(rig().run(operation, false, apart, from)) << "in buffers of their own";
  for (const bool withWorkers : {false, true}) {
    SCOPED_TRACE(withWorkers ? "with workers" : "on the calling thread");
    // Puts the sheet back first, as an earlier run may have written the destination or, through
    // shared bytes, the source.
    std::copy(before.begin(), before.end(), block.open());
    // The rig sets `env` in the descriptors it is given, so it gets copies and the caller's stay
    // as they are.
    vtl_Image to = dst, source = src;
    const vtl_Status status = rig().run(operation, withWorkers, to, source);
    if (outcome == Outcome::kRefused) {
      EXPECT_EQ(status, VTL_STATUS_BAD_ARGUMENT);
      EXPECT_EQ(changedOutside(block, before, {}), 0) << "a refusal wrote";
    } else {
      EXPECT_OK(status);
      EXPECT_TRUE(samePixels(to, apart));
      EXPECT_EQ(changedOutside(block, before, {{&to, everyPlane(to)}}), 0)
          << "bytes outside the destination's pixels changed";
    }
  }
}

// Gives the other harnesses the same rig, so that the program starts one set of threads and their
// calls pass the same check for leaks.
vtl_Status runOnRig(const Operation& operation, bool withWorkers, vtl_Image& dst, vtl_Image& src,
                    std::span<vtl_Image* const> args) {
  return rig().run(operation, withWorkers, dst, src, args);
}

}  // namespace vtl::test
