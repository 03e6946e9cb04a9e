// The transitionfx library's commands: each reads its arguments into a
// zero-filled effect record and returns what the runner returns.
#include "transitions/transitionfx.h"

#include "libs/layers/layer_commands.h"
#include "player/runtime.h"
#include "transitions/frame_workers.h"
#include "transitions/transition_constants.h"
#include "transitions/transition_run.h"
#include "vm/aux.h"

// Effect, speed and parameter from the argument index on.
static void ReadEffectArgs(VmThread* L, int index, zvTransitionParams* p) {
  // Each of the three effect arguments is optional; a missing one takes its ZV_FX_* default, so a
  // command given only its object still runs.
  p->effect = GetOptionalIntArg(L, index, ZV_FX_RANDOMEFFECT);
  p->speed = GetOptionalIntArg(L, index + 1, ZV_FX_NORMALSPEED);
  p->param = GetOptionalIntArg(L, index + 2, ZV_FX_RANDOMPARAMETER);
}

int32_t BuildLayerFXParams(VmThread* L, int32_t kind, zvTransitionParams* p) {
  *p = zvTransitionParams{};
  p->thread = L;
  p->kind = kind;
  // DisplayTransitionFX takes a plain integer id. The layer commands read a layer argument that
  // can fail, and that error is returned before the effect arguments are read.
  if (kind == ZV_FX_KIND_BGPIC) {
    p->id = CheckIntArg(L, 1);
  } else {
    int32_t code = ReadLayerArg(L, 1, &p->id);
    if (code != 0) return code;
  }
  ReadEffectArgs(L, 2, p);
  // Only HideLayerFX and RemoveLayerFX play the effect in reverse; DisplayTransitionFX and
  // ShowLayerFX leave reverse at 0.
  p->reverse = kind == ZV_FX_KIND_HIDELAYER || kind == ZV_FX_KIND_REMOVELAYER;
  return 0;
}

void BuildObjectFXParams(VmThread* L, int32_t kind, zvTransitionParams* p) {
  *p = zvTransitionParams{};
  p->thread = L;
  p->kind = kind;
  p->id = CheckIntArg(L, 1);
  p->x = CheckIntArg(L, 2);
  p->y = CheckIntArg(L, 3);
  ReadEffectArgs(L, 4, p);
}

// DisplayTransitionFX, ShowLayerFX, HideLayerFX and RemoveLayerFX.
template <int32_t Kind>
static VmCommandResult OneObjectFX(VmThread* L) {
  // One to four arguments: the object at 1, then effect, speed and parameter at 2 to 4.
  CheckArgCount(L, 1, 4);
  zvTransitionParams p;
  int32_t code = BuildLayerFXParams(L, Kind, &p);
  // A nonzero code from reading the layer becomes the command's result, and no effect is run.
  return code != 0 ? code : RunTransition(&p);
}

// DisplayBrushFX and DisplayTextObjectFX.
template <int32_t Kind>
static VmCommandResult PositionedObjectFX(VmThread* L) {
  // Three to six arguments: id, x and y, then the effect arguments at 4 to 6.
  CheckArgCount(L, 3, 6);
  zvTransitionParams p;
  BuildObjectFXParams(L, Kind, &p);
  return RunTransition(&p);
}

static VmCommandResult UndoFX(VmThread* L) {
  // Kind and id at 1 and 2, effect arguments at 3 to 5, undo level at 6 with a default of 1.
  CheckArgCount(L, 2, 6);
  zvTransitionParams p{};
  p.thread = L;
  p.kind = ZV_FX_KIND_UNDO;
  p.undoKind = CheckIntArg(L, 1);
  p.id = CheckIntArg(L, 2);
  ReadEffectArgs(L, 3, &p);
  p.undoLevel = GetOptionalIntArg(L, 6, 1);
  p.reverse = 1;
  return RunTransition(&p);
}

static VmCommandResult DisplayBGPicPartFX(VmThread* L) {
  // Id and source rectangle at 1 to 5, effect arguments at 6 to 8, destination at 9 and 10, and a
  // flag at 11 with a default of 0.
  CheckArgCount(L, 5, 11);
  zvTransitionParams p{};
  p.thread = L;
  p.kind = ZV_FX_KIND_BGPICPART;
  p.id = CheckIntArg(L, 1);
  p.x = CheckIntArg(L, 2);
  p.y = CheckIntArg(L, 3);
  p.width = CheckIntArg(L, 4);
  p.height = CheckIntArg(L, 5);
  ReadEffectArgs(L, 6, &p);
  // Without a destination the part lands where it lies in its picture.
  p.partX = GetOptionalIntArg(L, 9, p.x);
  p.partY = GetOptionalIntArg(L, 10, p.y);
  p.partWithLayers = GetOptionalIntArg(L, 11, 0);
  return RunTransition(&p);
}

// The null pair ends the table for the registration calls.
static const zvCommandEntry TransitionFXCommands[] = {
    {"DisplayBrushFX", PositionedObjectFX<ZV_FX_KIND_BRUSH>},
    {"DisplayTextObjectFX", PositionedObjectFX<ZV_FX_KIND_TEXTOBJECT>},
    {"DisplayTransitionFX", OneObjectFX<ZV_FX_KIND_BGPIC>},
    {"DisplayBGPicPartFX", DisplayBGPicPartFX},
    {"UndoFX", UndoFX},
    {"ShowLayerFX", OneObjectFX<ZV_FX_KIND_LAYER>},
    {"HideLayerFX", OneObjectFX<ZV_FX_KIND_HIDELAYER>},
    {"RemoveLayerFX", OneObjectFX<ZV_FX_KIND_REMOVELAYER>},
    {nullptr, nullptr},
};

int OpenTransitionFXLibrary(VmThread* L) {
  RegisterLibrary(L, nullptr, TransitionFXCommands, 0);
  RegisterCommandTable(TransitionFXCommands, "transitionfx");
  RegisterConstants(L, TransitionFxConstants);
  ReadFrameThreadsSetting();
  return 0;
}

void CloseTransitionFXLibrary() { StopFrameWorkers(); }
