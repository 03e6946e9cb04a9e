// Writes small IFF ANIM files for the tests: an ILBM first frame and
// byte-vertical (operation 5) deltas, double-buffered (interleave 0 or 2,
// each against the frame two back) or each against the previous frame
// (interleave 1, combined by exclusive or).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/support/ilbm_writer.h"

struct AnimSpec {
  IlbmSpec first;                             // frame 0: size, planes, palette, CAMG, pens
  std::vector<std::vector<uint32_t>> frames;  // pens of frames 1, 2, ...
  int32_t interleave = 0;
  int32_t operation = 5;                      // written into every ANHD
  int32_t dpan = -1;                          // DPAN frame count, written when >= 0
  // A CMAP for delta frame i + 1 when palettes[i] is not empty.
  std::vector<std::vector<uint32_t>> palettes;
  int32_t firstFormSizeError = 0;             // added to frame 0's FORM size
};

// The planes of a frame's pens: plane after plane, rows of whole 16-bit words.
std::vector<uint8_t> AnimPlanes(const IlbmSpec& shape, const std::vector<uint32_t>& pens);
// One plane's column operations turning before into after (xorMode: the
// data is before ^ after).
std::vector<uint8_t> EncodeDeltaPlane(const uint8_t* before, const uint8_t* after,
                                      int32_t bytesPerRow, int32_t height, bool xorMode);
// A DLTA chunk's data: 16 plane offsets, then the planes that change.
std::vector<uint8_t> EncodeDelta(const std::vector<uint8_t>& before,
                                 const std::vector<uint8_t>& after, const IlbmSpec& shape,
                                 bool xorMode);
// The 40 bytes of an ANHD.
std::vector<uint8_t> AnimHeaderBytes(int32_t operation, int32_t interleave);
// The frame FORM (ILBM) of one delta frame.
std::vector<uint8_t> DeltaFrame(const std::vector<uint8_t>& anhd, const std::vector<uint8_t>& dlta,
                                const std::vector<uint32_t>& palette);
// The whole FORM ANIM.
std::vector<uint8_t> WriteAnim(const AnimSpec& spec);
// Points the first plane offset of the anim's last delta far beyond its
// chunk: the file still opens, its last frame cannot be decoded. False
// when the bytes hold no delta.
bool BreakLastDelta(std::vector<uint8_t>* bytes);
