// Pictures in: telling picture files apart, loading one into an ARGB array
// with its palette, colour key and alpha plane, and a cheap look at a
// picture's size and depth. IFF ILBM/PBM pictures go through our own decoder
// (platform/ilbm.h), every other format through SDL2_image, giflib
// or libtiff over a zvChunkFile, so files linked into the applet (":::chunk"
// names) load in place.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"

enum { ZV_PICTURE_PALETTE_SIZE = 256 };

// True when the file can be opened and is a picture format we can load.
// Copies the name into ErrorArgText.
bool IsPictureFile(const char* name);

// Loads a picture. Arguments:
//  paletteOverride  NULL, or 256 0xRRGGBB entries whose used part ends at the
//                   first -1 (0xFFFFFFFF); the picture's own entries fill the
//                   rest, and the whole is copied back into the picture's
//                   palette (paletted pictures only);
//  colour           -1, or the colour of pen 1 of a 1-plane picture, whose
//                   pen 0 then becomes the key;
//  makeKey          non-zero: a picture with a transparent pen gets a key
//                   colour that no palette entry has;
//  loadAlpha        non-zero: build an 8-bit alpha plane (fails with 1169
//                   for pictures without an alpha channel);
//  pixels           out: a new ARGB array (FreeARGB); pictures without an
//                   alpha channel carry alpha 0;
//  alpha            out or NULL: the alpha plane (FreePlane), NULL unless
//                   loadAlpha was given;
//  palette          out or NULL: a new 256-entry 0xRRGGBB palette (free()),
//                   NULL for pictures of more than 8 planes;
//  key              out or NULL: the key colour or -1;
//  width, height    out: the picture's size.
// Returns 0, or 1045 (unreadable file), 1044 (not a picture we can decode),
// 1000 (out of memory or beyond the bitmap limits), 1169 (no alpha channel;
// the morphos flavour also 1168), with ErrorArgText naming the file. Nothing
// is stored through the outputs on failure.
int32_t LoadPictureDT(const char* name, const uint32_t* paletteOverride, int32_t colour,
                      int32_t makeKey, int32_t loadAlpha, uint8_t** pixels, zvPlane** alpha,
                      uint32_t** palette, int32_t* key, int32_t* width, int32_t* height);

// What a picture's header says, without decoding its pixels.
struct zvPictureInfo {
  int32_t width;
  int32_t height;
  // Bits per pixel as the picture stores it: 1..8 for paletted pictures
  // (a 4-colour picture has depth 2), 24 or 32 for true-colour ones.
  int32_t depth;
  int32_t hasAlpha;  // 1 when the picture carries an alpha channel
};

// 0, or 1045 / 1044 / 1000 as LoadPictureDT, with ErrorArgText naming the
// file. For paletted pictures the depth is that of the pens in use.
int32_t QueryPictureInfo(const char* name, zvPictureInfo* info);
