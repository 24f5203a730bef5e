// The questions that every image operation must answer alike.
//
// A result depends on the call's inputs alone. Each run gives the destination, and every temporary that the call
// writes, a pattern of its own: the random bytes of `patternSeed(image, run)`. Every byte of a success must then be
// the same on every run, or, where the call leaves it (a chroma that a side of 1 lacks, bytes beside a rectangle),
// keep each run's own pattern (`sameOrKept`); bytes outside the pixels and the written planes (padding, the planes
// that a call does not write) keep it in any case. An image whose pixels the call reads is an input and keeps one
// pattern: a destination that `ReadsDestination` or `Rules::readsDestination` names, and an `Argument` that is
// `readFirst`.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "support/guarded_block.h"
#include "support/test_heap.h"
#include "support/test_image.h"
#include "support/workers.h"
#include "vantil/imageproc/context.h"

namespace vtl::test {

/// What an operation may run on. `pool` and `queue` are null for the runs on the calling thread.
struct Runtime {
  vtl_Env* env;
  vtl_ParallelExecutor* pool;
  vtl_Pel* queue;
  vtl_ImageProc* proc;                    // on `env` and `pool`
  std::span<vtl_Image* const> args = {};  // the call's other images, in the order of its `Argument`s

  vtl_Image* arg(size_t index) const { return args[index]; }
};

/// Another image of a call, beside its destination and its source: a second source, a map, a guide, a weight, a
/// temporary, a correction map or a response. The harness makes it, from random bytes, and hands it to the operation
/// through `Runtime::args`, in every layout of the destination and the source in blocks of its own that end at a page.
/// It also puts it over the destination, over the source and over each other argument, gives it a null plane and,
/// unless `takesSmaller`, makes it smaller.
struct Argument {
  std::string name;  // what the header calls it, for the messages
  vtl_ImageFormat format;
  int width = 0, height = 0;   // 0: the destination's
  bool written = false;        // a temporary that the call may write: its pixels are not compared
  bool readFirst = false;      // a written one whose pixels the call reads first: they are an input, of one pattern
  bool takesSmaller = false;   // a smaller one is taken too, else it is refused with nothing written
  bool refusesSharing = true;  // bytes shared with an image that the call writes are BAD_ARGUMENT; else the call may
                               // take them if it gives the result of separate images
  bool inPlace = false;        // it may be the destination itself, each plane at its first byte with its pitch
  unsigned readPlanes = 0;     // the planes that are read, a bit for each, 0 for every plane: only they count for
                               // sharing, against the destination's planes that count for the source's
  uint32_t seed = 3;
};
using Arguments = std::vector<Argument>;

using Operation = std::function<vtl_Status(const Runtime&, vtl_Image* dst, const vtl_Image* src)>;

enum class InPlace { kNo, kYes };
enum class ReadsDestination { kNo, kYes };  // whether the result depends on what the destination held

/// The seed of the pattern that an image of a call gets on a run: `image` tells the images of a call apart, `run` the
/// runs. Run 0 is the one whose pattern the caller gives, where it gives one.
inline uint32_t patternSeed(uint32_t image, int run) { return image + 7919u * static_cast<uint32_t>(run); }

/// Whether each byte of the planes in `planes` (0 for every plane) of `actual`, a result into a destination that held
/// `held`, is that of `expected`, a result into one that held `expectedHeld`, or else in both the byte that their own
/// destination held: a call may leave a byte, but what it writes depends on nothing that the destination held.
testing::AssertionResult sameOrKept(const vtl_Image& actual, const vtl_Image& held, const vtl_Image& expected,
                                    const vtl_Image& expectedHeld, unsigned planes = 0);

/// Runs `operation` from `src` into a copy of `dst` and returns that copy, for the caller to check against a formula.
/// On the way it expects the same pixels from padded images, with workers, and, if asked, in place; that the source
/// stays as it is; and that a starved heap gives OUT_OF_MEMORY and no leak. Unless the operation reads the destination,
/// the padded and the parallel runs start from destinations of patterns of their own, and each byte of theirs must be
/// that of the returned copy or each run's own (`sameOrKept`). The images it passes have the heap as their `env`.
TestImage runEveryWay(const Operation& operation, const TestImage& dst, const TestImage& src,
                      InPlace inPlace = InPlace::kNo, ReadsDestination reads = ReadsDestination::kNo);

/// The same into a fresh image of the source's size and format.
inline TestImage runEveryWay(const Operation& operation, const TestImage& src, InPlace inPlace = InPlace::kNo) {
  return runEveryWay(operation, TestImage(src.width, src.height, src.format), src, inPlace);
}

/// Expects `operation` to refuse, with BAD_ARGUMENT and no byte written, views of one `format` image of this size that
/// share bytes other than in place: the destination two rows above or below the source, or at its first byte with twice
/// its pitch. With and without workers.
void expectOverlapsRefused(const Operation& operation, int width, int height, vtl_ImageFormat format);

/// Expects `operation` to return `status` and to write nothing.
void expectRefusal(vtl_Status status, const Operation& operation, const TestImage& dst, const TestImage& src);

/// What a row of the operations' table allows beyond separate images of the sizes it is given.
struct Rules {
  enum class Sharing {
    kNone,       // no shared byte at all, in place included
    kInPlace,    // in place: each plane of `dst` at that of `src`, with its pitch
    kPlane0,     // in place as soon as plane 0 starts at the same byte, reading it with the destination's pitch
    kLeftAlone,  // a plane 0 that starts at the same byte is taken and nothing is written
    kAny,        // any shared bytes: the result is that of separate images
  };
  enum class Sizes {
    kOne,      // another destination size is refused
    kSmaller,  // a smaller destination gets the top left corner of the result; a larger one is refused
    kAny,      // any destination size is taken
    kEither,   // another destination size may be taken or refused, but writes nothing outside its pixels
  };
  Sharing sharing = Sharing::kNone;
  Sizes sizes = Sizes::kOne;
  bool readsDestination = false;  // the result depends on what the destination held, which may be source bytes
  bool readsSource = true;        // else the source only stands in for an image that the call lacks
  bool writesDestination = true;  // else the destination only stands in for a result that is no image
  bool refusesSharing = true;     // shared bytes are BAD_ARGUMENT; else they may give the result of separate images
  // The planes of the destination that are written and those of the source that are read, a bit for each, plane 0
  // the lowest; 0 for every plane. Only the written planes may change and are compared. Where the read planes are
  // named, only the written planes must not meet them or the other images: a layout in which they share none is as
  // good as separate images, whatever the other planes share. Else every plane of each image counts.
  unsigned writtenPlanes = 0;
  unsigned readPlanes = 0;
  bool takesUpwardRows = true;      // else a layout with a plane whose rows run upward is BAD_ARGUMENT
  bool takesSmallerSource = false;  // a smaller source may be taken, as it is where any destination size is written
};

/// A copy of an image whose planes each end right before a page that cannot be read, for the other images of a call.
class GuardedImage : public vtl_Image {
 public:
  explicit GuardedImage(const vtl_Image& image);
  GuardedImage(const GuardedImage&) = delete;
  GuardedImage& operator=(const GuardedImage&) = delete;
  ~GuardedImage();

 private:
  std::array<void*, 3> blocks_ = {};
};

/// Puts `operation` through every layout of its buffers, with and without workers, each plane in pages of its own or
/// all in one, and expects no byte outside the destination's pixels to change, none outside the images to be read
/// (an unreadable page lies before or after each), and:
///   - separate buffers, tight or padded, the same result (the one returned);
///   - unless the destination is read, separate buffers with destinations and temporaries of patterns of their own, and
///     the layouts below that share no byte with destinations of their own: each byte that result's, or where the call
///     leaves it each destination's own (`sameOrKept`);
///   - a destination larger or smaller by one pixel and by several: refused (any status but OK) with nothing written,
///     unless `rules` take it;
///   - a source smaller by one pixel each way and by several: refused with nothing written, unless `rules` take it,
///     take any destination size or leave it to the call where the destination is written, or say that the source
///     only stands in;
///   - the destination, the source or another image with a null plane: BAD_ARGUMENT with nothing written, unless
///     `rules` say that the destination or the source only stands in;
///   - another image smaller by one pixel and by several: refused with nothing written, unless it `takesSmaller`;
///   - the destination two rows above or below the source, at its first byte with twice its pitch, one sample to the
///     left or right, its first plane over the source's second or its second over the source's first, its chroma two
///     rows below the source's with the lumas apart, and over an upward source: BAD_ARGUMENT with nothing written,
///     unless `rules` take it as in place or let it give the result of separate images;
///   - where `rules` take in place, the destination's plane 0 in place and its other planes apart: the result of
///     separate images, or BAD_ARGUMENT with nothing written;
///   - another image two rows above or below the destination, one sample to the left or right, upward over it, over
///     its second plane or with its own second plane over the destination's first: BAD_ARGUMENT with nothing written,
///     unless the argument lets it give the result of separate images; and, where it may be `inPlace`, on the
///     destination itself: the result of separate images that hold those bytes;
///   - another image in those layouts over the source or over a third image: where either is written, BAD_ARGUMENT
///     with nothing written, unless each written one lets it give the result of separate images; where both are only
///     read, the result of separate images that hold the bytes of the layout;
///   - images that share no byte: the left and right halves of the same rows, the even and odd rows, upward planes,
///     adjacent buffers: the same result;
///   - a plane of words of any of the images at an address or with a pitch off its sample: refused with nothing
///     written.
/// Whether a layout shares bytes is decided from the bytes where its planes lie, between the planes that must not meet
/// (every plane, unless `rules` name some): a layout in which those share none is taken as images apart are. Where
/// only some planes are written, only those of the destination may change and only they are compared; a temporary
/// may change too, but only its own pixels. Where the destination is read, a layout's result is that of separate
/// images from what the destination held in that layout. Where upward rows are not taken, every layout with one is
/// BAD_ARGUMENT with nothing written.
TestImage expectEveryLayout(const Operation& operation, const TestImage& dst, const TestImage& src, Rules rules = {},
                            const Arguments& arguments = {});

/// Puts `operation`, which makes its destination an owned image, through the layouts that apply to it, with and
/// without workers, and expects:
///   - from a source whose planes end right before an unreadable page, into an empty destination of `dstFormat`, into
///     an owned one of another size and into an owned one of the result's size: the same pixels (the one returned),
///     and nothing leaked once the destination is released;
///   - a source plane of words at an address or with a pitch off its sample: refused, the destination still empty;
///   - the destination the source itself, unless `inPlace` takes it with the same pixels, and an owned destination
///     whose block holds the source: BAD_ARGUMENT, with the destination's descriptor and the source as they were;
///   - a source with pixels and a null plane: BAD_ARGUMENT, the destination still empty.
TestImage expectOwnedDestination(const Operation& operation, const TestImage& src, vtl_ImageFormat dstFormat,
                                 bool inPlace = false);

enum class Outcome { kRefused, kAsApart };

/// A block of random bytes that ends right before a page that cannot be read, on which a test lays out images by hand.
class Sheet {
 public:
  explicit Sheet(size_t size, uint32_t seed = 7);
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;
  ~Sheet();

  /// An external image whose plane i has its first row `offsets[i]` bytes into the sheet and rows `pitches[i]` apart;
  /// a negative pitch runs upward.
  vtl_Image image(int width, int height, vtl_ImageFormat format, std::array<ptrdiff_t, 3> offsets,
                  std::array<int32_t, 3> pitches) const;

 private:
  friend void expectOnSheet(Outcome, const Operation&, Sheet&, const vtl_Image&, const vtl_Image&);
  std::unique_ptr<GuardedBlock> block_;
};

/// Runs `operation` from `src` into `dst`, both in `sheet`, without and with workers. Expects either BAD_ARGUMENT and
/// no byte of the sheet changed, or OK, in `dst` the pixels that the same images in buffers of their own give, and no
/// other byte of the sheet changed.
void expectOnSheet(Outcome outcome, const Operation& operation, Sheet& sheet, const vtl_Image& dst,
                   const vtl_Image& src);

/// Runs `operation` once on the harness's heap, without or with its workers, and expects no byte leaked.
vtl_Status runOnRig(const Operation& operation, bool withWorkers, vtl_Image& dst, vtl_Image& src,
                    std::span<vtl_Image* const> args = {});

}  // namespace vtl::test
