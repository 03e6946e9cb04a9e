// The brush and background-picture commands: the shared steps every command
// that changes or replaces a brush follows, the command functions that the
// two libraries' tables list, and the display-side operations on BGPics.
#pragma once

#include <cstdint>
#include <string>

#include "objects/layer_store.h"
#include "objects/sprite_store.h"
#include "objects/store.h"
#include "vm/api.h"

// The modification rule: 1148 for the selected brush, 1173 for a missing
// one, then every layer that shows the brush gets its own copy. 0 and the
// brush in *brush.
int32_t PrepareBrushChange(int32_t id, zvBrush** brush);
// What a constructor does before it makes brush id: 1148 for the selected
// brush; a brush of the number is detached from its layers and freed.
int32_t ClearBrushNumber(int32_t id);
// A coordinate inside an object of the given size: 1153 below 0, 1216 at or
// beyond the size, else 0.
int32_t CheckInside(int32_t value, int32_t size);

// Options tables of the picture loaders: the number or string field of the
// table at index when it is present (numbers from 2^31 keep their 32 bits,
// 0xFFFFFFFF and above give -1).
bool ReadOptionNumber(VmThread* L, int index, const char* key, int32_t* out);
void ReadOptionString(VmThread* L, int index, const char* key, std::string* out);

// A picture file loaded for LoadBrush or LoadSprite: 32-bit ARGB pixels,
// an 8-bit alpha plane or none, and the picture's own key colour or -1.
struct zvLoadedPicture {
  uint8_t* pixels;
  zvPlane* alpha;
  int32_t width, height, key;
};
// While preloading, cachedLoad names the graphics cache entry to take and
// cache the entry to store (cacheAlpha then drops the alpha); otherwise the
// file is loaded. 0, or the error with nothing left allocated.
int32_t LoadOptionPicture(const char* file, int preloading, int32_t pen, int32_t makeKey, int32_t loadAlpha,
                          int32_t cacheAlpha, const std::string& cache, const std::string& cachedLoad,
                          zvLoadedPicture* out);

// The core of ConvertToBrush and GetBrushLink: an independent copy of an
// object's graphics as brush id.
int32_t ConvertObjectToBrush(int32_t type, int32_t objectId, int32_t id, int32_t frame);

// Brush commands (brush_create.cpp, brush_load.cpp, brush_ops*.cpp).
VmCommandResult CreateBrush(VmThread* L);
VmCommandResult DisplayBrush(VmThread* L);
VmCommandResult DisplayBrushPart(VmThread* L);
VmCommandResult FreeBrush(VmThread* L);
VmCommandResult CopyBrush(VmThread* L);
VmCommandResult GetBrushLink(VmThread* L);
VmCommandResult ConvertToBrush(VmThread* L);
VmCommandResult LoadBrush(VmThread* L);
VmCommandResult ScaleBrush(VmThread* L);
VmCommandResult TintBrush(VmThread* L);
VmCommandResult ReplaceColors(VmThread* L);
VmCommandResult InvertBrush(VmThread* L);
VmCommandResult FlipBrush(VmThread* L);
VmCommandResult MixBrush(VmThread* L);
VmCommandResult BrushToGray(VmThread* L);
VmCommandResult RotateBrush(VmThread* L);
VmCommandResult SetBrushTransparency(VmThread* L);
VmCommandResult SaveBrush(VmThread* L);
VmCommandResult DeleteAlphaChannel(VmThread* L);
VmCommandResult CropBrush(VmThread* L);
VmCommandResult InvertMask(VmThread* L);
VmCommandResult InvertAlphaChannel(VmThread* L);
VmCommandResult FloodFill(VmThread* L);
VmCommandResult DeleteMask(VmThread* L);

// Background-picture commands (bgpic_commands.cpp, bgpic_load.cpp).
VmCommandResult DisplayBGPic(VmThread* L);
VmCommandResult DisplayBGPicPart(VmThread* L);
VmCommandResult ScaleBGPic(VmThread* L);
VmCommandResult CreateGradientBGPic(VmThread* L);
VmCommandResult CreateTexturedBGPic(VmThread* L);
VmCommandResult BrushToBGPic(VmThread* L);
VmCommandResult BGPicToBrush(VmThread* L);
VmCommandResult CreateBGPic(VmThread* L);
VmCommandResult FreeBGPic(VmThread* L);
VmCommandResult LoadBGPic(VmThread* L);

// The display side of BGPics (bgpic_show.cpp).
// Makes the BGPic the displayed one, resizing the display to it.
int32_t ShowBGPic(int32_t id);
// Copies the BGPic into the display back store, first making a new one of
// its size when reallocate is set.
int32_t RebuildBackStore(const zvBGPic* bgpic, int reallocate);
// Layers added to the BGPic while it was selected become visible.
void ClearPendingLayers(zvBGPic* bgpic);
