/*
 * Fits the coefficients a and b of a guided filter from sums of the guide and of its squares, on a
 * grid that may be shrunk. The caller constructs the state, calls init, then sets the rectangle
 * and the shrink, and runs one of the calcCoeff procedures. Each of these wraps its arguments in a
 * Procedure, which checks them, runs its stages on the working images and leaves the result in
 * `outA` and `outB`. The two-step procedures also rewrite the sums between two fits. The state
 * carries the rectangle from the first step to the second in `viewRect`, so those calls depend on
 * their order.
 */
#include "vantil/guidedfilter/coefficients.h"

#include <array>

#include "base/try.h"
#include "concurrent/bands.h"
#include "guidedfilter/image_bytes.h"
#include "guidedfilter/operands.h"
#include "guidedfilter/stages.h"
#include "image/member_image.h"
#include "image/plane.h"
#include "image/rect.h"
#include "imageproc/filter/running_sum.h"
#include "vantil/guidedfilter/box_blur.h"
#include "vantil/guidedfilter/window_sums.h"
#include "vantil/image/clear.h"

namespace vtl::guided {
namespace {

/// Each band starts its running sums afresh.
constexpr int kRowsPerBand = 16;

// Ties a member to its format, so that sizing, construction, allocation and release walk one table
// and cannot disagree.
struct WorkingImage {
  vtl_Image vtl_GuidedFilterCoeff::*member;
  vtl_ImageFormat format;
};

/// Those of the grid's size, with a and b of each direction first.
constexpr WorkingImage kGridImages[] = {
    {&vtl_GuidedFilterCoeff::aHori, VTL_FORMAT_UINT8},     {&vtl_GuidedFilterCoeff::bHori, VTL_FORMAT_UINT8},
    {&vtl_GuidedFilterCoeff::aVert, VTL_FORMAT_UINT8},     {&vtl_GuidedFilterCoeff::bVert, VTL_FORMAT_UINT8},
    {&vtl_GuidedFilterCoeff::aDiag, VTL_FORMAT_UINT8},     {&vtl_GuidedFilterCoeff::bDiag, VTL_FORMAT_UINT8},
    {&vtl_GuidedFilterCoeff::aAnti, VTL_FORMAT_UINT8},     {&vtl_GuidedFilterCoeff::bAnti, VTL_FORMAT_UINT8},
    {&vtl_GuidedFilterCoeff::squareSum, VTL_FORMAT_INT32}, {&vtl_GuidedFilterCoeff::winSum, VTL_FORMAT_UINT16},
    {&vtl_GuidedFilterCoeff::winSumSq, VTL_FORMAT_INT32},  {&vtl_GuidedFilterCoeff::blurTmp, VTL_FORMAT_UINT8},
    {&vtl_GuidedFilterCoeff::squareTmp, VTL_FORMAT_INT32},
};

/// Whether an image has the size of a rectangle of the grid, and all of its pixels when it is read in the layout of
/// `format`.
bool fills(const vtl_Rect& rect, const vtl_Image& image, vtl_ImageFormat format) {
  return image.width == widthOf(rect) && image.height == heightOf(rect) && !isEmpty(image) &&
         isReadableAs(image, format);
}

/// The part of a working image that is in use.
vtl_Image viewOf(const vtl_GuidedFilterCoeff& coeff, const vtl_Image& image) {
  // The view has a header of its own but shares the pixels, so writing through it fills the
  // working image.
  vtl_Image view = {};
  viewAt(view, image, coeff.viewRect);  // inside the grid, as `begin` has checked
  return view;
}

/// One call of a coefficient procedure.
class Procedure {
 public:
  // Stores the pointers unexamined, null ones included; `begin` or `resume` has to succeed before
  // a stage may run.
  Procedure(vtl_GuidedFilterCoeff* coeff, vtl_Image* outA, vtl_Image* outB, const vtl_Image* sums,
            const vtl_Image* squares, int window)
      : coeff_(coeff), outA_(outA), outB_(outB), sums_(sums), squares_(squares), window_(window) {}

  bool complete() const { return coeff_ && outA_ && outB_ && sums_ && squares_; }

  /// Checks the arguments against the stage's rectangle, then each of `checks` in turn, and only then takes the
  /// rectangle up: a refused call leaves the one of the last call that was taken, on which a second step works.
  template <class... Checks>
  vtl_Status begin(const Checks&... checks) const {
    if (!complete()) return VTL_STATUS_BAD_ARGUMENT;
    // Since init empties every image before it allocates, an init that failed halfway leaves this
    // plane null and is caught here.
    if (!coeff_->colSumRow.plane0) return VTL_STATUS_BAD_ARGUMENT;  // the last image that init allocates
    vtl_Image probe = {};
    // One image stands for all of the grid's, as init gives them the same size.
    VTL_TRY(viewAt(probe, coeff_->aHori, coeff_->rect));
    VTL_TRY(checkAt(coeff_->rect));
    // After the first failure the remaining checks are skipped and its status is kept, so a later
    // check may rely on the earlier ones, and their order decides which error the caller sees.
    vtl_Status status = VTL_STATUS_OK;
    ((status = status == VTL_STATUS_OK ? checks() : status), ...);
    if (status == VTL_STATUS_OK) coeff_->viewRect = coeff_->rect;
    return status;
  }

  /// Checks the arguments against the rectangle taken up earlier.
  vtl_Status resume() const { return complete() ? checkAt(coeff_->viewRect) : VTL_STATUS_BAD_ARGUMENT; }

  /// Checks the arguments against a rectangle of the grid.
  vtl_Status checkAt(const vtl_Rect& rect) const {
    // Formats come before sizes, so a wrong format is reported as unsupported even if the size is
    // wrong too. `fitBand` relies on these pairs: it takes whatever is not the first format for
    // the second.
    if (sums_->format != VTL_FORMAT_UINT8 && sums_->format != VTL_FORMAT_UINT16) return VTL_STATUS_UNSUPPORTED;
    if (squares_->format != VTL_FORMAT_UINT16 && squares_->format != VTL_FORMAT_INT32) return VTL_STATUS_UNSUPPORTED;
    if (outA_->format != VTL_FORMAT_UINT8 || outB_->format != VTL_FORMAT_UINT8) return VTL_STATUS_UNSUPPORTED;
    const std::array<const vtl_Image*, 4> images = {outA_, outB_, sums_, squares_};
    for (const vtl_Image* image : images) {
      if (!fills(rect, *image, image->format)) return VTL_STATUS_BAD_ARGUMENT;
    }
    // The coefficients' rows are written from several workers at once.
    if (!holds(*outA_, outA_->format) || !holds(*outB_, outB_->format)) return VTL_STATUS_BAD_ARGUMENT;
    // The coefficients are written while the sums are read, and some procedures smooth the sums in place too.
    for (size_t i = 0; i < images.size(); ++i) {
      for (size_t j = i + 1; j < images.size(); ++j) {
        // Starting `j` after `i` tests each of the six pairs once, the two outputs against each
        // other included.
        if (shareBytes(*images[i], images[i]->format, *images[j], images[j]->format)) return VTL_STATUS_BAD_ARGUMENT;
      }
    }
    return window_ < 0 ? VTL_STATUS_BAD_ARGUMENT : VTL_STATUS_OK;
  }

  /// Whether an epsilon map fits the stage's rectangle and lies apart from the coefficients that are written.
  vtl_Status checkMap(const vtl_Image& map) const {
    // Compared with `rect` and not `viewRect`, because this runs inside `begin`, before the new
    // rectangle is taken up.
    const bool takes = fills(coeff_->rect, map, VTL_FORMAT_UINT8) &&
                       !shareBytes(map, map.format, *outA_, outA_->format) &&
                       !shareBytes(map, map.format, *outB_, outB_->format);
    return takes ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT;
  }

  /// Whether the box means of a square fit their sums, and the sums and means may be taken from and into the images
  /// as they lie: rows apart.
  vtl_Status checkSquares() const {
    // The window is widened to an odd side, as in `fitSquares`: 4 becomes 5. Asking here keeps the
    // blur at the end of that stage from refusing after the outputs' inputs have been computed.
    if ((window_ | 1) > widestWindow<uint16_t, uint8_t>()) return VTL_STATUS_BAD_ARGUMENT;  // box_blur_u8's columns
    for (const vtl_Image* image : std::array<const vtl_Image*, 4>{outA_, outB_, sums_, squares_}) {
      if (!rowsLieApart(bytesOf(*image))) return VTL_STATUS_BAD_ARGUMENT;
    }
    return VTL_STATUS_OK;
  }

  /// Whether the rectangle is as high as a line. A procedure whose stages write before it fits lines asks first.
  vtl_Status checkLines() const { return sums_->height < lineLength() ? VTL_STATUS_BAD_ARGUMENT : VTL_STATUS_OK; }

  /// Whether the statistics are block sums, which alone can be fitted block by block.
  vtl_Status checkBlocks() const { return ofBlocks() ? VTL_STATUS_OK : VTL_STATUS_UNSUPPORTED; }

  /// Whether the statistics are one of the two pairs that the smoothed guide's can be written back as.
  vtl_Status checkGuide() const {
    const bool ofPixels = sums_->format == VTL_FORMAT_UINT8 && squares_->format == VTL_FORMAT_UINT16;
    return ofPixels || ofBlocks() ? VTL_STATUS_OK : VTL_STATUS_UNSUPPORTED;
  }

  /// Whether the statistics may be written back, rows apart, as the coefficients are.
  vtl_Status checkRewritable() const {
    return holds(*sums_, sums_->format) && holds(*squares_, squares_->format) ? VTL_STATUS_OK : VTL_STATUS_BAD_ARGUMENT;
  }

  // Fits a and b along lines in each direction into the working images, then merges the directions
  // into the outputs. The sums are read but not changed, so a second fit can follow on the same
  // images.
  vtl_Status fitLines(float epsilon, const vtl_Image* map = nullptr) const {
    VTL_TRY(checkLines());
    const int length = lineLength(), radius = length / 2;

    Coefficients lines[kDirectionCount];
    for (int i = 0; i < kDirectionCount; ++i) {
      // Relies on the order of the table: direction 1 takes entries 2 and 3.
      lines[i] = {working<uint8_t>(coeff_->*kGridImages[2 * i].member),
                  working<uint8_t>(coeff_->*kGridImages[2 * i + 1].member)};
    }
    const Fit fit = {pixelsIn(length), epsilon, map};
    // One task does every direction for its rows. The directions can reuse the same scratch rows,
    // because each is fitted to the end of the band before the next begins.
    const Bands bands = bandsOfHeight(sums_->height, kRowsPerBand);
    VTL_TRY(forEachItem(coeff_->pel, bands.count, [&](int band) {
      for (int i = 0; i < kDirectionCount; ++i) fitBand(lines[i], bands[band], kDirections[i], radius, fit);
    }));
    return combineLines(coeff_->pel, out(), lines, radius);
  }

  // Sums both statistics over a square around each grid pixel, fits a and b there, and then
  // averages them over squares of the same side, so each output pixel blends the fits of its
  // neighbours.
  vtl_Status fitSquares(float epsilon) const {
    const int side = window_ | 1;
    // The sums need 32 bits: a 17 x 17 square of bytes can reach 289 * 255 = 73695, beyond
    // uint16_t. `squareSum` holds the sums here and `winSumSq` those of the squares.
    vtl_Image sums = viewOf(*coeff_, coeff_->squareSum), squares = viewOf(*coeff_, coeff_->winSumSq);
    vtl_Image rowSums = viewOf(*coeff_, coeff_->squareTmp);
    // `rowSums` is scratch for both calls, which therefore have to run one after the other.
    VTL_TRY(sum_sqre(&sums, sums_, &rowSums, side / 2, coeff_->pel));
    VTL_TRY(sum_sqre(&squares, squares_, &rowSums, side / 2, coeff_->pel));

    const vtl_Image a = viewOf(*coeff_, coeff_->aHori), b = viewOf(*coeff_, coeff_->bHori);
    const Fit fit = {pixelsIn(side) * side, epsilon};
    VTL_TRY(forEachItem(coeff_->pel, a.height, [&](int y) {
      fit.row({plane<uint8_t>(a), plane<uint8_t>(b)}, y, plane<const uint32_t>(sums).row(y),
              plane<const uint32_t>(squares).row(y));
    }));

    vtl_Image rowMeans = viewOf(*coeff_, coeff_->blurTmp);
    // The fit lies in working images and not in the outputs, since the blur reads one image and
    // writes another. Both blurs share `rowMeans` and the column sums, so they too run in turn.
    VTL_TRY(box_blur_u8(outA_, &a, &rowMeans, &coeff_->colSumRow, side, side, coeff_->pel));
    return box_blur_u8(outB_, &b, &rowMeans, &coeff_->colSumRow, side, side, coeff_->pel);
  }

  // Fits each block by itself from its own sums, without lines or windows, which is why the window
  // plays no part here.
  vtl_Status fitEachBlock(float epsilon) const {
    VTL_TRY(checkBlocks());
    return fitBlocks(coeff_->pel, out(), plane<const uint16_t>(*sums_), plane<const uint32_t>(*squares_), shrink(),
                     epsilon);
  }

  // Overwrites the pixels of the sums, although the pointers to them are const, with those of the
  // guide smoothed by the current a and b. It needs a finished fit in the outputs and sums that
  // have passed `checkRewritable`.
  vtl_Status smoothGuide() const { return updateGuide(coeff_->pel, *sums_, *squares_, out(), shrink()); }

 private:
  int shrink() const { return static_cast<int>(coeff_->numShrink); }
  int lineLength() const { return guided::lineLength(window_); }
  bool ofBlocks() const { return sums_->format == VTL_FORMAT_UINT16 && squares_->format == VTL_FORMAT_INT32; }
  // How many image pixels `points` grid pixels stand for. The product is formed before the shift,
  // so each shrink counts fourfold: 5 points at a shrink of 2 are 5 * 16 = 80 pixels, and at 0
  // they are 5.
  double pixelsIn(int points) const { return points * static_cast<double>(1 << 2 * shrink()); }
  Coefficients out() const { return {plane<uint8_t>(*outA_), plane<uint8_t>(*outB_)}; }

  template <class T>
  Plane<T> working(const vtl_Image& image) const {
    // The view is a temporary, but the plane refers to the pixels, which belong to the working
    // image.
    return plane<T>(viewOf(*coeff_, image));
  }

  /// Row `y` of the line sums of a statistic. They take turns in the band's first two rows of `scratch`, and so stay
  /// in the cache.
  template <class Sum, class In>
  static const Sum* lineSums(Plane<Sum> scratch, Plane<const In> src, Rows band, int y, Direction way, int radius) {
    // In a band that starts at row 16, rows 16, 18 and 20 use scratch row 16, and rows 17 and 19
    // use row 17. A band of one row does not touch the second.
    const int turn = (y - band.first) % 2;
    Sum* sums = scratch.row(band.first + turn);
    if (way.dy == 0) {
      sumAlongRow(sums, src.row(y), src.width, 1, radius);
    } else {
      // The other scratch row still holds the sums of row y - 1, from which these are carried on,
      // so the rows of a band have to be visited in order. The band's first row has no predecessor
      // and gets null.
      sumDownward(sums, y > band.first ? scratch.row(band.first + 1 - turn) : nullptr, src, y, way.dx, radius);
    }
    return sums;
  }

  // Fits one direction for the rows of a band. A row's sums are used up by `fit.row` at once,
  // before their scratch row is overwritten two rows later.
  void fitBand(const Coefficients& line, Rows band, Direction way, int radius, const Fit& fit) const {
    const auto sumRows = working<uint16_t>(coeff_->winSum);
    const auto squareRows = working<uint32_t>(coeff_->winSumSq);
    for (int y : band) {
      const auto along = [&](auto scratch, auto src) { return lineSums(scratch, src, band, y, way, radius); };
      // The input may have 8 or 16 bits, but the line sums are 16 bits wide either way, so the fit
      // needs no variants.
      const uint16_t* sums = sums_->format == VTL_FORMAT_UINT8 ? along(sumRows, plane<const uint8_t>(*sums_))
                                                               : along(sumRows, plane<const uint16_t>(*sums_));
      const uint32_t* squares = squares_->format == VTL_FORMAT_UINT16
                                    ? along(squareRows, plane<const uint16_t>(*squares_))
                                    : along(squareRows, plane<const uint32_t>(*squares_));
      fit.row(line, y, sums, squares);
    }
  }

  // Nothing here is owned; the state and the images have to outlive the call.
  vtl_GuidedFilterCoeff* coeff_;
  vtl_Image *outA_, *outB_;
  const vtl_Image *sums_, *squares_;
  int window_;
};

}  // namespace
}  // namespace vtl::guided

using namespace vtl;
using namespace vtl::guided;

// Before any padding of rows this comes to 23 bytes per grid pixel, 8 of them for a and b of the
// four directions, plus 2 per column for the row of column sums. The total is kept in 64 bits and
// capped, so a huge grid yields the largest uint32_t and not a small wrapped number.
uint32_t vtl_GuidedFilterCoeff_getBufferSize(int32_t width, int32_t height, vtl_ImageFormat, int32_t) {
  uint64_t bytes = imageBytes(width, 1, VTL_FORMAT_UINT16);
  for (const WorkingImage& image : kGridImages) bytes += imageBytes(width, height, image.format);
  return saturate<uint32_t>(bytes);
}

// Overwrites the struct without releasing what it held, so a state that owns images has to be
// destructed first.
vtl_Status vtl_construct_GuidedFilterCoeff(vtl_GuidedFilterCoeff* coeff, vtl_Env* env) {
  if (!coeff || !env) return VTL_STATUS_BAD_ARGUMENT;
  *coeff = {.env = env};
  for (const WorkingImage& image : kGridImages) VTL_TRY(vtl_construct_Image(&(coeff->*image.member), env));
  return vtl_construct_Image(&coeff->colSumRow, env);
}

// Also forgets the environment and the executor, so the state has to be constructed again before
// its next init.
vtl_Status vtl_destruct_GuidedFilterCoeff(vtl_GuidedFilterCoeff* coeff) {
  VTL_TRY(vtl_GuidedFilterCoeff_recycle(coeff));
  *coeff = {};
  return VTL_STATUS_OK;
}

// May be called again for another size. It resets the rectangle and the shrink, so those have to
// be set after it, while the executor set earlier stays. If an allocation fails, the images made
// so far are kept until the next init, recycle or destruct.
vtl_Status vtl_GuidedFilterCoeff_init(vtl_GuidedFilterCoeff* coeff, int32_t width, int32_t height) {
  VTL_TRY(vtl_GuidedFilterCoeff_recycle(coeff));
  coeff->width = width;
  coeff->height = height;
  for (const auto& [member, format] : kGridImages) {
    VTL_TRY(allocateImage(coeff->*member, width, height, format));
  }
  // Covers just the leading entries of the table, a and b of each direction, which are the ones
  // `fitLines` writes and then combines.
  for (int i = 0; i < 2 * kDirectionCount; ++i) VTL_TRY(vtl_ImageUint8_clear(&(coeff->*kGridImages[i].member), 0));
  return allocateImage(coeff->colSumRow, width, 1, VTL_FORMAT_UINT16);
}

// Releases the images and returns the sizes, rectangles and shrink to zero, but keeps the
// environment and the executor, so init can follow directly.
vtl_Status vtl_GuidedFilterCoeff_recycle(vtl_GuidedFilterCoeff* coeff) {
  if (!coeff) return VTL_STATUS_BAD_ARGUMENT;
  for (const WorkingImage& image : kGridImages) VTL_TRY(emptyImage(coeff->*image.member));
  VTL_TRY(emptyImage(coeff->colSumRow));
  coeff->width = coeff->height = 0;
  coeff->rect = coeff->viewRect = {};
  coeff->numShrink = 0;
  return VTL_STATUS_OK;
}

// The pointer is kept, not owned, and has to stay valid for as long as procedures run with it.
vtl_Status vtl_GuidedFilterCoeff_setPel(vtl_GuidedFilterCoeff* coeff, vtl_Pel* pel) {
  if (!coeff) return VTL_STATUS_BAD_ARGUMENT;
  coeff->pel = pel;
  return VTL_STATUS_OK;
}

// A null rectangle becomes an empty one, which the procedures refuse. The rectangle is not
// compared with the grid until a procedure begins, and a second step does not see it at all.
vtl_Status vtl_GuidedFilterCoeff_setRect(vtl_GuidedFilterCoeff* coeff, const vtl_Rect* rect) {
  if (!coeff) return VTL_STATUS_BAD_ARGUMENT;
  coeff->rect = rect ? *rect : vtl_Rect{};
  return VTL_STATUS_OK;
}

// A refused value leaves the previous one in force.
vtl_Status vtl_GuidedFilterCoeff_setNumShrink(vtl_GuidedFilterCoeff* coeff, uint8_t numShrink) {
  if (!coeff || numShrink > kMaxShrink) return VTL_STATUS_BAD_ARGUMENT;
  coeff->numShrink = numShrink;
  return VTL_STATUS_OK;
}

vtl_Status vtl_GuidedFilterCoeff_calcCoeff(vtl_GuidedFilterCoeff* coeff, vtl_Image* outA, vtl_Image* outB,
                                           const vtl_Image* sumI, const vtl_Image* sumI2, int32_t window, float eps) {
  const Procedure procedure(coeff, outA, outB, sumI, sumI2, window);
  // `fitLines` asks this again, but too late: by then `begin` would have replaced the rectangle of
  // an earlier call.
  VTL_TRY(procedure.begin([&] { return procedure.checkLines(); }));
  return procedure.fitLines(eps);
}

vtl_Status vtl_GuidedFilterCoeff_calcCoeff_with_epsilon_map(vtl_GuidedFilterCoeff* coeff, vtl_Image* outA,
                                                            vtl_Image* outB, const vtl_Image* sumI,
                                                            const vtl_Image* sumI2, const vtl_Image* map,
                                                            int32_t window, float eps) {
  // Has to come first, as the check below dereferences the map.
  if (!map) return VTL_STATUS_BAD_ARGUMENT;
  const Procedure procedure(coeff, outA, outB, sumI, sumI2, window);
  VTL_TRY(procedure.begin([&] { return procedure.checkMap(*map); }, [&] { return procedure.checkLines(); }));
  return procedure.fitLines(eps, map);
}

// Uses square windows in place of lines, so the rectangle need not be as high as a line.
vtl_Status vtl_GuidedFilterCoeff_calcCoeff_square(vtl_GuidedFilterCoeff* coeff, vtl_Image* outA, vtl_Image* outB,
                                                  const vtl_Image* sumI, const vtl_Image* sumI2, int32_t window,
                                                  float eps) {
  const Procedure procedure(coeff, outA, outB, sumI, sumI2, window);
  VTL_TRY(procedure.begin([&] { return procedure.checkSquares(); }));
  return procedure.fitSquares(eps);
}

// Fits once, then replaces `sumI` and `sumI2` with the statistics of the smoothed guide. The
// second step expects those same images, and a caller who needs the original sums has to keep a
// copy.
vtl_Status vtl_GuidedFilterCoeff_calcCoeff_first_step(vtl_GuidedFilterCoeff* coeff, vtl_Image* outA, vtl_Image* outB,
                                                      vtl_Image* sumI, vtl_Image* sumI2, int32_t window, float eps1) {
  const Procedure procedure(coeff, outA, outB, sumI, sumI2, window);
  VTL_TRY(procedure.begin([&] { return procedure.checkLines(); }, [&] { return procedure.checkGuide(); },
                          [&] { return procedure.checkRewritable(); }));
  VTL_TRY(procedure.fitLines(eps1));
  return procedure.smoothGuide();
}

// Works on the rectangle of the last procedure that began, even if setRect has been called since;
// after a fresh init there is none, and the call is refused. The shrink is read anew, so it has to
// be the one the first step used.
vtl_Status vtl_GuidedFilterCoeff_calcCoeff_second_step(vtl_GuidedFilterCoeff* coeff, vtl_Image* outA, vtl_Image* outB,
                                                       const vtl_Image* sumI, const vtl_Image* sumI2, int32_t window,
                                                       float eps2) {
  const Procedure procedure(coeff, outA, outB, sumI, sumI2, window);
  VTL_TRY(procedure.resume());
  return procedure.fitLines(eps2);
}

// If the second step fails, the sums have already been rewritten, so repeating the whole call
// would smooth them twice.
vtl_Status vtl_GuidedFilterCoeff_calcCoeff_two_step(vtl_GuidedFilterCoeff* coeff, vtl_Image* outA, vtl_Image* outB,
                                                    vtl_Image* sumI, vtl_Image* sumI2, int32_t window, float eps1,
                                                    float eps2) {
  VTL_TRY(vtl_GuidedFilterCoeff_calcCoeff_first_step(coeff, outA, outB, sumI, sumI2, window, eps1));
  return vtl_GuidedFilterCoeff_calcCoeff_second_step(coeff, outA, outB, sumI, sumI2, window, eps2);
}

// Replaces the first fit along lines with one per block, then smooths the guide and fits lines as
// the full version does. It works on block sums alone, hence the demand for a shrink above zero.
vtl_Status vtl_GuidedFilterCoeff_calcCoeff_two_step_lite(vtl_GuidedFilterCoeff* coeff, vtl_Image* outA, vtl_Image* outB,
                                                         vtl_Image* sumI, vtl_Image* sumI2, int32_t window, float eps1,
                                                         float eps2) {
  const Procedure procedure(coeff, outA, outB, sumI, sumI2, window);
  // `complete` guards the access to `coeff`; with a null argument the test is passed over and
  // `begin` reports it.
  if (procedure.complete() && coeff->numShrink == 0) return VTL_STATUS_UNSUPPORTED;
  // The lines are checked here because the block fit and the smoothing write the outputs and the
  // sums before `fitLines` gets to ask.
  VTL_TRY(procedure.begin([&] { return procedure.checkBlocks(); }, [&] { return procedure.checkLines(); },
                          [&] { return procedure.checkRewritable(); }));
  VTL_TRY(procedure.fitEachBlock(eps1));
  VTL_TRY(procedure.smoothGuide());
  return procedure.fitLines(eps2);
}
