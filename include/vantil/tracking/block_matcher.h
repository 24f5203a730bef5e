// Block matchers: each remembers the 7 x 7 window around one point of a UINT8 base image and finds it in another.
//
// All kinds have the five operations of vtl_FeatTrackerBlockFuncTbl, where they are described. None checks for null
// pointers, but init and alignment refuse an image with pixels but no plane: BAD_ARGUMENT, with the matcher and the
// prediction as they were.
#pragma once

#include "vantil/image/image.h"

typedef int32_t vtl_FeatTrackerBlockType;
enum {
  VTL_BLOCK_ICIA7X7 = 0,         ///< gradient alignment, to 1/32 pixel
  VTL_BLOCK_BM7X7 = 1,           ///< a search of whole pixels
  VTL_BLOCK_HYBRID = 2,          ///< ICIA7X7 from strength 31 on, else BM7X7
  VTL_BLOCK_BM7X7_WITH_REL = 3,  ///< BM7X7 that also tells how distinct the match was
  VTL_BLOCK_HYBRID2 = 4          ///< ICIA7X7 from strength 51 on, else BM7X7_WITH_REL
};

/// What stands in both coordinates of a point that has no tracked position. Any negative value means as much.
typedef int32_t vtl_FeatTrackerTrackMark;
enum {
  VTL_TRACK_LOST = -0x40000000,    ///< 0xC0000000: not tracked yet, or the alignment failed
  VTL_TRACK_OUTSIDE = -0x20000000  ///< 0xE0000000: predicted too near an edge, or beyond it
};

typedef struct vtl_FeatTrackerBlockFuncTbl {
  /// Builds the matcher of the pixel (x, y). FAILURE rejects a point that this kind cannot follow.
  vtl_Status (*init)(void* block, const vtl_Image* baseImage, int32_t x, int32_t y, int32_t strength);
  /// Refines the Q15 prediction (x, y) within `radii[0]` pixels; a hybrid's search uses `radii[1]`. Always OK but for
  /// an image without its plane.
  vtl_Status (*alignment)(const void* block, const vtl_Image* image, int32_t* x, int32_t* y, const int32_t* radii,
                          int32_t* strength);
  /// The bytes of a packed record, the same for all matchers of a kind.
  uint32_t (*getPackedSize)(const void* block);
  /// Writes every byte of a record, at any alignment, which also holds the point's position and strength.
  vtl_Status (*pack)(void* block, void* out, int32_t x, int32_t y, int32_t strength);
  /// Rebuilds the matcher from a record. BAD_ARGUMENT for one that no matcher could work with.
  vtl_Status (*unpack)(void* block, int32_t* x, int32_t* y, int32_t* strength, const void* in);
} vtl_FeatTrackerBlockFuncTbl;

/// Its 68 bytes, in native byte order, are also its packed record.
typedef struct vtl_FeatTrackerBlockBM7x7 {
  uint8_t templatePixels[49];
  uint8_t padding[3];
  uint32_t x, y, strength;  ///< written by pack
  uint32_t templateMean;    ///< Q16
} vtl_FeatTrackerBlockBM7x7;

/// Its record has 136 bytes: x, y, a signed strength and a zero as 16 bits each; the four sums; each gradient halved,
/// as a signed byte; and the gradients' lowest bits, seven to a byte from bit 6 down.
typedef struct vtl_FeatTrackerBlockICIA7x7 {
  int32_t gradients[49][2];  ///< of each pixel: left minus right, and top minus bottom
  int32_t sumGxT, sumGyT;    ///< 32 times the sums of gradient times pixel
  int32_t halfSxx, halfSyy;  ///< half the sums of the squared gradients
} vtl_FeatTrackerBlockICIA7x7;

/// The largest matcher. Its record has 140 bytes: `subType`, the record of that kind, and zeros.
typedef struct vtl_FeatTrackerBlockHybrid {
  uint32_t subType;
  vtl_FeatTrackerBlockFuncTbl subFuncs;
  union {
    vtl_FeatTrackerBlockICIA7x7 icia;
    vtl_FeatTrackerBlockBM7x7 bm;
  } subBlock;
} vtl_FeatTrackerBlockHybrid;

/// The operations of a kind. An unknown one zeroes the table and is BAD_ARGUMENT.
VTL_API vtl_Status vtl_FeatTrackerBlock_getFuncTbl(vtl_FeatTrackerBlockFuncTbl* table, vtl_FeatTrackerBlockType kind);

/// The search for the least sum of absolute differences between zero-mean windows. It rejects a point within 3 pixels
/// of an edge, and leaves a prediction alone if the search would leave the image. `alignmentWithRel` sets `strength`
/// to the lead of the best sum over the second best, at most 255.
VTL_API vtl_Status vtl_FeatTrackerBlockBM7x7_init(void* block, const vtl_Image* baseImage, int32_t x, int32_t y,
                                                  int32_t strength);
VTL_API vtl_Status vtl_FeatTrackerBlockBM7x7_alignment(const void* block, const vtl_Image* image, int32_t* x,
                                                       int32_t* y, const int32_t* radii, int32_t* strength);
VTL_API vtl_Status vtl_FeatTrackerBlockBM7x7_alignmentWithRel(const void* block, const vtl_Image* image, int32_t* x,
                                                              int32_t* y, const int32_t* radii, int32_t* strength);
VTL_API uint32_t vtl_FeatTrackerBlockBM7x7_getPackedSize(const void* block);
VTL_API vtl_Status vtl_FeatTrackerBlockBM7x7_pack(void* block, void* out, int32_t x, int32_t y, int32_t strength);
VTL_API vtl_Status vtl_FeatTrackerBlockBM7x7_unpack(void* block, int32_t* x, int32_t* y, int32_t* strength,
                                                    const void* in);

/// Inverse-compositional gradient alignment. It rejects a point within 4 pixels of an edge or without texture in both
/// directions, and gives VTL_TRACK_LOST unless it settles within the radius and the image.
VTL_API vtl_Status vtl_FeatTrackerBlockICIA7x7_init(void* block, const vtl_Image* baseImage, int32_t x, int32_t y,
                                                    int32_t strength);
VTL_API vtl_Status vtl_FeatTrackerBlockICIA7x7_alignment(const void* block, const vtl_Image* image, int32_t* x,
                                                         int32_t* y, const int32_t* radii, int32_t* strength);
VTL_API uint32_t vtl_FeatTrackerBlockICIA7x7_getPackedSize(const void* block);
VTL_API vtl_Status vtl_FeatTrackerBlockICIA7x7_pack(void* block, void* out, int32_t x, int32_t y, int32_t strength);
VTL_API vtl_Status vtl_FeatTrackerBlockICIA7x7_unpack(void* block, int32_t* x, int32_t* y, int32_t* strength,
                                                      const void* in);

/// One of the above, chosen by the point's strength: `init` for VTL_BLOCK_HYBRID and `init2` for VTL_BLOCK_HYBRID2.
VTL_API vtl_Status vtl_FeatTrackerBlockHybrid_init(void* block, const vtl_Image* baseImage, int32_t x, int32_t y,
                                                   int32_t strength);
VTL_API vtl_Status vtl_FeatTrackerBlockHybrid_init2(void* block, const vtl_Image* baseImage, int32_t x, int32_t y,
                                                    int32_t strength);
VTL_API vtl_Status vtl_FeatTrackerBlockHybrid_alignment(const void* block, const vtl_Image* image, int32_t* x,
                                                        int32_t* y, const int32_t* radii, int32_t* strength);
VTL_API uint32_t vtl_FeatTrackerBlockHybrid_getPackedSize(const void* block);
VTL_API vtl_Status vtl_FeatTrackerBlockHybrid_pack(void* block, void* out, int32_t x, int32_t y, int32_t strength);
VTL_API vtl_Status vtl_FeatTrackerBlockHybrid_unpack(void* block, int32_t* x, int32_t* y, int32_t* strength,
                                                     const void* in);
