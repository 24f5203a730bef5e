// Descriptors that an operation must refuse, or keep inside of: planes whose rows lie closer than a row's bytes, and
// images of formats other than the ones that it asks for.
#pragma once

#include <span>
#include <vector>

#include "support/edge_harness.h"

namespace vtl::test {

/// The pitches that do not hold a row of `rowBytes` bytes: 0, 1 and one byte short of the row, downward and upward.
std::vector<int32_t> shortPitches(int64_t rowBytes);

/// Runs `operation` from an image of `src`'s shape into one of `dst`'s, with the other images of `args`, each plane in
/// a block of its own, once with its last byte right before a page that cannot be read and once with its first right
/// after one, each time without and with workers (pool and queue). In turn each plane of more than one row, of each
/// image, gets each of the `shortPitches` of its row, the other planes their row's bytes. Expects the same status
/// every time, and:
///   - where the pitch is off the plane's sample, or `refusesWhereWritten` and the call writes that plane (the
///     destination's written planes, as `rules` give them, unless it only stands in for a result that is no image,
///     or a temporary): a refusal;
///   - after a refusal, no byte of any block changed;
///   - after a success, no byte changed outside the destination's written planes and the temporaries' pixels, and,
///     where the rows that overlap are only read, the same bytes in the destination's written planes every time.
void expectShortPitches(const Operation& operation, const Shape& dst, const Shape& src, const std::vector<Shape>& args,
                        const Rules& rules, bool refusesWhereWritten);

/// The same for an operation that makes its destination an owned image, from an empty one of `dstFormat`, for its
/// source: after a refusal the destination is still empty; after a success it holds the same pixels every time, and
/// nothing leaks once it is released.
void expectOwnedShortPitches(const Operation& operation, const Shape& src, vtl_ImageFormat dstFormat);

/// The formats that stand in for every other: one of each layout of planes in the format table (the common one where
/// several share it), and NONE.
std::span<const vtl_ImageFormat> otherFormats();

/// Runs `operation` as above, with in turn each image a descriptor of each of `otherFormats()` but its own, of its
/// size, each plane that its format lays out tight against a page that cannot be read, after its last byte and before
/// its first; one of format NONE has a plane and a pitch of 0. Expects the same status every time, and:
///   - after a refusal, no byte of any block changed;
///   - after a success, no byte changed outside the destination's written planes (all the planes of its own format
///     where it is the one of another format), and the pixels of the temporaries; and the same bytes in those planes
///     of the destination every time.
void expectOtherFormatsKept(const Operation& operation, const Shape& dst, const Shape& src,
                            const std::vector<Shape>& args, const Rules& rules);

/// The same for an operation that makes its destination an owned image, from an empty one of `dstFormat`, for its
/// source, as `expectOwnedShortPitches` judges it.
void expectOwnedOtherFormatsKept(const Operation& operation, const Shape& src, vtl_ImageFormat dstFormat);

}  // namespace vtl::test
