// LoadSprite: a sprite from a picture file (or a file linked into the
// applet), whole or cut from a frame sheet, with its options table and the
// graphics cache of the preload list.
#include <string>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/plane.h"
#include "libs/brush/brush_commands.h"
#include "libs/sprite/sprite_commands.h"
#include "player/broker.h"
#include "player/linked_file_names.h"
#include "platform/files/chunk_file.h"
#include "platform/locale/messages.h"
#include "player/runtime.h"
#include "player/status_console.h"

namespace {

// Defaults hold for any key the options table lacks: transparency -1 means no key colour, and a
// width or height of 0 leaves argCount at 3 below.
struct SpriteLoadOptions {
  int32_t transparency = -1, loadAlpha = 0, x = 0, y = 0, width = 0, height = 0;
  int32_t framesPerRow = 0, frames = 1, cacheAlpha = 0;
  std::string cache, cachedLoad;
};

}  // namespace

// Returns 0 with the defaults untouched when there is no third argument, and an error when it is
// not a table; only argument 3 is read as options.
static int32_t ReadOptions(VmThread* L, int args, SpriteLoadOptions* o) {
  if (args < 3) return 0;
  if (VmType(L, 3) != VM_TTABLE) return ZV_ERR_TABLE_EXPECTED;
  ReadOptionNumber(L, 3, "transparency", &o->transparency);
  ReadOptionNumber(L, 3, "loadalpha", &o->loadAlpha);
  ReadOptionNumber(L, 3, "x", &o->x);
  ReadOptionNumber(L, 3, "y", &o->y);
  ReadOptionNumber(L, 3, "width", &o->width);
  ReadOptionNumber(L, 3, "height", &o->height);
  ReadOptionNumber(L, 3, "fpr", &o->framesPerRow);
  ReadOptionNumber(L, 3, "frames", &o->frames);
  ReadOptionNumber(L, 3, "cachealpha", &o->cacheAlpha);
  ReadOptionString(L, 3, "cache", &o->cache);
  ReadOptionString(L, 3, "cachedload", &o->cachedLoad);
  // Loading the alpha channel turns cachealpha off, and it may not be combined with a transparency
  // key.
  if (o->loadAlpha) o->cacheAlpha = 0;
  if (o->transparency != -1 && o->loadAlpha) return ZV_ERR_MASK_AND_ALPHA;
  return 0;
}

VmCommandResult LoadSprite(VmThread* L) {
  int args = VmGetTop(L);
  CheckArgCount(L, 2, 10);
  int32_t id = CheckIntArg(L, 1);
  std::string file = CheckFileNameArg(L, 2);
  SpriteLoadOptions o;
  int32_t code = ReadOptions(L, args, &o);
  if (code != 0) return code;
  // FreeSpriteById runs before the picture is read, and its result is not checked.
  FreeSpriteById(id);
  ShowStatusLine(LookupCatalogText(MSG_LOADING_SPRITE), file.c_str(), 1);
  int32_t preloading = 0;
  // When preloading is nonzero no bitmap is made below, and the sprite receives the picture's
  // pixels instead.
  GetAttribute(L, ZVA_PRELOADING, &preloading);

  zvLoadedPicture picture{};
  code = LoadOptionPicture(file.c_str(), preloading, -1, 0, o.loadAlpha, o.cacheAlpha, o.cache, o.cachedLoad,
                           &picture);
  if (code != 0) return code;
  // The owning wrappers hold the picture's buffers so that each early return releases them until
  // the sprite takes them.
  zvOwnedARGB pixels(picture.pixels);
  zvOwnedPlane alpha(picture.alpha);
  int32_t width = picture.width, height = picture.height, key = picture.key;
  // A key colour stored in the picture wins over the transparency option; -1 from both means no
  // key.
  int32_t transparency = key != -1 ? key : o.transparency;
  zvOwnedBitmap bitmap;
  zvOwnedMask mask;
  if (!preloading) {
    zvBitmap* made = nullptr;
    zvPlane* madeMask = nullptr;
    // A frame has a mask or an alpha channel, never both.
    code = ARGBToBitmap(pixels.get(), alpha ? -1 : transparency, width, height, &made, &madeMask);
    // The outputs are adopted before code is checked, so whatever the conversion made is still
    // held on failure; dropping the pixels leaves p.picture null in this path.
    bitmap.reset(made);
    mask.reset(madeMask);
    pixels.reset();
    if (code != 0) return code;
  }
  zvSpriteParams p{};
  p.id = id;
  p.type = OBJ_BRUSH;
  p.source = -1;
  p.frameWidth = o.width;
  p.frameHeight = o.height;
  p.frameCount = o.frames;
  p.framesPerRow = o.framesPerRow;
  p.sheetX = o.x;
  p.sheetY = o.y;
  p.sourceWidth = width;
  p.sourceHeight = height;
  // The frame fields count only when both sizes are positive: width 32 with height 0 gives 3.
  p.argCount = o.width > 0 && o.height > 0 ? 7 : 3;
  p.keyColor = transparency;
  p.picture = pixels.get();
  p.bitmap = bitmap.get();
  p.mask = mask.get();
  p.alpha = alpha.get();
  int taken = 0;
  code = CreateSpriteFrom(&p, &taken);
  // When taken stays 0, even after a successful call, the wrappers keep ownership of everything.
  if (taken) {
    // The sprite holds them now.
    pixels.release();
    bitmap.release();
    mask.release();
    alpha.release();
  }
  if (code == 0) ShowStatusDone();
  return code;
}
