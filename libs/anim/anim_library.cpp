// The anim library's table of commands.
#include "libs/anim/anim_commands.h"
#include "libs/libraries.h"
#include "objects/anim_store.h"


// Pairs each command name with its function. The entry of two nulls ends the table.
static const zvCommandEntry AnimCommands[] = {
    {"PlayAnim", PlayAnim},
    {"FreeAnim", FreeAnim},
    {"ScaleAnim", ScaleAnim},
    {"PlayAnimDisk", PlayAnimDisk},
    {"LoadAnimFrame", LoadAnimFrame},
    {"LoadAnim", LoadAnim},
    {"IsAnim", IsAnim},
    {"CreateAnim", CreateAnim},
    {"CopyAnim", CopyAnim},
    {"GetAnimFrame", GetAnimFrame},
    {nullptr, nullptr},
};

// Registers the commands with the thread and records them under "anim".
int OpenAnimLibrary(VmThread* L) {
  RegisterLibrary(L, nullptr, AnimCommands, 0);
  RegisterCommandTable(AnimCommands, "anim");
  return 0;
}

// Closing the library frees every anim.
void CloseAnimLibrary(VmThread*) { FreeAllAnims(); }
