// The program's command libraries. A library whose commands are not built
// yet opens with an empty command table: it registers its name and offers
// nothing. This file belongs to the program, not to the player core: the
// libraries depend on the core, and the core reaches them only through the
// table that main hands to RunPlayer.
#include "app/library_table.h"

#include "gfx/image_ops.h"
#include "libs/display.h"
#include "libs/event_commands.h"
#include "libs/libraries.h"
#include "objects/layer_store.h"
#include "objects/sprite_store.h"
#include "objects/store.h"
#include "player/runtime.h"
#include "sound/sound_library.h"
#include "transitions/transitionfx.h"

template <const char* Name>
static int OpenEmptyLibrary(VmThread* L) {
  static const zvCommandEntry noCommands[] = {{nullptr, nullptr}};
  RegisterCommandTable(noCommands, Name);
  return 0;
}

static constexpr char kString[] = "string", kMath[] = "math", kGraphics[] = "graphics", kDraw[] = "draw",
                      kMoveObject[] = "moveobject", kDos[] = "dos", kEvent[] = "event", kSystem[] = "system",
                      kLayers[] = "layers", kText[] = "text", kAnim[] = "anim", kDisplay[] = "display",
                      kSound[] = "sound", kBrush[] = "brush", kBgpic[] = "bgpic", kTransitionFx[] = "transitionfx",
                      kSprite[] = "sprite", kMemblock[] = "memblock", kArexx[] = "arexx";

static const zvLibrary LibraryTable[] = {
  {kString, OpenStringLibrary},
  {kMath, OpenMathLibrary},
  {kGraphics, OpenGraphicsLibrary},
  {kDraw, OpenDrawLibrary},
  {kMoveObject, OpenMoveObjectLibrary},
  {kDos, OpenDosLibrary},
  {kEvent, OpenEventLibrary},
  {kSystem, OpenSystemLibrary},
  {kLayers, OpenLayersLibrary},
  {kText, OpenTextLibrary},
  {kAnim, OpenAnimLibrary},
  {kDisplay, OpenDisplayLibrary},
  {kSound, OpenSoundLibrary},
  {kBrush, OpenBrushLibrary},
  {kBgpic, OpenBGPicLibrary},
  {kTransitionFx, OpenTransitionFXLibrary},
  {kSprite, OpenSpriteLibrary},
  {kMemblock, OpenMemBlockLibrary},
  {kArexx, OpenARexxLibrary},
};

static void CleanupLibraries(VmThread* L) {
  // In this order: pixel-engine scaling tables, all sound stopped, graphics,
  // draw, display, brushes, background pictures, sprites, system, text,
  // anims, layers, dos, memblock, arexx, event, sound, and the transition
  // effects' worker threads. Libraries that hold no objects yet have none.
  FreeScaleTables();
  StopAllSound(L);
  FreeGraphicsResources(L);
  FreeAllBrushes();
  FreeAllBGPics();
  FreeAllSprites();
  CloseSystemLibrary(L);
  CloseTextLibrary(L);
  CloseAnimLibrary(L);
  CloseLayersLibrary();
  CloseDosLibrary(L);
  CloseMemBlockLibrary(L);
  CloseARexxLibrary(L);
  CloseEventLibrary(L);
  CloseSoundLibrary(L);
  CloseTransitionFXLibrary();
}

const zvLibrarySet PlayerLibraries = {LibraryTable, int(sizeof LibraryTable / sizeof LibraryTable[0]),
                                      CleanupLibraries, OpenDisplay, CloseDisplay, RegisterSpecialLabel};
