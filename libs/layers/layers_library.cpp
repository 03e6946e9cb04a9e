// The layers library: turning layers on and off, and naming, hiding,
// showing, tinting, fading, reordering, inserting, removing, undoing and
// stepping the layers of the current target; the library's table.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/position.h"
#include "gfx/raster.h"
#include "libs/layers/layer_commands.h"
#include "libs/libraries.h"
#include "libs/text/text_commands.h"
#include "objects/anim_store.h"
#include "objects/bgpic_button.h"
#include "objects/draw_target.h"
#include "objects/text_objects.h"
#include "player/runtime.h"

// Layers can be turned on only with double buffering off, the main window as target, no sprites on
// the displayed picture and no clip region on the target.
static VmCommandResult EnableLayers(VmThread* L) {
  CheckArgCount(L, 0, 0);
  if (DrawTarget.doubleBufferOn) return ZV_ERR_END_DOUBLE_BUFFER;
  if (DrawTarget.targetKind != OBJ_MAINWINDOW) return ZV_ERR_OFFSCREEN_LAYERS;
  const zvBGPic* shown = FindBGPic(DrawTarget.displayedBGPicId);
  if (shown != nullptr && shown->sprites != nullptr) return ZV_ERR_REMOVE_SPRITES;
  if (CurrentTarget != nullptr && CurrentTarget->clipRegion != nullptr) return ZV_ERR_CLIP_BEFORE_LAYERS;
  DrawTarget.layersOn = 1;
  return 0;
}

static VmCommandResult DisableLayers(VmThread* L) {
  CheckArgCount(L, 0, 0);
  if (DrawTarget.targetKind != OBJ_MAINWINDOW) return ZV_ERR_OFFSCREEN_LAYERS;
  // Only the flag changes; existing layers are kept.
  DrawTarget.layersOn = 0;
  return 0;
}

static VmCommandResult SetLayerName(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t number = CheckIntArg(L, 1);
  const char* name = CheckStringArg(L, 2, nullptr);
  int32_t code = LayerRefusal();
  zvLayer* l = nullptr;
  if (code != 0 || (code = FindTargetLayer(number, &l)) != 0) return code;
  // The old name is freed before any check, so an empty name only clears it. A name taken by
  // another layer leaves this layer unnamed, with the error.
  std::free(l->name);
  l->name = nullptr;
  if (name[0] == 0) return 0;
  if (FindLayerByName(CurrentTarget, name) != 0) return ZV_ERR_LAYER_NAME_TAKEN;
  // The layer stores its own copy of the name.
  l->name = strdup(name);
  return l->name != nullptr ? 0 : ZV_ERR_OUT_OF_MEMORY;
}

static VmCommandResult HideLayer(VmThread* L) {
  CheckArgCount(L, 1, 2);
  int32_t number = 0, code = ReadLayerArg(L, 1, &number);
  if (code != 0) return code;
  return ShowHideLayer(number, ZV_KEEP_POSITION, ZV_KEEP_POSITION, 1);
}

static VmCommandResult ShowLayer(VmThread* L) {
  CheckArgCount(L, 1, 3);
  int32_t number = 0, code = ReadLayerArg(L, 1, &number);
  if (code != 0) return code;
  // An omitted x or y keeps the layer's position on that axis.
  int32_t x = GetOptionalIntArg(L, 2, ZV_KEEP_POSITION), y = GetOptionalIntArg(L, 3, ZV_KEEP_POSITION);
  return ShowHideLayer(number, x, y, 0);
}

static VmCommandResult SetLayerTint(VmThread* L) {
  CheckArgCount(L, 3, 3);
  int32_t number = 0, code = ReadLayerArg(L, 1, &number);
  if (code != 0) return code;
  uint32_t colour = (uint32_t)CheckIntArg(L, 2);
  int32_t level = CheckNumberOrPercentArg(L, 3, 255, 0);
  zvLayer* l = nullptr;
  if ((code = LayerRefusal()) != 0 || (code = FindTargetLayer(number, &l)) != 0) return code;
  // The level is checked only after the layer lookup, so a missing layer is reported first.
  if (level < 0 || level > 255) return ZV_ERR_WRONG_USAGE;
  l->tintLevel = level;
  // The colour's top byte is dropped and only RGB is stored.
  l->tintColor = colour & 0xFFFFFF;
  ClearLayerTint(l);
  // Unlike ShowLayer, this refreshes even when a BGPic is selected.
  RefreshLayerArea(l->x, l->y, l->width, l->height);
  return 0;
}

static VmCommandResult SetLayerTransparency(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t number = 0, code = ReadLayerArg(L, 1, &number);
  if (code != 0) return code;
  int32_t level = CheckNumberOrPercentArg(L, 2, 255, 0);
  zvLayer* l = nullptr;
  if ((code = LayerRefusal()) != 0 || (code = FindTargetLayer(number, &l)) != 0) return code;
  // -1 is taken as 0.
  if (level == -1) level = 0;
  if (level < 0 || level > 255) return ZV_ERR_WRONG_USAGE;
  l->transparency = level;
  RefreshLayerArea(l->x, l->y, l->width, l->height);
  return 0;
}

static VmCommandResult SwapLayers(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t n1 = 0, n2 = 0, code = ReadLayerArg(L, 1, &n1);
  if (code != 0 || (code = ReadLayerArg(L, 2, &n2)) != 0) return code;
  if ((code = LayerRefusal()) != 0) return code;
  // A layer cannot be swapped with itself.
  if (n1 == n2) return ZV_ERR_WRONG_USAGE;
  zvLayer *a = nullptr, *b = nullptr;
  if ((code = FindTargetLayer(n1, &a)) != 0 || (code = FindTargetLayer(n2, &b)) != 0) return code;
  SwapLayerRecords(CurrentTarget, a, b);
  if (BGPicSelected()) return 0;
  // The area is refreshed only when both layers touch the target.
  if (!TouchesTarget(a->x, a->y, a->width, a->height) || !TouchesTarget(b->x, b->y, b->width, b->height))
    return 0;
  RefreshLayerUnion(a->x, a->y, a->width, a->height, b->x, b->y, b->width, b->height);
  return 0;
}

static VmCommandResult InsertLayer(VmThread* L) {
  CheckArgCount(L, 5, 6);
  int32_t position = CheckIntArg(L, 1), kind = CheckIntArg(L, 2), id = CheckIntArg(L, 3);
  // Any nonzero sixth argument counts as hidden (1).
  int32_t x = CheckIntArg(L, 4), y = CheckIntArg(L, 5), hidden = GetOptionalIntArg(L, 6, 0) != 0;
  return InsertLayerEntry(position, kind, id, x, y, 0, hidden);
}

static VmCommandResult RemoveLayer(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t number = 0, code = ReadLayerArg(L, 1, &number);
  if (code != 0) return code;
  // Removal by number; the kind and level arguments are not used on this path.
  return RemoveLayerEntry(1, 0, number, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
}

static VmCommandResult Undo(VmThread* L) {
  CheckArgCount(L, 1, 4);
  int32_t kind = CheckIntArg(L, 1), id = GetOptionalIntArg(L, 2, 0);
  // Defaults: id 0, level 1 (the most recent match), and a redraw.
  int32_t level = GetOptionalIntArg(L, 3, 1), noRedraw = GetOptionalIntArg(L, 4, 0) != 0;
  return RemoveLayerEntry(0, kind, id, level, noRedraw, nullptr, nullptr, nullptr, nullptr, nullptr);
}

static VmCommandResult FreeLayers(VmThread* L) {
  CheckArgCount(L, 0, 0);
  int32_t code = LayerRefusal();
  if (code != 0) return code;
  // LayerRefusal having passed, CurrentTarget is not null here.
  zvBGPic* t = CurrentTarget;
  // The display keeps its picture: what it shows becomes its back store. A
  // selected picture that is not displayed leaves the display's alone.
  if (t->id == DrawTarget.displayedBGPicId && DisplayBackStore != nullptr && t->bitmap != nullptr) {
    // The picture is composed without sprites before the layers go, and that image becomes the
    // display's back store.
    RedrawRect(t, 0, 0, t->width, t->height, REDRAW_NOSPRITES);
    if (RedrawBitmap != nullptr) BlitBitmap(RedrawBitmap, 0, 0, DisplayBackStore, 0, 0, t->width, t->height);
  }
  // The layers' buttons are freed before the layers themselves.
  FreeAllLayerButtons(L, t);
  FreeBGPicLayers(t, 1);
  return 0;
}

static VmCommandResult NextFrame(VmThread* L) {
  CheckArgCount(L, 1, 4);
  int32_t number = 0, code = ReadLayerArg(L, 1, &number);
  if (code != 0) return code;
  int32_t x = GetOptionalIntArg(L, 2, ZV_KEEP_POSITION), y = GetOptionalIntArg(L, 3, ZV_KEEP_POSITION);
  int32_t request = GetOptionalIntArg(L, 4, 0);
  zvLayer* l = nullptr;
  if ((code = LayerRefusal()) != 0 || (code = FindTargetLayer(number, &l)) != 0) return code;
  // Only anim layers without their own copies can step frames.
  if (l->kind != OBJ_ANIM) return ZV_ERR_NOT_ANIM_LAYER;
  if (l->ownsCopies) return ZV_ERR_WRONG_USAGE;
  if (x != ZV_KEEP_POSITION) x = ResolveX(x, l->width, 0);
  if (y != ZV_KEEP_POSITION) y = ResolveY(y, l->height, 0);
  int32_t frame = 0;
  // Errors from StepFrame leave the layer unchanged.
  if ((code = StepFrame(l->frame, l->frames, request, &frame)) != 0) return code;
  if (l->frame != frame) {
    int32_t was = l->frame;
    l->frame = frame;
    // If decoding fails, the old frame index is restored, so the number matches the picture still
    // held.
    if ((code = DecodeAnimLayerFrame(l)) != 0) {
      l->frame = was;
      return code;
    }
  }
  if (BGPicSelected()) return 0;
  // Applied even when the frame and position are unchanged, so the layer's area is always
  // refreshed.
  SetLayerPosition(l, x, y);
  return 0;
}

static VmCommandResult DumpLayers(VmThread* L) {
  CheckArgCount(L, 0, 0);
  // The same selection refusals as LayerRefusal, but layers need not be on, and with no target
  // nothing is printed.
  switch (DrawTarget.targetKind) {
    case OBJ_BRUSH: return ZV_ERR_BRUSH_SELECTED;
    case OBJ_MASK: return ZV_ERR_MASK_SELECTED;
    case OBJ_ALPHACHANNEL: return ZV_ERR_ALPHA_SELECTED;
    default: break;
  }
  const zvBGPic* t = CurrentTarget;
  if (t == nullptr) return 0;
  // The record's size as the system states it, the same on every machine.
  std::printf("LAYER SYSTEM INFO - BGPIC: %d\nsizeof(zvLayer): %d\nLayers: %d\n", (int)t->id, (int)ZV_LAYER_RECORD_SIZE,
              (int)t->layers.count);
  int n = 1;
  for (const zvLayer* l = t->layers.first; l != nullptr; l = l->next, n++) {
    // A kind outside the names table prints as an empty string.
    const char* kind = l->kind >= 0 && l->kind < OBJ_TYPE_COUNT ? ObjectTypeNames[l->kind] : "";
    std::printf("(%d) %s - X: %d - Y: %d - Width: %d - Height: %d\n", n, kind, (int)l->x, (int)l->y,
                (int)l->width, (int)l->height);
  }
  // Flushed so the dump appears at once, even when stdout is buffered.
  std::fflush(stdout);
  return 0;
}

// SetLayerLight and SetLayerTint run the same function.
static const zvCommandEntry LayersCommands[] = {
    {"Undo", Undo},
    {"EnableLayers", EnableLayers},
    {"DisableLayers", DisableLayers},
    {"SwapLayers", SwapLayers},
    {"InsertLayer", InsertLayer},
    {"ShowLayer", ShowLayer},
    {"HideLayer", HideLayer},
    {"RemoveLayer", RemoveLayer},
    {"SetLayerTransparency", SetLayerTransparency},
    {"SetLayerLight", SetLayerTint},
    {"SetLayerTint", SetLayerTint},
    {"AddMove", AddMove},
    {"ClearMove", ClearMove},
    {"DoMove", DoMove},
    {"FreeLayers", FreeLayers},
    {"NextFrame", NextFrame},
    {"SetLayerName", SetLayerName},
    {"Collision", Collision},
    {"DumpLayers", DumpLayers},
    {nullptr, nullptr},
};

// Detaches the layers linked to the text object with this id.
static int DetachTextLayers(int32_t id) { return DetachLinkedLayers(OBJ_TEXTOBJECT, id); }

// DisplayTextObject with layers on: a linked layer, shown by the blit that follows.
static int AddTextObjectLayer(VmThread*, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
  return AddLayer(OBJ_TEXTOBJECT, id, x, y, width, height, nullptr, nullptr, nullptr, nullptr);
}

// InKeyStr takes an echo back: the top-most PRINT layer, as Undo would.
static int RemoveTopPrintLayer(VmThread*, int redraw) {
  // Undo's path with kind OBJ_PRINT, id 0 and level 1. The caller's redraw flag is inverted into
  // noRedraw.
  return RemoveLayerEntry(0, OBJ_PRINT, 0, 1, !redraw, nullptr, nullptr, nullptr, nullptr, nullptr);
}

int OpenLayersLibrary(VmThread* L) {
  RegisterLibrary(L, nullptr, LayersCommands, 0);
  // The command table is registered under "layers" before the hooks are installed.
  RegisterCommandTable(LayersCommands, "layers");
  return StartLayersLibrary(L);
}

int StartLayersLibrary(VmThread*) {
  // Installs the hooks through which the text library and the cleanup code reach the layer
  // functions; until this runs, those hooks do not point here.
  DetachTextObjectLayers = DetachTextLayers;
  TextLayerHooks.addTextObjectLayer = AddTextObjectLayer;
  TextLayerHooks.removeTopPrintLayer = RemoveTopPrintLayer;
  FreeMoveQueuesHook = FreeMoveQueues;
  return 0;
}
