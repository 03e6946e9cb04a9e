// Row loops on wide vectors (AVX2, AVX-512), chosen by CpuLevel(). Each does
// the whole groups of its row from the first pixel and returns how many
// pixels it did (0 when the processor lacks the vectors); the caller's own
// loop does the rest. They give exactly the pixels of the plain loops.
#pragma once

#include <cstdint>

// 4-byte pixels drawn through 8-bit alpha (the alpha byte at byte offset
// alphaByte): weight 0 keeps the destination, 255 takes the source word,
// others move each byte toward the source and clear the alpha byte.
int32_t AlphaRow32Wide(int32_t alphaByte, const uint8_t* s, uint8_t* d, const uint8_t* alpha, int32_t n);

// Smooth scaling of rows of quads (scale_pixels.cpp): across a row, column j
// from the pair of quads at s + offsets[j] by the 16-bit weights that
// `weights` holds for it (four lanes per column, two columns per 16 bytes);
// returns the columns done.
int32_t ScaleRowAcrossWide(const uint8_t* s, const int32_t* offsets, const uint8_t* weights, int32_t n,
                           uint8_t* out);
// Down between two rows of quads by fy: 4-byte pixels (the alpha byte at
// byte offset alphaByte cleared) or 2-byte pixels of `format`; returns the
// pixels done.
int32_t ScaleRowDown32Wide(const uint8_t* top, const uint8_t* bottom, int32_t n, uint32_t fy, int32_t alphaByte,
                           uint8_t* d);
int32_t ScaleRowDown16Wide(const uint8_t* top, const uint8_t* bottom, int32_t n, uint32_t fy, int32_t format,
                           uint8_t* d);
// A row of n 2-byte pixels of `format` widened to quads (as QuadOf16 gives
// them); returns the pixels done.
int32_t WidenRow16Wide(const uint8_t* p, int32_t format, uint8_t* quads, int32_t n);

// The swirl (swirl.cpp): the table step of a turn, and the byte offsets in
// both pictures of pixels j0 .. j0 + n - 1 of output row i, eight at a time
// in double precision with the same operations as the plain loop, from the
// job's distance table and the sine and cosine of each distance's turn
// (`turns` holds them in pairs; distances above `last` read pair `last`).
// The offsets must fit 31 bits; oldOffsets may be NULL (both pictures have
// the same rows, and the new picture's offsets serve both). Stops at the
// first group whose positions wrap more than once; returns the pixels done.
struct zvSwirlJob;
int32_t SwirlTurnStep(double r, double falloff);
int32_t SwirlOffsetsWide(const zvSwirlJob* job, const double* turns, int32_t last, int32_t i, int32_t j0, int32_t n,
                         int32_t bytes, int32_t* newOffsets, int32_t* oldOffsets);
// The same for pictures with rows of one length (offsets into both), and
// at once the offsets of each pixel's mirror through the centre (row
// 2 (h / 2) - i, column 2 (w / 2) - j), whose turned position is the
// pixel's with both signs changed: mirror[n - 1 - k] belongs to pixel k.
int32_t SwirlMirrorOffsetsWide(const zvSwirlJob* job, const double* turns, int32_t last, int32_t i, int32_t j0,
                               int32_t n, int32_t bytes, int32_t* direct, int32_t* mirror);

// The radial ripple (wave.cpp): for the pixels at distances distances[0 ..
// n - 1] from the centre in output row i, the byte offset of the row they
// come from, rows[k] = clamp(i + offsets[clamp(distances[k], 0, h - 1)], 0,
// h - 1) * stride; returns the pixels done.
int32_t RadialRowsWide(const int32_t* distances, const int32_t* offsets, int32_t i, int32_t h, int32_t stride,
                       int32_t n, int32_t* rows);

// Transition frames (swirl.cpp, wave.cpp): pixel j of out becomes the old
// picture's pixel at byte offset oldOffsets[j] moved toward the new
// picture's pixel at newOffsets[j] by level / 256 (the blend members' rule:
// per byte for 3- and 4-byte pixels, the 4-byte alpha byte written 0; per
// 5/6-bit field for 2-byte pixels of `format`), eight pixels at a time.
// Four bytes are read at each offset: a group with an offset above
// newLast (oldLast) is left to the caller. Returns the pixels done.
int32_t GatherBlendWide(int32_t bytes, int32_t format, const uint8_t* nw, const uint8_t* old,
                        const int32_t* newOffsets, const int32_t* oldOffsets, int32_t n, int32_t level,
                        int32_t newLast, int32_t oldLast, uint8_t* out);
