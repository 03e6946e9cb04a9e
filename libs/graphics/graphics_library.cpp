// The graphics library: colour functions, the mouse pointer, attribute
// queries, frame pacing, snapshots and clip regions, and the 76 script
// constants that several libraries share.
#include <cstdlib>

#include "base/error_codes.h"
#include "gfx/alpha.h"
#include "gfx/colour.h"
#include "gfx/gfx_cache.h"
#include "libs/graphics/graphics_commands.h"
#include "libs/graphics/graphics_constants.h"
#include "libs/libraries.h"
#include "objects/clip_region.h"
#include "objects/draw_target.h"
#include "player/broker.h"
#include "platform/display/pointer.h"
#include "platform/pictures/picture_load.h"
#include "player/runtime.h"
#include "vm/api.h"

// The integer argument is reinterpreted as unsigned, so shifts and masks on a negative value work
// on its raw bits.
static uint32_t ColourArg(VmThread* L, int index) { return (uint32_t)CheckIntArg(L, index); }

// Pushes through double so that values above 0x7FFFFFFF stay positive. The returned 1 is the
// number of results.
static VmCommandResult PushUnsigned(VmThread* L, uint32_t v) {
  VmPushNumber(L, (double)v);
  return 1;
}

static VmCommandResult Red(VmThread* L) {
  CheckArgCount(L, 1, 1);
  // The shift binds tighter than the mask, so this is bits 16 to 23: 0xFF8040 gives 0xFF.
  return PushUnsigned(L, ColourArg(L, 1) >> 16 & 0xFF);
}

static VmCommandResult Green(VmThread* L) {
  CheckArgCount(L, 1, 1);
  return PushUnsigned(L, ColourArg(L, 1) >> 8 & 0xFF);
}

static VmCommandResult Blue(VmThread* L) {
  CheckArgCount(L, 1, 1);
  // The low byte only: 0xFF8040 gives 0x40.
  return PushUnsigned(L, ColourArg(L, 1) & 0xFF);
}

// No masking: RGB(300, 0, 0) is 300 << 16.
static VmCommandResult RGB(VmThread* L) {
  CheckArgCount(L, 3, 3);
  uint32_t v = ColourArg(L, 1) << 16 | ColourArg(L, 2) << 8 | ColourArg(L, 3);
  // Unlike ARGB, the result is pushed as a signed value: a first argument of 32768 shifts into bit
  // 31 and comes out as -2147483648.
  VmPushNumber(L, (double)(int32_t)v);
  return 1;
}

static VmCommandResult ARGB(VmThread* L) {
  CheckArgCount(L, 2, 2);
  uint32_t alpha = ColourArg(L, 1);
  // The alpha goes to the top byte and is ORed in without masking the colour. Example: alpha 0x80
  // with 0x112233 gives 0x80112233, pushed as 2148606515.
  return PushUnsigned(L, ColourArg(L, 2) | alpha << 24);
}

static VmCommandResult GetPen(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t pen = CheckIntArg(L, 1);
  // Clamps the pen into 0..255: 300 reads palette entry 255, and -1 reads entry 0.
  pen = pen < 0 ? 0 : pen > 255 ? 255 : pen;
  const uint32_t* palette = CurrentTarget != nullptr ? CurrentTarget->palette : nullptr;
  // With no target, or a target without a palette, the answer is 0xFFFFFFFF.
  return PushUnsigned(L, palette != nullptr ? palette[pen] : 0xFFFFFFFFu);
}

static VmCommandResult IsPicture(VmThread* L) {
  CheckArgCount(L, 1, 1);
  const char* name = CheckStringArg(L, 1, nullptr);
  VmPushNumber(L, IsPictureFile(name) ? 1 : 0);
  return 1;
}

static VmCommandResult MixRGB(VmThread* L) {
  CheckArgCount(L, 3, 3);
  uint32_t a = ColourArg(L, 1), b = ColourArg(L, 2);
  // A ratio outside 0..255 is refused rather than clamped.
  int32_t ratio = CheckNumberOrPercentArg(L, 3, 255, 0);
  if (ratio < 0 || ratio > 255) return ZV_ERR_WRONG_USAGE;
  return PushUnsigned(L, MixColor(a, b, ratio));
}

static VmCommandResult CreateClipRegion(VmThread* L) {
  // Box regions read their four numbers from arguments 3 to 6. Shape regions read the brush from
  // argument 3 and the position from arguments 4 and 5, passing 0 for width and height.
  CheckArgCount(L, 2, 0);
  int32_t id = CheckIntArg(L, 1);
  int32_t type = CheckIntArg(L, 2);
  switch (type) {
    case ZV_REGION_BOX:
      return CreateClipRegionRecord(id, type, CheckIntArg(L, 3), CheckIntArg(L, 4), CheckIntArg(L, 5),
                                    CheckIntArg(L, 6), 0);
    case ZV_REGION_SHAPE: {
      int32_t brush = CheckIntArg(L, 3);
      return CreateClipRegionRecord(id, type, CheckIntArg(L, 4), CheckIntArg(L, 5), 0, 0, brush);
    }
    default:
      // An unknown type also removes any region already stored under this id before the usage
      // error is returned.
      RemoveClipRegion(id);
      return ZV_ERR_WRONG_USAGE;
  }
}

static VmCommandResult SetClipRegion(VmThread* L) {
  CheckArgCount(L, 1, 1);
  return SetClipRegionById(L, CheckIntArg(L, 1));
}

static VmCommandResult FreeClipRegion(VmThread* L) {
  CheckArgCount(L, 1, 1);
  return RemoveClipRegion(CheckIntArg(L, 1));
}

// The null pair ends the table. The same array is given to both registration calls below.
static const zvCommandEntry GraphicsCommands[] = {
    {"Red", Red},
    {"Green", Green},
    {"Blue", Blue},
    {"RGB", RGB},
    {"ARGB", ARGB},
    {"MovePointer", MovePointer},
    {"HidePointer", HidePointer},
    {"SetPointer", SetPointer},
    {"ShowPointer", ShowPointer},
    {"GetAttribute", GetAttributeCommand},
    {"GetPen", GetPen},
    {"VWait", VWait},
    {"SetFPSLimit", SetFPSLimit},
    {"GetFPSLimit", GetFPSLimit},
    {"IsPicture", IsPicture},
    {"GetRealColor", GetRealColor},
    {"SaveSnapshot", SaveSnapshot},
    {"MixRGB", MixRGB},
    {"CreateClipRegion", CreateClipRegion},
    {"SetClipRegion", SetClipRegion},
    {"FreeClipRegion", FreeClipRegion},
    {nullptr, nullptr},
};

// The mask mode and alpha intensity through the attribute broker (tags 9 and 11).
static int GraphicsGetHandler(VmThread* L, const zvAttrRequest* r) {
  // Answers 1 only when the request carries a number and GraphicsQueryHook owns the tag; otherwise
  // it answers 0 without touching the request.
  int32_t* result = AttrNumber(r);
  return result != nullptr && GraphicsQueryHook(L, (int32_t)r->tag, result);
}

static int GraphicsSetHandler(VmThread* L, const zvAttrRequest* r) {
  const int32_t* value = AttrNumber(r);
  // The set side follows the same rule: 0 for a request without a number or a tag these hooks do
  // not own.
  return value != nullptr && GraphicsNotifyHook(L, (int32_t)r->tag, *value);
}

int OpenGraphicsLibrary(VmThread* L) {
  // Commands and the table are registered before the constants. The library opens only if
  // StartGraphicsLibrary returns 0.
  RegisterLibrary(L, nullptr, GraphicsCommands, 0);
  RegisterCommandTable(GraphicsCommands, "graphics");
  RegisterConstants(L, GraphicsConstants);
  return StartGraphicsLibrary(L);
}

int StartGraphicsLibrary(VmThread*) {
  // The first handlers of the chains: the graphics library opens before the
  // text and sound libraries.
  if (AddGetHandler(GraphicsGetHandler) != 0 || AddSetHandler(GraphicsSetHandler) != 0) return ZV_ERR_OUT_OF_MEMORY;
  return 0;
}

void FreeGraphicsResources(VmThread* L) {
  (void)L;
  // Frees the cached graphics, clip regions, the attribute font and any custom pointer.
  FreeGfxCache();
  FreeClipRegions();
  CloseAttributeFont();
  FreeCustomPointer();
}
