// The program's command libraries. This file belongs to the program, not to
// the player core: the libraries depend on the core, and the core reaches
// them only through the table that main hands to RunPlayer.
#include "app/library_table.h"

#include "gfx/image_ops.h"
#include "libs/display/display.h"
#include "libs/event/event_commands.h"
#include "libs/libraries.h"
#include "objects/layer_store.h"
#include "objects/sprite_store.h"
#include "objects/store.h"
#include "platform/system/break_grace.h"
#include "player/runtime.h"
#include "sound/sound_library.h"
#include "transitions/transitionfx.h"

static const zvLibrary LibraryTable[] = {
  {"string", OpenStringLibrary, nullptr},
  {"math", OpenMathLibrary, StartMathLibrary},
  {"graphics", OpenGraphicsLibrary, StartGraphicsLibrary},
  {"draw", OpenDrawLibrary, StartDrawLibrary},
  {"moveobject", OpenMoveObjectLibrary, nullptr},
  {"dos", OpenDosLibrary, StartDosLibrary},
  {"event", OpenEventLibrary, StartEventLibrary},
  {"system", OpenSystemLibrary, StartSystemLibrary},
  {"layers", OpenLayersLibrary, StartLayersLibrary},
  {"text", OpenTextLibrary, StartTextLibrary},
  {"anim", OpenAnimLibrary, nullptr},
  {"display", OpenDisplayLibrary, nullptr},
  {"sound", OpenSoundLibrary, StartSoundLibrary},
  {"brush", OpenBrushLibrary, nullptr},
  {"bgpic", OpenBGPicLibrary, nullptr},
  {"transitionfx", OpenTransitionFXLibrary, nullptr},
  {"sprite", OpenSpriteLibrary, nullptr},
  {"memblock", OpenMemBlockLibrary, nullptr},
  {"arexx", OpenARexxLibrary, nullptr},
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
  // The script's open files are written out whatever time it takes: a
  // break's grace does not count it (break_grace.h).
  PauseBreakGrace();
  CloseDosLibrary(L);
  ResumeBreakGrace();
  CloseMemBlockLibrary(L);
  CloseARexxLibrary(L);
  CloseEventLibrary(L);
  CloseSoundLibrary(L);
  CloseTransitionFXLibrary();
}

const zvLibrarySet PlayerLibraries = {LibraryTable, int(sizeof LibraryTable / sizeof LibraryTable[0]),
                                      CleanupLibraries, OpenDisplay, RegisterSpecialLabel};
