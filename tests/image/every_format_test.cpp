// Every fill, view and copy over every format, with each plane tight and its last byte right before a page that cannot
// be touched: a byte written or read past a plane stops the test, and one written before it or between its units shows.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "image/plane.h"
#include "image/scoped_image.h"
#include "support/guarded_block.h"
#include "support/test_heap.h"
#include "support/test_image.h"
#include "vantil/image/clear.h"
#include "vantil/image/view.h"

namespace vtl::test {
namespace {

/// Bytes that end right before a page that cannot be touched, with such a page before the pages that hold them. Every
/// byte of those pages carries a pattern of its seed, so that a write anywhere in them shows, and one past them stops
/// the test.
class PageEnd {
 public:
  // Fills whole pages, not just the block, because a plane's bytes end at a page's edge and leave
  // slack in front of it. The pattern must be complete before the copy into saved_, which restore
  // and unchanged measure against.
  PageEnd(int64_t bytes, uint32_t seed) : block_(bytes, true) {
    uint32_t state = seed * 2654435761u + 1;
    for (int64_t i = 0; i < span(); ++i) {
      // A linear congruential step whose unsigned overflow wraps; the top byte is taken since the
      // low bits of such a sequence repeat soonest.
      state = state * 1664525u + 1013904223u;
      open()[i] = static_cast<uint8_t>(state >> 24);
    }
    saved_.assign(open(), open() + span());
  }

  uint8_t* data() const { return block_.data(); }
  uint8_t* open() const { return block_.open(); }
  int64_t span() const { return block_.span(); }
  const std::vector<uint8_t>& saved() const { return saved_; }
  // Brings back the pattern, so that one image serves many runs without new pages.
  void restore() const { std::memcpy(open(), saved_.data(), span()); }
  bool unchanged() const { return std::memcmp(open(), saved_.data(), span()) == 0; }

 private:
  GuardedBlock block_;
  std::vector<uint8_t> saved_;
};

/// An external image whose planes each lie in a PageEnd of their own, with rows that hold their pixels and no more.
struct TightImage {
  // Pitches are the exact row sizes, so a write past a row's end hits the next row or the guard
  // page. Planes that a format lacks keep a null pointer and a pitch of 0.
  TightImage(int width, int height, vtl_ImageFormat format, uint32_t seed = 1) {
    std::array<uint8_t*, 3> planes = {};
    std::array<int32_t, 3> pitches = {};
    for (int i = 0; i < layoutOf(format).planeCount(); ++i) {
      const PlaneLayout& layout = layoutOf(format).planes[i];
      pitches[i] = static_cast<int32_t>(layout.rowBytes(width));
      blocks.push_back(std::make_unique<PageEnd>(pitches[i] * layout.rows(height), seed + 17 * i));
      planes[i] = blocks.back()->data();
    }
    image = {width, height, format, 1, planes[0], planes[1], planes[2], pitches[0], pitches[1], pitches[2]};
  }

  void restore() const {
    for (const auto& block : blocks) block->restore();
  }
  bool unchanged() const {
    return std::all_of(blocks.begin(), blocks.end(), [](const auto& block) { return block->unchanged(); });
  }
  /// The byte at `offset` from the start of plane i, as it was made.
  uint8_t before(int i, int64_t offset) const {
    const PageEnd& block = *blocks[i];
    // The plane starts data() - open() bytes into the saved copy, so a negative offset reaches the
    // slack before it.
    return block.saved()[block.data() - block.open() + offset];
  }

  // Points into `blocks`, so it is good for as long as this object lives. Tests pass a copy of it
  // to the functions that take it for writing.
  vtl_Image image = {};
  // Held by pointer, so growing the vector does not move a PageEnd.
  std::vector<std::unique_ptr<PageEnd>> blocks;
};

const vtl_ImageFormat kAllFormats[] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65,
};
// A new format must be added to the table above, or the build stops here.
static_assert(std::size(kAllFormats) == VTL_FORMAT_COUNT);

std::string_view nameOf(vtl_ImageFormat format) { return formatInfo(format).name; }

// ---- Fills

using Bytes = std::vector<uint8_t>;

struct Fill {
  const char* name;
  std::function<vtl_Status(vtl_Image*)> run;
  /// The formats of the fill's family, which it must take.
  std::vector<vtl_ImageFormat> family;
  /// The bytes that repeat along each row of each plane that it fills, for an image of `format`.
  std::function<std::vector<Bytes>(vtl_ImageFormat format)> pattern;
};

// For fills whose bytes do not depend on the format. The planes are captured by value because the
// function outlives the argument.
std::function<std::vector<Bytes>(vtl_ImageFormat)> always(std::vector<Bytes> planes) {
  return [planes](vtl_ImageFormat) { return planes; };
}

std::vector<vtl_ImageFormat> formatsFromTo(vtl_ImageFormat first, vtl_ImageFormat last) {
  std::vector<vtl_ImageFormat> formats;
  for (vtl_ImageFormat format = first; format <= last; ++format) formats.push_back(format);
  return formats;
}

std::vector<Fill> everyFill() {
  std::vector<vtl_ImageFormat> unpackedMosaics =
      formatsFromTo(VTL_FORMAT_BAYER10_UNPACKED_RGGB, VTL_FORMAT_BAYER16_BGGR);
  // Taken out of the list of formats that must be accepted. The fill may still succeed on them,
  // but then has to write its pattern exactly.
  std::erase_if(unpackedMosaics,
                [](vtl_ImageFormat format) { return nameOf(format).find("M8L2") != std::string_view::npos; });
  // The first format of a family is the one whose planes filledExactly measures by, so its place
  // matters. Values have unlike bytes where they can, to show a swapped order, and patterns go
  // from the low byte up: 0x201 gives {1, 2}, -2 is 0xFFFE and gives {254, 255}, and 1.0f is
  // 0x3F800000.
  return {
      {"Uint8",
       [](vtl_Image* i) { return vtl_ImageUint8_clear(i, 1); },
       {VTL_FORMAT_UINT8, VTL_FORMAT_BAYER8_GRBG, VTL_FORMAT_YUV420_SEMIPLANAR, VTL_FORMAT_YUV422_PLANAR},
       always({{1}})},
      {"Uint16", [](vtl_Image* i) { return vtl_ImageUint16_clear(i, 0x201); }, {VTL_FORMAT_UINT16}, always({{1, 2}})},
      {"Int16", [](vtl_Image* i) { return vtl_ImageInt16_clear(i, -2); }, {VTL_FORMAT_INT16}, always({{254, 255}})},
      {"Int32",
       [](vtl_Image* i) { return vtl_ImageInt32_clear(i, 0x4030201); },
       {VTL_FORMAT_INT32},
       always({{1, 2, 3, 4}})},
      {"Float",
       [](vtl_Image* i) { return vtl_ImageFloat_clear(i, 1.0f); },
       {VTL_FORMAT_FLOAT},
       always({{0, 0, 0x80, 0x3F}})},
      {"Rgb565", [](vtl_Image* i) { return vtl_ImageRgb565_clear(i, 0x201); }, {VTL_FORMAT_RGB565}, always({{1, 2}})},
      {"BayerUnpacked", [](vtl_Image* i) { return vtl_ImageBayerUnpacked_clear(i, 0x201); }, unpackedMosaics,
       always({{1, 2}})},
      {"Uint88", [](vtl_Image* i) { return vtl_ImageUint88_clear(i, 1, 2); }, {VTL_FORMAT_UINT88}, always({{1, 2}})},
      {"Rgb161616",
       [](vtl_Image* i) { return vtl_ImageRgb161616_clear(i, 1, 2, 3); },
       {VTL_FORMAT_RGB161616},
       always({{1, 0, 2, 0, 3, 0}})},
      {"Yuv444Interleaved", [](vtl_Image* i) { return vtl_ImageYuv444Interleaved_clear_sub(i, 1, 2, 3); },
       formatsFromTo(VTL_FORMAT_YUV444_YUV, VTL_FORMAT_YUV444_VUY), always({{1, 2, 3}})},
      {"Yuv422Interleaved", [](vtl_Image* i) { return vtl_ImageYuv422Interleaved_clear_sub(i, 1, 2, 3, 4); },
       formatsFromTo(VTL_FORMAT_YUV422_YUYV, VTL_FORMAT_YUV422_UVYY), always({{1, 2, 3, 4}})},
      {"Rgb888",
       [](vtl_Image* i) { return vtl_ImageRgb888_clear(i, 1, 2, 3); },
       {VTL_FORMAT_RGB888, VTL_FORMAT_BGR888},
       [](vtl_ImageFormat format) {
         // The arguments come as red, green, blue; BGR888 stores them the other way round.
         return std::vector<Bytes>{format == VTL_FORMAT_BGR888 ? Bytes{3, 2, 1} : Bytes{1, 2, 3}};
       }},
      {"Uint8888", [](vtl_Image* i) { return vtl_ImageUint8888_clear(i, 1, 2, 3, 4); },
       formatsFromTo(VTL_FORMAT_BGRA8888, VTL_FORMAT_ARGB8888),
       [](vtl_ImageFormat format) {
         // Components by the format's name; other formats of four bytes a pixel take the order of BGRA.
         const std::string_view name = nameOf(format);
         const std::string_view order = name.ends_with("8888") ? name.substr(0, 4) : "BGRA";
         Bytes pixel(4);
         // The arguments 1 to 4 go in the order B, G, R, A, so a letter's place in BGRA plus one
         // is its value: an RGBA pixel is {3, 2, 1, 4}.
         for (int i = 0; i < 4; ++i) pixel[i] = static_cast<uint8_t>(std::string_view("BGRA").find(order[i]) + 1);
         return std::vector<Bytes>{pixel};
       }},
      {"Yuv420Planar",
       [](vtl_Image* i) { return vtl_ImageYuv420Planar_clear(i, 1, 2, 3); },
       {VTL_FORMAT_YUV420_PLANAR},
       always({{1}, {2}, {3}})},
      {"Yuv420Semiplanar",
       [](vtl_Image* i) { return vtl_ImageYuv420Semiplanar_clear(i, 1, 2, 3); },
       {VTL_FORMAT_YUV420_SEMIPLANAR, VTL_FORMAT_YVU420_SEMIPLANAR},
       always({{1}, {2, 3}})},
      {"Yuv422Planar",
       [](vtl_Image* i) { return vtl_ImageYuv422Planar_clear(i, 1, 2, 3); },
       {VTL_FORMAT_YUV422_PLANAR},
       always({{1}, {2}, {3}})},
      {"Yuv422Semiplanar",
       [](vtl_Image* i) { return vtl_ImageYuv422Semiplanar_clear(i, 1, 2, 3); },
       {VTL_FORMAT_YUV422_SEMIPLANAR, VTL_FORMAT_YVU422_SEMIPLANAR},
       always({{1}, {2, 3}})},
      {"Yuv444Planar",
       [](vtl_Image* i) { return vtl_ImageYuv444Planar_clear(i, 1, 2, 3); },
       {VTL_FORMAT_YUV444_PLANAR},
       always({{1}, {2}, {3}})},
  };
}

/// Whether each plane that the fill writes has the pattern in every byte that a plane of `written`, the fill's own
/// format, has at the image's size, and every other byte of the image's blocks is as it was.
testing::AssertionResult filledExactly(const TightImage& tight, vtl_ImageFormat written,
                                       const std::vector<Bytes>& patterns) {
  const vtl_Image& image = tight.image;
  for (int i = 0; i < planeCount(image); ++i) {
    const PageEnd& block = *tight.blocks[i];
    const auto bytes = plane<const uint8_t>(image, i);
    const PlaneLayout& layout = layoutOf(written).planes[i];
    const int64_t first = block.data() - block.open();
    for (int64_t offset = 0; offset < block.span(); ++offset) {
      // Bytes in the slack before the plane have a negative position. Division rounds toward zero,
      // so -1 would count as row 0, column -1, and pass the tests of row and column; the check of
      // inPlane >= 0 keeps it out.
      const int64_t inPlane = offset - first, row = inPlane / bytes.pitch, column = inPlane % bytes.pitch;
      // Sizes come from the fill's own format, not the image's. Uint8 on a YUV420_SEMIPLANAR image
      // is expected in plane 0 alone, since its pattern has one plane, and plane 1 must be as it
      // was.
      const bool filled = i < std::ssize(patterns) && inPlane >= 0 && column < layout.rowBytes(image.width) &&
                          row < layout.rows(image.height);
      const Bytes* pattern = filled ? &patterns[i] : nullptr;
      const uint8_t expected = filled ? (*pattern)[column % pattern->size()] : block.saved()[offset];
      if (block.open()[offset] != expected) {
        return testing::AssertionFailure()
               << "plane " << i << ", byte " << inPlane << " of " << bytes.width << " x " << bytes.height << ": "
               << int{block.open()[offset]} << " for " << int{expected};
      }
    }
  }
  return testing::AssertionSuccess();
}

TEST(EveryFormat, AFillWritesEveryPixelOfItsFamilyAndNoByteOutsideTheImagesPlanes) {
  const std::vector<Fill> fills = everyFill();
  for (const vtl_ImageFormat format : kAllFormats) {
    for (const auto& [width, height] : {std::pair{41, 23}, {1, 1}, {1, 3}, {3, 1}, {2, 2}}) {
      // Shared by the fills that run at this size, hence the restore at the end of each round.
      const TightImage tight(width, height, format);
      for (const Fill& fill : fills) {
        SCOPED_TRACE(testing::Message() << fill.name << " on " << nameOf(format) << " " << width << "x" << height);
        vtl_Image image = tight.image;
        const vtl_Status status = fill.run(&image);
        // A format outside the family may be taken or refused. If taken, the bytes must be exactly
        // the fill's; if refused, it must be as a bad argument with nothing written.
        if (std::ranges::find(fill.family, format) != fill.family.end()) {
          EXPECT_OK(status) << "of its family";
        }
        if (status == VTL_STATUS_OK) {
          EXPECT_TRUE(filledExactly(tight, fill.family.front(), fill.pattern(format)));
        } else {
          EXPECT_EQ(status, VTL_STATUS_BAD_ARGUMENT);
          EXPECT_TRUE(tight.unchanged());
        }
        tight.restore();
      }
    }
  }
}

// The test above lets a stranger succeed if it writes exactly; these pairs must fail. The fill
// would need more bytes than the planes have: Uint16 on 41 UINT8 pixels wants 82 bytes a row where
// 41 exist, and Yuv422Planar on a 4:2:0 image wants 23 chroma rows where 12 exist.
TEST(EveryFormat, TheFillsOfAnotherFamilyThatWrotePastTheImageAreRefused) {
  const std::vector<Fill> fills = everyFill();
  const auto fillNamed = [&](std::string_view name) {
    return *std::ranges::find_if(fills, [&](const Fill& fill) { return fill.name == name; });
  };
  const std::pair<const char*, vtl_ImageFormat> strangers[] = {
      {"Uint16", VTL_FORMAT_UINT8},
      {"Int32", VTL_FORMAT_UINT16},
      {"Rgb565", VTL_FORMAT_UINT8},
      {"Rgb888", VTL_FORMAT_YUV420_SEMIPLANAR},
      {"Uint8888", VTL_FORMAT_RGB888},
      {"Rgb161616", VTL_FORMAT_RGB888},
      {"Yuv422Interleaved", VTL_FORMAT_UINT8},
      {"BayerUnpacked", VTL_FORMAT_BAYER8_RGGB},
      {"Yuv422Planar", VTL_FORMAT_YUV420_PLANAR},
      {"Yuv444Planar", VTL_FORMAT_YUV420_PLANAR},
      {"Yuv422Semiplanar", VTL_FORMAT_YUV420_SEMIPLANAR},
  };
  for (const auto& [name, format] : strangers) {
    SCOPED_TRACE(testing::Message() << name << " on " << nameOf(format));
    const TightImage tight(41, 23, format);
    vtl_Image image = tight.image;
    EXPECT_EQ(fillNamed(name).run(&image), VTL_STATUS_BAD_ARGUMENT);
    EXPECT_TRUE(tight.unchanged());
  }
}

TEST(EveryFormat, AFillRefusesAPitchThatDoesNotHoldARowAndTakesRowsThatRunUpward) {
  for (const Fill& fill : everyFill()) {
    const vtl_ImageFormat format = fill.family.front();
    const TightImage tight(41, 23, format);
    for (int index = 0; index < std::ssize(fill.pattern(format)); ++index) {
      uint8_t* const* first = std::array{&tight.image.plane0, &tight.image.plane1, &tight.image.plane2}[index];
      const int32_t* pitch = std::array{&tight.image.pitch0, &tight.image.pitch1, &tight.image.pitch2}[index];
      // The plane's own row count; a 4:2:0 chroma plane for 23 pixel rows has 12.
      const int rows = plane<const uint8_t>(tight.image, index).height;
      // At 41 pixels a row needs more than 3 bytes in each of these planes. The -3 makes sure that
      // a negative pitch is judged by its size and not just by its sign.
      for (const int32_t shortPitch : {0, 1, 3, -3}) {
        SCOPED_TRACE(testing::Message() << fill.name << " on " << nameOf(format) << ", plane " << index << " pitch "
                                        << shortPitch);
        vtl_Image image = tight.image;
        *std::array{&image.pitch0, &image.pitch1, &image.pitch2}[index] = shortPitch;
        EXPECT_EQ(fill.run(&image), VTL_STATUS_BAD_ARGUMENT);
        EXPECT_TRUE(tight.unchanged());
      }
      SCOPED_TRACE(testing::Message() << fill.name << " on " << nameOf(format) << ", plane " << index << " upward");
      // The plane pointer moves to the last row and the pitch changes sign, so the same bytes are
      // reached from bottom to top. For 41 one-byte pixels and 23 rows, the start moves by 22 * 41
      // = 902 bytes.
      vtl_Image upward = tight.image;
      *std::array{&upward.plane0, &upward.plane1, &upward.plane2}[index] = *first + ptrdiff_t{rows - 1} * *pitch;
      *std::array{&upward.pitch0, &upward.pitch1, &upward.pitch2}[index] = -*pitch;
      EXPECT_OK(fill.run(&upward));
      EXPECT_TRUE(filledExactly(tight, format, fill.pattern(format)));
      // Needed before the next plane, whose short-pitch checks expect the original pattern.
      tight.restore();
    }
  }
}

// ---- Views

/// Whether every row of plane `viewIndex` of `view` lies inside a row of plane `parentIndex` of `parent`, each as the
/// bytes that its format gives its pixels.
testing::AssertionResult liesInside(const vtl_Image& view, int viewIndex, const vtl_Image& parent, int parentIndex) {
  const auto rows = plane<const uint8_t>(view, viewIndex);
  const auto within = plane<const uint8_t>(parent, parentIndex);
  if (rows.empty()) return testing::AssertionSuccess();
  for (int y = 0; y < rows.height; ++y) {
    const ptrdiff_t offset = rows.row(y) - within.data;
    // Division would turn a small negative offset into row 0, so a view that starts before the
    // parent is given row -1 by hand. Otherwise the offset splits into row and column: 30 bytes
    // in, at a pitch of 13, is row 2, column 4.
    const ptrdiff_t row = offset >= 0 ? offset / within.pitch : -1, column = offset - row * within.pitch;
    // Checks the row's end too, so a view row may not run on into the next row of the parent.
    if (row < 0 || row >= within.height || column + rows.width > within.width) {
      return testing::AssertionFailure() << "row " << y << " of the view, " << rows.width << " bytes, starts at byte "
                                         << column << " of row " << row << " of the parent's " << within.width << " x "
                                         << within.height;
    }
  }
  return testing::AssertionSuccess();
}

struct ViewKind {
  const char* name;
  // The type of one function serves for the others, so they must share its signature.
  decltype(&vtl_Image_initSubImage) init;
  int parentPlane;  // -1 for a view of every plane
};

constexpr ViewKind kViews[] = {
    {"initSubImage", vtl_Image_initSubImage, -1},    {"initSubImageY", vtl_Image_initSubImageY, 0},
    {"initSubImageU", vtl_Image_initSubImageU, 1},   {"initSubImageV", vtl_Image_initSubImageV, 2},
    {"initSubImageUV", vtl_Image_initSubImageUV, 1},
};

class EveryFormatCopy : public HeapTest {};

TEST_F(EveryFormatCopy, AViewAtAnyOffsetWithinAUnitLiesInsideItsParentAndTakesCopiesBothWays) {
  for (const vtl_ImageFormat format : kAllFormats) {
    for (const auto& size : {std::pair{12, 1}, {13, 5}}) {
      const int width = size.first, height = size.second;  // named, so that the lambda below may take them
      const TightImage parent(width, height, format);
      for (const ViewKind& kind : kViews) {
        for (int x = 0; x < 8; ++x) {
          for (int y = 0; y < std::min(height, 3); ++y) {
            // A width of width - x takes the view up to the right edge, where its last byte can
            // lie next to the guard page if it also reaches the bottom.
            for (const int w : {0, 1, 2, 3, 5, width - x}) {
              for (const int h : {1, height - y}) {
                if (x + w > width) continue;
                // Called after `<<` in the checks, which GoogleTest evaluates on failure alone, so
                // these many rounds do not pay for the text.
                const auto where = [&] {
                  return testing::Message() << kind.name << " of " << nameOf(format) << " " << width << "x" << height
                                            << " at (" << x << ", " << y << ", " << w << ", " << h << ")";
                };
                vtl_Image view = {};
                const vtl_Status status = kind.init(&view, &parent.image, x, y, w, h);
                if (status != VTL_STATUS_OK) {
                  EXPECT_TRUE(status == VTL_STATUS_UNSUPPORTED || status == VTL_STATUS_BAD_ARGUMENT)
                      << status << ", " << where();
                  continue;
                }
                // A view outside its parent is reported and then not copied through, because that
                // could hit the guard page and end the run before other failures are seen.
                bool inside = true;
                for (int i = 0; i < planeCount(view); ++i) {
                  const auto lies = liesInside(view, i, parent.image, kind.parentPlane < 0 ? i : kind.parentPlane);
                  EXPECT_TRUE(lies) << "plane " << i << " of " << where();
                  inside = inside && lies;
                }
                // Through the parent's last bytes, both ways.
                if (!inside || isEmpty(view) || (w != 1 && w != width - x)) continue;
                ScopedImage out(env);
                // The view is read here and written below; both reach the parent's memory, so the
                // parent has to be restored after.
                ASSERT_OK(vtl_Image_copy(&out, &view)) << where();
                TestImage into(view.width, view.height, view.format);
                EXPECT_OK(vtl_Image_copy(&view, &into)) << where();
                parent.restore();
              }
            }
          }
        }
      }
    }
  }
}

// ---- Copies

/// Whether every pixel of plane `index` that shares the unit at byte `column` of row `row` lies inside the rectangle,
/// or past the image's edge.
bool unitLiesInside(const vtl_Image& image, int index, int64_t column, int64_t row, const vtl_Rect& rect) {
  const PlaneLayout& layout = layoutOf(image.format).planes[index];
  // With 4 bytes and 2 pixels a unit, byte 7 is in unit 1, pixels 2 and 3, so left is 2 and right
  // is 4.
  const int64_t unit = column / layout.bytesPerUnit;
  // Cut at the image's edge: at width 13, the unit of pixels 12 and 13 counts as held whole by a
  // rectangle that ends at 13.
  const int64_t left = unit << layout.log2Width, right = std::min<int64_t>((unit + 1) << layout.log2Width, image.width);
  const int64_t top = row << layout.log2Height;
  const int64_t bottom = std::min<int64_t>((row + 1) << layout.log2Height, image.height);
  return left >= rect.left && right <= rect.right && top >= rect.top && bottom <= rect.bottom;
}

/// Whether some pixel of that unit lies inside the rectangle.
bool unitMeets(const vtl_Image& image, int index, int64_t column, int64_t row, const vtl_Rect& rect) {
  const PlaneLayout& layout = layoutOf(image.format).planes[index];
  const int64_t unit = column / layout.bytesPerUnit;
  // No cut at the edge is needed: a rectangle within the image holds no pixel past it.
  const int64_t left = unit << layout.log2Width, right = (unit + 1) << layout.log2Width;
  const int64_t top = row << layout.log2Height, bottom = (row + 1) << layout.log2Height;
  return left < rect.right && right > rect.left && top < rect.bottom && bottom > rect.top;
}

TEST_F(EveryFormatCopy, ARectangleWritesOnlyTheUnitsThatItHoldsWholeAndRefusesOneThatSplitsAUnit) {
  // (dstX, left) and (dstY, top): at every offset within a unit, and whole units apart.
  const std::pair<int, int> columns[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {0, 4}, {4, 0}, {8, 4}};
  const std::pair<int, int> rows[] = {{0, 0}, {1, 1}, {2, 0}};
  for (vtl_ImageFormat format = 1; format < VTL_FORMAT_COUNT; ++format) {
    const int width = 13, height = 5;
    const TightImage dst(width, height, format, 3), src(width, height, format, 9);
    const FormatLayout& layout = layoutOf(format);
    for (const auto& column : columns) {
      for (const auto& row : rows) {
        const int dstX = column.first, left = column.second, dstY = row.first, top = row.second;
        for (const int w : {0, 1, 2, 3, 5, width - std::max(dstX, left)}) {
          for (const int h : {1, 2, height - std::max(dstY, top)}) {
            const auto where = [&] {
              return testing::Message() << nameOf(format) << ": " << w << "x" << h << " from (" << left << ", " << top
                                        << ") to (" << dstX << ", " << dstY << ")";
            };
            const vtl_Rect rect = {left, top, left + w, top + h};
            const vtl_Rect written = {dstX, dstY, dstX + w, dstY + h};
            vtl_Image to = dst.image;
            const vtl_Status status = vtl_Image_partialCopy(&to, &src.image, dstX, dstY, &rect);

            const bool empty = w == 0 || h == 0;
            const bool inside =
                rect.right <= width && rect.bottom <= height && written.right <= width && written.bottom <= height;
            // Both numbers must be multiples of the alignment. Testing them joined by or is enough
            // as long as the alignment is a power of two: with 2, (0 | 4) passes and (1 | 1)
            // fails, even though source and destination agree there.
            const bool aligned = (dstX | left) % layout.alignX() == 0 && (dstY | top) % layout.alignY() == 0;
            // Only a unit of plane 0 holds bytes of pixels of their own; chroma is shared and copied with each pixel.
            bool splits = false;
            {
              const int i = 0;
              const auto bytes = plane<const uint8_t>(dst.image, i);
              for (int64_t y = 0; y < bytes.height && !splits; ++y) {
                for (int64_t x = 0; x < bytes.width && !splits; ++x) {
                  // Found from the definition, byte by byte, and not by arithmetic on the edges.
                  // In a format of 2 pixels a unit, a rectangle of columns 0 to 2 holds unit 0 and
                  // cuts unit 1 in half.
                  splits = unitMeets(dst.image, i, x, y, written) && !unitLiesInside(dst.image, i, x, y, written);
                }
              }
            }
            // An empty rectangle succeeds even at an offset that would otherwise be refused, and
            // writes nothing.
            if (empty) {
              EXPECT_OK(status) << where();
            } else if (!inside || !aligned || splits) {
              EXPECT_EQ(status, VTL_STATUS_BAD_ARGUMENT) << where();
            } else {
              EXPECT_OK(status) << where();
            }
            if (status != VTL_STATUS_OK || empty) {
              EXPECT_TRUE(dst.unchanged()) << where();
              dst.restore();
              continue;
            }
            // Each byte of a unit held whole is the source's, at the same place in its unit; every other is as it was.
            bool same = true;
            for (int i = 0; i < layout.planeCount() && same; ++i) {
              const PlaneLayout& planeLayout = layout.planes[i];
              const auto bytes = plane<const uint8_t>(dst.image, i);
              const auto from = plane<const uint8_t>(src.image, i);
              // Distance in units, turned into bytes: from left 4 to dstX 0, with 2 pixels and 4
              // bytes a unit, it is (2 - 0) * 4 = 8, so destination byte x comes from source byte
              // x + 8.
              const int64_t shiftX =
                  ((left >> planeLayout.log2Width) - (dstX >> planeLayout.log2Width)) * planeLayout.bytesPerUnit;
              const int64_t shiftY = (top >> planeLayout.log2Height) - (dstY >> planeLayout.log2Height);
              for (int64_t y = 0; y < bytes.height && same; ++y) {
                for (int64_t x = 0; x < bytes.width && same; ++x) {
                  // Chroma is shared, so in the other planes a unit that just touches the
                  // rectangle is copied. For 3x1 pixels at the origin of a 4:2:0 image, this is
                  // chroma columns 0 and 1, though column 1 also serves pixel 3.
                  const bool copied =
                      i == 0 ? unitLiesInside(dst.image, i, x, y, written) : unitMeets(dst.image, i, x, y, written);
                  // Source positions are worked out just for copied bytes; for the others x +
                  // shiftX may be outside the plane.
                  const uint8_t expected = copied ? from.at(static_cast<int>(x + shiftX), static_cast<int>(y + shiftY))
                                                  : dst.before(i, y * bytes.pitch + x);
                  same = bytes.at(static_cast<int>(x), static_cast<int>(y)) == expected;
                  if (!same) ADD_FAILURE() << "plane " << i << " byte (" << x << ", " << y << ") of " << where();
                }
              }
            }
            dst.restore();
          }
        }
      }
    }
  }
}

TEST_F(EveryFormatCopy, AWholeImageCopiesItsPlanesToTheirLastByte) {
  for (vtl_ImageFormat format = 1; format < VTL_FORMAT_COUNT; ++format) {
    for (const auto& [width, height] : {std::pair{1, 1}, {13, 5}, {12, 1}}) {
      SCOPED_TRACE(testing::Message() << nameOf(format) << " " << width << "x" << height);
      const TightImage dst(width, height, format, 3), src(width, height, format, 9);
      vtl_Image to = dst.image;
      ASSERT_OK(vtl_Image_copy(&to, &src.image));
      for (int i = 0; i < planeCount(to); ++i) {
        const PageEnd &written = *dst.blocks[i], &read = *src.blocks[i];
        // The plane ends where the accessible pages end, so this is its full size, including the
        // last unit that an odd width fills in part.
        const int64_t bytes = read.open() + read.span() - read.data();
        EXPECT_EQ(std::memcmp(written.data(), read.data(), bytes), 0) << "plane " << i;
        // Nothing may be written before the plane. Past its end the guard page stops the test.
        EXPECT_EQ(std::memcmp(written.open(), written.saved().data(), written.data() - written.open()), 0);
      }
      EXPECT_TRUE(src.unchanged());
    }
  }
}

}  // namespace
}  // namespace vtl::test
