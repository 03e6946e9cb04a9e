// The program's command libraries. This file belongs to the program, not to
// the player core: the libraries depend on the core, and the core reaches
// them only through the table that main hands to RunPlayer.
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

static const zvLibrary LibraryTable[] = {
  {"string", OpenStringLibrary},
  {"math", OpenMathLibrary},
  {"graphics", OpenGraphicsLibrary},
  {"draw", OpenDrawLibrary},
  {"moveobject", OpenMoveObjectLibrary},
  {"dos", OpenDosLibrary},
  {"event", OpenEventLibrary},
  {"system", OpenSystemLibrary},
  {"layers", OpenLayersLibrary},
  {"text", OpenTextLibrary},
  {"anim", OpenAnimLibrary},
  {"display", OpenDisplayLibrary},
  {"sound", OpenSoundLibrary},
  {"brush", OpenBrushLibrary},
  {"bgpic", OpenBGPicLibrary},
  {"transitionfx", OpenTransitionFXLibrary},
  {"sprite", OpenSpriteLibrary},
  {"memblock", OpenMemBlockLibrary},
  {"arexx", OpenARexxLibrary},
};

static void CleanupLibraries(VmThread* L) {
  // In this order: the pixel engine's scaling tables, all sound stopped,
  // graphics, draw (it keeps no buffers between commands, so it has no
  // clean-up of its own), the display, brushes, background pictures,
  // sprites, system, text, anims, layers, dos, memblock, arexx, event,
  // sound, and the transition effects' worker threads. The string, math and
  // moveobject libraries have none.
  FreeScaleTables();
  StopAllSound(L);
  FreeGraphicsResources(L);
  CloseDisplay();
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
                                      CleanupLibraries, OpenDisplay, RegisterSpecialLabel};
