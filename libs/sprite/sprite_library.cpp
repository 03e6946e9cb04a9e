// The sprite library: showing, moving, removing and freeing sprites, and
// the library's table of all its commands.
#include "base/error_codes.h"
#include "libs/libraries.h"
#include "libs/sprite/sprite_commands.h"
#include "objects/draw_target.h"
#include "player/runtime.h"

// The frame defaults to 0, and DisplayTargetRefusal is consulted before the sprite is placed; its
// nonzero code becomes the command's result.
static VmCommandResult DisplaySprite(VmThread* L) {
  CheckArgCount(L, 3, 4);
  int32_t id = CheckIntArg(L, 1), x = CheckIntArg(L, 2), y = CheckIntArg(L, 3);
  int32_t frame = GetOptionalIntArg(L, 4, 0);
  int32_t code = DisplayTargetRefusal(true);
  if (code != 0) return code;
  return PlaceSprite(id, x, y, frame);
}

static VmCommandResult RemoveSprite(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t id = CheckIntArg(L, 1);
  int32_t code = DisplayTargetRefusal(true);
  if (code != 0) return code;
  // An unknown id fails with ZV_ERR_NO_SPRITE before RemoveSpriteInstance is called.
  if (FindSprite(id) == nullptr) return ZV_ERR_NO_SPRITE;
  return RemoveSpriteInstance(id);
}

static VmCommandResult FreeSprite(VmThread* L) {
  CheckArgCount(L, 1, 1);
  // Unlike the display commands, freeing does not ask DisplayTargetRefusal first.
  return FreeSpriteById(CheckIntArg(L, 1));
}

static VmCommandResult RemoveSprites(VmThread* L) {
  CheckArgCount(L, 0, 1);
  // Any nonzero argument becomes 1.
  int keep = GetOptionalIntArg(L, 1, 0) != 0;
  int32_t code = DisplayTargetRefusal(true);
  if (code != 0) return code;
  RemoveAllSpriteInstances(keep);
  return 0;
}

// The null pair marks the end of the table.
static const zvCommandEntry SpriteCommands[] = {
    {"CreateSprite", CreateSprite},
    {"DisplaySprite", DisplaySprite},
    {"RemoveSprite", RemoveSprite},
    {"FreeSprite", FreeSprite},
    {"LoadSprite", LoadSprite},
    {"ScaleSprite", ScaleSprite},
    {"CopySprite", CopySprite},
    {"FlipSprite", FlipSprite},
    {"RemoveSprites", RemoveSprites},
    {nullptr, nullptr},
};

int OpenSpriteLibrary(VmThread* L) {
  // The same table is registered with the library and as the command table named sprite.
  RegisterLibrary(L, nullptr, SpriteCommands, 0);
  RegisterCommandTable(SpriteCommands, "sprite");
  return 0;
}
