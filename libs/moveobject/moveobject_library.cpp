// The moveobject library: five commands that decode their arguments and hand
// them to the move engine.
#include "libs/layers/layer_commands.h"
#include "libs/libraries.h"
#include "libs/moveobject/move_object.h"
#include "libs/moveobject/moveobject_constants.h"
#include "objects/object_types.h"
#include "player/runtime.h"

// id, xStart, yStart, xEnd, yEnd, [speed], [frameStep], [path]: the
// objects with frames take a frame step before the path.
static VmCommandResult MoveCommand(VmThread* L, int32_t type, int32_t id, bool withFrames) {
  // Arguments 2 to 5 are the start and end positions and must all be given.
  int32_t xStart = CheckIntArg(L, 2), yStart = CheckIntArg(L, 3), xEnd = CheckIntArg(L, 4),
          yEnd = CheckIntArg(L, 5);
  // An absent speed or frame step is passed on as -1, and an absent path as 0.
  int32_t speed = GetOptionalIntArg(L, 6, -1);
  // Only anims and sprites read a frame step, so for the other kinds argument 7 is never taken as
  // one.
  int32_t frameStep = withFrames ? GetOptionalIntArg(L, 7, -1) : -1;
  // The path is argument 8 for objects with frames and 7 for the rest. For example, MoveAnim with
  // 7 arguments reads 7 as the frame step and leaves the path at 0, while MoveBrush with 7 reads 7
  // as the path.
  int32_t path = GetOptionalIntArg(L, withFrames ? 8 : 7, 0);
  return MoveObject(L, type, id, xStart, yStart, xEnd, yEnd, speed, frameStep, path);
}

static VmCommandResult MoveBrush(VmThread* L) {
  // The id, four coordinates, speed and path make 5 to 7 arguments.
  CheckArgCount(L, 5, 7);
  return MoveCommand(L, OBJ_BRUSH, CheckIntArg(L, 1), false);
}

static VmCommandResult MoveAnim(VmThread* L) {
  // Anims allow one more argument than brushes, the frame step.
  CheckArgCount(L, 5, 8);
  return MoveCommand(L, OBJ_ANIM, CheckIntArg(L, 1), true);
}

static VmCommandResult MoveTextObject(VmThread* L) {
  CheckArgCount(L, 5, 7);
  return MoveCommand(L, OBJ_TEXTOBJECT, CheckIntArg(L, 1), false);
}

static VmCommandResult MoveLayer(VmThread* L) {
  CheckArgCount(L, 5, 7);
  // ReadLayerArg decodes argument 1 into number, and a nonzero code is returned as the error
  // before any coordinate is read.
  int32_t number = 0, code = ReadLayerArg(L, 1, &number);
  if (code != 0) return code;
  return MoveCommand(L, OBJ_LAYER, number, false);
}

static VmCommandResult MoveSprite(VmThread* L) {
  CheckArgCount(L, 5, 8);
  return MoveCommand(L, OBJ_SPRITE, CheckIntArg(L, 1), true);
}

// Each script command name is paired with its handler, and the null pair ends the table.
static const zvCommandEntry MoveObjectCommands[] = {
    {"MoveBrush", MoveBrush},
    {"MoveAnim", MoveAnim},
    {"MoveTextObject", MoveTextObject},
    {"MoveLayer", MoveLayer},
    {"MoveSprite", MoveSprite},
    {nullptr, nullptr},
};

int OpenMoveObjectLibrary(VmThread* L) {
  // The same command table is registered with the VM and under the name "moveobject", and then the
  // path constants are added.
  RegisterLibrary(L, nullptr, MoveObjectCommands, 0);
  RegisterCommandTable(MoveObjectCommands, "moveobject");
  RegisterConstants(L, MoveObjectConstants);
  return 0;
}
