// Anims from files: LoadAnim (in memory or from disk, also the preload
// list's loader), LoadAnimFrame and IsAnim.
#include <string>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/plane.h"
#include "gfx/position.h"
#include "libs/anim/anim_commands.h"
#include "libs/brush/brush_commands.h"
#include "objects/draw_target.h"
#include "player/broker.h"
#include "player/linked_file_names.h"
#include "platform/files/chunk_file.h"
#include "platform/locale/messages.h"
#include "platform/pictures/anim_file.h"
#include "player/status_console.h"

// Numbers of 2^32 - 1 and up mean none (-1). From 2^31, the 32 bits are kept, so 3000000000
// becomes -1294967296. Anything lower saturates into int32.
int32_t AnimColourArg(double d) {
  if (d >= 4294967295.0) return -1;
  if (d >= 2147483648.0) return (int32_t)(uint32_t)d;
  return SaturateToInt32(d);
}

// Looks up key in the table at index. A nil value leaves *out at its default. The pop removes the
// fetched value, so the stack ends as it began.
static void ReadField(VmThread* L, int index, const char* key, int32_t* out) {
  VmPushString(L, key);
  VmGetTable(L, index);
  if (VmType(L, -1) != VM_TNIL) *out = AnimColourArg(CheckNumberField(L, -1, key));
  VmPop(L, 1);
}

// From disk, the open handle passes to the anim and no frame is read. Otherwise every frame is
// read now. While preloading, frames keep their raw pixels in pictures; if not, they become
// bitmaps and masks.
int32_t LoadAnimCore(VmThread* L, int32_t id, const char* file, int32_t transparency, int32_t fromDisk) {
  ClearAnimNumber(id);
  SetErrorArgText(file);
  ShowStatusLine(LookupCatalogText(MSG_LOADING_ANIMATION), file, 1);
  zvAnimHandle* handle = nullptr;
  int32_t width = 0, height = 0, frames = 0;
  int32_t code = OpenAnimFile(file, &handle, &width, &height, &frames);
  if (code != 0) return code;
  // A file with no frames or no area is closed and refused.
  if (frames < 1 || width < 1 || height < 1) {
    CloseAnimFile(handle);
    return ZV_ERR_CANNOT_LOAD_ANIM;
  }
  zvAnim* a = NewAnim(id, frames, fromDisk);
  if (a == nullptr) {
    CloseAnimFile(handle);
    return ZV_ERR_OUT_OF_MEMORY;
  }
  a->width = a->sourceWidth = width;
  a->height = a->sourceHeight = height;
  a->keyColor = transparency;
  if (fromDisk) {
    a->file = handle;
    LinkAnim(a);
    ShowStatusDone();
    return 0;
  }
  int32_t preloading = 0;
  GetAttribute(L, ZVA_PRELOADING, &preloading);
  // Reading stops at the first frame that fails.
  for (int32_t i = 0; i < frames && code == 0; i++) {
    uint8_t* pixels = ReadAnimFrame(handle, i);
    if (pixels == nullptr) {
      code = ZV_ERR_ANIM_FRAME;
    } else if (preloading) {
      a->pictures[i] = pixels;
    } else {
      code = ARGBToBitmap(pixels, transparency, width, height, &a->bitmaps[i], &a->masks[i]);
      FreeARGB(pixels);
    }
  }
  CloseAnimFile(handle);
  // A load that fails halfway leaves nothing behind.
  if (code != 0) {
    DestroyAnim(a);
    return code;
  }
  LinkAnim(a);
  ShowStatusDone();
  return 0;
}

// The third argument is either a table with transparency and fromdisk fields, or a plain
// transparent colour.
VmCommandResult LoadAnim(VmThread* L) {
  int args = VmGetTop(L);
  CheckArgCount(L, 2, 3);
  int32_t id = CheckIntArg(L, 1);
  std::string file = CheckFileNameArg(L, 2);
  int32_t transparency = -1, fromDisk = 0;
  if (args == 3 && VmType(L, 3) == VM_TTABLE) {
    ReadField(L, 3, "transparency", &transparency);
    ReadField(L, 3, "fromdisk", &fromDisk);
  } else if (args == 3) {
    transparency = AnimColourArg(CheckNumberArg(L, 3));
  }
  return LoadAnimCore(L, id, file.c_str(), transparency, fromDisk != 0);
}

VmCommandResult LoadAnimFrame(VmThread* L) {
  CheckArgCount(L, 3, 4);
  int32_t id = CheckIntArg(L, 1), frame = CheckIntArg(L, 2);
  std::string file = CheckFileNameArg(L, 3);
  int32_t transparency = VmGetTop(L) >= 4 ? AnimColourArg(CheckNumberArg(L, 4)) : -1;
  if (IsActiveBrush(id)) return ZV_ERR_ACTIVE_BRUSH;
  int32_t code = ClearBrushNumber(id);
  if (code != 0) return code;
  zvAnimHandle* handle = nullptr;
  int32_t width = 0, height = 0, frames = 0;
  if ((code = OpenAnimFile(file.c_str(), &handle, &width, &height, &frames)) != 0) return code;
  // -1 asks for the last frame of the file.
  if (frame == -1) frame = frames;
  uint8_t* pixels = nullptr;
  if (frame < 1 || frame > frames) {
    code = ZV_ERR_FRAME_RANGE;
  } else if ((pixels = ReadAnimFrame(handle, frame - 1)) == nullptr) {
    code = ZV_ERR_ANIM_FRAME;
  }
  CloseAnimFile(handle);
  if (code != 0) return code;
  zvBitmap* bitmap = nullptr;
  zvPlane* mask = nullptr;
  code = ARGBToBitmap(pixels, transparency, width, height, &bitmap, &mask);
  FreeARGB(pixels);
  // Any failure to convert the pixels is reported as out of memory.
  if (code != 0) return ZV_ERR_OUT_OF_MEMORY;
  return AddBrushRecord(id, width, height, nullptr, bitmap, transparency, mask, nullptr);
}

VmCommandResult IsAnim(VmThread* L) {
  CheckArgCount(L, 1, 1);
  // Pushes the test's result as a number.
  VmPushNumber(L, IsAnimFile(CheckStringArg(L, 1, nullptr)));
  return 1;
}
